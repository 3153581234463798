// A whole game session run in a forked child, in-process: the real
// RunGameSession from the command line on, the caller's line a
// pseudo-terminal whose far end a scripted caller plays from inside the
// door's own waits, the clock a fake one that a wait moves on by its
// time-out instead of sleeping (so a visit of minutes takes milliseconds),
// and every system call on the door directory's files counted and, when
// asked, one of them failed.
//
// The caller acts only when the door waits with nothing to read: it reads
// what the door sent, answers the ANSI probe, and types the keys of the
// next step of its script once the step's text has arrived. With nothing
// to do, the wait's time-out passes at once.
//
// A fault is aimed at the n-th call of one operation (open, read, write,
// fsync, rename, close) on one file of the door directory (a temporary of
// a file counts as the file; rename counts for its target): the call fails
// with ENOSPC, EIO or EINTR, or a write writes half its bytes. Or the
// caller hangs up (the pseudo-terminal's far end closes) just before the
// n-th write to the line. What the door gives the system log is kept.
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <stdlib.h>
#include <strings.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "door/error_report.h"
#include "door/state.h"
#include "fake_clock.h"
#include "game/session.h"
#include "platform/system_calls.h"

namespace scripted {

// The files faults are aimed at, by the names the game gives them.
inline const std::vector<std::string> kFiles = {"stock.dat",   "Users.Dat",   "DOOR.SYS",
                                                "Tickora.BUL", "Tickora.BLT", "TickoraG.BLT",
                                                "VANTORY.ERR", "VANTORY.JNL", "VANTORY.LCK"};
enum Op { kOpen, kRead, kWrite, kFsync, kRename, kClose, kOps };
inline const char* const kOpNames[kOps] = {"open", "read", "write", "fsync", "rename", "close"};
enum class Fault { None, NoSpace, Io, ShortWrite, Interrupted, HangUp };
inline const char* FaultName(Fault f) {
  switch (f) {
    case Fault::None: return "none";
    case Fault::NoSpace: return "ENOSPC";
    case Fault::Io: return "EIO";
    case Fault::ShortWrite: return "short write";
    case Fault::Interrupted: return "EINTR";
    case Fault::HangUp: return "hang-up";
  }
  return "?";
}

struct FaultSpec {
  Fault fault = Fault::None;
  int file = -1;  // index in kFiles
  Op op = kOpen;
  int nth = 0;  // from 1; for a hang-up, the line write it comes before
};

// One step of the caller's script: once the text has arrived, the keys.
struct Step {
  std::string waitFor;
  std::string keys;
};

// What a run left: the exit status, what the caller received, what went to
// standard error and to the system log, the counted calls of the run in
// order (file, op), and the number of writes to the line.
struct RunResult {
  int status = -1;
  std::string received;
  std::string standardError;
  std::string systemLog;
  std::vector<std::pair<int, int>> calls;
  int lineWrites = 0;
  bool EndedWithZero() const { return WIFEXITED(status) && WEXITSTATUS(status) == 0; }
  int Count(int file, int op) const {
    int n = 0;
    for (const auto& [f, o] : calls) n += f == file && o == op;
    return n;
  }
};

namespace detail {

constexpr int kLine = 1000;
constexpr int kMaxFd = 4096;

struct Child {
  FaultSpec fault;
  int fdFile[kMaxFd];
  int counts[16][kOps] = {};
  std::vector<std::pair<int, int>> calls;
  int lineWrites = 0;
  std::string lineName;
  // The caller.
  int master = -1;
  int slave = -1;
  std::string received;
  size_t mark = 0;
  size_t probesAnswered = 0;
  const std::vector<Step>* script = nullptr;
  size_t next = 0;
  FakeClock* clock = nullptr;
  std::string systemLog;
};

inline Child& child() {
  static Child c;
  return c;
}

inline std::string lower(std::string text) {
  for (char& ch : text) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
  return text;
}

// The file of kFiles a path is, or one of its temporaries; -1 for others.
inline int classify(const char* path) {
  if (path == child().lineName) return kLine;
  std::string base = path;
  const size_t slash = base.rfind('/');
  if (slash != std::string::npos) base = base.substr(slash + 1);
  base = lower(base);
  for (size_t i = 0; i < kFiles.size(); ++i) {
    const std::string name = lower(kFiles[i]);
    if (base == name) return static_cast<int>(i);
    if (base.size() > name.size() + 6 && base[0] == '.' &&
        base.compare(1, name.size(), name) == 0 && base[1 + name.size()] == '.' &&
        base.compare(base.size() - 4, 4, ".tmp") == 0) {
      return static_cast<int>(i);
    }
  }
  return -1;
}

inline int fileOf(int fd) { return fd >= 0 && fd < kMaxFd ? child().fdFile[fd] : -1; }

// Counts the call; true when it is the one to fail (errno is set then).
inline bool strikes(int file, Op op) {
  if (file < 0 || file == kLine) return false;
  Child& c = child();
  c.calls.emplace_back(file, op);
  const int n = ++c.counts[file][op];
  const FaultSpec& f = c.fault;
  if (f.fault == Fault::None || f.fault == Fault::HangUp || f.file != file || f.op != op ||
      f.nth != n)
    return false;
  if (f.fault == Fault::ShortWrite) return op == kWrite;
  errno = f.fault == Fault::NoSpace ? ENOSPC : f.fault == Fault::Io ? EIO : EINTR;
  return true;
}

inline void deliver(std::string_view bytes) {
  Child& c = child();
  if (c.master < 0) return;
  ssize_t n = RealSystemCalls().write(c.master, bytes.data(), bytes.size());
  (void)n;
  // The pseudo-terminal carries them on its own time: wait until they are
  // there to read, so that the door's next look finds them.
  pollfd p{c.slave, POLLIN, 0};
  RealSystemCalls().poll(&p, 1, 500);
}

inline void hangUp() {
  Child& c = child();
  if (c.master < 0) return;
  RealSystemCalls().close(c.master);
  RealSystemCalls().close(c.slave);
  c.master = c.slave = -1;
}

// Reads what the door sent and answers the ANSI probe.
inline void pump() {
  Child& c = child();
  if (c.master < 0) return;
  char buf[4096];
  for (;;) {
    const ssize_t n = RealSystemCalls().read(c.master, buf, sizeof buf);
    if (n <= 0) break;
    c.received.append(buf, static_cast<size_t>(n));
  }
  const std::string probe = "\x1b[6n";
  for (size_t at = c.received.find(probe, c.probesAnswered); at != std::string::npos;
       at = c.received.find(probe, c.probesAnswered)) {
    c.probesAnswered = at + probe.size();
    deliver("\x1b[12;40R");
  }
}

// Types the next step's keys when its text has come.
inline bool act() {
  Child& c = child();
  if (c.master < 0 || c.next >= c.script->size()) return false;
  const Step& step = (*c.script)[c.next];
  const size_t at = c.received.find(step.waitFor, c.mark);
  if (at == std::string::npos) return false;
  c.mark = at + step.waitFor.size();
  ++c.next;
  deliver(step.keys);
  return true;
}

inline int scriptedPoll(pollfd* fds, nfds_t n, int timeout) {
  pump();
  int ready = RealSystemCalls().poll(fds, n, 0);
  if (ready != 0 || timeout == 0) return ready;
  if (act()) {
    ready = RealSystemCalls().poll(fds, n, 0);
    if (ready != 0) return ready;
  }
  // A send waiting for room: the room the caller just made by reading may
  // take a moment to show.
  for (nfds_t i = 0; i < n; ++i) {
    if ((fds[i].events & POLLOUT) != 0 && child().master >= 0) {
      ready = RealSystemCalls().poll(fds, n, 200);
      if (ready != 0) return ready;
    }
  }
  child().clock->Advance(timeout > 0 ? timeout / 1000.0 : 1.0);
  return 0;
}

inline int countedOpen(const char* path, int flags, mode_t mode) {
  const int file = classify(path);
  if (strikes(file, kOpen)) return -1;
  const int fd = RealSystemCalls().open(path, flags, mode);
  if (fd >= 0 && fd < kMaxFd) child().fdFile[fd] = file;
  return fd;
}
inline int countedClose(int fd) {
  const int file = fileOf(fd);
  if (fd >= 0 && fd < kMaxFd) child().fdFile[fd] = -1;
  // A close that fails has released the descriptor all the same.
  if (strikes(file, kClose)) {
    const int err = errno;
    RealSystemCalls().close(fd);
    errno = err;
    return -1;
  }
  return RealSystemCalls().close(fd);
}
inline ssize_t countedRead(int fd, void* data, size_t size) {
  if (strikes(fileOf(fd), kRead)) return -1;
  return RealSystemCalls().read(fd, data, size);
}
inline ssize_t countedPread(int fd, void* data, size_t size, off_t offset) {
  if (strikes(fileOf(fd), kRead)) return -1;
  return RealSystemCalls().pread(fd, data, size, offset);
}
inline bool lineWrite(int fd) {
  if (fileOf(fd) != kLine) return false;
  Child& c = child();
  ++c.lineWrites;
  if (c.fault.fault == Fault::HangUp && c.fault.nth == c.lineWrites) hangUp();
  return true;
}
inline ssize_t countedWrite(int fd, const void* data, size_t size) {
  if (!lineWrite(fd) && strikes(fileOf(fd), kWrite)) {
    if (child().fault.fault != Fault::ShortWrite) return -1;
    return size / 2 == 0 ? 0 : RealSystemCalls().write(fd, data, size / 2);
  }
  return RealSystemCalls().write(fd, data, size);
}
inline ssize_t countedPwrite(int fd, const void* data, size_t size, off_t offset) {
  if (strikes(fileOf(fd), kWrite)) {
    if (child().fault.fault != Fault::ShortWrite) return -1;
    return size / 2 == 0 ? 0 : RealSystemCalls().pwrite(fd, data, size / 2, offset);
  }
  return RealSystemCalls().pwrite(fd, data, size, offset);
}
inline int countedFsync(int fd) {
  if (strikes(fileOf(fd), kFsync)) return -1;
  return RealSystemCalls().fsync(fd);
}
inline int countedRename(const char* from, const char* to) {
  if (strikes(classify(to), kRename)) return -1;
  return RealSystemCalls().rename(from, to);
}

inline void keptSyslog(int, const char* text) { child().systemLog += std::string(text) + "\n"; }

inline void writeOut(const std::string& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}

}  // namespace detail

inline std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// Where a run happens: base/DOOR is the door directory (the session's
// working directory), base/NODE holds the drop file and the configuration
// file. In memory when /dev/shm is there: a flush to a disk per save would
// make hundreds of runs take minutes. The names are in upper case, as the
// door spells the drop file's path: it then finds every directory of it at
// once, without looking through /dev/shm's entries for another spelling.
class RunDirectory {
 public:
  RunDirectory() {
    static int made = 0;
    for (const char* parent : {"/dev/shm", "/tmp"}) {
      const std::string base = std::string(parent) + "/TICKORA-FAULTS-" + std::to_string(getpid()) +
                               "-" + std::to_string(++made);
      if (::mkdir(base.c_str(), 0700) == 0) {
        base_ = base;
        break;
      }
    }
    std::filesystem::create_directories(door());
    std::filesystem::create_directories(node());
  }
  ~RunDirectory() {
    std::error_code ignored;
    if (!base_.empty()) std::filesystem::remove_all(base_, ignored);
  }
  RunDirectory(const RunDirectory&) = delete;
  RunDirectory& operator=(const RunDirectory&) = delete;

