// Time from starting the door to the first byte the caller receives (the
// form feed of the start-up's clear screen; the door makes no deliberate pause
// before it), next to a bare program that opens the line and sends one byte.
//
//   startup_time [runs]   (default 20)
#include <poll.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <vector>

#include "bench_common.h"
#include "support/door_files.h"

namespace {

// Seconds from the start to the first byte on the caller's line, or -1.
double firstByte(bool bareProgram) {
  DoorSession session;
  DoorLaunch launch;
  if (bareProgram) {
    launch.binary = BareEchoPath();
  } else {
    session.writeFile("door.sys", DosText(SampleDoorSys()));
    WriteDoorConfig(session, "door.sys");
    launch.args = {session.path("door.cfg")};
  }
  const double start = NowSeconds();
  if (!session.start(launch)) return -1;
  pollfd p{session.callerMasterFd(), POLLIN, 0};
  if (poll(&p, 1, 5000) <= 0) return -1;
  return NowSeconds() - start;
}

}  // namespace

int main(int argc, char** argv) {
  const int runs = argc > 1 ? std::atoi(argv[1]) : 20;
  std::vector<double> door;
  std::vector<double> bare;
  for (int i = 0; i < runs; ++i) {
    door.push_back(firstByte(false));
    bare.push_back(firstByte(true));
  }
  std::printf("start to the first byte sent to the caller, %d runs each:\n", runs);
  std::printf("  door           median %.2f ms\n", Median(door) * 1e3);
  std::printf("  bare program   median %.2f ms (the cost of starting any process here)\n", Median(bare) * 1e3);
  return 0;
}
