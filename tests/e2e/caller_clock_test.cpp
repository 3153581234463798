// The caller's clock on the real binary under a sped-up faketime: the time
// limit running out, the inactivity limit, and a sysop chat across a minute
// that gives the caller the chat's time back.
#include <gtest/gtest.h>

#include "support/door_files.h"
#include "support/door_session.h"

namespace {

bool startRemote(DoorSession& door, const std::vector<std::string>& doorSys,
                 const std::string& clock) {
  door.writeFile("door.sys", DosText(doorSys));
  WriteDoorConfig(door, "door.sys");
  DoorLaunch launch;
  launch.args = {door.path("door.cfg")};
  launch.fakeTime = clock;
  return door.start(launch);
}

// Answers the name prompt and waits for the menu's command prompt.
bool reachMenu(DoorSession& door, const std::string& name) {
  if (!door.waitForCallerText("Your name? ", 10)) return false;
  door.sendToCaller(name + "\r");
  return door.waitForCallerText("Command? ", 10);
}

TEST(CallerClock, TimeLimitRunsOutAtTheTickThatFindsLessThanTwoMinutes) {
  // Three minutes at the start; the ticks every 30 seconds find 3, 2, 2 and
  // then 1 minute left, and that one ends the session.
  DoorSession door;
  std::vector<std::string> doorSys = SampleDoorSys();
  doorSys[18] = "3";
  ASSERT_TRUE(startRemote(door, doorSys, "@2026-12-20 12:00:20 x30"));
  ASSERT_TRUE(reachMenu(door, "Tim")) << door.callerScreenDump();
  const int row = door.callerCursor().first;
  size_t mark = door.callerMark();

  EXPECT_EQ(door.waitForExit(20), 0);
  // The test door's command prompt is on row 12.
  ASSERT_EQ(row, 12);
  const std::string expected =
      "\r\n\x1b[13;23f\x1b[1;31;40mSorry, but your time has expired!\x07\r\n" +
      ClosingBytesAnsi(14);
  EXPECT_EQ(Printable(door.callerSince(mark)), Printable(expected));
  EXPECT_EQ(SplitCrLf(door.readFile("door.sys")), DoorSysWrittenBack(doorSys, 1));
}

TEST(CallerClock, IdleCallerGetsTheKeyboardTimeoutAfterFourMinutes) {
  DoorSession door;
  ASSERT_TRUE(startRemote(door, SampleDoorSys(), "@2026-12-20 12:00:20 x30"));
  ASSERT_TRUE(reachMenu(door, "Idle")) << door.callerScreenDump();
  // The pause waits without a time-out of its own, so only the inactivity
  // limit can end it.
  door.sendToCaller("P");
  ASSERT_TRUE(door.waitForCallerBytes("> to Continue\x1b[0m", 10)) << Printable(door.callerRaw());
  size_t mark = door.callerMark();
  double idleFrom = NowSeconds();

  EXPECT_EQ(door.waitForExit(30), 0);
  // 240 seconds at thirty times the speed: not much before eight real seconds.
  EXPECT_GT(NowSeconds() - idleFrom, 7.5);
  // The prompt sits on row 23, so each line end scrolls the caller's screen.
  const std::string expected =
      "\r\n\r\n\r\n\r\n\x1b[23;20f\x1b[1;31;40mKeyboard timeout after 4.0 minutes . . "
      ".\x07\r\n\r\n" +
      ClosingBytesAnsi(23);
  EXPECT_EQ(Printable(door.callerSince(mark)), Printable(expected));

  // Written back whole; the minutes left are those of the last tick before
  // the end (four or three minutes into the session).
  std::vector<std::string> written = SplitCrLf(door.readFile("door.sys"));
  ASSERT_EQ(written.size(), 52u);
  EXPECT_TRUE(written[18] == "56" || written[18] == "57") << written[18];
  written[18] = "56";
  EXPECT_EQ(written, DoorSysWrittenBack(SampleDoorSys(), 56));
}

TEST(CallerClock, StrayXoffHoldsTheDoorNoLongerThanTheInactivityLimit) {
  DoorSession door;
  ASSERT_TRUE(startRemote(door, SampleDoorSys(), "@2026-12-20 12:00:20 x30"));
  ASSERT_TRUE(reachMenu(door, "Noisy")) << door.callerScreenDump();
  size_t mark = door.callerMark();
  double from = NowSeconds();
  // Line noise stops the door's output, and the caller sends nothing more.
  door.sendToCaller("\x13P");

  // After 240 seconds (eight real ones) the output goes on, and the idle
  // caller is timed out as usual.
  ASSERT_TRUE(door.waitUntil([&] { return door.callerMark() > mark; }, 40));
  EXPECT_GT(NowSeconds() - from, 7.5) << "the held output went on before the inactivity limit";
  EXPECT_EQ(door.waitForExit(40), 0);
  const std::string sent = door.callerSince(mark);
  EXPECT_NE(sent.find("> to Continue"), std::string::npos) << Printable(sent);
  EXPECT_NE(sent.find("Keyboard timeout after 4.0 minutes . . .\x07"), std::string::npos)
      << Printable(sent);
  EXPECT_EQ(SplitCrLf(door.readFile("door.sys")).size(), 52u);
}

// An XOFF counts against the caller's time: with three minutes, the held
// output starts again when the time is up (two minutes in, the tick that
// finds one minute left), and the caller gets the expiry notice; not only
// after the four minutes of the inactivity limit.
TEST(CallerClock, XoffHoldsTheDoorNoLongerThanTheCallersTime) {
  DoorSession door;
  std::vector<std::string> doorSys = SampleDoorSys();
  doorSys[18] = "3";
  ASSERT_TRUE(startRemote(door, doorSys, "@2026-12-20 12:00:20 x30"));
  ASSERT_TRUE(reachMenu(door, "Held")) << door.callerScreenDump();
  size_t mark = door.callerMark();
  double from = NowSeconds();
  door.sendToCaller("\x13P");
  EXPECT_EQ(door.waitForExit(40), 0);
  // 12:02:00 is 100 seconds after the start: a little over three real
  // seconds, and well before the inactivity limit's eight.
  EXPECT_LT(NowSeconds() - from, 6.5);
  const std::string sent = door.callerSince(mark);
  EXPECT_NE(sent.find("Sorry, but your time has expired!\x07"), std::string::npos)
      << Printable(sent);
  EXPECT_NE(sent.find("Thank you for using"), std::string::npos) << Printable(sent);
}

// The idle windows of 50 to 55 and 110 to 115 seconds look at the caller's
// line but leave a working line open: a key typed in a window is answered
// at once.
TEST(CallerClock, KeyTypedInARefreshWindowIsAnsweredAtOnce) {
  DoorSession door;
  ASSERT_TRUE(startRemote(door, SampleDoorSys(), "@2026-12-20 12:00:20 x5"));
  ASSERT_TRUE(reachMenu(door, "Quick")) << door.callerScreenDump();
  // 52 seconds of the door's clock idle: 10.4 real seconds.
  door.pump(10.4);
  size_t mark = door.callerMark();
  const double typed = NowSeconds();
  door.sendToCaller("L");
  ASSERT_TRUE(door.waitForCallerBytes("Say something: ", 5, mark))
      << Printable(door.callerSince(mark));
  // A line closed for the window's two seconds would take 0.4 real ones.
  EXPECT_LT(NowSeconds() - typed, 0.25);
  door.sendToCaller("\rq");
  door.hangUpCaller();
  EXPECT_EQ(door.waitForExit(10), 0);
}

TEST(CallerClock, ChatAcrossAMinuteGivesTheCallerThatMinuteBack) {
  // Five times the speed from 12:00:05: the chat opens before 12:01 (the
  // session has 11 s of real time for that) and the sysop ends it once the
  // status rows show 12:01 (the tick at 12:01:05).
  DoorSession door;
  ASSERT_TRUE(startRemote(door, SampleDoorSys(), "@2026-12-20 12:00:05 x5"));
  ASSERT_TRUE(reachMenu(door, "Chatty")) << door.callerScreenDump();

  size_t mark = door.callerMark();
  door.sendSysopKeys("\x1b[21~");
  // Wait for the bytes, line end included: the text may be on the screen
  // before the line end has arrived.
  ASSERT_TRUE(door.waitForCallerBytes(
      "\x1b[1;37;40m\x1b[2J\x1b[H\x1b[1;1f\x1b[1;37;40mSysop CHAT active at 12:00\r\n", 5, mark))
      << Printable(door.callerSince(mark));

  // Both sides type into the same chat, in bright green from row 3.
  door.sendToCaller("hello sysop\r");
  ASSERT_TRUE(door.waitForCallerText("hello sysop", 5)) << door.callerScreenDump();
  door.sendSysopKeys("hi caller\r");
  ASSERT_TRUE(door.waitForCallerText("hi caller", 5)) << door.callerScreenDump();
  EXPECT_EQ(door.screenRow(3).substr(0, 11), "hello sysop");
  EXPECT_EQ(door.callerCell(3, 1).fg, 10);
  EXPECT_EQ(door.screenRow(4).substr(0, 9), "hi caller");
  ASSERT_TRUE(door.waitForSysopText("hi caller", 5)) << door.sysopScreenDump();

  // Escape from the caller is just a byte; only the sysop's ends the chat,
  // and what the caller types after it still goes into the chat.
  door.sendToCaller("\x1bstill here");
  ASSERT_TRUE(door.waitForCallerText("still here", 5)) << door.callerScreenDump();
  EXPECT_EQ(door.callerSince(mark).find("CHAT ended"), std::string::npos);

  // The time of day stands in columns 75 to 79 of row 25.
  ASSERT_TRUE(door.waitUntil([&] { return door.sysopRow(25).substr(74, 5) == "12:01"; }, 20))
      << door.sysopScreenDump();
  door.sendSysopKeys("\x1b");
  ASSERT_TRUE(door.waitForCallerBytes("\x1b[1;37;40mSysop CHAT ended at 12:01\r\n", 5, mark))
      << Printable(door.callerSince(mark));

  // The interrupted command prompt goes on; F8 sends the caller back.
  door.sendSysopKeys("\x1b[19~");
  EXPECT_EQ(door.waitForExit(10), 0);
  // One minute in the door, one minute given back.
  EXPECT_EQ(SplitCrLf(door.readFile("door.sys")), DoorSysWrittenBack(SampleDoorSys(), 60));
}

}  // namespace