  const std::string& base() const { return base_; }
  std::string door() const { return base_ + "/DOOR"; }
  std::string node() const { return base_ + "/NODE"; }

  // Every file of the door directory, by name.
  std::map<std::string, std::string> DoorFiles() const {
    std::map<std::string, std::string> files;
    for (const auto& entry : std::filesystem::directory_iterator(door())) {
      files[entry.path().filename().string()] = ReadAll(entry.path().string());
    }
    return files;
  }
  // Puts the door directory and the drop file back as given.
  void Lay(const std::map<std::string, std::string>& doorFiles, const std::string& dropFile) const {
    std::error_code ignored;
    std::filesystem::remove_all(door(), ignored);
    std::filesystem::create_directories(door());
    for (const auto& [name, bytes] : doorFiles) detail::writeOut(door() + "/" + name, bytes);
    detail::writeOut(node() + "/DOOR.SYS", dropFile);
    detail::writeOut(node() + "/door.cfg", node() + "/DOOR.SYS\r\nTest BBS\r\n\r\n\r\n");
  }

 private:
  std::string base_;
};

// A session running in its child.
struct PendingRun {
  pid_t pid = -1;
  std::string out;  // where the child leaves what it saw
};

// Starts one session in a child: the caller plays the script, the fault (if
// any) strikes, the clock starts at the given time of day.
inline PendingRun StartSession(const RunDirectory& dir, const std::vector<Step>& script,
                               const FaultSpec& fault, int hour = 21, int minute = 6) {
  const std::string out = dir.base() + "/RUN";
  std::filesystem::create_directories(out);
  std::fflush(nullptr);
  const pid_t pid = fork();
  if (pid == 0) {
    // A run that hangs ends here.
    alarm(20);
    detail::Child& c = detail::child();
    for (int& f : c.fdFile) f = -1;
    c.fault = fault;
    c.script = &script;
    if (chdir(dir.door().c_str()) != 0) _exit(90);
    // No terminal of its own: the door runs headless, and says what it
    // cannot log on standard error, which is kept.
    const int devNull = ::open("/dev/null", O_RDWR);
    const int err = ::open((out + "/stderr").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    dup2(devNull, 0);
    dup2(devNull, 1);
    dup2(err, 2);
    char name[128] = {};
    if (openpty(&c.master, &c.slave, name, nullptr, nullptr) != 0) _exit(91);
    termios raw{};
    tcgetattr(c.slave, &raw);
    cfmakeraw(&raw);
    tcsetattr(c.slave, TCSANOW, &raw);
    fcntl(c.master, F_SETFL, fcntl(c.master, F_GETFL) | O_NONBLOCK);
    c.lineName = name;
    setenv("VANTORY_COM1", name, 1);
    setenv("TICKORA_RANDOM_SEQUENCE", "0.5", 1);  // no news, no price moves
    FakeClock clock(hour, minute);
    c.clock = &clock;
    Sys().poll = detail::scriptedPoll;
    Sys().open = detail::countedOpen;
    Sys().close = detail::countedClose;
    Sys().read = detail::countedRead;
    Sys().pread = detail::countedPread;
    Sys().write = detail::countedWrite;
    Sys().pwrite = detail::countedPwrite;
    Sys().fsync = detail::countedFsync;
    Sys().rename = detail::countedRename;
    Sys().syslog = detail::keptSyslog;
    CommandLineText = dir.node() + "/door.cfg";
    const int code = RunDoorProgram(RunGameSession);
    detail::pump();
    std::string calls;
    for (const auto& [file, op] : c.calls)
      calls += std::to_string(file) + " " + std::to_string(op) + "\n";
    detail::writeOut(out + "/received", c.received);
    detail::writeOut(out + "/calls", calls);
    detail::writeOut(out + "/lines", std::to_string(c.lineWrites));
    detail::writeOut(out + "/syslog", c.systemLog);
    _exit(code);
  }
  return {pid, out};
}

// Waits for the session's end (its status given when it was already
// reaped) and collects what it left.
inline RunResult FinishSession(const PendingRun& run, const int* reapedStatus = nullptr) {
  const std::string& out = run.out;
  RunResult result;
  if (reapedStatus != nullptr) {
    result.status = *reapedStatus;
  } else {
    waitpid(run.pid, &result.status, 0);
  }
  result.received = ReadAll(out + "/received");
  result.standardError = ReadAll(out + "/stderr");
  result.systemLog = ReadAll(out + "/syslog");
  std::istringstream calls(ReadAll(out + "/calls"));
  for (int file, op; calls >> file >> op;) result.calls.emplace_back(file, op);
  result.lineWrites = std::atoi(ReadAll(out + "/lines").c_str());
  std::filesystem::remove_all(out);
  return result;
}

inline RunResult RunSession(const RunDirectory& dir, const std::vector<Step>& script,
                            const FaultSpec& fault) {
  return FinishSession(StartSession(dir, script, fault));
}

}  // namespace scripted
