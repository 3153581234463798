// The system-call table, filled with the real calls.
#include "platform/system_calls.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <syslog.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

namespace {

// open(2) and ioctl(2) take their last argument through "...".
int realOpen(const char* path, int flags, mode_t mode) { return ::open(path, flags, mode); }
int realIoctl(int fd, unsigned long request, void* argument) {
  return ::ioctl(fd, request, argument);
}
int realFcntl(int fd, int command, int argument) { return ::fcntl(fd, command, argument); }
pid_t realFork() { return ::fork(); }
// The text is never a format: a caller's name in it must not be read as one.
void realSyslog(int priority, const char* text) { ::syslog(priority, "%s", text); }

const SystemCalls kReal = {
    realOpen,      ::close,     ::read,        ::write,      ::pread,         ::pwrite,
    ::fsync,       ::ftruncate, ::rename,      ::unlink,     ::stat,          ::lstat,
    ::fstat,       ::fchown,    ::fchmod,      ::futimens,   ::flock,         realFcntl,
    ::opendir,     ::readdir,   ::closedir,    ::realpath,   ::pipe2,         ::poll,
    realIoctl,     ::isatty,    ::tcgetattr,   ::tcsetattr,  ::tcflush,       ::tcflow,
    ::tcsetpgrp,   ::sigaction, ::sigprocmask, realFork,     ::execv,         ::waitpid,
    ::_exit,       ::getpid,    ::getpgrp,     ::kill,       ::clock_gettime, ::getsockopt,
    ::getpeername, ::socket,    ::connect,     ::setsockopt, ::getaddrinfo,   ::freeaddrinfo,
    realSyslog,
};

SystemCalls table = kReal;

}  // namespace

SystemCalls& Sys() { return table; }

void SystemCallsRestore() { table = kReal; }

const SystemCalls& RealSystemCalls() { return kReal; }
