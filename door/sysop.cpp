// The sysop's controls at the local keyboard: the printer, page-bell and
// caller-alarm toggles (they only change what is written back to the drop
// file), the shell, the dump key, the local display switch, the chat, the
// PCBoard sysop-next flag; and the loss of the caller's carrier.
//
// Each handler runs between two steps of whatever the door was doing and,
// except for the dump and carrier loss, returns to it.
#include "door/sysop.h"

#include <string>

#include "door/caller_clock.h"
#include "door/error_report.h"
#include "door/events.h"
#include "door/exit.h"
#include "door/input.h"
#include "door/output.h"
#include "door/state.h"
#include "door/status_line.h"
#include "platform/clock.h"
#include "platform/console.h"
#include "platform/keyboard.h"
#include "platform/shell.h"
#include "platform/view.h"
#include "records/caller_info.h"
#include "records/positions.h"

namespace {

constexpr int kMinutesPerDay = 1440;

// Drop-file flags are on at -1; anything else counts as off.
void toggleFlag(int16_t& flag) { flag = flag == -1 ? 0 : -1; }

// The toggles show the key help at once, with the changed letter.
void toggleAndShowHelp(int16_t& flag) {
  toggleFlag(flag);
  SessionClock.sysopHelpShown = false;
  ToggleSysopHelp();
}

// The sysop-next flag after Alt-X ('X') or Alt-N ('N'): the key's letter, or
// a blank when the flag already holds it.
std::string sysopNextFlagAfter(const std::string& flag, char letter) {
  return flag == std::string(1, letter) ? " " : std::string(1, letter);
}

void toggleSysopNext(char letter) {
  if (!PcbSession()) return;
  CallerInfo.PcbSysopFlag = sysopNextFlagAfter(CallerInfo.PcbSysopFlag, letter);
  if (CallerInfo.LocalDisplay != 0) RefreshStatusLine();
}

void fillStatusRows() {
  const unsigned char attr = ConsoleMakeAttribute(0, 7);
  for (int row = 24; row <= 25; ++row) {
    for (int col = 1; col <= kConsoleCols; ++col) ConsoleWriteCell(row, col, ' ', attr);
  }
}

[[noreturn]] void endForLostCarrier() {
  // The session is over: nothing may run inside this ending any more (a sysop
  // key or the tick at the poll point of the cleared screen, or the carrier
  // event starting the ending a second time when CarrierLost came first).
  EventsStop();
  if (CallerInfo.LocalDisplay != 0) {
    DoorClearScreen();
    ConsoleColor(12, 0);
    ConsoleLocate(10, 20);
    ConsolePrint("Carrier lost ...");
    ConsoleColor(11, 0);
    ConsolePrint(" Loading " + DoorConfig.BoardName);
    ConsoleNewLine();
  }
  DoorExit("N");
}

void ToggleLocalDisplay() {
  if (CallerInfo.LocalDisplay == 0) {
    HotKeyEnable(HotKey::F10, true);
    CallerInfo.LocalDisplay = -1;
    ConsoleViewPrint(1, 25);
    fillStatusRows();
    ConsoleColor(7, 0);
    ConsoleViewPrint(1, 23);
    ConsoleLocate(1, 1);
    ConsoleShowCursor(true);
    RefreshStatusLine();
    return;
  }
  CallerInfo.LocalDisplay = 0;
  HotKeyEnable(HotKey::F10, false);
  ConsoleViewPrint(1, 25);
  ConsoleColor(7, 0);
  ConsoleLocate(1, 1);
  ConsoleShowCursor(false);
  ConsoleCls();
}

void SysopChat() {
  LastActivity = static_cast<float>(ReadClock().seconds);
  HotKeyEnable(HotKey::F10, false);

  DoorClearScreen();
  DoorPrint("Sysop CHAT active at " + ReadClock().hhmm, {.newline = true});

  const int chatStart = MinuteOfDay();
  ChatActive = true;
  CursorRow = 3;
  CursorCol = 1;
  ConsoleLocate(3, 1);

  // The chat runs inside whatever input it interrupted. It starts from an
  // empty line, so that F10 always opens a chat (an ESC left by an earlier
  // chat would end it at once), and gives the interrupted input its text back.
  const std::string interrupted = InputResult;
  InputResult.clear();
  while (InputResult != EscChar) {
    DoorInput(0, 0, 10, 0);
    ConsoleLocate(CursorRow, CursorCol);
  }
  InputResult = interrupted;
  // The steps after the chat's input report the chat's own position again.
  PlacePosition(Module::Vantory, positions::kChat);

  HotKeyEnable(HotKey::F10, true);
  LastActivity = static_cast<float>(ReadClock().seconds);

  DoorNewLine(2);
  DoorPrint("Sysop CHAT ended at " + ReadClock().hhmm, {.newline = true});

  // The chat's minutes are given back to the caller.
  AdjustTime(ChatMinutes(chatStart, MinuteOfDay()));
  ChatActive = false;
}

}  // namespace

