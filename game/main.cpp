// The tickora program: one visit of one caller, or what the program says
// about itself when asked.
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "door/arguments.h"
#include "door/error_report.h"
#include "door/state.h"
#include "game/league_tools.h"
#include "game/session.h"
#include "game/usage.h"
#include "platform/system_calls.h"

namespace {

void writeAll(int fd, const std::string& text) {
  size_t done = 0;
  while (done < text.size()) {
    const ssize_t n = Sys().write(fd, text.data() + done, text.size() - done);
    if (n <= 0) return;
    done += static_cast<size_t>(n);
  }
}

bool sameFile(int a, int b) {
  struct stat sa {};
  struct stat sb {};
  if (Sys().fstat(a, &sa) != 0 || Sys().fstat(b, &sb) != 0) return false;
  return sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino && sa.st_rdev == sb.st_rdev;
}

// A refused command line is told on standard error, which is the sysop's
// terminal or the BBS's log; but never when the words asked for the caller
// on standard input and output and standard error is that same line.
void refuse(const ProgramArguments& arguments) {
  const bool callerOnStdio = arguments.options.line == CallerLineKind::Stdio;
  if (callerOnStdio && (sameFile(STDERR_FILENO, STDIN_FILENO) || sameFile(STDERR_FILENO, STDOUT_FILENO))) {
    return;
  }
  writeAll(STDERR_FILENO, "tickora: " + arguments.problem + " (tickora --help tells how to run it)\n");
}

}  // namespace

int main(int argc, char** argv) {
  const std::vector<std::string> words(argv + (argc > 0 ? 1 : 0), argv + argc);
  std::string told;
  bool toolFailed = false;
  if (RunLeagueTool(words, told, toolFailed)) {
    writeAll(toolFailed ? STDERR_FILENO : STDOUT_FILENO, told);
    return toolFailed ? 1 : 0;
  }
  const ProgramArguments arguments = ParseProgramArguments(words);
  switch (arguments.action) {
    case ProgramAction::Help: writeAll(STDOUT_FILENO, UsageText()); return 0;
    case ProgramAction::Version: writeAll(STDOUT_FILENO, VersionText()); return 0;
    case ProgramAction::Refuse: refuse(arguments); return 0;
    case ProgramAction::Run: break;
  }
  CommandLineText = arguments.commandLineText;
  DoorOptions = arguments.options;
  return RunDoorProgram(RunGameSession);
}
