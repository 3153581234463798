// The door's events and its waiting. One thread: a poll point dispatches a
// pending carrier loss, a due 30-second tick and the trapped sysop keys, and
// no handler is re-entered while it runs. The waits block in poll() until
// input arrives or the next deadline passes, so an idle door costs no CPU.
#include "door/events.h"

#include <algorithm>

#include "door/caller_clock.h"
#include "door/state.h"
#include "door/sysop.h"
#include "platform/clock.h"
#include "platform/keyboard.h"
#include "platform/serial.h"
#include "platform/wait.h"

namespace {

constexpr double kTickSeconds = 30;
// Stands for "no deadline" in the minimum of the deadlines.
constexpr double kNoDeadline = 1e9;
// Waking a little past the inactivity limit makes the check find the idle
// time strictly greater than the limit (LastActivity is single precision).
constexpr double kPastLimit = 0.05;

struct EventsState {
  bool stopped = false;
  // Set when the latest look at the line and the keyboard is to count as the
  // next poll point's own: after every wait (the poll point that follows
  // each wait would otherwise look again an instant later), and when the
  // input loop hands its look on.
  bool lookStands = false;

  bool timerArmed = false;
  double nextTick = 0;

  bool carrierBusy = false;
  bool tickBusy = false;
  bool hotKeyBusy[kHotKeyCount] = {};
  // A press of a key whose handler is running is held back (once) and
  // handled after that handler has returned.
  bool hotKeyHeld[kHotKeyCount] = {};
};

EventsState state;

// True when `fd` (-1: none) was found readable.
bool waitForActivity(double seconds, int fd = -1) {
  const bool ready = WaitForActivityOr(fd, seconds);
  state.lookStands = true;
  return ready;
}

// Each dispatcher answers whether it ran a handler.
bool dispatchCarrierLoss() {
  if (state.carrierBusy) return false;
  // A hang-up or termination signal ends the session like a lost carrier,
  // also in a local session and while the line is being refreshed; but only
  // once the start-up has made the handlers live (the timer runs). Before
  // that the caller's record may be half read, and writing it back would
  // spoil the BBS's drop file; the signal stays noted for the first poll
  // point after.
  const bool hangup = HangupSignalled() && state.timerArmed;
  if (!SerialTakeCarrierEvent() && !hangup) return false;
  state.carrierBusy = true;
  HandleCarrierEvent();
  return true;
}

bool dispatchTick() {
  if (state.tickBusy || !state.timerArmed) return false;
  const double now = MonotonicSeconds();
  if (now < state.nextTick) return false;
  // Ticks missed while the door was busy are not made up in a burst.
  while (state.nextTick <= now) state.nextTick += kTickSeconds;
  state.tickBusy = true;
  TimeTick();
  state.tickBusy = false;
  return true;
}

void runHotKey(HotKey key) {
  const int index = static_cast<int>(key);
  state.hotKeyBusy[index] = true;
  HandleHotKey(key);
  state.hotKeyBusy[index] = false;
}

// A press queued while its trap was on is dropped when the trap has been
// switched off since (F10 during a chat): it is neither run nor held.
bool dispatchHotKeys() {
  bool ran = false;
  for (int index = 0; index < kHotKeyCount; ++index) {
    if (state.hotKeyHeld[index] && !state.hotKeyBusy[index]) {
      state.hotKeyHeld[index] = false;
      if (!HotKeyEnabled(static_cast<HotKey>(index))) continue;
      runHotKey(static_cast<HotKey>(index));
      ran = true;
      if (state.stopped) return true;
    }
  }
  HotKey key;
  while (!state.stopped && TakeHotKey(key)) {
    const int index = static_cast<int>(key);
    if (!HotKeyEnabled(key)) continue;
    if (state.hotKeyBusy[index]) {
      state.hotKeyHeld[index] = true;
    } else {
      runHotKey(key);
      ran = true;
    }
  }
  return ran;
}

// Seconds until the tick is due (0 when overdue), or kNoDeadline.
double tickDeadline() {
  if (!state.timerArmed || state.stopped || state.tickBusy) return kNoDeadline;
  return std::max(0.0, state.nextTick - MonotonicSeconds());
}

}  // namespace

void PollEvents() {
  if (state.stopped) return;
  if (!state.lookStands) CollectActivity();
  state.lookStands = false;
  bool ran = dispatchCarrierLoss();
  if (state.stopped) return;
  ran = dispatchTick() || ran;
  if (state.stopped) return;
  ran = dispatchHotKeys() || ran;
  if (ran && !state.stopped) CollectActivity();
}

void PollEventsHandOnLook() { state.lookStands = true; }

void EventsStop() { state.stopped = true; }

bool EventsStopped() { return state.stopped; }

void TimerArm(bool enabled) {
  if (enabled && !state.timerArmed) state.nextTick = MonotonicSeconds() + kTickSeconds;
  state.timerArmed = enabled;
}

void WaitForDoorActivity(double seconds) {
  // Input already taken into the door's queues is handled before any wait:
  // the caller takes one byte and one key per pass.
  if (SessionMode.LocalMode == 0 && SerialBuffered() > 0) return;
  if (ConsoleKeyWaiting()) return;

  double timeout = seconds >= 0 ? seconds : kNoDeadline;
  timeout = std::min(timeout, tickDeadline());
  const double untilCheck = SecondsUntilIdleCheck(SecondsBetween(LastActivity, ClockSeconds()));
  if (untilCheck > 0) timeout = std::min(timeout, untilCheck + kPastLimit);
  if (untilCheck == 0) timeout = 0;
  waitForActivity(timeout >= kNoDeadline ? -1 : timeout);
}

namespace {

// A wait of at most the given seconds that ends early once `arrived` says so.
bool waitFor(double seconds, const std::function<bool()>& arrived) {
  const double end = MonotonicSeconds() + std::max(0.0, seconds);
  for (;;) {
    PollEvents();
    if (arrived()) return true;
    const double remaining = end - MonotonicSeconds();
    if (remaining <= 0) return false;
    waitForActivity(std::min(remaining, tickDeadline()));
  }
}

}  // namespace

bool WaitSecondsFor(int seconds, const std::function<bool()>& arrived) {
  return waitFor(seconds, arrived);
}

void Delay(int seconds) { PauseFor(seconds); }

void PauseFor(double seconds) {
  if (seconds > 0) waitFor(seconds, [] { return false; });
}

bool WaitForDescriptor(int fd, double seconds) {
  const double end = MonotonicSeconds() + std::max(0.0, seconds);
  for (;;) {
    PollEvents();
    // Even a wait with no time left looks at the descriptor once.
    const double remaining = std::max(0.0, end - MonotonicSeconds());
    if (waitForActivity(std::min(remaining, tickDeadline()), fd)) {
      PollEvents();
      return true;
    }
    if (remaining <= 0) return false;
  }
}

void WaitSecondsOrKey(int seconds) {
  WaitSecondsFor(seconds, [] {
    if (!ConsoleKeyWaiting()) return false;
    (void)ConsoleReadKey();
    return true;
  });
}

void EventsReset() { state = EventsState{}; }
