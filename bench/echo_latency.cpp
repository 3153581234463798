// Key-to-echo latency over a pseudo-terminal: the test door's line input
// against a bare poll()-and-echo program, both measured in the same run, in
// alternating rounds so that the machine's state drifts alike for both.
//
//   echo_latency [keys]   (default 2000 each)
#include <poll.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "bench_common.h"

namespace {

// Sends one key and waits until it comes back; seconds, or -1 on a time-out.
double oneKey(int fd) {
  const double start = NowSeconds();
  if (write(fd, "a", 1) != 1) return -1;
  char buf[4096];
  for (;;) {
    pollfd p{fd, POLLIN, 0};
    if (poll(&p, 1, 2000) <= 0) return -1;
    ssize_t n = read(fd, buf, sizeof buf);
    if (n > 0 && std::memchr(buf, 'a', static_cast<size_t>(n)) != nullptr) return NowSeconds() - start;
  }
}

}  // namespace

int main(int argc, char** argv) {
  const int keys = argc > 1 ? std::atoi(argv[1]) : 2000;

  DoorSession door;
  if (!StartDoorAtMenu(door)) {
    std::fprintf(stderr, "the door did not reach its prompt\n");
    return 1;
  }
  door.sendToCaller("L");
  if (!door.waitForCallerText("Say something: ", 5)) return 1;
  door.pump(0.2);

  DoorSession bare;
  DoorLaunch launch;
  launch.binary = BareEchoPath();
  if (!bare.start(launch) || !bare.waitForCallerBytes("+", 5)) {
    std::fprintf(stderr, "the bare echo did not start\n");
    return 1;
  }

  std::vector<double> doorTimes;
  std::vector<double> bareTimes;
  const int rounds = 4;
  // Between keys, what the door drew for the sysop is read away, as a
  // terminal would, so the local view never holds the door up.
  for (int round = 0; round < rounds; ++round) {
    for (int i = 0; i < keys / rounds; ++i) {
      bareTimes.push_back(oneKey(bare.callerMasterFd()));
      bare.pump(0);
    }
    for (int i = 0; i < keys / rounds; ++i) {
      doorTimes.push_back(oneKey(door.callerMasterFd()));
      door.pump(0);
    }
  }
  int lost = 0;
  for (double t : doorTimes) lost += t < 0;
  for (double t : bareTimes) lost += t < 0;

  const double doorMedian = Median(doorTimes) * 1e3;
  const double bareMedian = Median(bareTimes) * 1e3;
  std::printf("key-to-echo latency over a pseudo-terminal, %zu keys each:\n", doorTimes.size());
  std::printf("  door           median %.3f ms\n", doorMedian);
  std::printf("  bare echo      median %.3f ms\n", bareMedian);
  std::printf("  ratio          %.2f (door / bare)%s\n", doorMedian / bareMedian, lost ? "  (some keys lost)" : "");
  return 0;
}
