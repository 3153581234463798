// The bytes DoorInput reads from the caller: the input (after its first two
// bytes, which choose the length and time-out of the calls) is what the
// caller types on a line in memory, in-process, with the door's endings
// caught. The caller hangs up once everything typed has been read, which
// ends the session as a lost carrier does; waits take no time.
//
// What must hold: every call ends, with the caller's printable characters
// (never more than the length asked for) or the time-out's "-1"; the
// session ends by one of the door's endings; and no byte from the caller
// reaches a sysop power: the toggles, the time and level adjustments and
// the chat stay as they were.
#include <cstdint>
#include <memory>
#include <string>

#include "door/door.h"
#include "door/exit.h"
#include "fuzz/fuzz_support.h"
#include "platform/console.h"
#include "platform/keyboard.h"
#include "platform/memory_line.h"
#include "platform/serial.h"
#include "platform/wait.h"

namespace {

struct SysopPowers {
  int16_t printer, bell, alarm, display, adjustment;
  int32_t level;
  bool chat;
  bool operator==(const SysopPowers&) const = default;
};

SysopPowers powers() {
  return {CallerInfo.PrinterOn,
          CallerInfo.PageBell,
          CallerInfo.CallerAlarm,
          CallerInfo.LocalDisplay,
          SessionClock.timeAdjustment,
          CallerInfo.SecurityLevel,
          ChatActive};
}

void resetDoor() {
  EventsReset();
  ErrorReportReset();
  DoorExitReset();
  CallerClockReset();
  SerialReset();
  WaitReset();
  ConsoleReset();
  ConsoleClearKeys();
  CallerInfo = CallerInfoRecord{};
  SessionMode.LocalMode = 0;
  CallerInfo.LocalDisplay = -1;
  CallerInfo.AnsiTerminal = -1;
  CallerInfo.ColourGraphics = -1;
  CallerInfo.TimeLimit = 60;
  CallerInfo.SecurityLevel = 20;
  SessionClock = SessionClockRecord{};
  SessionClock.inactivityLimit = 240;
  SessionClock.startMinute = static_cast<int16_t>(MinuteOfDay());
  CallerInfo.LogonMinute = SessionClock.startMinute;
  CursorRow = 1;
  CursorCol = 1;
  ChatActive = false;
  InputResult.clear();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static fuzz::InstantWaits waits;
  if (size < 2) return 0;
  const int maxLength = data[0] % 82;  // 0: a whole line, 81: past a line's width
  const float timeout = static_cast<float>(data[1] % 8) * 30;  // 0: none
  const bool newLine = (data[1] & 8) == 0;

  resetDoor();
  auto line = std::make_shared<MemoryLineState>();
  line->typed.assign(reinterpret_cast<const char*>(data) + 2, size - 2);
  line->hangUpWhenDrained = true;
  SerialAttach(OpenMemoryLine(line));
  SerialArmCarrierEvent(true);
  const SysopPowers before = powers();

  bool ended = false;
  try {
    // Every call takes a byte or ends by the time-out or the session's end.
    for (size_t calls = 0; calls <= size + 16; ++calls) {
      DoorInput(maxLength, timeout, 15, 0, newLine);
      const std::string& got = InputResult;
      if (got == "-1") continue;
      for (unsigned char c : got)
        fuzz::Check(c >= 32 && c <= 127, "only printable characters are taken");
      fuzz::Check(maxLength == 0 || got.size() <= static_cast<size_t>(maxLength),
                  "no more than the length asked for");
      fuzz::Check(powers() == before, "no caller byte reaches a sysop power");
    }
  } catch (const ProgramEnd&) {
    ended = true;
  }
  fuzz::Check(ended, "the session ends once the caller is gone");
  fuzz::Check(powers().printer == before.printer && powers().bell == before.bell &&
                  powers().alarm == before.alarm && powers().adjustment == before.adjustment &&
                  powers().level == before.level && !ChatActive,
              "no caller byte reaches a sysop power");
  SerialReset();
  return 0;
}
