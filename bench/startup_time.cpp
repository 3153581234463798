// Time from starting the door to the first byte the caller receives (the
// form feed of the start-up's clear screen; the door makes no deliberate pause
// before it), next to a bare program that opens the line and sends one byte.
// Then the time from starting the game to its menu for a returning ANSI
// caller who presses Enter at each pause at once, on the serial port and on
// a socket: the ANSI probe and the start's own pause of two seconds
// included.
//
//   startup_time [runs] [--game PATH]...   (default 20 runs; each --game
//                                           names a build of the game to
//                                           time beside the others)
#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "bench_common.h"
#include "game_support.h"
#include "support/door_files.h"

namespace {

using namespace game_e2e;

// Seconds from starting the game to its menu, or -1.
double toMenu(const std::string& game, const BenchLine& line) {
  DoorSession session;
  const std::string name = "Bench Caller";
  PrepareDoor(session, SavedText(BuiltFromSeed(FixtureSeed())), name);
  Account returning;
  returning.name = name;
  session.writeFile("Users.Dat", RecordBytes(returning));
  DoorLaunch launch;
  launch.binary = game;
  launch.args = {session.path("door.cfg")};
  for (const std::string& option : LineOptions(line.line)) launch.args.push_back(option);
  launch.line = line.line;
  launch.env = {{"TICKORA_RANDOM_SEQUENCE", "0.5"}};
  const double start = NowSeconds();
  if (!session.start(launch) || !session.waitForCallerBytes("to Continue", 15)) return -1;
  if (!Send(session, "\r", "Welcome Back " + name + "!") ||
      !Send(session, "\r", "* Stock Report For " + name + " *") || !Send(session, "\r", "<Q>uit")) {
    return -1;
  }
  return NowSeconds() - start;
}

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
  int runs = 20;
  std::vector<std::string> games;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--game") == 0 && i + 1 < argc) {
      games.push_back(argv[++i]);
    } else {
      runs = std::atoi(argv[i]);
    }
  }
  if (games.empty()) games.push_back(GamePath());
  std::vector<double> door;
  std::vector<double> bare;
  for (int i = 0; i < runs; ++i) {
    door.push_back(firstByte(false));
    bare.push_back(firstByte(true));
  }
  std::printf("start to the first byte sent to the caller, %d runs each:\n", runs);
  std::printf("  door           median %.2f ms\n", Median(door) * 1e3);
  std::printf("  bare program   median %.2f ms (the cost of starting any process here)\n",
              Median(bare) * 1e3);

  // The game's start to its menu, the builds in turn in every run.
  const std::vector<BenchLine> lines = {kBenchLines.front(), kBenchLines.back()};
  const int menuRuns = std::max(1, runs / 4);
  std::printf("start of the game to its menu, returning ANSI caller, %d runs each:\n", menuRuns);
  for (const BenchLine& line : lines) {
    std::vector<std::vector<double>> times(games.size());
    for (int i = 0; i < menuRuns; ++i) {
      for (size_t g = 0; g < games.size(); ++g) times[g].push_back(toMenu(games[g], line));
    }
    for (size_t g = 0; g < games.size(); ++g) {
      std::printf("  %-16s %-24s median %.0f ms\n", line.name,
                  games.size() > 1 ? games[g].c_str() : "game", Median(times[g]) * 1e3);
    }
  }
  return 0;
}
