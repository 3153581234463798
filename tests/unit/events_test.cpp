// Events at poll points and the door's waits: trapped keys and a carrier loss
// are dispatched, nothing runs once the program is ending, and the waits end
// at their deadline or on a key without spinning over input already queued.
#include "door/events.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "caller_line.h"
#include "door/door.h"
#include "platform/clock.h"
#include "platform/console.h"
#include "platform/keyboard.h"
#include "platform/serial.h"
#include "platform/wait.h"
#include "support/fake_clock.h"
#include "support/poll_counter.h"

namespace {

class EventsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetDoorTerminal();
    SessionMode.LocalMode = 1;
    CallerInfo.LocalDisplay = 0;
    CallerInfo.ConnectSpeed = "LOCAL";
    CallerInfo.PrinterOn = 0;
    SessionClock.inactivityLimit = 240;
    LastActivity = static_cast<float>(ReadClock().seconds);
    HotKeyEnable(HotKey::F3, true);
  }
  void TearDown() override {
    HotKeyEnable(HotKey::F3, false);
    ConsoleClearKeys();
  }
};

// Seconds a call takes, and the wake-ups it cost.
template <typename F>
double timed(F call, unsigned long& wakeups) {
  PollCounter polls;
  const double start = MonotonicSeconds();
  call();
  wakeups = polls.Waits();
  return MonotonicSeconds() - start;
}

TEST_F(EventsTest, TrappedKeyRunsItsHandlerOtherKeysStayQueued) {
  ConsolePushHotKey(HotKey::F3);
  PollEvents();
  EXPECT_EQ(CallerInfo.PrinterOn, -1);
  EXPECT_FALSE(ConsoleKeyWaiting());

  // A key whose trap is off is an ordinary extended key for DoorInput.
  HotKeyEnable(HotKey::F3, false);
  ConsolePushHotKey(HotKey::F3);
  PollEvents();
  EXPECT_EQ(CallerInfo.PrinterOn, -1);
  EXPECT_EQ(ConsoleReadKey(), std::string("\0=", 2));
}

TEST_F(EventsTest, CarrierLossEndsTheSessionOnlyWhileArmed) {
  CallerLine line;
  ASSERT_TRUE(line.Opened());
  SessionMode.LocalMode = 0;
  SerialArmCarrierEvent(false);
  SerialNoteHangup();
  PollEvents();  // not armed: the session goes on
  SUCCEED();
  SerialArmCarrierEvent(true);
  EXPECT_TRUE(EndsProgram([] {
    SerialNoteHangup();
    PollEvents();
  }));
}

