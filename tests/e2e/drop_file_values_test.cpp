// Drop files a BBS may really write: numbers too big for their fields,
// lines of garbage, a USERINFO.DAT beside its DOOR.SYS. The door starts, runs
// and writes a whole DOOR.SYS back.
#include <gtest/gtest.h>

#include <random>

#include "support/door_files.h"
#include "support/door_session.h"

namespace {

DoorLaunch launchFor(DoorSession& door) {
  DoorLaunch launch;
  launch.args = {door.path("door.cfg")};
  launch.fakeTime = "@2026-12-20 12:00:05 x10";
  return launch;
}

TEST(DropFileValues, NumbersOutOfRangeSaturateAndComeBackSaturated) {
  DoorSession door;
  std::vector<std::string> doorSys = SampleDoorSys();
  doorSys[3] = "99999";                          // 4 node
  doorSys[14] = "99999999999";                   // 15 security level
  doorSys[15] = "-99999";                        // 16 times on
  doorSys[18] = "40000";                         // 19 minutes left
  doorSys[20] = "&HFF";                          // 21 screen length, in hexadecimal
  doorSys[27] = "lots";                          // 28 uploads
  doorSys[40] = "  7  ";                         // 41 default colour, with blanks
  doorSys[45] = "32768";                         // 46 maximum daily files
  doorSys[9] = "\x01\xFF\xB0 Odd \x1b[2J Name";  // 10 full name, control and high bytes
  door.writeFile("door.sys", DosText(doorSys));
  WriteDoorConfig(door, "door.sys");
  ASSERT_TRUE(door.start(launchFor(door)));
  ASSERT_TRUE(door.waitForCallerText("Your name? ", 10)) << door.callerScreenDump();
  // The node shows as its saturated number on the status row.
  EXPECT_TRUE(door.waitForSysopText("32767", 5)) << door.sysopScreenDump();
  door.sendToCaller("Max\r");
  ASSERT_TRUE(door.waitForCallerText("Command? ", 10)) << door.callerScreenDump();
  door.sendToCaller("Q");
  EXPECT_EQ(door.waitForExit(10), 0);

  std::vector<std::string> expected = DoorSysWrittenBack(doorSys, 32767);
  expected[3] = "32767";
  expected[14] = "2147483647";
  expected[15] = "-32768";
  expected[20] = "255";
  expected[27] = "0";
  expected[40] = "7";
  expected[45] = "32767";
  EXPECT_EQ(SplitCrLf(door.readFile("door.sys")), expected);
  EXPECT_FALSE(door.fileExists("VANTORY.ERR"));
}

TEST(DropFileValues, DoorSysFullOfGarbageStillGivesAWholeSession) {
  // 52 lines of random bytes (no line ends and no Ctrl-Z inside a line):
  // line 1 names no port, so the session is local; line 6 is not "Y", so
  // nothing is shown locally, but the sysop's keys still answer.
  DoorSession door;
  std::mt19937 random(20261220);
  std::vector<std::string> doorSys;
  for (int line = 0; line < 52; ++line) {
    std::string text;
    int length = 1 + static_cast<int>(random() % 40);
    for (int i = 0; i < length; ++i) {
      char c;
      do {
        c = static_cast<char>(random() % 256);
      } while (c == '\r' || c == '\n' || c == '\x1a' || c == ' ');
      text += c;
    }
    doorSys.push_back(text);
  }
  doorSys[5] = "N";
  door.writeFile("door.sys", DosText(doorSys));
  WriteDoorConfig(door, "door.sys");
  ASSERT_TRUE(door.start(launchFor(door)));
  // Nothing shows at the sysop's terminal once the view is up: the keys go
  // ahead of the prompts, each taken by the one it is meant for.
  ASSERT_TRUE(door.waitUntil([&] { return !door.sysopRaw().empty(); }, 10));
  door.sendSysopKeys("x\rQ");
  EXPECT_EQ(door.waitForExit(10), 0);
  EXPECT_EQ(Printable(door.callerRaw()), "");

  std::vector<std::string> written = SplitCrLf(door.readFile("door.sys"));
  ASSERT_EQ(written.size(), 52u);
  // Text lines come back as they were.
  for (int line : {1,  2,  5,  10, 11, 12, 13, 14, 18, 20, 22, 23, 24, 25,
                   27, 32, 33, 34, 35, 36, 37, 39, 40, 43, 44, 45, 50}) {
    SCOPED_TRACE(line);
    EXPECT_EQ(Printable(written[static_cast<size_t>(line - 1)]),
              Printable(doorSys[static_cast<size_t>(line - 1)]));
  }
  // Number lines come back as numbers.
  for (int line : {3, 4, 15, 16, 19, 21, 26, 28, 29, 41, 42, 46, 47, 51, 52}) {
    SCOPED_TRACE(line);
    const std::string& text = written[static_cast<size_t>(line - 1)];
    ASSERT_FALSE(text.empty());
    EXPECT_EQ(text.find_first_not_of("-0123456789"), std::string::npos) << Printable(text);
  }
  EXPECT_FALSE(door.fileExists("VANTORY.ERR"));
}

TEST(DropFileValues, UserinfoDatOverridesDoorSysAndTheDoorSysBesideItIsWrittenBack) {
  DoorSession door;
  door.writeFile("door.sys", DosText(SampleDoorSys()));
  door.writeFile("userinfo.dat", DosText(SampleUserinfoDat()));
  std::string userinfoBefore = door.readFile("userinfo.dat");
  WriteDoorConfig(door, "userinfo.dat");
  ASSERT_TRUE(door.start(launchFor(door)));

  // USERINFO.DAT says LOCAL, so the line is never touched although DOOR.SYS
  // names COM1:.
  ASSERT_TRUE(door.waitForSysopText("Your name? ", 10)) << door.sysopScreenDump();
  EXPECT_TRUE(door.waitForSysopText("(LOCAL) Mary Caller", 5)) << door.sysopScreenDump();
  EXPECT_EQ(door.sysopRow(24).substr(0, 21), "1 (LOCAL) Mary Caller") << door.sysopScreenDump();
  door.sendSysopKeys("Mary\r");
  ASSERT_TRUE(door.waitForSysopText("Command? ", 10)) << door.sysopScreenDump();
  door.sendSysopKeys("Q");
  EXPECT_EQ(door.waitForExit(10), 0);
  EXPECT_EQ(Printable(door.callerRaw()), "");

  std::vector<std::string> expected = DoorSysWrittenBack(SampleDoorSys(), 30);
  expected[9] = "Mary Caller";  // 10 name
  expected[35] = "Molly";       // 36 alias
  expected[37] = "N";           // 38 error-correcting
  expected[38] = "Y";           // 39 ANSI in NG mode
  expected[43] = "11:45";       // 44 logon time
  EXPECT_EQ(SplitCrLf(door.readFile("door.sys")), expected);
  EXPECT_EQ(door.readFile("userinfo.dat"), userinfoBefore);
}

}  // namespace
