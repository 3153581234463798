// Door input: DoorInput reads a line or a single key from either side, the
// caller's line or the sysop's local keyboard, echoing through DoorPrint.
//
// Each pass of the loop takes at most one byte from the receive buffer and one
// local key. A pass that got neither waits (in poll(), through the event layer)
// until something arrives or the nearest deadline, so an idle door costs no
// CPU; every wake-up is exactly one pass. While waiting, the loop is also the
// door's heartbeat: carrier test, inactivity check, the sysop's arrow keys and
// HOME.
//
// The caller's keys are those of a terminal program of today: DEL (127),
// which most of them send for Backspace, erases like Backspace, and the
// escape sequences of the arrow, editing and function keys are taken whole
// by the serial layer and are no text. The sysop's keys come from the local
// keyboard alone, so no caller's sequence reaches the sysop's arrows.
#include "door/input.h"

#include <cmath>
#include <string>

#include "door/caller_clock.h"
#include "door/error_report.h"
#include "door/events.h"
#include "door/output.h"
#include "door/state.h"
#include "door/status_line.h"
#include "door/sysop.h"
#include "platform/clock.h"
#include "platform/console.h"
#include "platform/console_screen.h"
#include "platform/keyboard.h"
#include "platform/serial.h"
#include "records/caller_info.h"
#include "records/positions.h"

namespace {

constexpr int kBackspace = 8;
constexpr int kDelete = 127;
constexpr int kEnter = 13;
constexpr int kEscape = 27;

// Scan codes of the extended keys the loop serves itself.
constexpr int kScanHome = 71;
constexpr int kScanUp = 72;
constexpr int kScanLeft = 75;
constexpr int kScanRight = 77;
constexpr int kScanDown = 80;

// A little past the time-out, so the wake-up finds it strictly exceeded.
constexpr double kWakeMargin = 0.02;

double now() { return ClockSeconds(); }

// LastActivity is single precision. Rounding to the nearest float can land a
// few milliseconds after the reading, which the idle check would take for the
// clock having passed midnight; round towards the past instead.
float activityStamp(double reading) {
  float stamp = static_cast<float>(reading);
  if (static_cast<double>(stamp) > reading) stamp = std::nextafter(stamp, 0.0f);
  return stamp;
}

bool remote() { return SessionMode.LocalMode == 0; }

// Moves a position one cell back: one column left, from column 1 to the last
// column of the row above; row 1, column 1 stays.
void stepBack(int& row, int& col) {
  if (col > 1) {
    --col;
  } else if (row > 1) {
    --row;
    col = kConsoleCols;
  }
}

// Erases one position on the local screen from its real cursor and reports the
// new position as the door's cursor. A character just written to column 80
// leaves the console's cursor on that column with the wrap held back: the
// real position is then past the character, so the step back lands on
// column 80 itself and erases that character.
void localBackspace() {
  int row = ConsoleCursorRow();
  int col = ConsoleCursorCol();
  if (!ConsoleWrapPending()) stepBack(row, col);
  ConsoleLocate(row, col);
  ConsoleWriteCell(row, col, ' ', ConsoleAttribute());
  CursorRow = static_cast<int16_t>(row);
  CursorCol = static_cast<int16_t>(col);
}

// Without the local screen the door's own cursor is moved back by the same
// rule, so the bookkeeping keeps matching the caller's screen.
void bookkeepingBackspace() {
  int row = CursorRow;
  int col = CursorCol;
  stepBack(row, col);
  CursorRow = static_cast<int16_t>(row);
  CursorCol = static_cast<int16_t>(col);
}

void endByEnterOrLength(bool newLine) {
  if (newLine) DoorNewLine(1);
}

// Called after each accepted character. When the echo reached the right edge
// and the line holds a blank, the last word moves to the next line and the
// call ends; returns whether it did.
bool wordWrap(int fg, int bg) {
  if (CursorCol < 80) return false;
  const size_t blank = InputResult.rfind(' ');
  if (blank == std::string::npos) return false;
  const int i = static_cast<int>(blank) + 1;  // 1-based position of the blank
  const std::string tail = InputResult.substr(blank + 1);
  CursorCol = static_cast<int16_t>(CursorCol - static_cast<int>(InputResult.size()) + i);
  DoorPrint(std::string(tail.size(), ' '),
            {.fg = fg, .bg = bg, .row = CursorRow, .col = CursorCol, .markers = false});
  DoorNewLine(1);
  DoorPrint(tail, {.fg = fg, .bg = bg, .row = CursorRow, .col = CursorCol, .markers = false});
  return true;
}

bool printable(int c) { return c > 31; }

// What one pass of the loop takes: at most one byte from the caller and one
// key from the local keyboard.
struct Pass {
  int remoteChar = 0;  // 0 for none (a received 0, a byte of a key's sequence)
  std::string key;     // "" for none
  bool extended = false;
  int localChar = -1;  // the local key as a character code; -1 for none and extended keys
};

// The pass's poll point has just made the door's buffers current: the
// byte and the key are taken from them.
Pass takePass() {
  Pass pass;
  if (remote() && SerialBuffered() > 0) pass.remoteChar = SerialReadTypedByte();
  if (pass.remoteChar == kDelete) pass.remoteChar = kBackspace;
  pass.key = ConsoleReadKey();
  pass.extended = !pass.key.empty() && pass.key[0] == '\0';
  if (!pass.key.empty() && !pass.extended) pass.localChar = static_cast<unsigned char>(pass.key[0]);
  return pass;
}

void eraseLastCharacter() {
  if (InputResult.empty()) return;
  if (CallerInfo.LocalDisplay != 0)
    localBackspace();
  else
    bookkeepingBackspace();
  if (remote()) SerialSendString("\x08\x20\x08");
  InputResult.pop_back();
  ConsoleLocate(CursorRow, CursorCol);
}

// A printable character of the pass, echoed and stored. True when it ends
// the input (a word wrapped at the right edge, the length reached).
bool acceptCharacter(const Pass& pass, int maxLength, int fg, int bg, bool newLineAtEnd) {
  if (pass.remoteChar > 127 || pass.localChar > 127) return false;
  LastActivity = activityStamp(now());
  // The sysop's key wins over the caller's byte of the same pass; a control
  // key of the sysop's leaves the caller's character standing.
  const int accepted = printable(pass.localChar) ? pass.localChar : pass.remoteChar;
  const std::string echo(1, static_cast<char>(accepted));
  // Nothing but bookkeeping has happened since this pass's look: the echo's
  // poll point takes it instead of a new one.
  PollEventsHandOnLook();
  DoorPrint(echo, {.fg = fg, .bg = bg, .markers = false});
  InputResult += echo;
  if (wordWrap(fg, bg)) return true;
  if (maxLength > 0 && static_cast<int>(InputResult.size()) >= maxLength) {
    endByEnterOrLength(newLineAtEnd);
    return true;
  }
  return false;
}

// The sysop's arrows and HOME; true when an ESC ends a chat.
bool serveLocalKey(const Pass& pass) {
  LastActivity = activityStamp(now());
  if (pass.extended && pass.key.size() > 1) {
    switch (static_cast<unsigned char>(pass.key[1])) {
      case kScanUp: AdjustTime(5); break;
      case kScanDown: AdjustTime(-5); break;
      case kScanRight: AdjustLevel(1); break;
      case kScanLeft: AdjustLevel(-1); break;
      case kScanHome: ToggleSysopHelp(); break;
      default: break;
    }
    return false;
  }
  if (pass.localChar == kEscape && ChatActive) {
    InputResult = EscChar;
    return true;
  }
  return false;
}

// After a pass that did not end the call. With input still queued the next
// pass takes it, after a look of its own; with none, a pass that took
// nothing waits (until the time-out at most, secondsLeft < 0 for none), and
// after one that took something the next pass only waits: the look just
// taken serves its poll point until the wait looks again.
void endPass(const Pass& pass, double secondsLeft) {
  if ((remote() && SerialBuffered() > 0) || ConsoleKeyWaiting()) return;
  if (!pass.key.empty() || pass.remoteChar != 0) {
    PollEventsHandOnLook();
    return;
  }
  WaitForDoorActivity(secondsLeft >= 0 ? secondsLeft + kWakeMargin : secondsLeft);
}

}  // namespace

