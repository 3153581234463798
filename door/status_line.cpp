// The two status rows at the bottom of the local screen with their key-help
// alternative (HOME).
//
// Rows 24 and 25 are drawn straight into the console model. Every drawing
// here ends with the scrolling region back at rows 1 to 23, white on black
// and the cursor at the door's position, because it may interrupt a screen
// that is being drawn.
#include "door/status_line.h"

#include <algorithm>
#include <climits>
#include <string>

#include "door/caller_clock.h"
#include "door/error_report.h"
#include "door/state.h"
#include "platform/clock.h"
#include "platform/console.h"
#include "records/caller_info.h"
#include "records/conversions.h"
#include "records/positions.h"
#include "records/session_times.h"

namespace {

// Black on white, the colour of everything on the status rows.
constexpr int kRowFg = 0;
constexpr int kRowBg = 7;

// The console model needs a cursor on the screen; the door's position is 0
// before the first output.
void locate(int row, int col) {
  ConsoleLocate(std::clamp(row, 1, kConsoleRows), std::clamp(col, 1, kConsoleCols));
}

void fillStatusRows() {
  const unsigned char attr = ConsoleMakeAttribute(kRowFg, kRowBg);
  for (int row = 24; row <= 25; ++row) {
    for (int col = 1; col <= kConsoleCols; ++col) ConsoleWriteCell(row, col, ' ', attr);
  }
}

// The node number at row 24, column 1, yellow on red; a one-digit node keeps
// a second column in the same colour.
void drawNode() {
  locate(24, 1);
  ConsoleColor(14, 4);
  std::string node = std::to_string(CallerInfo.Node);
  if (CallerInfo.Node < 10) node += ' ';
  ConsolePrint(node);
}

void printAt(int row, int col, std::string_view text) {
  locate(row, col);
  ConsolePrint(text);
}

// The connection as the session has it. A caller handed over on the command
// line over a drop file that says local has no speed in that file: the row
// names the line instead (only a socket's session has a view).
std::string connectionText() {
  if (SessionMode.LocalMode == 0 && CallerInfo.ConnectSpeed == "LOCAL") {
    return DoorOptions.line == CallerLineKind::Socket ? "TELNET" : "STDIO";
  }
  if (SessionMode.LocalMode == 0 && CallerInfo.ErrorCorrected != 0) {
    return CallerInfo.ConnectSpeed + "E";
  }
  return CallerInfo.ConnectSpeed;
}

void drawStatusRows(const SessionTimes& times, std::string_view hhmm) {
  drawNode();

  ConsoleColor(kRowFg, kRowBg);
  ConsolePrint("(" + connectionText() + ") " + CallerInfo.FullName);

  const std::string door = CallerInfo.DoorName + CallerInfo.DoorVersion;
  int doorCol = (79 - static_cast<int>(door.size())) / 2;
  if (ConsoleCursorCol() > doorCol) doorCol = ConsoleCursorCol() + 2;
  printAt(24, doorCol, door);

  printAt(24, 71, FormatRightAligned(times.minutesUsed, 3, false));
  if (PcbSession()) {
    ConsoleColor(16, kRowBg);
    printAt(24, 74, CallerInfo.PcbSysopFlag);
    ConsoleColor(kRowFg, kRowBg);
  }
  printAt(24, 75, CallerInfo.LogonTimeText);

  printAt(25, 1, CallerInfo.AnsiTerminal != 0 ? "G" : "A");
  printAt(25, 3, "(" + CallerInfo.LastCallDate + ")  ");
  // No caller field feeds the number in the parentheses; it stays 0.
  printAt(25, 15, "Sec(0)=" + std::to_string(CallerInfo.SecurityLevel));
  printAt(25, 27,
          "Times On=" + TimesOnText(CallerInfo.TimesOn) + "  Up:Dn=" +
              std::to_string(CallerInfo.Uploads) + ":" + std::to_string(CallerInfo.Downloads));
  printAt(25, 60, "HOME=Help");
  printAt(25, 71, FormatRightAligned(times.timeLeft, 3, false));
  printAt(25, 75, hhmm);
}

std::string withCommas(std::string digits) {
  const size_t first = (!digits.empty() && digits[0] == '-') ? 1 : 0;
  for (size_t i = digits.size(); i > first + 3; i -= 3) digits.insert(i - 3, ",");
  return digits;
}

const char* const kHotKeyHelp =
    "  F3=Print[ ]  F4=Page[ ]  F5=Shell  F7=Alarm[ ]  F8=Dump  F9=Display  F10=Chat";

// Row 24 of the key help after the node: the PCBoard variant names the
// sysop-next keys and uses short texts so that both fill 79 columns.
std::string arrowKeyHelp(bool pcb) {
  if (pcb) {
    return "ALT-N = NEXT   ALT-X = DOS    \x18 = Time+   \x19 = Time-   \x1a = Level+   \x1b = "
           "Level-";
  }
  return " \x18 = Add Time     \x19 = Subtract Time     \x1a = Add Level     \x1b = Subtract "
         "Level ";
}

const char* yesNo(int16_t flag) { return flag == -1 ? "Y" : "N"; }

void drawKeyHelp() {
  ConsoleViewPrint(1, 25);
  fillStatusRows();
  drawNode();
  ConsoleColor(kRowFg, kRowBg);
  ConsolePrint(arrowKeyHelp(PcbSession()));
  // The F-key line does not fit in the one column left on row 24.
  printAt(25, 1, kHotKeyHelp);
  printAt(25, 12, yesNo(CallerInfo.PrinterOn));
  printAt(25, 24, yesNo(CallerInfo.PageBell));
  printAt(25, 47, yesNo(CallerInfo.CallerAlarm));
  ConsoleViewPrint(1, 23);
  ConsoleColor(7, 0);
  if (CursorRow > 23) CursorRow = 23;
  locate(CursorRow, CursorCol);
  ConsoleShowCursor(true);
}

}  // namespace

