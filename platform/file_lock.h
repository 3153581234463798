// A kernel lock on a lock file, for one read-modify-write of files that
// several nodes share.
//
// The lock is flock(2) on a file of its own that no rename ever replaces
// (a lock on a file replaced by rename would guard the old inode only). The
// kernel drops it when its process ends, however it ends, so a killed node
// never blocks the others.
//
// Waiting for it is bounded: a node gives up with kLockBusy and tells the
// sysop when one holder keeps the lock kLockWaitSeconds, or when the lock has
// not come its way within kLockQueueSeconds although it changes hands. Every
// holder touches the lock file when it takes the lock, which is how a waiter
// tells a queue of live nodes from a holder that is stuck. While it waits,
// the wait hook runs between two tries: the door puts its poll point there,
// so that a hang-up, a signal or the caller's limits end a waiting node as
// they end any other wait.
#pragma once

#include <string>
#include <string_view>

struct FileLock {
  int fd = -1;
};

// How long a node waits while one holder keeps the lock. A holder keeps it
// for one read-modify-write of a few small files, milliseconds even on a
// loaded disk; one that keeps it for seconds is stopped, hung on its disk,
// or no node at all (anyone who may open the file can hold it), and a node
// that waited on would freeze its caller with it.
constexpr double kLockWaitSeconds = 5;
// How long a node waits in a queue of holders that each let go in time:
// every node of a board saving at once, each save a few dozen milliseconds
// on a slow disk, are through well within it.
constexpr double kLockQueueSeconds = 30;
// What TakeFileLock answers when the bound has passed: the lock is busy,
// nothing was done. The number of "Device Timeout", which no file operation
// gives otherwise.
constexpr int kLockBusy = 24;

// The lock file and the journal beside it are made readable and writable by
// the door's user and group alone: a lock file anyone may open is a lock
// anyone may hold.
constexpr unsigned kSharedFileMode = 0660;

struct FileLockHooks {
  // Runs between two tries while the lock is waited for, and returns within
  // the seconds given (or ends the program). Without it the wait just
  // sleeps.
  void (*wait)(double seconds) = nullptr;
  // A line for the sysop's log (a lock given up, a journal set aside).
  // Without it nothing is told.
  void (*tellSysop)(const std::string& text) = nullptr;
};
void SetFileLockHooks(const FileLockHooks& hooks);
const FileLockHooks& CurrentFileLockHooks();
// Tells the sysop through the hook, when there is one.
void TellSysop(const std::string& text);

// Waits until the lock on the file is held, at most kLockWaitSeconds; the
// file is created when missing. A lock file that cannot be created because
// its directory may not be written leaves the lock untaken with 0: nothing
// in such a directory can be replaced, so there is nothing to guard.
// Returns 0, kLockBusy, or a run-time error number.
int TakeFileLock(std::string_view path, FileLock& lock);
// Gives the lock back (nothing when it is not held).
void ReleaseFileLock(FileLock& lock);
