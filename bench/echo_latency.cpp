// Key-to-echo latency at the game's buy prompt on each kind of line (a serial
// port's pseudo-terminal with and without the door's own terminal, --stdio on
// a pseudo-terminal and on pipes, --socket on a TCP connection with and
// without one), against a bare poll()-and-echo program on the same kind of
// line. All are measured in the same run, key by key in turn, so that the
// machine's state drifts alike for each; the figure is the ratio of the
// medians. A printable key (the game echoes it with the cursor's position and
// colour) and the Backspace that takes it back are timed apart.
//
//   echo_latency [keys] [line] [--game PATH]...
//
// keys: per line and program (default 2000); line: measures the lines whose
// name holds it ("pipes", "socket"...). Each --game names a build of the game
// to measure beside the others (an older build, to compare); without one the
// game this build made is measured.
#include <poll.h>
#include <sched.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "bench_common.h"

namespace {

// What the caller's side has received since the key: the echo is in once the
// bytes end with the wanted ones outside an escape sequence (the game's
// position and colour sequences hold digits and letters of their own).
bool echoComplete(std::string_view bytes, std::string_view wanted) {
  if (bytes.size() < wanted.size() || bytes.substr(bytes.size() - wanted.size()) != wanted)
    return false;
  const size_t escape = bytes.rfind('\x1b');
  if (escape == std::string_view::npos) return true;
  // A control sequence ends with its first byte from '@' to '~' after "[".
  for (size_t i = escape + 2; i < bytes.size() - wanted.size(); ++i) {
    if (bytes[i] >= '@' && bytes[i] <= '~') return true;
  }
  return false;
}

// Sends the key and waits until its echo is in; seconds, or -1 on a time-out.
// The caller's side spins on its (non-blocking) descriptor instead of
// sleeping, so that its own wake-up is not part of what is measured.
double oneKey(int in, int out, char key, std::string_view wanted) {
  const double start = NowSeconds();
  if (write(in, &key, 1) != 1) return -1;
  std::string got;
  char buf[4096];
  while (NowSeconds() - start < 2) {
    const ssize_t n = read(out, buf, sizeof buf);
    if (n <= 0) continue;
    got.append(buf, static_cast<size_t>(n));
    if (echoComplete(got, wanted)) return NowSeconds() - start;
  }
  return -1;
}

constexpr double kPause = 0.002;

struct Target {
  Target(std::string name, bool isBare) : label(std::move(name)), bare(isBare) {}
  std::string label;
  bool bare;
  std::unique_ptr<DoorSession> session = std::make_unique<DoorSession>();
  std::vector<double> key;
  std::vector<double> backspace;
  int lost = 0;
};

// One key and the Backspace that takes it back, so the line being typed
// stays one character long. After each a pause, as between a caller's keys,
// in which what the door drew for the sysop is read away, as a terminal
// would: a door still busy with the last key when the next one comes is not
// what is measured.
void typeAndTakeBack(Target& t) {
  DoorSession& s = *t.session;
  const double key = oneKey(s.callerInputFd(), s.callerMasterFd(), '1', "1");
  s.pump(kPause);
  const double back = oneKey(s.callerInputFd(), s.callerMasterFd(), '\b', t.bare ? "\b" : "\b \b");
  s.pump(kPause);
  if (key < 0 || back < 0) ++t.lost;
  if (key >= 0) t.key.push_back(key);
  if (back >= 0) t.backspace.push_back(back);
}

// The processes measured run on one processor and the caller's side on
// another, the same two for every program: where the scheduler happens to
// put a process (beside a busy neighbour, on the caller's own processor)
// changes its wake-up more than the programs differ.
struct Processors {
  cpu_set_t caller;
  cpu_set_t measured;
  bool pinned = false;
};

Processors chooseProcessors() {
  Processors p{};
  cpu_set_t allowed;
  CPU_ZERO(&allowed);
  if (sched_getaffinity(0, sizeof allowed, &allowed) != 0 || CPU_COUNT(&allowed) < 2) return p;
  CPU_ZERO(&p.caller);
  CPU_ZERO(&p.measured);
  int found = 0;
  for (int cpu = CPU_SETSIZE - 1; cpu >= 0 && found < 2; --cpu) {
    if (!CPU_ISSET(cpu, &allowed)) continue;
    CPU_SET(cpu, found++ == 0 ? &p.measured : &p.caller);
  }
  p.pinned = true;
  return p;
}

void runOn(const Processors& p, const cpu_set_t& set) {
  if (p.pinned) sched_setaffinity(0, sizeof set, &set);
}

bool measure(const BenchLine& line, int keys, const std::vector<std::string>& games,
             const Processors& processors) {
  // What is started now inherits the processor.
  runOn(processors, processors.measured);
  std::vector<Target> targets;
  for (const std::string& path : games) {
    targets.emplace_back(games.size() > 1 ? path : "game", false);
    if (!StartGameAtBuyPrompt(*targets.back().session, line, path)) {
      std::fprintf(stderr, "%s did not reach the buy prompt on %s\n%s", path.c_str(), line.name,
                   targets.back().session->callerScreenDump().c_str());
      return false;
    }
    targets.back().session->pump(0.2);
  }
  targets.emplace_back("bare echo", true);
  if (!StartBareEcho(*targets.back().session, line.line)) {
    std::fprintf(stderr, "the bare echo did not start on %s\n", line.name);
    return false;
  }

  runOn(processors, processors.caller);
  for (int i = 0; i < keys; ++i) {
    for (Target& t : targets) typeAndTakeBack(t);
  }

  const Target& bare = targets.back();
  const double bareKey = Median(bare.key);
  const double bareBack = Median(bare.backspace);
  std::printf("  %s\n", line.name);
  for (const Target& t : targets) {
    const double key = Median(t.key);
    const double back = Median(t.backspace);
    std::printf("    %-20s key %.3f ms (ratio %.2f), Backspace %.3f ms (ratio %.2f)%s\n",
                t.label.c_str(), key * 1e3, key / bareKey, back * 1e3, back / bareBack,
                t.lost ? "  (some keys lost)" : "");
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  int keys = 2000;
  std::string only;
  std::vector<std::string> games;
  int position = 0;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--game") == 0 && i + 1 < argc) {
      games.push_back(argv[++i]);
    } else if (position++ == 0) {
      keys = std::atoi(argv[i]);
    } else {
      only = argv[i];
    }
  }
  if (games.empty()) games.push_back(GamePath());

  std::printf(
      "key to echo at the game's buy prompt, median of %d keys each (ratio to the bare echo):\n",
      keys);
  const Processors processors = chooseProcessors();
  bool ok = true;
  for (const BenchLine& line : kBenchLinesWithHeadless) {
    if (std::strstr(line.name, only.c_str()) != nullptr)
      ok = measure(line, keys, games, processors) && ok;
  }
  return ok ? 0 : 1;
}