std::string FormatRightAligned(int value, int width, bool commas) {
  std::string text = std::to_string(value);
  if (commas) text = withCommas(text);
  if (static_cast<int>(text.size()) > width) return "%" + text;
  return std::string(width - text.size(), ' ') + text;
}

std::string TimesOnText(int timesOn) {
  if (timesOn > 9999) return FormatRightAligned(timesOn, 6, true);
  if (timesOn >= 1000) return FormatRightAligned(timesOn, 5, true);
  if (timesOn >= 100) return FormatRightAligned(timesOn, 3, false);
  if (timesOn >= 10) return FormatRightAligned(timesOn, 2, false);
  return NumberText(static_cast<int16_t>(std::clamp(timesOn, INT16_MIN, INT16_MAX))) + " ";
}

void RefreshStatusLineAt(int nowMinute, std::string_view hhmm) {
  TrapScope trap(Module::Display, positions::kStatusRows);
  if (CallerInfo.LocalDisplay == 0) return;

  ConsoleViewPrint(1, 25);
  if (SessionClock.sysopHelpShown) {
    SessionClock.sysopHelpShown = false;
    fillStatusRows();
  }
  drawStatusRows(SessionTimesAt(nowMinute), hhmm);
  locate(CursorRow, CursorCol);
  ConsoleViewPrint(1, 23);
  ConsoleColor(7, 0);
}

void RefreshStatusLine() {
  const ClockReading now = ReadClock();
  RefreshStatusLineAt(now.minuteOfDay, now.hhmm);
}

void RepaintStatusRows() {
  if (CallerInfo.LocalDisplay == 0) return;
  const int row = ConsoleCursorRow();
  const int col = ConsoleCursorCol();
  ConsoleViewPrint(1, 25);
  fillStatusRows();
  ConsoleViewPrint(1, 23);
  if (SessionClock.sysopHelpShown) {
    drawKeyHelp();
  } else {
    RefreshStatusLine();
  }
  locate(row, col);
}

void ToggleSysopHelp() {
  TrapScope trap(Module::Display, positions::kKeyHelp);
  if (!SessionClock.sysopHelpShown) {
    SessionClock.sysopHelpShown = true;
    if (CallerInfo.LocalDisplay != 0) drawKeyHelp();
    return;
  }
  SessionClock.sysopHelpShown = false;
  if (CallerInfo.LocalDisplay == 0) return;
  ConsoleViewPrint(1, 25);
  fillStatusRows();
  ConsoleViewPrint(1, 23);
  locate(CursorRow, CursorCol);
  ConsoleShowCursor(true);
  RefreshStatusLine();
}
