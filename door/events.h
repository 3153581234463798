// Event handling at poll points. There is one thread: a poll point (every
// door output call, every pass of DoorInput, every Delay) dispatches a pending
// carrier loss, a due 30-second tick and trapped local keys. A handler is
// never re-entered while it runs.
#pragma once

#include <functional>

// A poll point. Afterwards what the door holds of the line and the keyboard
// (the received bytes, the queued keys, a hang-up) is as they are now: the
// poll point looks at them unless the wait just before it has (or the look
// was handed on to it), and again after a handler, which takes time. So code
// right after it reads the door's buffers without a look of its own.
void PollEvents();
// The next poll point takes the latest look as its own instead of a new one:
// for a caller that has done nothing since the latest poll point or wait but
// bookkeeping and sending to the caller (the input loop before and after an
// echo). What came in since waits in the kernel and ends the next wait at
// once.
void PollEventsHandOnLook();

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
// Waits at most the seconds, dispatching events meanwhile, until `arrived`
// (asked after each poll point, and at least once) answers true; returns
// whether it did.
bool WaitSecondsFor(int seconds, const std::function<bool()>& arrived);

// Back to the state before the start-up: nothing stopped, the timer off, no
// handler running or held (tests).
void EventsReset();
