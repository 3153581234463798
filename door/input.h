// The time-out arithmetic of DoorInput, as pure functions of clock readings
// (seconds since midnight), so the midnight rule can be checked at any hour.
#pragma once

// True when a DoorInput started at `start` has run longer than |timeout|
// seconds at `now`; a time-out of 0 never expires. The clock passing
// midnight between the readings counts as one day more.
bool InputTimedOut(double start, double now, float timeout);

// Seconds left until that time-out (never below 0), or -1 without one.
double InputSecondsLeft(double start, double now, float timeout);
