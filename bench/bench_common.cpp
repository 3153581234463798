// Starting the door for a benchmark and reading /proc.
#include "bench_common.h"

#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <sstream>

#include "game_support.h"
#include "support/door_files.h"

bool StartDoorAtMenu(DoorSession& door, bool utf8) {
  door.writeFile("door.sys", DosText(SampleDoorSys()));
  WriteDoorConfig(door, "door.sys");
  DoorLaunch launch;
  launch.args = {door.path("door.cfg")};
  if (utf8) launch.args.push_back("--utf8");
  launch.callerUtf8 = utf8;
  if (!door.start(launch)) return false;
  if (!door.waitForCallerText("Your name? ", 10)) return false;
  door.sendToCaller("Bench\r");
  return door.waitForCallerText("Command? ", 10);
}

double ProcessCpuSeconds(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // Fields after the command name (which may hold blanks) start at state.
  size_t close = text.rfind(')');
  if (close == std::string::npos) return -1;
  std::istringstream fields(text.substr(close + 2));
  std::string field;
  long utime = 0;
  long stime = 0;
  for (int index = 3; fields >> field; ++index) {
    if (index == 14) utime = std::stol(field);
    if (index == 15) {
      stime = std::stol(field);
      break;
    }
  }
  return static_cast<double>(utime + stime) / static_cast<double>(sysconf(_SC_CLK_TCK));
}

long ProcessStatusField(pid_t pid, const std::string& field) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/status");
  std::string line;
  while (std::getline(in, line)) {
    if (line.rfind(field + ":", 0) == 0) return std::stol(line.substr(field.size() + 1));
  }
  return -1;
}

double Median(std::vector<double> values) {
  if (values.empty()) return 0;
  std::sort(values.begin(), values.end());
  size_t mid = values.size() / 2;
  return values.size() % 2 ? values[mid] : (values[mid - 1] + values[mid]) / 2;
}

std::string BareEchoPath() { return std::string(TICKORA_BINARY_DIR) + "/bench/bare_echo"; }

const std::vector<BenchLine> kBenchLines = {
    {CallerLine::SerialPort, "serial (pty)"},
    {CallerLine::StdioPty, "--stdio (pty)"},
    {CallerLine::StdioPipes, "--stdio (pipes)"},
    {CallerLine::Socket, "--socket (TCP)"},
};

const std::vector<BenchLine> kBenchLinesWithHeadless = {
    {CallerLine::SerialPort, "serial (pty), headless", false},
    {CallerLine::SerialPort, "serial (pty) + sysop"},
    {CallerLine::StdioPty, "--stdio (pty)"},
    {CallerLine::StdioPipes, "--stdio (pipes)"},
    {CallerLine::Socket, "--socket, headless", false},
    {CallerLine::Socket, "--socket + sysop"},
};

std::vector<std::string> LineOptions(CallerLine line) {
  switch (line) {
    case CallerLine::StdioPty:
    case CallerLine::StdioPipes: return {"--stdio"};
    case CallerLine::Socket: return {"--socket", "5"};
    // The harness names the address of --connect itself.
    case CallerLine::ConnectTcp:
    case CallerLine::ConnectUnix:
    case CallerLine::SerialPort: break;
  }
  return {};
}

bool StartDoorOnLineAtMenu(DoorSession& door, CallerLine line) {
  door.writeFile("door.sys", DosText(SampleDoorSys()));
  WriteDoorConfig(door, "door.sys");
  DoorLaunch launch;
  launch.args = {door.path("door.cfg")};
  for (const std::string& option : LineOptions(line)) launch.args.push_back(option);
  launch.line = line;
  if (!door.start(launch)) return false;
  if (!door.waitForCallerText("Your name? ", 10)) return false;
  door.sendToCaller("Bench\r");
  return door.waitForCallerText("Command? ", 10);
}

bool StartBareEcho(DoorSession& bare, CallerLine line) {
  DoorLaunch launch;
  launch.binary = BareEchoPath();
  launch.args = LineOptions(line);
  launch.line = line;
  return bare.start(launch) && bare.waitForCallerBytes("+", 5);
}

std::string GamePath() { return std::string(TICKORA_BINARY_DIR) + "/tickora"; }

bool StartGameAtBuyPrompt(DoorSession& game, const BenchLine& line, const std::string& path) {
  using namespace game_e2e;
  PrepareDoor(game, SavedText(BuiltFromSeed(FixtureSeed())), "Bench Caller");
  DoorLaunch launch;
  launch.binary = path;
  launch.args = {game.path("door.cfg")};
  for (const std::string& option : LineOptions(line.line)) launch.args.push_back(option);
  launch.line = line.line;
  launch.sysopTerminal = line.sysopTerminal;
  launch.env = {{"TICKORA_RANDOM_SEQUENCE", "0.5"}};  // prices stand still
  if (!game.start(launch) || !game.waitForCallerBytes("to Continue", 15)) return false;
  // The welcome screen's pause, the new account's box, then the menu.
  return Send(game, "\r", "to Continue") && Send(game, "\r", "<Q>uit") &&
         Send(game, "b", "Enter Stock Number To Buy (0 = Exit)");
}