bool InputTimedOut(double start, double now, float timeout) {
  if (timeout == 0) return false;
  return SecondsBetween(start, now) > std::fabs(static_cast<double>(timeout));
}

double InputSecondsLeft(double start, double now, float timeout) {
  if (timeout == 0) return -1;
  const double left = std::fabs(static_cast<double>(timeout)) - SecondsBetween(start, now);
  return left > 0 ? left : 0;
}

void DoorInput(int maxLength, float timeout, int fg, int bg, bool newLineAtEnd) {
  PlacePosition(Module::Vantory, positions::kInput);
  InputResult.clear();
  const double start = now();
  LastActivity = activityStamp(start);

  for (;;) {
    // The poll point's look is this pass's: the carrier test and the byte
    // taken go by what it found (a byte that came in since waits in the
    // kernel and ends the next wait at once).
    PollEvents();
    if (remote() && SerialCarrierNoted() != 0) CarrierLost();
    CheckInactivityAt(LastActivity, now());

    const Pass pass = takePass();
    if (pass.remoteChar == kBackspace || pass.localChar == kBackspace) {
      eraseLastCharacter();
    } else if (pass.remoteChar == kEnter || pass.localChar == kEnter) {
      endByEnterOrLength(newLineAtEnd);
      return;
    } else if (printable(pass.remoteChar) || printable(pass.localChar)) {
      if (acceptCharacter(pass, maxLength, fg, bg, newLineAtEnd)) return;
    }
    if (!pass.key.empty() && serveLocalKey(pass)) return;

    const double reading = now();
    if (InputTimedOut(start, reading, timeout)) {
      InputResult = "-1";
      return;
    }
    endPass(pass, InputSecondsLeft(start, reading, timeout));
  }
}
