// Waiting without spinning, and the signals that end a session.
//
// The signals that end a session only set a flag and write a byte into a
// self-pipe (all a handler may safely do); the next wait or collect turns
// them into a carrier loss. The pipe's read end is in every poll(), so a signal always
// ends a wait at once.
#include "platform/wait.h"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cmath>
#include <csignal>

#include "platform/keyboard.h"
#include "platform/system_calls.h"
#include "platform/view.h"

namespace {

// What the signal handler touches: a flag, and the pipe it writes into
// (made once, when the handling is installed).
volatile sig_atomic_t hangupCaught = 0;
int signalPipe[2] = {-1, -1};

struct WaitState {
  bool hangupSignalled = false;
};

WaitState state;
// Which line is watched: set by the line's own layer, and kept across
// WaitReset.
WatchedLine watched;

int lineFd() { return watched.pollFd != nullptr ? watched.pollFd() : -1; }

// The line looked at without a report from poll(); with no line watched
// the signals are still taken.
void lookAtLine() {
  if (watched.collect != nullptr) {
    watched.collect();
  } else {
    HandlePendingSignals();
  }
}

extern "C" void onHangupSignal(int) {
  int savedErrno = errno;
  hangupCaught = 1;
  if (signalPipe[1] >= 0) {
    char byte = 1;
    ssize_t ignored = Sys().write(signalPipe[1], &byte, 1);  // a full pipe already wakes us
    (void)ignored;
  }
  errno = savedErrno;
}

void drainSignalPipe() {
  if (signalPipe[0] < 0) return;
  char bytes[64];
  while (Sys().read(signalPipe[0], bytes, sizeof bytes) > 0) {
  }
}

// poll() counts in whole milliseconds; rounding up keeps a deadline from
// being reached a fraction early, which would cost an extra wake-up.
int timeoutMilliseconds(double seconds) {
  if (seconds < 0) return -1;
  double ms = std::ceil(seconds * 1000.0);
  if (ms >= static_cast<double>(INT_MAX)) return INT_MAX;
  return static_cast<int>(ms);
}

// The descriptors one wait polls, and where each one is among them.
struct PollSet {
  pollfd entries[4]{};
  nfds_t count = 0;
  int line = -1;
  nfds_t keyboard = 0;
  bool hasKeyboard = false;
  nfds_t pipe = 0;
  nfds_t extra = 0;
};

PollSet pollSetFor(int otherFd) {
  PollSet set;
  set.line = lineFd();
  if (set.line >= 0) set.entries[set.count++] = {set.line, watched.pollEvents(), 0};
  set.keyboard = set.count;
  if (int fd = ViewKeyboardFd(); fd >= 0) set.entries[set.count++] = {fd, POLLIN, 0};
  set.hasKeyboard = set.count > set.keyboard;
  set.pipe = set.count;
  if (signalPipe[0] >= 0) set.entries[set.count++] = {signalPipe[0], POLLIN, 0};
  set.extra = set.count;
  if (otherFd >= 0) set.entries[set.count++] = {otherFd, POLLIN, 0};
  return set;
}

// What poll() reported is the look at each descriptor: the line is read
// only when it has bytes (or hung up), the terminal only when it has keys.
// An interrupted poll() (a signal, a window resize) reports nothing, so
// then everything is looked at again.
void lookAtReported(const PollSet& set, bool reported, double keysPending) {
  // The door's own terminal went away (its window closed): a hung-up
  // terminal reports POLLHUP for ever, so drop the view and go on headless
  // instead of waking without end.
  const short keyEvents = set.hasKeyboard ? set.entries[set.keyboard].revents : 0;
  if ((keyEvents & (POLLHUP | POLLERR | POLLNVAL)) != 0) ViewClose();

  if (!reported || (set.count > set.pipe && (set.entries[set.pipe].revents & POLLIN) != 0))
    drainSignalPipe();
  if (reported && set.line >= 0) {
    watched.collectPolled(
        set.entries[0].revents);  // also turns a caught signal into the carrier loss
  } else {
    lookAtLine();
  }
  if (!reported || (keyEvents & POLLIN) != 0 || keysPending >= 0) ViewCollectKeys();
}

}  // namespace

