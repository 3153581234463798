// Event handling at poll points. There is one thread: a poll point (every
// door output call, every pass of DoorInput, every Delay) dispatches a pending
// carrier loss, a due 30-second tick and trapped local keys. A handler is
// never re-entered while it runs.
#pragma once

// Answers true when it ran no handler: its look at the line and the
// keyboard (or the wait's just before it) is then still the latest, so a
// check made right after it needs no look of its own.
bool PollEvents();
// Hands the look of the latest PollEvents on to the next poll point, for a
// caller that has done nothing but bookkeeping since: only when that poll
// point ran no handler and no other poll point or wait came after it.
// Returns whether it did.
bool PollEventsHandOnLook();

// From now on PollEvents dispatches nothing and the tick no longer counts as
// a deadline: the program is ending (DoorExit, an error report).
void EventsStop();
bool EventsStopped();

// The 30-second timer (TimeTick).
void TimerArm(bool enabled);

// Waits for input until the earliest of the door's deadlines and the given
// number of seconds (< 0 = only the door's own deadlines).
void WaitForDoorActivity(double seconds);

// Waits up to the given seconds for `fd` to have something to read (a
// descriptor written by another thread of the program), dispatching events
// meanwhile like Delay: a hang-up, a signal or the caller's limits end the
// session from inside this wait. Input that arrives meanwhile stays queued.
// True when the descriptor is readable; nothing is read from it.
bool WaitForDescriptor(int fd, double seconds);

// Waits whole seconds, dispatching events meanwhile; local keys stay queued.
void Delay(int seconds);
// The same for any part of a second.
void PauseFor(double seconds);
// Waits the seconds or until a local key is pressed (the key is consumed).
void WaitSecondsOrKey(int seconds);

// Back to the state before the start-up: nothing stopped, the timer off, no
// handler running or held (tests).
void EventsReset();
