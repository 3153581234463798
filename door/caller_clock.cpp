// The caller's clock: the minutes worked out from the wall clock and the
// session's records, time expiry on the 30-second tick, the inactivity limit
// with the refresh of the caller's line in its two idle windows, and the
// sysop's time and level adjustments.
#include "door/caller_clock.h"

#include <algorithm>
#include <climits>

#include "door/error_report.h"
#include "door/events.h"
#include "door/exit.h"
#include "door/output.h"
#include "door/state.h"
#include "door/status_line.h"
#include "door/sysop.h"
#include "platform/clock.h"
#include "platform/console.h"
#include "platform/serial.h"
#include "records/caller_info.h"
#include "records/conversions.h"
#include "records/positions.h"

namespace {

constexpr int kMinutesPerDay = 1440;

struct RefreshWindow {
  double from;
  double to;
};
constexpr RefreshWindow kRefreshWindows[] = {{50, 55}, {110, 115}};

struct CallerClockState {
  // The idle spell (its reference reading) and the window whose refresh has
  // run: each window refreshes the line once per idle spell.
  float refreshedReference = -1;
  int refreshedWindow = -1;
};

CallerClockState state;

int16_t clampToInt16(long value) {
  return static_cast<int16_t>(std::clamp<long>(value, INT16_MIN, INT16_MAX));
}

int windowOf(double idleSeconds) {
  for (int i = 0; i < static_cast<int>(std::size(kRefreshWindows)); ++i) {
    if (idleSeconds >= kRefreshWindows[i].from && idleSeconds <= kRefreshWindows[i].to) return i;
  }
  return -1;
}

// A remote session in the sense of the line's refresh.
bool refreshesLine() { return SessionMode.LocalMode == 0 || CallerInfo.ConnectSpeed != "LOCAL"; }

// The kernel keeps the caller's line open while the door waits, so a
// working line is left as it is: only a line that has failed is opened
// again. A line that cannot carry the session ends it like a lost carrier.
void refreshLine() {
  if (!SerialRefresh()) CarrierLost();
  SerialArmCarrierEvent(true);
  SessionMode.LocalMode = 0;
}

}  // namespace

SessionTimes ComputeSessionTimes(int nowMinute, int startMinute, int logonMinute, int timeLimit,
                                 int timeAdjustment) {
  int now = nowMinute;
  if (now < startMinute) now += kMinutesPerDay;
  SessionTimes times;
  times.elapsedMinutes = clampToInt16(now - startMinute);
  long used = now - logonMinute;
  if (used < 0) used += kMinutesPerDay;
  times.minutesUsed = clampToInt16(used);
  const long left = static_cast<long>(timeLimit) - timeAdjustment - times.elapsedMinutes;
  times.timeLeft = left < 1 ? 0 : clampToInt16(left);
  times.timeAdjustment = clampToInt16(timeAdjustment);
  return times;
}

SessionTimes SessionTimesAt(int nowMinute) {
  return ComputeSessionTimes(nowMinute, SessionClock.startMinute, CallerInfo.LogonMinute,
                             CallerInfo.TimeLimit, SessionClock.timeAdjustment);
}

SessionTimes CurrentSessionTimes() { return SessionTimesAt(MinuteOfDay()); }

double IdleSeconds(double now, double reference) { return SecondsBetween(reference, now); }

int EffectiveInactivityLimit(int limitSeconds) { return limitSeconds < 60 ? 300 : limitSeconds; }

std::string InactivityMessage(int limitSeconds) {
  // The hundredths are written as computed, without a leading zero: a limit
  // of 63 seconds reads 1.5.
  const int hundredths = limitSeconds % 60 * 100 / 60;
  return "Keyboard timeout after" + NumberText(clampToInt16(limitSeconds / 60)) + "." +
         std::to_string(hundredths) + " minutes . . .";
}

double SecondsUntilIdleCheck(double idleSeconds) {
  double until = EffectiveInactivityLimit(SessionClock.inactivityLimit) - idleSeconds;
  if (refreshesLine()) {
    const int window = windowOf(idleSeconds);
    const bool served =
        window >= 0 && state.refreshedWindow == window && state.refreshedReference == LastActivity;
    if (window >= 0 && !served) return 0;
    for (const RefreshWindow& w : kRefreshWindows) {
      if (idleSeconds < w.from) {
        until = std::min(until, w.from - idleSeconds);
        break;
      }
    }
  }
  return until;
}

double SecondsUntilSessionLimit() {
  const double now = ClockSeconds();
  const double idleLeft =
      EffectiveInactivityLimit(SessionClock.inactivityLimit) - IdleSeconds(now, LastActivity);
  // The minutes in the door count from the start of the start minute; the
  // time left drops below 2 once limit - adjustment - 1 of them have passed.
  const double inDoor = SecondsBetween(SessionClock.startMinute * 60.0, now);
  const double expiryLeft =
      (static_cast<double>(CallerInfo.TimeLimit) - SessionClock.timeAdjustment - 1) * 60 - inDoor;
  return std::max(0.0, std::min(idleLeft, expiryLeft));
}

void CheckInactivityAt(float reference, double now) {
  PlacePosition(Module::Vantory, positions::kInactivity);
  const double idle = IdleSeconds(now, reference);
  SessionClock.inactivityLimit =
      clampToInt16(EffectiveInactivityLimit(SessionClock.inactivityLimit));

  if (idle > SessionClock.inactivityLimit) {
    DoorNewLine(2);
    DoorPrint(InactivityMessage(SessionClock.inactivityLimit),
              {.fg = 12, .beep = true, .newline = true, .centre = true});
    Delay(3);
    DoorExit("Y");
  }

  const int window = windowOf(idle);
  if (window < 0 || !refreshesLine()) return;
  if (state.refreshedWindow == window && state.refreshedReference == reference) return;
  state.refreshedWindow = window;
  state.refreshedReference = reference;
  refreshLine();
}

void TimeTick() {
  PlacePosition(Module::Vantory, positions::kTick);
  const ClockReading now = ReadClock();
  RefreshStatusLineAt(now.minuteOfDay, now.hhmm);
  if (SessionTimesAt(now.minuteOfDay).timeLeft < 2) {
    DoorNewLine(1);
    DoorPrint("Sorry, but your time has expired!",
              {.fg = 12, .beep = true, .newline = true, .centre = true});
    DoorExit("Y");
  }
  ConsoleLocate(std::clamp<int>(CursorRow, 1, 25), std::clamp<int>(CursorCol, 1, 80));
}

void AdjustTime(int minutes) {
  SessionClock.timeAdjustment =
      clampToInt16(static_cast<long>(SessionClock.timeAdjustment) - minutes);
  RefreshStatusLine();
}

void AdjustLevel(int step) {
  CallerInfo.SecurityLevel = static_cast<int32_t>(std::clamp<long long>(
      static_cast<long long>(CallerInfo.SecurityLevel) + step, INT32_MIN, INT32_MAX));
  RefreshStatusLine();
}

int MinuteOfDay() { return ReadClock().minuteOfDay; }

int PortIrqLine(int port, int irqLine) {
  if (irqLine != 0) return irqLine;
  if (port == 1 || port == 3) return 4;
  if (port == 2 || port == 4) return 3;
  return 0;
}

void CallerClockReset() { state = CallerClockState{}; }