void InstallSignalHandling() {
  if (signalPipe[0] < 0) {
    if (Sys().pipe2(signalPipe, O_CLOEXEC | O_NONBLOCK) != 0) {
      signalPipe[0] = signalPipe[1] = -1;
    }
  }
  struct sigaction action {};
  action.sa_handler = onHangupSignal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  // Interrupt and quit too: whoever sends them wants the session over, and
  // the BBS its drop file back (the terminal's own keys raise no signal in
  // the door's raw mode).
  for (int signal : {SIGHUP, SIGTERM, SIGINT, SIGQUIT}) Sys().sigaction(signal, &action, nullptr);

  // A stopped door would keep the node and the caller's line with the
  // caller's clock standing still; nothing in a door's life calls for it.
  struct sigaction ignore {};
  ignore.sa_handler = SIG_IGN;
  sigemptyset(&ignore.sa_mask);
  for (int signal : {SIGPIPE, SIGTSTP}) Sys().sigaction(signal, &ignore, nullptr);
}

void WaitWatchLine(const WatchedLine& line) { watched = line; }

int SignalWakeFd() { return signalPipe[0]; }

bool HandlePendingSignals() {
  if (!hangupCaught) return false;
  hangupCaught = 0;
  state.hangupSignalled = true;
  drainSignalPipe();
  if (watched.hangup != nullptr) watched.hangup();
  return true;
}

bool HangupSignalled() { return state.hangupSignalled; }

void WaitForActivity(double timeoutSeconds) { (void)WaitForActivityOr(-1, timeoutSeconds); }

bool WaitForActivityOr(int otherFd, double timeoutSeconds) {
  ViewRefresh();
  PollSet set = pollSetFor(otherFd);
  // Bytes of an unfinished key sequence held by the keyboard are due when its
  // escape delay ends: the wait ends by then and the keys are collected.
  const double keysPending = ViewKeySecondsPending();
  if (keysPending >= 0 && (timeoutSeconds < 0 || keysPending < timeoutSeconds))
    timeoutSeconds = keysPending;

  // A signal caught before the pipe existed, or just now, must not wait.
  int timeout = hangupCaught ? 0 : timeoutMilliseconds(timeoutSeconds);
  // EINTR means a signal arrived: that ends the wait like any other event.
  const int ready = Sys().poll(set.entries, set.count, timeout);
  const bool reported = ready >= 0;
  lookAtReported(set, reported, keysPending);
  return reported && otherFd >= 0 &&
         (set.entries[set.extra].revents & (POLLIN | POLLHUP | POLLERR)) != 0;
}

void CollectActivity() {
  pollfd entries[2];
  nfds_t count = 0;
  const int line = lineFd();
  if (line >= 0) entries[count++] = {line, watched.pollEvents(), 0};
  const nfds_t keyboard = count;
  if (int fd = ViewKeyboardFd(); fd >= 0) entries[count++] = {fd, POLLIN, 0};
  if (count == 0) {
    lookAtLine();  // notes a caught signal
    return;
  }
  int ready;
  do {
    ready = Sys().poll(entries, count, 0);
  } while (ready < 0 && errno == EINTR);
  if (ready < 0) {
    lookAtLine();
    ViewCollectKeys();
    return;
  }
  if (line >= 0) {
    watched.collectPolled(entries[0].revents);
  } else {
    lookAtLine();
  }
  // Curses is asked for keys only when the terminal has some: after each
  // collection nothing is left in its own queue.
  if (count > keyboard && entries[keyboard].revents != 0) ViewCollectKeys();
}

void WaitReset() {
  hangupCaught = 0;
  drainSignalPipe();
  state = WaitState{};
}
