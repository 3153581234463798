// Losing the caller: the line hangs up while the door waits for a key or in
// the middle of a long screen, or the BBS sends SIGHUP or SIGTERM. Each time
// the sysop sees the notice, DOOR.SYS is written back, nothing more goes to
// the caller and the door ends with exit code 0.
#include <gtest/gtest.h>
#include <signal.h>

#include <fstream>
#include <functional>

#include "support/door_files.h"
#include "support/door_session.h"

namespace {

// An ANSI screen (its first line saves the cursor) far larger than what the
// line holds, so the door is still sending it when the caller goes.
std::string bigAnsiScreen() {
  std::string screen = "\x1b[s\x1b[2J\x1b[1;1HBig screen\r\n";
  for (int i = 0; i < 8000; ++i)
    screen += "\x1b[1;33mLine of a long ANSI screen, number " + std::to_string(i) + "\r\n";
  return screen;
}

struct CarrierCase {
  const char* name;
  // Ends the connection once the door is at its command prompt.
  std::function<void(DoorSession&)> lose;
  // The line stays up, so what the caller receives afterwards can be read:
  // nothing, since the line counts as gone from the signal on.
  bool lineStaysUp;
};

TEST(CarrierLoss, LocalNoticeDoorSysWrittenBackAndNothingElse) {
  const CarrierCase cases[] = {
      {"hang-up while waiting for a key", [](DoorSession& d) { d.hangUpCaller(); }, false},
      {"hang-up in the middle of a long screen",
       [](DoorSession& d) {
         d.pauseCallerReading(true);
         d.sendToCaller("T");
         EXPECT_TRUE(d.waitForCallerUnread(2048, 10));
         d.hangUpCaller();
         d.pauseCallerReading(false);
       },
       false},
      {"SIGHUP", [](DoorSession& d) { d.signalDoor(SIGHUP); }, true},
      {"SIGTERM", [](DoorSession& d) { d.signalDoor(SIGTERM); }, true},
      {"SIGINT", [](DoorSession& d) { d.signalDoor(SIGINT); }, true},
      {"SIGQUIT", [](DoorSession& d) { d.signalDoor(SIGQUIT); }, true},
  };
  for (const CarrierCase& c : cases) {
    SCOPED_TRACE(c.name);
    DoorSession door;
    door.writeFile("door.sys", DosText(SampleDoorSys()));
    door.writeFile("testdoor.txt", bigAnsiScreen());
    WriteDoorConfig(door, "door.sys");
    DoorLaunch launch;
    launch.args = {door.path("door.cfg")};
    launch.fakeTime = "@2026-12-20 12:00:05 x10";
    ASSERT_TRUE(door.start(launch));
    ASSERT_TRUE(door.waitForCallerText("Your name? ", 10)) << door.callerScreenDump();
    door.sendToCaller("Gone\r");
    ASSERT_TRUE(door.waitForCallerText("Command? ", 10)) << door.callerScreenDump();
    size_t mark = door.callerMark();

    c.lose(door);
    EXPECT_EQ(door.waitForExit(10), 0);
    EXPECT_TRUE(door.waitForSysopText("Carrier lost ... Loading Test BBS", 1))
        << door.sysopScreenDump();
    EXPECT_EQ(door.sysopRow(10).substr(19, 16), "Carrier lost ...") << door.sysopScreenDump();
    EXPECT_EQ(door.sysopCell(10, 20).fg, 12);
    EXPECT_EQ(door.sysopCell(10, 40).fg, 11);
    EXPECT_FALSE(door.waitForSysopText("Thank you", 0)) << door.sysopScreenDump();
    if (c.lineStaysUp) {
      EXPECT_EQ(Printable(door.callerSince(mark)), "");
    }
    EXPECT_EQ(door.callerSince(mark).find("Thank you"), std::string::npos);

    EXPECT_EQ(SplitCrLf(door.readFile("door.sys")), DoorSysWrittenBack(SampleDoorSys(), 60));
    EXPECT_FALSE(door.fileExists("VANTORY.ERR"));
    // Nothing half-written is left beside the drop file.
    EXPECT_EQ(door.listDir(), (std::vector<std::string>{"door.cfg", "door.sys", "testdoor.txt"}));
  }
}

// Whether the process ignores the signal, as /proc tells it.
bool ignores(pid_t pid, int signal) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind("SigIgn:", 0) == 0) {
      const unsigned long long mask = std::stoull(line.substr(7), nullptr, 16);
      return (mask >> (signal - 1)) & 1;
    }
  }
  return false;
}

// A stop signal would hold the node with the caller's clock standing still:
// the door ignores it and serves the caller on. (Here the door leads a
// session of its own, where the kernel drops a stop signal anyway: the
// signal's disposition shows what a door started from a job-control shell
// would do.)
TEST(CarrierLoss, StopSignalIsIgnored) {
  DoorSession door;
  door.writeFile("door.sys", DosText(SampleDoorSys()));
  WriteDoorConfig(door, "door.sys");
  DoorLaunch launch;
  launch.args = {door.path("door.cfg")};
  launch.fakeTime = "@2026-12-20 12:00:05 x10";
  ASSERT_TRUE(door.start(launch));
  ASSERT_TRUE(door.waitForCallerText("Your name? ", 10)) << door.callerScreenDump();
  EXPECT_TRUE(ignores(door.pid(), SIGTSTP));
  door.signalDoor(SIGTSTP);
  door.sendToCaller("Still\r");
  ASSERT_TRUE(door.waitForCallerText("Hello, Still!", 5)) << door.callerScreenDump();
  door.sendToCaller("Q");
  EXPECT_EQ(door.waitForExit(10), 0);
  EXPECT_TRUE(door.waitForCallerText("Thank you for using", 1)) << door.callerScreenDump();
}

}  // namespace