int ChatMinutes(int startMinute, int endMinute) {
  int minutes = endMinute - startMinute;
  if (minutes < 0) minutes += kMinutesPerDay;
  return minutes;
}

void HandleHotKey(HotKey key) {
  switch (key) {
    case HotKey::F3:
      PlacePosition(Module::Vantory, positions::kPrinter);
      toggleAndShowHelp(CallerInfo.PrinterOn);
      break;
    case HotKey::F4:
      PlacePosition(Module::Vantory, positions::kPageBell);
      toggleAndShowHelp(CallerInfo.PageBell);
      break;
    case HotKey::F5:
      PlacePosition(Module::Vantory, positions::kShell);
      SysopShell();
      break;
    case HotKey::F7:
      PlacePosition(Module::Vantory, positions::kCallerAlarm);
      toggleAndShowHelp(CallerInfo.CallerAlarm);
      break;
    case HotKey::F8: PlacePosition(Module::Vantory, positions::kSendBack); DoorExit("Y");
    case HotKey::F9:
      PlacePosition(Module::Vantory, positions::kDisplayKey);
      ToggleLocalDisplay();
      break;
    case HotKey::F10:
      PlacePosition(Module::Vantory, positions::kChat);
      SysopChat();
      break;
    case HotKey::AltX:
      PlacePosition(Module::Vantory, positions::kDoorTrap);
      toggleSysopNext('X');
      break;
    case HotKey::AltN:
      PlacePosition(Module::Vantory, positions::kDoorTrap);
      toggleSysopNext('N');
      break;
  }
}

void SysopShell() {
  // Without a terminal of its own the door has no sysop at a keyboard and no
  // place to run a shell; the key cannot arrive then, and if it is queued
  // anyway the caller is not told of a shell that never ran.
  if (!ViewIsOpen()) return;

  DoorNewLine(1);
  DoorPrint("Sysop has exited to DOS ...", {.fg = 12, .newline = true});
  DoorNewLine(1);

  ConsoleViewPrint(1, 25);
  ConsoleCls();
  RunSysopShell();

  ConsoleCls();
  // The shell's duration is the sysop's, not the caller's inactivity.
  LastActivity = static_cast<float>(ReadClock().seconds);
  DoorClearScreen();

  DoorNewLine(2);
  DoorPrint("I'm back. Thanks for waiting!", {.fg = 11, .newline = true, .centre = true});
  DoorNewLine(1);
  DoorPrint("Press ENTER to continue", {.fg = 11, .newline = true, .centre = true});
}

void CarrierLost() {
  PlacePosition(Module::Vantory, positions::kCarrierLost);
  endForLostCarrier();
}

void HandleCarrierEvent() {
  PlacePosition(Module::Vantory, positions::kCarrierEvent);
  endForLostCarrier();
}
