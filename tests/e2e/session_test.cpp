// Whole sessions of the test door over pseudo-terminals: a remote caller from
// DOOR.SYS whose terminal answers the ANSI probe, one whose terminal does not,
// and a session at the sysop's own keyboard (COM0:).
#include <gtest/gtest.h>

#include "support/door_files.h"
#include "support/door_session.h"

namespace {

constexpr const char* kClock = "@2026-12-20 12:00:05 x10";

// Starts the test door on a DOOR.SYS session.
bool startDoorSys(DoorSession& door, const std::vector<std::string>& doorSys, bool ansi) {
  door.writeFile("door.sys", DosText(doorSys));
  WriteDoorConfig(door, "door.sys");
  DoorLaunch launch;
  launch.args = {door.path("door.cfg")};
  launch.fakeTime = kClock;
  launch.callerAnsi = ansi;
  return door.start(launch);
}

TEST(RemoteSession, AnsiCallerSeesPositionedColourScreensAndTheClosingMessages) {
  DoorSession door;
  ASSERT_TRUE(startDoorSys(door, SampleDoorSys(), true));

  ASSERT_TRUE(door.waitForCallerText("Your name? ", 10)) << door.callerScreenDump();
  // The start-up clears with a form feed (the terminal is not known yet),
  // then the probe asks for the cursor position; after the answer the screen
  // is cleared the ANSI way.
  const std::string& raw = door.callerRaw();
  ASSERT_EQ(raw.substr(0, 5), "\x0c\x1b[6n") << Printable(raw.substr(0, 40));
  EXPECT_NE(raw.find("\x1b[1;37;40m\x1b[2J", 5), std::string::npos) << Printable(raw);

  // The box: double frame with its title in the top edge, filled blue.
  std::string top = door.screenRow(1);
  EXPECT_EQ(top.substr(0, 1), "\xC9");
  EXPECT_EQ(top.substr(59, 1), "\xBB");
  EXPECT_NE(top.find("\xB5 Testdoor \xC6"), std::string::npos) << Printable(top);
  EXPECT_EQ(door.screenRow(5).substr(0, 1), "\xC8");
  EXPECT_EQ(door.callerCell(2, 30).bg, 1);
  // The highlighted word is bright cyan on the box's blue.
  size_t test = door.screenRow(3).find("test");
  ASSERT_NE(test, std::string::npos) << door.callerScreenDump();
  EXPECT_EQ(door.callerCell(3, static_cast<int>(test) + 1).fg, 11);
  EXPECT_EQ(door.callerCell(3, 4).fg, 15);

  // The caller types a name with a correction.
  size_t mark = door.callerMark();
  door.sendToCaller("Tesz\bter\r");
  ASSERT_TRUE(door.waitForCallerText("Hello, Tester!", 10)) << door.callerScreenDump();
  std::string typed = door.callerSince(mark);
  EXPECT_NE(typed.find("\x1b[8;12f\x1b[1;37;40mT"), std::string::npos) << Printable(typed);
  EXPECT_NE(typed.find("z\b \b"), std::string::npos) << Printable(typed);

  // The local screen mirrors the caller's and has the status rows.
  ASSERT_TRUE(door.waitForSysopText("Hello, Tester!", 5)) << door.sysopScreenDump();
  EXPECT_TRUE(door.waitForSysopText("HOME=Help", 5)) << door.sysopScreenDump();
  EXPECT_EQ(door.sysopRow(24).substr(0, 26), "1 (38400E) John Tester    ")
      << door.sysopScreenDump();
  EXPECT_EQ(door.sysopRow(24).substr(32, 12), "Tickora V1.1") << door.sysopScreenDump();

  ASSERT_TRUE(door.waitForCallerText("Command? ", 5));
  auto [row, col] = door.callerCursor();
  EXPECT_EQ(col, 10);
  mark = door.callerMark();
  door.sendToCaller("q");
  EXPECT_EQ(door.waitForExit(10), 0);
  std::string expected =
      "\x1b[" + std::to_string(row) + ";10f\x1b[0;30;40mq" + "\r\n" + ClosingBytesAnsi(row + 1);
  EXPECT_EQ(Printable(door.callerSince(mark)), Printable(expected));

  EXPECT_EQ(SplitCrLf(door.readFile("door.sys")), DoorSysWrittenBack(SampleDoorSys(), 60));
  EXPECT_FALSE(door.fileExists("VANTORY.ERR"));
}

TEST(RemoteSession, CallerWithoutAnsiGetsPlainTextOnly) {
  DoorSession door;
  ASSERT_TRUE(startDoorSys(door, SampleDoorSys(), false));

  ASSERT_TRUE(door.waitForCallerText("Your name? ", 10)) << door.callerScreenDump();
  const std::string& raw = door.callerRaw();
  ASSERT_EQ(raw.substr(0, 5), "\x0c\x1b[6n") << Printable(raw.substr(0, 40));
  // After the unanswered probe: form feeds and text, no escape sequence.
  EXPECT_EQ(raw.find('\x1b', 5), std::string::npos) << Printable(raw);

  size_t mark = door.callerMark();
  door.sendToCaller("Plain\r");
  ASSERT_TRUE(door.waitForCallerText("Command? ", 10, mark)) << Printable(door.callerSince(mark));
  std::string menu = door.callerSince(mark);
  EXPECT_NE(menu.find("Hello, Plain!"), std::string::npos) << Printable(menu);
  EXPECT_NE(menu.find("T Show the text file\r\n"), std::string::npos) << Printable(menu);
  EXPECT_EQ(menu.find('\x1b'), std::string::npos) << Printable(menu);

  // The door keeps its own row count without positioning: the prompt was
  // printed for row 12, and the exit's line ends follow from there.
  mark = door.callerMark();
  door.sendToCaller("Q");
  EXPECT_EQ(door.waitForExit(10), 0);
  EXPECT_EQ(Printable(door.callerSince(mark)), Printable("Q\r\n" + ClosingBytesPlain(13)));
  EXPECT_EQ(SplitCrLf(door.readFile("door.sys")), DoorSysWrittenBack(SampleDoorSys(), 60));
}

TEST(LocalSession, Com0SessionNeverTouchesTheLineAndShowsEverythingLocally) {
  DoorSession door;
  std::vector<std::string> doorSys = SampleDoorSys();
  doorSys[0] = "COM0:";
  ASSERT_TRUE(startDoorSys(door, doorSys, true));

  ASSERT_TRUE(door.waitForSysopText("Your name? ", 10)) << door.sysopScreenDump();
  // Local: the connect speed shows as LOCAL on the status row.
  EXPECT_TRUE(door.waitForSysopText("(LOCAL) John Tester", 5)) << door.sysopScreenDump();
  EXPECT_EQ(door.sysopRow(24).substr(0, 21), "1 (LOCAL) John Tester") << door.sysopScreenDump();
  door.sendSysopKeys("Sysop\r");
  ASSERT_TRUE(door.waitForSysopText("Hello, Sysop!", 10)) << door.sysopScreenDump();
  ASSERT_TRUE(door.waitForSysopText("Command? ", 5));
  door.sendSysopKeys("Q");
  ASSERT_TRUE(door.waitForSysopText("Thank you for using Tickora", 10)) << door.sysopScreenDump();
  EXPECT_TRUE(door.waitForSysopText("Please wait while Test BBS reloads.", 5))
      << door.sysopScreenDump();
  EXPECT_EQ(door.waitForExit(10), 0);

  EXPECT_EQ(Printable(door.callerRaw()), "");
  // Line 1 and line 2 come back as they were.
  EXPECT_EQ(SplitCrLf(door.readFile("door.sys")), DoorSysWrittenBack(doorSys, 60));
}

}  // namespace
