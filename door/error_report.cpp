// Run-time failures: the position numbers placed per module, the stack of
// armed module traps, the VANTORY trap's banner, ReportError with its error
// log VANTORY.ERR, the big letters of the banner, and the program's end.
#include "door/error_report.h"

#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <exception>

#include "door/error_text.h"
#include "door/events.h"
#include "door/failure_notice.h"
#include "door/state.h"
#include "door/sysop_log.h"
#include "platform/clock.h"
#include "platform/console.h"
#include "platform/files.h"
#include "platform/serial.h"
#include "platform/system_calls.h"
#include "platform/view.h"
#include "records/conversions.h"
#include "records/positions.h"

namespace {

constexpr int kModuleCount = 7;

struct ErrorReportState {
  int placedPositions[kModuleCount] = {};
  // The innermost armed trap, or -1 when none is armed. Each TrapScope keeps
  // the one it covered, so the scopes form a stack.
  int armedModule = -1;
  // Set once a trap or ReportError has started: a failure after that point
  // is not reported again, the program just ends.
  bool reporting = false;
  // ReportError itself is running: what fails inside it ends at once.
  bool reportRunning = false;
};

ErrorReportState state;

// A number in a log line: its NumberText followed by one blank.
std::string logNumber(int value) { return NumberText(static_cast<int32_t>(value)) + " "; }

// The VANTORY trap's banner: the local text area cleared and a big ERROR!.
void showBanner() {
  ConsoleViewPrint(1, 23);
  ConsoleColor(7, 0);
  ConsoleCls();
  BigText("ERROR!", "", 8, 15, 12);
  WaitSecondsOrKey(5);
}

}  // namespace

void PlacePosition(Module module, int position) {
  state.placedPositions[static_cast<int>(module)] = position;
}

TrapScope::TrapScope(Module module) : saved_(state.armedModule) {
  state.armedModule = static_cast<int>(module);
}

TrapScope::TrapScope(Module module, int position) : TrapScope(module) {
  PlacePosition(module, position);
}

TrapScope::~TrapScope() { state.armedModule = saved_; }

int PlacedPosition(Module module) { return state.placedPositions[static_cast<int>(module)]; }

void RaiseRuntimeError(int errorNumber) {
  if (state.reporting) EndProgram();
  state.reporting = true;
  EventsStop();
  // Without any armed trap the failure counts as the game's own (position 0).
  if (state.armedModule < 0) ReportError(errorNumber, 0);
  const Module module = static_cast<Module>(state.armedModule);
  const int position = state.placedPositions[static_cast<int>(module)];
  if (module == Module::Vantory) {
    PlacePosition(Module::Vantory, positions::kDoorTrap);
    showBanner();
  }
  ReportError(errorNumber, position);
}

bool ReportSwitchesToLocal(int position) {
  return std::find(std::begin(positions::kBeforeTheLine), std::end(positions::kBeforeTheLine),
                   position) != std::end(positions::kBeforeTheLine);
}

void ReportError(int errorNumber, int position) {
  if (state.reportRunning) EndProgram();
  state.reportRunning = true;
  state.reporting = true;
  EventsStop();
  PlacePosition(Module::Display, positions::kErrorReport);

  // The caller's line is not set up yet: the session stays at the local
  // keyboard. The report itself is shown on the local screen whatever
  // LocalDisplay says, and the caller gets nothing.
  if (ReportSwitchesToLocal(position)) SessionMode.LocalMode = 1;
  const std::string text = ErrorText(errorNumber);
  // The caller is told first, where a notice asks for it: the sysop's report
  // below waits for seconds.
  TellCallerOfFailure(errorNumber);

  ConsoleColor(28, 0);
  ConsoleBeep();
  ConsoleNewLine();
  ConsolePrint(text);
  ConsoleColor(15, 0);
  ConsolePrint("  Aborting.......");
  ConsoleNewLine();
  WaitSecondsOrKey(2);
  ConsoleBeep();

  const ClockReading now = ReadClock();
  LogForSysop(ReportErrorLogLine(errorNumber, position, now.date, now.time));
  HandBackAfterFailure();
  EndProgram();
}

void LogRuntimeError(int errorNumber, int position) {
  const ClockReading now = ReadClock();
  LogForSysop(ReportErrorLogLine(errorNumber, position, now.date, now.time));
}

std::string ReportErrorLogLine(int errorNumber, int position, const std::string& date,
                               const std::string& time) {
  return "Vantory: ERROR # " + logNumber(errorNumber) + " in Line" + logNumber(position) + " ON " +
         date + " AT " + time;
}

void BigText(std::string_view text, std::string_view block, int row, int col, int attribute) {
  const unsigned char blockChar = block.empty() ? 219 : static_cast<unsigned char>(block.front());
  const auto attr = static_cast<unsigned char>(attribute);
  for (int r = 0; r < 8; ++r) {
    const int screenRow = row + r;
    if (screenRow < 1 || screenRow > kConsoleRows) continue;
    for (size_t i = 0; i < text.size(); ++i) {
      const unsigned char bits = ConsoleFontGlyph(static_cast<unsigned char>(text[i]))[r];
      for (int k = 0; k < 8; ++k) {
        if ((bits & (0x80 >> k)) == 0) continue;
        const int screenCol = col + 8 * static_cast<int>(i) + k;
        if (screenCol < 1 || screenCol > kConsoleCols) continue;
        ConsoleWriteCell(screenRow, screenCol, blockChar, attr);
      }
    }
  }
}

void EndProgram() { throw ProgramEnd{}; }

int RunDoorProgram(void (*session)()) {
  int exitCode = 0;
  // Anything else that reaches here was planned for by nobody: it is logged,
  // and the line, the terminal and the drop file are given back all the same.
  const auto unexpected = [&](std::string_view what) {
    exitCode = kDoorFailedExitCode;
    try {
      ReportUnexpectedFailure(what);
    } catch (...) {
    }
  };
  try {
    session();
  } catch (const ProgramEnd&) {
  } catch (const std::exception& failure) {
    unexpected(failure.what());
  } catch (...) {
    unexpected("an exception of no standard kind");
  }
  // The sysop sees the last screen (the closing messages, the report) before
  // the terminal is given back, and its text stays there afterwards. No
  // signal may break into the curses teardown: what arrives meanwhile waits
  // until it is done.
  ViewRefresh();
  sigset_t all;
  sigset_t before;
  sigfillset(&all);
  Sys().sigprocmask(SIG_BLOCK, &all, &before);
  ViewEnd();
  Sys().sigprocmask(SIG_SETMASK, &before, nullptr);
  SerialClose();
  std::fflush(nullptr);
  return exitCode;
}

void ErrorReportReset() { state = ErrorReportState{}; }
