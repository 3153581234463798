// Helpers shared by the benchmarks: starting the test door at its command
// prompt, and reading a process's figures from /proc.
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

#include "support/door_session.h"

// Prepares the door directory and starts the test door for a remote ANSI
// caller (with --utf8 and a UTF-8 terminal when asked); returns false when
// it does not reach the command prompt.
bool StartDoorAtMenu(DoorSession& door, bool utf8 = false);

// CPU time (user + system) of a process in seconds.
double ProcessCpuSeconds(pid_t pid);
// A field of /proc/<pid>/status as a number (for example
// "voluntary_ctxt_switches" or "VmHWM", which is in kB).
long ProcessStatusField(pid_t pid, const std::string& field);

double Median(std::vector<double> values);
std::string BareEchoPath();

// The kinds of line measured (the serial port's pseudo-terminal, --stdio on a
// pseudo-terminal and on pipes, --socket), with their names in the output;
// on the serial port and the socket the door's own terminal is the sysop's
// unless said otherwise.
struct BenchLine {
  CallerLine line;
  const char* name;
  bool sysopTerminal = true;
};
extern const std::vector<BenchLine> kBenchLines;
// The same, with the serial port and the socket once more without a sysop
// terminal (the door headless).
extern const std::vector<BenchLine> kBenchLinesWithHeadless;
// The door's (and the bare echo's) command-line options for the line.
std::vector<std::string> LineOptions(CallerLine line);
// StartDoorAtMenu with the caller on the line.
bool StartDoorOnLineAtMenu(DoorSession& door, CallerLine line);
// Starts the bare echo on the line; false when it does not come up.
bool StartBareEcho(DoorSession& bare, CallerLine line);

// The path of the game the build made.
std::string GamePath();
// Starts the game (the binary at path) for a new investor on the line, with
// a fresh market in the session's directory, and takes it to the buy
// prompt; false when it does not get there.
bool StartGameAtBuyPrompt(DoorSession& game, const BenchLine& line, const std::string& path);
