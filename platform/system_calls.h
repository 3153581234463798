// The one seam under every system call of the door: the line, the files, the
// waits, the signals, the clock and the sysop's shell call the kernel through
// this table and nowhere else, so a test can make any call fail (EINTR, EIO,
// ENOSPC, a short write) by putting its own function in an entry, and put the
// real one back with SystemCallsRestore().
#pragma once

#include <dirent.h>
#include <netdb.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <termios.h>
#include <time.h>

struct SystemCalls {
  // Files and descriptors.
  int (*open)(const char* path, int flags, mode_t mode);
  int (*close)(int fd);
  ssize_t (*read)(int fd, void* data, size_t size);
  ssize_t (*write)(int fd, const void* data, size_t size);
  ssize_t (*pread)(int fd, void* data, size_t size, off_t offset);
  ssize_t (*pwrite)(int fd, const void* data, size_t size, off_t offset);
  int (*fsync)(int fd);
  int (*ftruncate)(int fd, off_t length);
  int (*rename)(const char* from, const char* to);
  int (*unlink)(const char* path);
  int (*stat)(const char* path, struct stat* info);
  int (*lstat)(const char* path, struct stat* info);
  int (*fstat)(int fd, struct stat* info);
  int (*fchown)(int fd, uid_t owner, gid_t group);
  int (*fchmod)(int fd, mode_t mode);
  int (*futimens)(int fd, const struct timespec times[2]);
  int (*flock)(int fd, int operation);
  int (*fcntl)(int fd, int command, int argument);
  DIR* (*opendir)(const char* path);
  struct dirent* (*readdir)(DIR* listing);
  int (*closedir)(DIR* listing);
  char* (*realpath)(const char* path, char* resolved);
  int (*pipe2)(int fds[2], int flags);

  // Waiting.
  int (*poll)(struct pollfd* fds, nfds_t count, int timeoutMilliseconds);

  // Terminals and lines.
  int (*ioctl)(int fd, unsigned long request, void* argument);
  int (*isatty)(int fd);
  int (*tcgetattr)(int fd, struct termios* settings);
  int (*tcsetattr)(int fd, int when, const struct termios* settings);
  int (*tcflush)(int fd, int queue);
  int (*tcflow)(int fd, int action);
  int (*tcsetpgrp)(int fd, pid_t group);

  // Signals, processes and the clock.
  int (*sigaction)(int signal, const struct sigaction* action, struct sigaction* old);
  int (*sigprocmask)(int how, const sigset_t* set, sigset_t* old);
  pid_t (*fork)();
  int (*execv)(const char* path, char* const argv[]);
  pid_t (*waitpid)(pid_t child, int* status, int options);
  void (*exit)(int status);  // _exit(2): a child that could not run its program
  pid_t (*getpid)();
  pid_t (*getpgrp)();
  int (*kill)(pid_t process, int signal);  // signal 0: whether the process lives
  int (*clock_gettime)(clockid_t clock, struct timespec* now);

  // Sockets.
  int (*getsockopt)(int fd, int level, int option, void* value, socklen_t* length);
  int (*getpeername)(int fd, struct sockaddr* address, socklen_t* length);
  int (*socket)(int domain, int type, int protocol);
  int (*connect)(int fd, const struct sockaddr* address, socklen_t length);
  int (*setsockopt)(int fd, int level, int option, const void* value, socklen_t length);
  // The name lookup of a connection the door makes (it reads /etc/hosts and
  // may ask a name server), and the release of its answer, which a
  // replacement of the lookup must replace too.
  int (*getaddrinfo)(const char* host, const char* service, const struct addrinfo* hints,
                     struct addrinfo** result);
  void (*freeaddrinfo)(struct addrinfo* result);

  // The system log (syslog(3) at the priority given, the text as it is).
  void (*syslog)(int priority, const char* text);
};

// The table in use. Every entry starts as the real call.
SystemCalls& Sys();
// Every entry back to the real call.
void SystemCallsRestore();
// The real calls, for a test's replacement to hand on to.
const SystemCalls& RealSystemCalls();
