// Waiting without spinning: one poll() on the caller's line, the local
// keyboard and the signal pipe, with a timeout no later than the caller's
// next deadline.
#pragma once

// Installs the signal handling: SIGHUP, SIGTERM, SIGINT and SIGQUIT count as
// carrier loss; SIGPIPE and SIGTSTP are ignored.
void InstallSignalHandling();

// The read end of the signal pipe, -1 before InstallSignalHandling: code that
// blocks outside WaitForActivity (a flow-controlled send) polls it too.
int SignalWakeFd();
// Turns a caught hang-up, termination, interrupt or quit signal into SerialNoteHangup(); true when one was
// pending.
bool HandlePendingSignals();

// Refreshes the view, then blocks in poll() until the line or the keyboard
// has something new to read, a signal arrives, or timeoutSeconds pass (< 0 =
// no limit). Afterwards the received bytes are in the serial buffer and the
// keys in the key queue. Bytes and keys already taken into the door's queues
// do not cut the wait short: a caller that wants to act on them checks
// SerialBuffered() and ConsoleKeyWaiting() before waiting.
void WaitForActivity(double timeoutSeconds);
// The same wait, ended also when `fd` has something to read (a descriptor
// another part of the program writes to, such as the league's hand-over
// pipe; -1 for none). True when that descriptor was found readable; nothing
// is read from it here.
bool WaitForActivityOr(int fd, double timeoutSeconds);
// One look at the line and the keyboard without waiting (a single poll()
// for both): received bytes go to the serial buffer, keys to the key queue.
// The look every poll point takes.
void CollectActivity();

// True once such a signal has been taken (it stays true): the door
// ends the session as for a lost carrier, local sessions included.
bool HangupSignalled();

// Forgets a caught signal (tests).
void WaitReset();
