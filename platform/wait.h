// Waiting without spinning: one poll() on the caller's line, the local
// keyboard and the signal pipe, with a timeout no later than the caller's
// next deadline.
#pragma once

// What the waits know of the caller's line: the layer that keeps the line
// (the serial layer) hands them these, and is never called by name from
// here. Each may be null until a line is watched.
struct WatchedLine {
  // The descriptor to poll for input, or -1 when there is none to watch
  // now; and the poll() events to ask for on it.
  int (*pollFd)() = nullptr;
  short (*pollEvents)() = nullptr;
  // Takes in what a poll() on the descriptor has just reported (its
  // revents), so the line is not looked at twice.
  void (*collectPolled)(short revents) = nullptr;
  // Looks at the line itself (no descriptor, or a poll() that reported
  // nothing).
  void (*collect)() = nullptr;
  // A hang-up or termination signal was caught: the caller counts as gone.
  void (*hangup)() = nullptr;
};
// From now on the waits watch this line.
void WaitWatchLine(const WatchedLine& line);

// Installs the signal handling: SIGHUP, SIGTERM, SIGINT and SIGQUIT count as
// carrier loss; SIGPIPE and SIGTSTP are ignored.
void InstallSignalHandling();

// The read end of the signal pipe, -1 before InstallSignalHandling: code that
// blocks outside WaitForActivity (a flow-controlled send) polls it too.
int SignalWakeFd();
// Turns a caught hang-up, termination, interrupt or quit signal into the
// watched line's hang-up; true when one was pending.
bool HandlePendingSignals();

// Refreshes the view, then blocks in poll() until the line or the keyboard
// has something new to read, a signal arrives, or timeoutSeconds pass (< 0 =
// no limit). Afterwards the received bytes are in the line's buffer and the
// keys in the key queue. Bytes and keys already taken into the door's queues
// do not cut the wait short: a caller that wants to act on them checks the
// line's buffer and ConsoleKeyWaiting() before waiting.
void WaitForActivity(double timeoutSeconds);
// The same wait, ended also when `otherFd` has something to read (a descriptor
// another part of the program writes to, such as the league's hand-over
// pipe; -1 for none). True when that descriptor was found readable; nothing
// is read from it here.
bool WaitForActivityOr(int otherFd, double timeoutSeconds);
// One look at the line and the keyboard without waiting (a single poll()
// for both): received bytes go to the line's buffer, keys to the key queue.
// The look every poll point takes.
void CollectActivity();

// True once such a signal has been taken (it stays true): the door
// ends the session as for a lost carrier, local sessions included.
bool HangupSignalled();

// Forgets a caught signal (tests).
void WaitReset();
