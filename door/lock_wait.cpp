// The lock's hooks as the door installs them.
#include "door/lock_wait.h"

#include "door/caller_clock.h"
#include "door/events.h"
#include "door/state.h"
#include "door/sysop_log.h"
#include "platform/clock.h"
#include "platform/file_lock.h"

namespace {

void tellSysop(const std::string& text) { LogSysopNote(text); }

}  // namespace

void WaitForLockAsDoor(double seconds) {
  PauseFor(seconds);
  // With events stopped, or while the session limit is still ahead, a try costs only the pause;
  // both checks below are skipped.
  if (EventsStopped() || SecondsUntilSessionLimit() > 0) return;
  const double now = ClockSeconds();
  // One clock reading serves this test and the check, so both judge the same idle time.
  if (IdleSeconds(now, LastActivity) > EffectiveInactivityLimit(SessionClock.inactivityLimit)) {
    CheckInactivityAt(LastActivity, now);
  }
  // Strictly below 2: a time left of exactly 2 brings no tick from here.
  if (CurrentSessionTimes().timeLeft < 2) TimeTick();
}

void InstallLockHooks() { SetFileLockHooks({WaitForLockAsDoor, tellSysop}); }
