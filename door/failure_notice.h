// Failures the door lives through long enough to tell: the caller is told in
// one line why the visit ends, the sysop finds the failure in the log, and
// the drop file goes back to the BBS, so that the caller's minutes are right.
//
// ReportError tells the caller while a notice is armed, before the sysop's
// report waits, and hands the drop file back once the failure is logged. The
// innermost armed notice counts.
#pragma once

#include <string>
#include <string_view>

// The line a caller is told for a failure's error number (0 for a refusal
// that has none).
using NoticeLine = std::string (*)(int errorNumber);

// After the start-up: a failure is told on the caller's line (and mirrored
// locally), then the closing messages follow and the drop file is written
// back as the door's exit writes it.
class CallerNotice {
 public:
  explicit CallerNotice(NoticeLine line);
  ~CallerNotice();
  CallerNotice(const CallerNotice&) = delete;
  CallerNotice& operator=(const CallerNotice&) = delete;

 private:
  NoticeLine saved_;
  bool savedStartup_;
};

// During the start-up, before the caller's line is open: when the command
// line names the line (--stdio, --socket) the failure is told there, the line
// opened for that one line; nothing is written back (the drop file is not
// read yet, or not whole). stdioUsable: descriptors 0 and 1 were open when
// the door started.
class StartupNotice {
 public:
  StartupNotice(NoticeLine line, bool stdioUsable);
  ~StartupNotice();
  StartupNotice(const StartupNotice&) = delete;
  StartupNotice& operator=(const StartupNotice&) = delete;

 private:
  NoticeLine saved_;
  bool savedStartup_;
};

// The start-up has read the drop file whole (from then on it may be written
// back).
void NoteDropFileRead();

// The caller's line for the failure, once, when a notice is armed (ReportError
// and the start-up's own refusals).
void TellCallerOfFailure(int errorNumber);
// The closing messages and the drop file written back after a failure, when
// the armed notice asks for it; a drop file that cannot be written is logged.
void HandBackAfterFailure();

// Why a file operation failed, in words for the caller ("no space is left on
// the disk").
std::string FailureWhy(int errorNumber);

// The top of the program, for an exception nothing planned for (out of
// memory, a length error): the failure logged, the caller told, the drop
// file written back when the start-up had read it whole. Returns normally.
void ReportUnexpectedFailure(std::string_view what);
// The line the caller is told then.
extern const char* const kDoorFailedLine;

// The notices' bookkeeping back to the start: none armed, nothing told
// (tests).
void FailureNoticeReset();
