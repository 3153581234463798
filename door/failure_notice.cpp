// The notices armed around the steps whose failure the caller is told of,
// and what ReportError and the top of the program do with them.
#include "door/failure_notice.h"

#include "door/door.h"
#include "door/exit.h"
#include "door/line_choice.h"
#include "door/sysop_log.h"
#include "platform/clock.h"
#include "platform/serial.h"

const char* const kDoorFailedLine = "Sorry, the door has failed and must send you back to the BBS.";

namespace {

struct NoticeState {
  NoticeLine line = nullptr;
  // A start-up notice: told on the command line's line, nothing written back.
  bool startup = false;
  bool stdioUsable = false;
  bool told = false;
  // The start-up has read the drop file whole: it may be written back.
  bool dropFileRead = false;
};

NoticeState state;

struct WhyEntry {
  int error;
  const char* why;
};
constexpr WhyEntry kWhy[] = {
    {61, "no space is left on the disk"},
    {57, "a disk error"},
    {70, "the door may not write its files"},
    {67, "too many files are open"},
    {53, "a file is missing"},
    {76, "a directory is missing"},
    {75, "something is in the way of a file"},
    {62, "a file is cut short"},
    {6, "a figure is too big for its file"},
    {7, "the memory is full"},
    {24, "the files are busy"},
};

std::string unexpectedLine(int) { return kDoorFailedLine; }

// The line the command line names, opened for the notice.
bool openCommandLineLine() {
  if (SerialIsOpen()) return true;
  if (DoorOptions.line == CallerLineKind::FromDropFile) return false;
  if (DoorOptions.line == CallerLineKind::Stdio && !state.stdioUsable) return false;
  return OpenCallerLine(ChooseCallerLine(DoorOptions, CallerInfo), DoorConfig.IrqLine);
}

}  // namespace

CallerNotice::CallerNotice(NoticeLine line) : saved_(state.line), savedStartup_(state.startup) {
  state.line = line;
  state.startup = false;
}

CallerNotice::~CallerNotice() {
  state.line = saved_;
  state.startup = savedStartup_;
}

StartupNotice::StartupNotice(NoticeLine line, bool stdioUsable)
    : saved_(state.line), savedStartup_(state.startup) {
  state.line = line;
  state.startup = true;
  state.stdioUsable = stdioUsable;
}

StartupNotice::~StartupNotice() {
  state.line = saved_;
  state.startup = savedStartup_;
}

void TellCallerOfFailure(int errorNumber) {
  if (state.line == nullptr || state.told) return;
  state.told = true;
  const std::string text = state.line(errorNumber);
  if (state.startup) {
    // Nothing has been sent on the line yet: a plain line of its own.
    if (openCommandLineLine()) SerialSendString(CrLf + text + CrLf);
    return;
  }
  DoorNewLine(1);
  DoorPrint(text, {.fg = 12, .newline = true});
}

void NoteDropFileRead() { state.dropFileRead = true; }

void HandBackAfterFailure() {
  if (state.line == nullptr || state.startup || !state.dropFileRead) return;
  ShowClosingMessages();
  if (const int error = WriteDropFileBack(); error != 0) {
    const ClockReading now = ReadClock();
    LogForSysop(ReportErrorLogLine(error, 0, now.date, now.time));
  }
}

std::string FailureWhy(int errorNumber) {
  for (const WhyEntry& entry : kWhy) {
    if (entry.error == errorNumber) return entry.why;
  }
  return "error " + std::to_string(errorNumber);
}

void ReportUnexpectedFailure(std::string_view what) {
  EventsStop();
  LogSysopNote("the door failed on an exception nothing planned for: " + std::string(what));
  // Before the start-up had the drop file whole nothing may be written back,
  // and the caller's line is not open yet. A notice armed after it gives way
  // to the door's own line.
  if (!state.dropFileRead || state.startup) return;
  state.line = unexpectedLine;
  state.told = false;
  TellCallerOfFailure(0);
  HandBackAfterFailure();
}

void FailureNoticeReset() { state = NoticeState{}; }
