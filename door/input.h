// Door input: a line or a single key from the caller's line or the local
// keyboard, into InputResult; and its time-out arithmetic, as pure functions
// of clock readings (seconds since midnight), so the midnight rule can be
// checked at any hour.
#pragma once

// Reads up to maxLength characters, echoed in fg on bg; a time-out of 0
// waits without limit. newLineAtEnd false: the cursor stays after the echo
// when Enter or the length ends the input (the press-enter prompts).
void DoorInput(int maxLength, float timeout, int fg, int bg, bool newLineAtEnd = true);

// True when a DoorInput started at `start` has run longer than |timeout|
// seconds at `now`; a time-out of 0 never expires. The clock passing
// midnight between the readings counts as one day more.
bool InputTimedOut(double start, double now, float timeout);

// Seconds left until that time-out (never below 0), or -1 without one.
double InputSecondsLeft(double start, double now, float timeout);
