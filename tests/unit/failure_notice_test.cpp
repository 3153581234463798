// Failures the caller is told of: under a notice a run-time failure is told
// in one line before the sysop's report, then the goodbye and the drop file
// written back; an exception nothing planned for is caught at the top with
// the same telling and an exit code that says the door failed; and a node
// waiting for the lock ends there on a hang-up or at the caller's limits.
#include "door/failure_notice.h"

#include <gtest/gtest.h>
#include <poll.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <new>
#include <regex>
#include <sstream>
#include <stdexcept>
#include <string>

#include "caller_line.h"
#include "door/door.h"
#include "door/lock_wait.h"
#include "dropfiles/drop_files.h"
#include "platform/clock.h"
#include "platform/console.h"
#include "platform/keyboard.h"
#include "platform/serial.h"
#include "platform/system_calls.h"
#include "support/fake_clock.h"
#include "support/scratch_dir.h"

namespace {

std::string readFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// Control bytes shown, for readable failures.
std::string Printable(const std::string& bytes) {
  std::string shown;
  for (unsigned char c : bytes) {
    if (c == '\r') {
      shown += "\\r";
    } else if (c == '\n') {
      shown += "\\n";
    } else if (c < 32 || c >= 127) {
      char hex[8];
      std::snprintf(hex, sizeof hex, "\\x%02X", c);
      shown += hex;
    } else {
      shown.push_back(static_cast<char>(c));
    }
  }
  return shown;
}

constexpr const char* kStamp = R"(  ON \d\d-\d\d-\d{4} AT \d\d:\d\d:\d\d\r\n)";

std::string failedLine(int errorNumber) {
  return "Sorry, it failed: " + FailureWhy(errorNumber) + ".";
}

class NoticeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_FALSE(dir_.empty());
    ResetDoorTerminal();
    CallerInfo = CallerInfoRecord{};
    ResetDoorTerminal();
    CallerInfo.DoorName = "Tickora";
    CallerInfo.LocalDisplay = 0;
    CallerInfo.AnsiTerminal = 0;
    CallerInfo.ColourGraphics = 0;
    DoorConfig.BoardName = "Test BBS";
    // A DOOR.SYS read as the start-up reads it.
    std::ofstream("DOOR.SYS", std::ios::binary) << doorSys();
    DoorConfig.DropFilePath = dir_ + "/DOOR.SYS";
    ASSERT_TRUE(ReadDoorSys(DoorConfig.DropFilePath, CallerInfo).ok());
    CallerInfo.LocalMode = 0;
    // Keys cut the report's waits short.
    for (int i = 0; i < 4; ++i) ConsolePushKey("x");
  }
  void TearDown() override { ResetDoorTerminal(); }

  static std::string doorSys() {
    std::string text;
    for (int line = 1; line <= 52; ++line) {
      const char* value = line == 1    ? "COM1:"
                          : line == 2  ? "38400"
                          : line == 10 ? "John Tester"
                          : line == 19 ? "60"
                                       : "0";
      text += std::string(value) + "\r\n";
    }
    return text;
  }

  ScratchDir scratch_{"vantory-notice-"};
  const std::string& dir_ = scratch_.path();
};

const std::string kGoodbye = "\r\n\r\n" + std::string(26, ' ') +
                             "Thank you for using Tickora\r\n\r\n" + std::string(22, ' ') +
                             "Please wait while Test BBS reloads. \r\n\r\n\r\n";

