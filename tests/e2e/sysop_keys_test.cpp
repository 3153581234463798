// The sysop's keys on the door's own terminal: F8 sends the caller back with
// the closing messages; the toggles, the time and level keys and the display
// key reach the DOOR.SYS written back.
#include <gtest/gtest.h>

#include "support/door_files.h"
#include "support/door_session.h"

namespace {

constexpr const char* kF3 = "\x1bOR";
constexpr const char* kF4 = "\x1bOS";
constexpr const char* kF7 = "\x1b[18~";
constexpr const char* kF8 = "\x1b[19~";
constexpr const char* kF9 = "\x1b[20~";
constexpr const char* kUp = "\x1bOA";
constexpr const char* kDown = "\x1b[B";
constexpr const char* kRight = "\x1bOC";
constexpr const char* kHome = "\x1b[H";

bool startAtMenu(DoorSession& door, const std::string& clock) {
  door.writeFile("door.sys", DosText(SampleDoorSys()));
  WriteDoorConfig(door, "door.sys");
  DoorLaunch launch;
  launch.args = {door.path("door.cfg")};
  launch.fakeTime = clock;
  if (!door.start(launch)) return false;
  if (!door.waitForCallerText("Your name? ", 10)) return false;
  door.sendToCaller("Sam\r");
  return door.waitForCallerText("Command? ", 10);
}

TEST(SysopKeys, F8SendsTheCallerBackWithTheClosingMessages) {
  DoorSession door;
  ASSERT_TRUE(startAtMenu(door, "@2026-12-20 12:00:05 x10")) << door.callerScreenDump();
  const int row = door.callerCursor().first;
  size_t mark = door.callerMark();
  door.sendSysopKeys(kF8);
  EXPECT_EQ(door.waitForExit(10), 0);
  EXPECT_EQ(Printable(door.callerSince(mark)), Printable(ClosingBytesAnsi(row)));
  EXPECT_TRUE(door.waitForSysopText("Thank you for using Tickora", 1)) << door.sysopScreenDump();
  EXPECT_EQ(SplitCrLf(door.readFile("door.sys")), DoorSysWrittenBack(SampleDoorSys(), 60));
  EXPECT_FALSE(door.fileExists("VANTORY.ERR"));
}

TEST(SysopKeys, TogglesTimeAndLevelReachTheDoorSysWrittenBack) {
  // The real clock's pace, so no minute passes in the door.
  DoorSession door;
  ASSERT_TRUE(startAtMenu(door, "@2026-12-20 12:00:05")) << door.callerScreenDump();
  size_t mark = door.callerMark();

  // F3, F4 and F7 show the key help with the changed flag (printer and page
  // bell were off, the caller alarm on).
  door.sendSysopKeys(kF3);
  ASSERT_TRUE(door.waitForSysopText("F3=Print[Y]  F4=Page[N]", 5)) << door.sysopScreenDump();
  EXPECT_TRUE(door.waitForSysopText("F7=Alarm[Y]  F8=Dump  F9=Display  F10=Chat", 5))
      << door.sysopScreenDump();
  door.sendSysopKeys(kF4);
  ASSERT_TRUE(door.waitForSysopText("F3=Print[Y]  F4=Page[Y]", 5)) << door.sysopScreenDump();
  door.sendSysopKeys(kF7);
  ASSERT_TRUE(door.waitForSysopText("F7=Alarm[N]", 5)) << door.sysopScreenDump();
  EXPECT_TRUE(door.waitForSysopText(" = Add Time", 5)) << door.sysopScreenDump();

  // HOME goes back to the status display; the arrows move time and level.
  door.sendSysopKeys(kHome);
  ASSERT_TRUE(door.waitForSysopText("HOME=Help", 5)) << door.sysopScreenDump();
  // Time left stands in columns 71 to 73 of row 25, before the clock.
  ASSERT_TRUE(door.waitForSysopText(" 60 12:00", 5)) << door.sysopScreenDump();
  door.sendSysopKeys(kUp);
  ASSERT_TRUE(door.waitForSysopText(" 65 12:00", 5)) << door.sysopScreenDump();
  door.sendSysopKeys(kUp);
  ASSERT_TRUE(door.waitForSysopText(" 70 12:00", 5)) << door.sysopScreenDump();
  door.sendSysopKeys(kDown);
  door.sendSysopKeys(kRight);
  ASSERT_TRUE(door.waitForSysopText(")=101", 5)) << door.sysopScreenDump();
  ASSERT_TRUE(door.waitForSysopText(" 65 12:00", 5)) << door.sysopScreenDump();
  EXPECT_EQ(door.sysopRow(25).substr(70, 3), " 65") << door.sysopScreenDump();

  // F9: the local display goes off and the screen is cleared.
  door.sendSysopKeys(kF9);
  door.waitUntil(
      [&] {
        for (int r = 1; r <= 25; ++r) {
          if (door.sysopRow(r) != std::string(80, ' ')) return false;
        }
        return true;
      },
      5);
  for (int r = 1; r <= 25; ++r) {
    SCOPED_TRACE(r);
    EXPECT_EQ(door.sysopRow(r), std::string(80, ' '));
  }

  // None of this reached the caller.
  EXPECT_EQ(Printable(door.callerSince(mark)), "");

  door.sendSysopKeys(kF8);
  EXPECT_EQ(door.waitForExit(10), 0);
  std::vector<std::string> expected = DoorSysWrittenBack(SampleDoorSys(), 65);
  expected[5] = "N";     // 6 local screen
  expected[6] = "Y";     // 7 printer
  expected[7] = "Y";     // 8 page bell
  expected[14] = "101";  // 15 security level
  EXPECT_EQ(SplitCrLf(door.readFile("door.sys")), expected);
}

}  // namespace
