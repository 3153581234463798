// The tickora program: one visit of one caller, or what the program says
// about itself when asked.
#include <unistd.h>

#include <exception>
#include <string>
#include <vector>

#include "door/arguments.h"
#include "door/error_report.h"
#include "door/state.h"
#include "game/league_tools.h"
#include "game/market_store.h"
#include "game/session.h"
#include "game/usage.h"
#include "platform/descriptors.h"

namespace {

// A refused command line is told on standard error, which is the sysop's
// terminal or the BBS's log, with the usage after it; but never when the
// words asked for the caller on standard input and output and standard error
// is that same line.
void refuse(const ProgramArguments& arguments) {
  const bool callerOnStdio = arguments.options.line == CallerLineKind::Stdio;
  if (callerOnStdio &&
      (SameFile(STDERR_FILENO, STDIN_FILENO) || SameFile(STDERR_FILENO, STDOUT_FILENO))) {
    return;
  }
  WriteAll(STDERR_FILENO, "tickora: " + arguments.problem + "\n" + UsageText());
}

int run(int argc, char** argv) {
  const std::vector<std::string> words(argv + (argc > 0 ? 1 : 0), argv + argc);
  std::string told;
  bool toolFailed = false;
  if (RunLeagueTool(words, told, toolFailed)) {
    WriteAll(toolFailed ? STDERR_FILENO : STDOUT_FILENO, told);
    return toolFailed ? 1 : 0;
  }
  const ProgramArguments arguments = ParseProgramArguments(words);
  switch (arguments.action) {
    case ProgramAction::Help: WriteAll(STDOUT_FILENO, UsageText()); return 0;
    case ProgramAction::Version: WriteAll(STDOUT_FILENO, VersionText()); return 0;
    case ProgramAction::Refuse: refuse(arguments); return 0;
    case ProgramAction::Run: break;
  }
  CommandLineText = arguments.commandLineText;
  DoorOptions = arguments.options;
  const int exitCode = RunDoorProgram(RunGameSession);
  // A league's connection is closed while the program still runs: the
  // client library's own ending at exit comes before any static's.
  SetMarketStore(nullptr);
  return exitCode;
}

}  // namespace

// The session's own failures end inside RunDoorProgram; this catches what
// fails before it (the words of the command line, the texts of --help), when
// no line is open yet and standard error is no caller's.
int main(int argc, char** argv) {
  try {
    return run(argc, argv);
  } catch (const std::exception& failure) {
    WriteAll(STDERR_FILENO, std::string("tickora: ") + failure.what() + "\n");
  } catch (...) {
    WriteAll(STDERR_FILENO, "tickora: an exception of no standard kind\n");
  }
  return kDoorFailedExitCode;
}
