// The lock file of the shared files: open, flock and close through the
// system-call seam, tried again at growing intervals until the bound.
#include "platform/file_lock.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdio>
#include <string>

#include "platform/clock.h"
#include "platform/files.h"
#include "platform/system_calls.h"

namespace {

// The first pause between two tries, and the longest: a lock held for a
// save is free again within milliseconds, and a node that looked more
// seldom would lose it, every time, to the nodes that look more often.
constexpr double kFirstPause = 0.002;
constexpr double kLongestPause = 0.02;

FileLockHooks hooks;

int openLockFile(const std::string& path) {
  int fd;
  do {
    fd = Sys().open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NONBLOCK, kSharedFileMode);
  } while (fd < 0 && errno == EINTR);
  // flock needs no write access: a lock file the door may only read serves.
  if (fd < 0 && errno == EACCES) {
    do {
      fd = Sys().open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK, 0);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0 && errno == ENOENT) errno = EACCES;
  }
  return fd;
}

// Only a plain file is a lock file (a pipe or a device in its place is
// opened without blocking, then refused). One an earlier version made for
// everyone is narrowed to the door's user and group when the door owns it
// (fchmod refuses otherwise, which harms nothing).
bool checkLockFile(int fd) {
  struct stat info {};
  if (Sys().fstat(fd, &info) != 0) return false;
  if (!S_ISREG(info.st_mode)) {
    errno = EISDIR;
    return false;
  }
  if ((info.st_mode & 0007) != 0) (void)Sys().fchmod(fd, info.st_mode & 07770);
  return true;
}

// 1 held, 0 held by another, -1 failed (errno set).
int tryLock(int fd) {
  int result;
  do {
    result = Sys().flock(fd, LOCK_EX | LOCK_NB);
  } while (result != 0 && errno == EINTR);
  if (result == 0) return 1;
  return errno == EWOULDBLOCK ? 0 : -1;
}

// The moment the lock last changed hands, as its holders leave it on the
// lock file.
bool lastTaken(int fd, timespec& when) {
  struct stat info {};
  if (Sys().fstat(fd, &info) != 0) return false;
  when = info.st_mtim;
  return true;
}

bool sameMoment(const timespec& a, const timespec& b) {
  return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec;
}

void sleepFor(double seconds) {
  const int ms = static_cast<int>(std::ceil(std::max(0.0, seconds) * 1000.0));
  (void)Sys().poll(nullptr, 0, ms);
}

void waitBetweenTries(double seconds) {
  if (hooks.wait != nullptr) {
    hooks.wait(seconds);
  } else {
    sleepFor(seconds);
  }
}

std::string fullPath(const std::string& path) {
  char real[PATH_MAX];
  if (Sys().realpath(path.c_str(), real) != nullptr) return real;
  return path;
}

// Tries again and again while the lock changes hands in time; 0 when the
// wait is given up, `stuck` telling whether one holder kept it too long or
// the queue before this node was too long.
int waitForLock(int fd, bool& stuck) {
  const double start = MonotonicSeconds();
  double progress = start;
  timespec taken{};
  const bool seen = lastTaken(fd, taken);
  double pause = kFirstPause;
  for (;;) {
    const double now = MonotonicSeconds();
    timespec again{};
    if (seen && lastTaken(fd, again) && !sameMoment(again, taken)) {
      taken = again;
      progress = now;
    }
    const double left = std::min(progress + kLockWaitSeconds, start + kLockQueueSeconds) - now;
    if (left <= 0) {
      stuck = now - progress >= kLockWaitSeconds;
      return 0;
    }
    waitBetweenTries(std::min(pause, left));
    pause = std::min(pause * 2, kLongestPause);
    if (const int held = tryLock(fd); held != 0) return held;
  }
}

// Closes the descriptor unless it was handed over to the lock, also when the
// wait hook ends the program.
struct DescriptorGuard {
  int fd;
  ~DescriptorGuard() {
    if (fd >= 0) Sys().close(fd);
  }
};

}  // namespace

void SetFileLockHooks(const FileLockHooks& given) { hooks = given; }

const FileLockHooks& CurrentFileLockHooks() { return hooks; }

void TellSysop(const std::string& text) {
  if (hooks.tellSysop != nullptr) hooks.tellSysop(text);
}

int TakeFileLock(std::string_view path, FileLock& lock) {
  ReleaseFileLock(lock);
  const std::string resolved = ResolveDosPath(path);
  DescriptorGuard guard{openLockFile(resolved)};
  if (guard.fd < 0) {
    if (errno == EACCES || errno == EROFS) return 0;
    return DosErrorFromErrno(errno);
  }
  if (!checkLockFile(guard.fd)) return DosErrorFromErrno(errno);
  bool stuck = false;
  int held = tryLock(guard.fd);
  if (held == 0) held = waitForLock(guard.fd, stuck);
  if (held < 0) return DosErrorFromErrno(errno);
  if (held == 0) {
    char seconds[32];
    std::snprintf(seconds, sizeof seconds, "%g s", stuck ? kLockWaitSeconds : kLockQueueSeconds);
    TellSysop("gave up waiting for the lock " + fullPath(resolved) +
              (stuck ? std::string(": another process has held it for ")
                     : std::string(": other nodes kept it for ")) +
              seconds);
    return kLockBusy;
  }
  // The lock changes hands: a node waiting for it sees that the holders
  // before it let go in time. A lock file the door may only read is not
  // touched, which costs its waiters nothing but that sight.
  (void)Sys().futimens(guard.fd, nullptr);
  lock.fd = guard.fd;
  guard.fd = -1;
  return 0;
}

void ReleaseFileLock(FileLock& lock) {
  if (lock.fd < 0) return;
  // Closing the only descriptor of the open file drops the lock.
  Sys().close(lock.fd);
  lock.fd = -1;
}