TEST_F(NoticeTest, AFailureUnderANoticeIsToldFirstThenTheDropFileGoesBack) {
  struct Case {
    const char* what;
    bool notice;
    bool dropFileRead;
    std::string sent;
    bool writtenBack;
  } cases[] = {
      {"no notice: the sysop's report alone", false, true, "", false},
      {"a notice", true, true, "\r\nSorry, it failed: no space is left on the disk.\r\n" + kGoodbye,
       true},
      {"a notice before the drop file was read whole", true, false,
       "\r\nSorry, it failed: no space is left on the disk.\r\n", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::ofstream("DOOR.SYS", std::ios::binary) << doorSys();
    std::remove("VANTORY.ERR");
    ResetDoorTerminal();
    for (int i = 0; i < 4; ++i) ConsolePushKey("x");
    CallerInfo.LocalDisplay = 0;
    CallerInfo.AnsiTerminal = 0;
    CallerInfo.ColourGraphics = 0;
    if (c.dropFileRead) NoteDropFileRead();
    CallerLine line;
    ASSERT_TRUE(line.Opened());
    if (c.notice) {
      CallerNotice notice(failedLine);
      EXPECT_TRUE(EndsProgram([] { ReportError(61, 0); }));
    } else {
      EXPECT_TRUE(EndsProgram([] { ReportError(61, 0); }));
    }
    EXPECT_EQ(Printable(line.Received()), Printable(c.sent));
    EXPECT_TRUE(
        std::regex_match(readFile("VANTORY.ERR"),
                         std::regex(std::string("Vantory: ERROR #  61  in Line 0") + kStamp)))
        << readFile("VANTORY.ERR");
    EXPECT_EQ(readFile("DOOR.SYS") != doorSys(), c.writtenBack);
  }
}

// The innermost notice counts, and an ended one leaves the one outside it.
TEST_F(NoticeTest, TheInnermostNoticeCounts) {
  NoteDropFileRead();
  CallerLine line;
  CallerNotice outer([](int) { return std::string("outer"); });
  {
    CallerNotice inner([](int) { return std::string("inner"); });
  }
  EXPECT_TRUE(EndsProgram([] { ReportError(57, 0); }));
  EXPECT_EQ(line.Received().substr(0, 9), "\r\nouter\r\n");
}

// A drop file that cannot be written back is logged after the failure.
TEST_F(NoticeTest, ADropFileThatCannotBeWrittenBackIsLogged) {
  NoteDropFileRead();
  DoorConfig.DropFilePath = dir_ + "/MISSING/DOOR.SYS";
  CallerLine line;
  CallerNotice notice(failedLine);
  EXPECT_TRUE(EndsProgram([] { ReportError(57, 0); }));
  EXPECT_TRUE(std::regex_match(readFile("VANTORY.ERR"),
                               std::regex(std::string("Vantory: ERROR #  57  in Line 0") + kStamp +
                                          "Vantory: ERROR #  76  in Line 0" + kStamp)))
      << readFile("VANTORY.ERR");
}

TEST(FailureWhy, NamesWhatWentWrongInPlainWords) {
  EXPECT_EQ(FailureWhy(61), "no space is left on the disk");
  EXPECT_EQ(FailureWhy(57), "a disk error");
  EXPECT_EQ(FailureWhy(70), "the door may not write its files");
  EXPECT_EQ(FailureWhy(999), "error 999");
}

// What a session throws that nothing planned for.
void throwsLengthError() { throw std::length_error("a string grown past its limit"); }
void throwsOutOfMemory() { throw std::bad_alloc(); }
void throwsAnInt() { throw 7; }

TEST_F(NoticeTest, AnUnplannedExceptionIsCaughtAtTheTop) {
  struct Case {
    const char* what;
    void (*session)();
    const char* logged;
  } cases[] = {
      {"a length error", throwsLengthError, "a string grown past its limit"},
      {"out of memory", throwsOutOfMemory, "std::bad_alloc"},
      {"no standard exception", throwsAnInt, "an exception of no standard kind"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::ofstream("DOOR.SYS", std::ios::binary) << doorSys();
    std::remove("VANTORY.ERR");
    ResetDoorTerminal();
    CallerInfo.AnsiTerminal = 0;
    CallerInfo.ColourGraphics = 0;
    CallerInfo.LocalDisplay = 0;
    NoteDropFileRead();
    CallerLine line;
    EXPECT_EQ(RunDoorProgram(c.session), kDoorFailedExitCode);
    EXPECT_EQ(Printable(line.Received()),
              Printable(std::string("\r\n") + kDoorFailedLine + "\r\n" + kGoodbye));
    EXPECT_TRUE(std::regex_match(
        readFile("VANTORY.ERR"),
        std::regex(std::string("Vantory: node 0: the door failed on an exception nothing "
                               "planned for: ") +
                   c.logged + kStamp)))
        << readFile("VANTORY.ERR");
    EXPECT_NE(readFile("DOOR.SYS"), doorSys());
  }
  // Before the start-up had read the drop file whole, nothing is written
  // back and nothing is sent.
  ResetDoorTerminal();
  std::ofstream("DOOR.SYS", std::ios::binary) << doorSys();
  CallerLine line;
  EXPECT_EQ(RunDoorProgram(throwsLengthError), kDoorFailedExitCode);
  EXPECT_EQ(line.Received(), "");
  EXPECT_EQ(readFile("DOOR.SYS"), doorSys());
}

// A poll() that moves the fake clock on by its time-out instead of sleeping.
FakeClock* waitingClock = nullptr;
int instantPoll(pollfd* fds, nfds_t count, int timeout) {
  const int ready = RealSystemCalls().poll(fds, count, 0);
  if (ready == 0 && timeout > 0 && waitingClock != nullptr) waitingClock->Advance(timeout / 1000.0);
  return ready;
}

// The wait between two tries for the lock is a poll point, and the caller's
// limits end the session there.
TEST_F(NoticeTest, WaitingForTheLockEndsOnAHangUpOrAtTheCallersLimits) {
  struct Case {
    const char* what;
    void (*arrange)();
    const char* sent;  // how what the caller receives starts ("" a lost line)
  } cases[] = {
      {"the caller hangs up", [] { SerialNoteHangup(); }, ""},
      {"the time has run out",
       [] {
         CallerInfo.TimeLimit = 11;  // 10 minutes in the door, 1 left
       },
       "\r\nSorry, but your time has expired!"},
      {"the caller has been idle past the limit",
       [] { LastActivity = 14 * 3600.0f + 20 * 60 - 300; }, "\r\n\r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ResetDoorTerminal();
    CallerInfo.AnsiTerminal = 0;
    CallerInfo.ColourGraphics = 0;
    CallerInfo.LocalDisplay = 0;
    FakeClock clock(14, 20);
    waitingClock = &clock;
    Sys().poll = instantPoll;
    CallerLine line;
    SessionClock = SessionClockRecord{};
    SessionClock.startMinute = 14 * 60 + 10;
    SessionClock.inactivityLimit = 240;
    CallerInfo.TimeLimit = 60;
    LastActivity = 14 * 3600.0f + 20 * 60;
    TimerArm(true);
    SerialArmCarrierEvent(true);
    c.arrange();
    EXPECT_TRUE(EndsProgram([] {
      for (int i = 0; i < 10; ++i) WaitForLockAsDoor(0.01);
    }));
    const std::string sent = line.Received();
    EXPECT_EQ(Printable(sent.substr(0, std::string(c.sent).size())), Printable(c.sent));
    if (std::string(c.what) == "the caller has been idle past the limit") {
      EXPECT_NE(sent.find("Keyboard timeout after 4.0 minutes . . ."), std::string::npos)
          << Printable(sent);
    }
    EXPECT_NE(readFile("DOOR.SYS"), doorSys());
    std::ofstream("DOOR.SYS", std::ios::binary) << doorSys();
    SerialArmCarrierEvent(false);
  }
  // Within the limits it just waits.
  ResetDoorTerminal();
  FakeClock clock(14, 20);
  waitingClock = &clock;
  SessionClock.startMinute = 14 * 60 + 10;
  CallerInfo.TimeLimit = 60;
  LastActivity = 14 * 3600.0f + 20 * 60;
  const double start = MonotonicSeconds();
  WaitForLockAsDoor(0.5);
  EXPECT_GE(MonotonicSeconds() - start, 0.5);
  SystemCallsRestore();
}

}  // namespace
