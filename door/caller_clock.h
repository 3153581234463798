// The caller's clock: minutes used and left, worked out from the clock and
// the session's records wherever they are needed (the status rows, the time
// limit, the drop file written back); the inactivity limit with its refresh
// of the caller's line; and the sysop's adjustments of time and level. The
// arithmetic is pure, on clock readings given as arguments, so it can be
// checked at any hour.
#pragma once

#include <string>

#include "records/session_times.h"

// Minutes in the door, since the BBS logon and still left, at minute of the
// day nowMinute. A now earlier than the start minute means midnight passed.
SessionTimes ComputeSessionTimes(int nowMinute, int startMinute, int logonMinute, int timeLimit,
                                 int timeAdjustment);
// The session's minutes at a minute of the day, and now.
SessionTimes SessionTimesAt(int nowMinute);
SessionTimes CurrentSessionTimes();

// Seconds from a reference reading (seconds since midnight) to now, adding a
// day when the clock passed midnight in between.
double IdleSeconds(double now, double reference);
// The inactivity limit as the inactivity check uses it (below 60 counts as
// 300).
int EffectiveInactivityLimit(int limitSeconds);
// "Keyboard timeout after 4.0 minutes . . ." for a limit in seconds.
std::string InactivityMessage(int limitSeconds);
// Seconds of idle time until the inactivity check or a refresh window is
// next due, or a negative number when none lies ahead.
double SecondsUntilIdleCheck(double idleSeconds);

// Seconds until the session's own limits end it: the caller idle past the
// inactivity limit, or the minute whose tick finds fewer than 2 minutes
// left. Never below 0.
double SecondsUntilSessionLimit();

// The inactivity check with the current clock reading given: ends the
// session past the limit, refreshes the caller's line in the windows.
void CheckInactivityAt(float reference, double now);

// The 30-second timer's handler: the status rows, and the end when fewer
// than 2 minutes are left.
void TimeTick();

// The sysop's arrow keys: minutes given (+) or taken (-), the security level
// up or down.
void AdjustTime(int minutes);
void AdjustLevel(int step);

// The minute of the day now (hours * 60 + minutes).
int MinuteOfDay();

// The clock's bookkeeping back to its start: no refresh window served yet
// (tests).
void CallerClockReset();