// A hang-up or termination signal ends a session like a lost carrier, local
// or remote, even with the line's own event off (a port refresh); but not
// before the start-up has made the handlers live (the timer runs): it is
// taken at the first poll point after.
TEST_F(EventsTest, HangupSignalEndsTheSessionOnceTheHandlersAreLive) {
  struct Case {
    const char* name;
    bool remote;
  } cases[] = {{"local session", false}, {"remote session, carrier event off", true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    CallerLine line;
    ASSERT_TRUE(line.Opened());
    ResetDoorTerminal();
    WaitReset();
    SessionMode.LocalMode = c.remote ? 0 : 1;
    CallerInfo.ConnectSpeed = c.remote ? "2400" : "LOCAL";
    CallerInfo.LocalDisplay = -1;
    CallerInfo.DropFileKind = DropKind::None;
    DoorConfig.BoardName = "Test BBS";
    SerialArmCarrierEvent(false);
    TimerArm(false);
    InstallSignalHandling();
    std::raise(SIGTERM);
    EXPECT_FALSE(EndsProgram([] { PollEvents(); })) << "ended before the handlers were live";
    TimerArm(true);
    EXPECT_TRUE(EndsProgram([] { PollEvents(); }));
    EXPECT_EQ(ConsoleRowText(10).substr(0, 52),
              std::string(19, ' ') + "Carrier lost ... Loading Test BBS");
    WaitReset();
  }
}

TEST_F(EventsTest, NothingIsDispatchedOnceTheProgramEnds) {
  EventsStop();
  ConsolePushHotKey(HotKey::F3);
  PollEvents();
  EXPECT_EQ(CallerInfo.PrinterOn, 0);
}

TEST_F(EventsTest, WaitSecondsOrKeyTakesTheKey) {
  ConsolePushKey("a");
  ConsolePushKey("b");
  unsigned long wakeups = 0;
  EXPECT_LT(timed([] { WaitSecondsOrKey(5); }, wakeups), 0.5);
  EXPECT_EQ(ConsoleReadKey(), "b");

  const double seconds = timed([] { WaitSecondsOrKey(1); }, wakeups);
  EXPECT_GE(seconds, 0.95);
  EXPECT_LT(seconds, 1.5);
  EXPECT_LE(wakeups, 3u);
}

TEST_F(EventsTest, DelayDoesNotSpinOverQueuedInput) {
  CallerLine line;
  ASSERT_TRUE(line.Opened());
  SessionMode.LocalMode = 0;
  line.Type("abc");
  ConsolePushKey("k");
  unsigned long wakeups = 0;
  const double seconds = timed([] { Delay(1); }, wakeups);
  EXPECT_GE(seconds, 0.95);
  EXPECT_LT(seconds, 1.5);
  EXPECT_LE(wakeups, 4u);
  // Nothing was taken from the queues.
  EXPECT_EQ(SerialBuffered(), 3u);
  EXPECT_EQ(ConsoleReadKey(), "k");
  SerialArmCarrierEvent(false);
}

TEST_F(EventsTest, WaitForDoorActivityEndsAtTheEarliestDeadline) {
  struct Case {
    const char* name;
    bool remote;
    double idle;      // seconds since LastActivity
    double seconds;   // the caller's own limit
    double expected;  // how long the wait should take
  } cases[] = {
      {"the given seconds", false, 0, 0.6, 0.6},
      {"just past the inactivity limit", false, 239.6, 5, 0.45},
      {"start of the first port-refresh window", true, 49.5, 5, 0.5},
      {"start of the second port-refresh window", true, 109.4, 5, 0.6},
      {"inside a window: at once", true, 52, 5, 0},
      {"a local session has no refresh window", false, 49.5, 0.8, 0.8},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    SessionMode.LocalMode = c.remote ? 0 : 1;
    CallerInfo.ConnectSpeed = c.remote ? "2400" : "LOCAL";
    const double now = ReadClock().seconds;
    LastActivity = static_cast<float>(now - c.idle);
    unsigned long wakeups = 0;
    const double seconds = timed([&c] { WaitForDoorActivity(c.seconds); }, wakeups);
    EXPECT_GE(seconds, c.expected - 0.1);
    EXPECT_LT(seconds, c.expected + 0.3);
  }
}

TEST_F(EventsTest, WaitForDoorActivityReturnsAtOnceForWaitingInput) {
  ConsolePushKey("x");
  unsigned long wakeups = 0;
  EXPECT_LT(timed([] { WaitForDoorActivity(5); }, wakeups), 0.1);
  EXPECT_EQ(wakeups, 0u);
}

// The tick draws the status rows: seen there when it runs.
TEST_F(EventsTest, TimerTicksThirtySecondsFromArming) {
  FakeClock clock(10, 0);
  CallerInfo.LocalDisplay = -1;
  CallerInfo.TimeLimit = 60;
  SessionClock.startMinute = 600;
  auto ticked = [] {
    const bool drawn = ConsoleRowText(25) != std::string(80, ' ');
    ConsoleReset();
    return drawn;
  };
  TimerArm(true);
  clock.Advance(29.9);
  PollEvents();
  EXPECT_FALSE(ticked());
  clock.Advance(0.1);
  PollEvents();
  EXPECT_TRUE(ticked());
  clock.Advance(29.9);
  PollEvents();
  EXPECT_FALSE(ticked()) << "the next tick is thirty seconds after the first";
  TimerArm(false);
  clock.Advance(60);
  PollEvents();
  EXPECT_FALSE(ticked()) << "a disarmed timer";
}

}  // namespace
