// Starting a door over two pseudo-terminals and playing both of its screens.
#include "support/door_session.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>
#include <vterm.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/cp437.h"
#include "support/telnet_peer.h"

namespace fs = std::filesystem;

namespace {

// ANSI colour index 0..7 to the PC's colour number.
constexpr int kAnsiToPc[8] = {0, 4, 2, 6, 1, 5, 3, 7};

// libvterm drops the high bit of 8-bit bytes, so the caller's code-page-437
// bytes 128..255 travel as the code points U+0180..U+01FF (all one cell
// wide) and are mapped back when a cell is read.
constexpr uint32_t kHighByteBase = 0x100;

std::string utf8(uint32_t cp) {
  std::string out;
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (cp >> 18));
    out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
  return out;
}

void setCloexec(int fd) { fcntl(fd, F_SETFD, fcntl(fd, F_GETFD) | FD_CLOEXEC); }
void setNonBlocking(int fd) { fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK); }

std::string newDirectoryName() {
  // Lower case only: the door upper-cases its paths and finds them again
  // whatever their case, so no two test directories may differ by case alone.
  static std::atomic<unsigned> counter{0};
  timespec ts{};
  clock_gettime(CLOCK_REALTIME, &ts);
  char name[96];
  std::snprintf(name, sizeof name, "/tmp/tickora-e2e-%d-%u-%lx", static_cast<int>(getpid()),
                counter++, static_cast<unsigned long>(ts.tv_nsec));
  return name;
}

std::string findFaketimeLibrary() {
  const char* candidates[] = {
      "/usr/lib/x86_64-linux-gnu/faketime/libfaketime.so.1",
      "/usr/lib/aarch64-linux-gnu/faketime/libfaketime.so.1",
      "/usr/lib/faketime/libfaketime.so.1",
      "/usr/local/lib/faketime/libfaketime.so.1",
  };
  for (const char* c : candidates) {
    if (access(c, R_OK) == 0) return c;
  }
  return "";
}

// The sides of the screens: the caller's in code page 437 (its terminal
// fed bytes 128..255 as U+0180..U+01FF, or UTF-8), the sysop's in UTF-8.
enum class Side { Caller, Utf8Caller, Sysop };

ScreenCell cellOf(VTermScreen* screen, int row, int col, Side side) {
  ScreenCell out;
  VTermScreenCell cell{};
  const bool callerSide = side != Side::Sysop;
  if (!screen || !vterm_screen_get_cell(screen, VTermPos{row - 1, col - 1}, &cell)) return out;
  uint32_t cp = cell.chars[0];
  if (cp == 0 || cp == 0xFFFFFFFFu) {
    out.text = " ";
  } else if (side == Side::Utf8Caller && cp >= 0x80) {
    const int byte = UnicodeToCp437(static_cast<char32_t>(cp));
    out.text = byte >= 0x80 ? std::string(1, static_cast<char>(byte)) : std::string("?");
  } else if (callerSide) {
    if (cp >= kHighByteBase + 0x80 && cp <= kHighByteBase + 0xFF) {
      out.text = std::string(1, static_cast<char>(cp - kHighByteBase));
    } else if (cp < 0x80) {
      out.text = std::string(1, static_cast<char>(cp));
    } else {
      out.text = "?";
    }
  } else {
    out.text = utf8(cp);
  }
  bool bold = cell.attrs.bold;
  if (VTERM_COLOR_IS_DEFAULT_FG(&cell.fg)) {
    out.fg = bold ? 15 : 7;
  } else if (VTERM_COLOR_IS_INDEXED(&cell.fg)) {
    int idx = cell.fg.indexed.idx;
    if (idx < 8) {
      out.fg = kAnsiToPc[idx] + (bold ? 8 : 0);
    } else if (idx < 16) {
      out.fg = kAnsiToPc[idx - 8] + 8;
    } else {
      out.fg = -1;
    }
  } else {
    out.fg = -1;
  }
  if (VTERM_COLOR_IS_DEFAULT_BG(&cell.bg)) {
    out.bg = 0;
  } else if (VTERM_COLOR_IS_INDEXED(&cell.bg)) {
    out.bg = kAnsiToPc[cell.bg.indexed.idx & 7];
  } else {
    out.bg = -1;
  }
  if (cell.attrs.reverse) std::swap(out.fg, out.bg);
  out.blink = cell.attrs.blink;
  return out;
}

std::pair<int, int> cursorOf(VTerm* vt) {
  if (!vt) return {0, 0};
  VTermPos pos{};
  vterm_state_get_cursorpos(vterm_obtain_state(vt), &pos);
  return {pos.row + 1, pos.col + 1};
}

}  // namespace

double NowSeconds() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) / 1e9;
}

std::string Printable(std::string_view bytes) {
  std::string out;
  char buf[8];
  for (unsigned char c : bytes) {
    if (c == '\\') {
      out += "\\\\";
    } else if (c >= 32 && c < 127) {
      out += static_cast<char>(c);
    } else if (c == 27) {
      out += "\\e";
    } else if (c == '\r') {
      out += "\\r";
    } else if (c == '\n') {
      out += "\\n";
    } else {
      std::snprintf(buf, sizeof buf, "\\x%02X", c);
      out += buf;
    }
  }
  return out;
}

DoorSession::DoorSession() {
  for (int attempt = 0; attempt < 100; ++attempt) {
    std::string name = newDirectoryName();
    if (mkdir(name.c_str(), 0700) == 0) {
      dir_ = name;
      break;
    }
  }
  EXPECT_FALSE(dir_.empty()) << "cannot create a door directory";
}

DoorSession::~DoorSession() {
  if (pid_ > 0 && !exited_) {
    kill(pid_, SIGKILL);
    int status = 0;
    waitpid(pid_, &status, 0);
  }
  for (int fd : {callerMaster_, callerSlave_, sysopMaster_, listener_}) {
    if (fd >= 0) close(fd);
  }
  if (callerInput_ >= 0 && callerInput_ != callerMaster_) close(callerInput_);
  if (callerVt_) vterm_free(callerVt_);
  if (sysopVt_) vterm_free(sysopVt_);
  if (!dir_.empty() && !std::getenv("TICKORA_E2E_KEEP")) {
    std::error_code ec;
    fs::remove_all(dir_, ec);
  }
}

std::string DoorSession::path(std::string_view name) const {
  return dir_ + "/" + std::string(name);
}

void DoorSession::writeFile(std::string_view name, std::string_view bytes) const {
  std::ofstream out(path(name), std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

std::string DoorSession::readFile(std::string_view name) const {
  std::ifstream in(path(name), std::ios::binary);
  std::ostringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

bool DoorSession::fileExists(std::string_view name) const {
  return access(path(name).c_str(), F_OK) == 0;
}

std::vector<std::string> DoorSession::listDir() const {
  std::vector<std::string> names;
  std::error_code ec;
  for (const auto& entry : fs::directory_iterator(dir_, ec))
    names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

bool DoorSession::start(const DoorLaunch& launch) {
  callerAnsi_ = launch.callerAnsi;
  callerRows_ = launch.callerRows;
  callerUtf8_ = launch.callerUtf8;
  callerHomesOnClear_ = launch.callerHomesOnClear;
  sysopRows_ = launch.sysopRows;
  sysopCols_ = launch.sysopCols;
  std::string binary =
      launch.binary.empty() ? std::string(TICKORA_BINARY_DIR) + "/tests/testdoor" : launch.binary;
  if (access(binary.c_str(), X_OK) != 0) {
    ADD_FAILURE() << "door binary missing: " << binary;
    return false;
  }

  // The caller's line, left raw as a BBS leaves it for a door.
  callerLine_ = launch.line;
  int doorInput = -1;
  int doorOutput = -1;
  int doorSocket = -1;
  char callerName[128] = {};
  if (callerLine_ == CallerLine::SerialPort) {
    winsize callerSize{static_cast<unsigned short>(callerRows_), 80, 0, 0};
    if (openpty(&callerMaster_, &callerSlave_, callerName, nullptr, &callerSize) != 0) {
      ADD_FAILURE() << "openpty: " << std::strerror(errno);
      return false;
    }
    termios raw{};
    tcgetattr(callerSlave_, &raw);
    cfmakeraw(&raw);
    cfsetispeed(&raw, B38400);
    cfsetospeed(&raw, B38400);
    tcsetattr(callerSlave_, TCSANOW, &raw);
    setCloexec(callerMaster_);
    setCloexec(callerSlave_);
    setNonBlocking(callerMaster_);
    callerInput_ = callerMaster_;
  } else if (!prepareCallerLine(launch, doorInput, doorOutput, doorSocket)) {
    return false;
  }

  // The door's own terminal.
  winsize sysopSize{static_cast<unsigned short>(sysopRows_),
                    static_cast<unsigned short>(sysopCols_), 0, 0};
  int sysopSlave = -1;
  // On a StdioPty line the caller's terminal is the door's; on pipes it has
  // none.
  if (callerLine_ == CallerLine::StdioPty) {
    sysopSlave = dup(callerSlave_);
  } else if (callerLine_ != CallerLine::StdioPipes && !launch.sysopTerminal) {
    sysopSlave = open("/dev/null", O_RDWR | O_CLOEXEC);
  } else if (callerLine_ != CallerLine::StdioPipes) {
    if (openpty(&sysopMaster_, &sysopSlave, nullptr, nullptr, &sysopSize) != 0) {
      ADD_FAILURE() << "openpty: " << std::strerror(errno);
      return false;
    }
    setCloexec(sysopMaster_);
    setNonBlocking(sysopMaster_);
  }

  callerVt_ = vterm_new(callerRows_, 80);
  vterm_set_utf8(callerVt_, 1);
  vterm_output_set_callback(callerVt_, &DoorSession::callerOutput, this);
  callerScreen_ = vterm_obtain_screen(callerVt_);
  vterm_screen_reset(callerScreen_, 1);

  sysopVt_ = vterm_new(sysopRows_, sysopCols_);
  vterm_set_utf8(sysopVt_, 1);
  vterm_output_set_callback(sysopVt_, &DoorSession::sysopOutput, this);
  sysopScreen_ = vterm_obtain_screen(sysopVt_);
  if (launch.sysopAltScreen) vterm_screen_enable_altscreen(sysopScreen_, 1);
  vterm_screen_reset(sysopScreen_, 1);

  // The environment: a clean one, so the door sees only what a BBS gives it.
  std::vector<std::string> env;
  auto passThrough = [&env](const char* name) {
    if (const char* v = std::getenv(name)) env.push_back(std::string(name) + "=" + v);
  };
  passThrough("PATH");
  passThrough("UBSAN_OPTIONS");
  env.push_back("HOME=" + dir_);
  env.push_back("TERM=xterm-256color");
  env.push_back("LANG=C.UTF-8");
  env.push_back("SHELL=/bin/sh");
  if (callerLine_ == CallerLine::SerialPort)
    env.push_back(std::string("VANTORY_COM1=") + callerName);
  std::string asan = std::getenv("ASAN_OPTIONS") ? std::getenv("ASAN_OPTIONS") : "";
  if (!launch.fakeTime.empty()) {
    std::string lib = findFaketimeLibrary();
    if (lib.empty()) {
      ADD_FAILURE() << "libfaketime is not installed";
      return false;
    }
    env.push_back("LD_PRELOAD=" + lib);
    env.push_back("FAKETIME=" + launch.fakeTime);
    env.push_back("FAKETIME_DONT_RESET=1");
    // The sanitizer runtime wants to come first; libfaketime is preloaded.
    asan += std::string(asan.empty() ? "" : ":") + "verify_asan_link_order=0";
  }
  if (!asan.empty()) env.push_back("ASAN_OPTIONS=" + asan);
  for (const auto& [name, value] : launch.env) env.push_back(name + "=" + value);

  std::vector<std::string> args{binary};
  args.insert(args.end(), launch.args.begin(), launch.args.end());
  if (!connectAddress_.empty()) {
    args.push_back("--connect");
    args.push_back(connectAddress_);
  }
  std::vector<char*> argv;
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  std::vector<char*> envp;
  for (auto& e : env) envp.push_back(e.data());
  envp.push_back(nullptr);

  pid_ = fork();
  if (pid_ < 0) {
    ADD_FAILURE() << "fork: " << std::strerror(errno);
    return false;
  }
  if (pid_ == 0) {
    setsid();
    ioctl(sysopSlave, TIOCSCTTY, 0);
    dup2(sysopSlave, 0);
    dup2(sysopSlave, 1);
    dup2(sysopSlave, 2);
    if (callerLine_ != CallerLine::SerialPort || !launch.closedFds.empty()) {
      arrangeDoorDescriptors(launch, doorInput, doorOutput, doorSocket, sysopSlave);
    }
    if (sysopSlave > 2) close(sysopSlave);
    if (chdir(launch.workDir.empty() ? dir_.c_str() : launch.workDir.c_str()) != 0) _exit(126);
    signal(SIGPIPE, SIG_DFL);
    execve(argv[0], argv.data(), envp.data());
    _exit(127);
  }
  if (sysopSlave >= 0) close(sysopSlave);
  // The door's ends of the pipes and the socket are the door's alone, so that
  // the caller sees the end of the output when the door lets go of it.
  for (int fd : {doorInput, doorOutput, doorSocket}) {
    if (fd >= 0) close(fd);
  }
  return true;
}

bool DoorSession::running() {
  reap();
  return pid_ > 0 && !exited_;
}

void DoorSession::reap() {
  if (pid_ <= 0 || exited_) return;
  int status = 0;
  pid_t r = waitpid(pid_, &status, WNOHANG);
  if (r == pid_) {
    exited_ = true;
    exitStatus_ = WIFEXITED(status) ? WEXITSTATUS(status) : -WTERMSIG(status);
  }
}

void DoorSession::callerOutput(const char* s, size_t len, void* user) {
  auto* self = static_cast<DoorSession*>(user);
  if (self->callerAnsi_) self->callerAnswers_.append(s, len);
}

void DoorSession::sysopOutput(const char* s, size_t len, void* user) {
  static_cast<DoorSession*>(user)->sysopAnswers_.append(s, len);
}

void DoorSession::feedCaller(const char* data, size_t size) {
  callerRaw_.append(data, size);
  static constexpr std::string_view kClear = "\x1b[2J";
  std::string mapped;
  mapped.reserve(size * 2);
  for (size_t i = 0; i < size; ++i) {
    auto c = static_cast<unsigned char>(data[i]);
    if (c < 0x80 || callerUtf8_) {
      mapped += static_cast<char>(c);
    } else {
      mapped += utf8(kHighByteBase + c);
    }
    if (callerHomesOnClear_) {
      clearMatched_ = c == static_cast<unsigned char>(kClear[clearMatched_]) ? clearMatched_ + 1
                      : c == 0x1b                                            ? 1
                                                                             : 0;
      if (clearMatched_ == kClear.size()) {
        mapped += "\x1b[H";
        clearMatched_ = 0;
      }
    }
  }
  vterm_input_write(callerVt_, mapped.data(), mapped.size());
  // The terminal's answers are a few bytes; the line always has room.
  if (!callerAnswers_.empty() && callerInput_ >= 0) {
    ssize_t n = write(callerInput_, callerAnswers_.data(), callerAnswers_.size());
    (void)n;
  }
  callerAnswers_.clear();
}

void DoorSession::feedSysop(const char* data, size_t size) {
  sysopRaw_.append(data, size);
  vterm_input_write(sysopVt_, data, size);
  if (!sysopAnswers_.empty() && sysopMaster_ >= 0) {
    ssize_t n = write(sysopMaster_, sysopAnswers_.data(), sysopAnswers_.size());
    (void)n;
  }
  sysopAnswers_.clear();
}

void DoorSession::readAvailable(int timeoutMs) {
  acceptDoor();
  pollfd fds[2];
  int n = 0;
  int callerIndex = -1;
  int sysopIndex = -1;
  if (callerMaster_ >= 0 && !callerPaused_) {
    callerIndex = n;
    fds[n++] = pollfd{callerMaster_, POLLIN, 0};
  }
  if (sysopMaster_ >= 0) {
    sysopIndex = n;
    fds[n++] = pollfd{sysopMaster_, POLLIN, 0};
  }
  if (n == 0) {
    usleep(static_cast<useconds_t>(timeoutMs) * 1000);
    reap();
    return;
  }
  int r = poll(fds, static_cast<nfds_t>(n), timeoutMs);
  if (r > 0) {
    char buf[65536];
    if (callerIndex >= 0 && fds[callerIndex].revents) {
      ssize_t got = read(callerMaster_, buf, sizeof buf);
      if (got > 0) {
        takeFromCaller(buf, static_cast<size_t>(got));
      } else if (callerLine_ != CallerLine::SerialPort &&
                 (got == 0 || (errno != EAGAIN && errno != EINTR))) {
        // The door let go of the pipe or the socket (or the pty hung up).
        close(callerMaster_);
        if (callerInput_ == callerMaster_) callerInput_ = -1;
        callerMaster_ = -1;
      }
    }
    if (sysopIndex >= 0 && fds[sysopIndex].revents) {
      ssize_t got = read(sysopMaster_, buf, sizeof buf);
      if (got > 0) {
        feedSysop(buf, static_cast<size_t>(got));
      } else if (got == 0 || (errno != EAGAIN && errno != EINTR)) {
        // Every holder of the door's terminal has closed it: the door ended.
        close(sysopMaster_);
        sysopMaster_ = -1;
      }
    }
  }
  reap();
}

void DoorSession::pump(double seconds) {
  double end = NowSeconds() + seconds;
  do {
    double left = end - NowSeconds();
    readAvailable(std::max(0, std::min(20, static_cast<int>(left * 1000))));
  } while (NowSeconds() < end);
}

bool DoorSession::waitForCallerBytes(std::string_view bytes, double timeoutSeconds,
                                     size_t fromOffset) {
  double end = NowSeconds() + timeoutSeconds;
  for (;;) {
    if (callerRaw_.size() >= fromOffset && callerRaw_.find(bytes, fromOffset) != std::string::npos)
      return true;
    if (NowSeconds() >= end) return false;
    readAvailable(20);
  }
}

bool DoorSession::waitUntil(const std::function<bool()>& condition, double timeoutSeconds) {
  double end = NowSeconds() + timeoutSeconds;
  for (;;) {
    if (condition()) return true;
    if (NowSeconds() >= end) return false;
    readAvailable(20);
  }
}

bool DoorSession::waitForCallerUnread(size_t bytes, double timeoutSeconds) {
  return waitUntil(
      [&] {
        int queued = 0;
        return callerMaster_ >= 0 && ioctl(callerMaster_, FIONREAD, &queued) == 0 &&
               static_cast<size_t>(queued) >= bytes;
      },
      timeoutSeconds);
}

bool DoorSession::waitForCallerText(std::string_view text, double timeoutSeconds,
                                    size_t fromOffset) {
  double end = NowSeconds() + timeoutSeconds;
  for (;;) {
    for (int row = 1; row <= callerRows_; ++row) {
      if (screenRow(row).find(text) != std::string::npos) return true;
    }
    if (callerRaw_.size() >= fromOffset && callerRaw_.find(text, fromOffset) != std::string::npos)
      return true;
    if (NowSeconds() >= end) return false;
    readAvailable(20);
  }
}

bool DoorSession::waitForSysopText(std::string_view text, double timeoutSeconds) {
  double end = NowSeconds() + timeoutSeconds;
  for (;;) {
    for (int row = 1; row <= sysopRows_; ++row) {
      if (sysopRow(row).find(text) != std::string::npos) return true;
    }
    if (NowSeconds() >= end) return false;
    readAvailable(20);
  }
}

std::string DoorSession::callerSince(size_t mark) const {
  return mark <= callerRaw_.size() ? callerRaw_.substr(mark) : std::string();
}

std::string DoorSession::screenRow(int row) const {
  std::string out;
  for (int col = 1; col <= 80; ++col) out += callerCell(row, col).text;
  return out;
}

std::string DoorSession::sysopRow(int row) const {
  std::string out;
  for (int col = 1; col <= sysopCols_; ++col) out += sysopCell(row, col).text;
  return out;
}

ScreenCell DoorSession::callerCell(int row, int col) const {
  return cellOf(callerScreen_, row, col, callerUtf8_ ? Side::Utf8Caller : Side::Caller);
}
ScreenCell DoorSession::sysopCell(int row, int col) const {
  return cellOf(sysopScreen_, row, col, Side::Sysop);
}
std::pair<int, int> DoorSession::callerCursor() const { return cursorOf(callerVt_); }
std::pair<int, int> DoorSession::sysopCursor() const { return cursorOf(sysopVt_); }

std::string DoorSession::callerScreenDump() const {
  std::string out;
  for (int row = 1; row <= callerRows_; ++row) out += Printable(screenRow(row)) + "\n";
  return out;
}

std::string DoorSession::sysopScreenDump() const {
  std::string out;
  for (int row = 1; row <= sysopRows_; ++row) out += sysopRow(row) + "\n";
  return out;
}

void DoorSession::writeAll(const int& fd, std::string_view bytes) {
  // While the door's input queue is full, keep reading what it sends: it may
  // be blocked sending an echo.
  size_t done = 0;
  while (fd >= 0 && done < bytes.size()) {
    ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
    if (n > 0) {
      done += static_cast<size_t>(n);
    } else if (n < 0 && (errno == EAGAIN || errno == EINTR)) {
      readAvailable(5);
      if (!running()) return;
    } else {
      return;
    }
  }
}

void DoorSession::sendToCaller(std::string_view bytes) {
  if (telnet_) {
    writeAll(callerInput_, TelnetPeer::encode(bytes));
  } else {
    writeAll(callerInput_, bytes);
  }
}

void DoorSession::sendSysopKeys(std::string_view bytes) { writeAll(sysopMaster_, bytes); }

void DoorSession::hangUpCaller() {
  if (callerInput_ >= 0 && callerInput_ != callerMaster_) close(callerInput_);
  if (callerMaster_ >= 0) close(callerMaster_);
  if (callerSlave_ >= 0) close(callerSlave_);
  callerMaster_ = -1;
  callerSlave_ = -1;
  callerInput_ = -1;
}

void DoorSession::signalDoor(int sig) {
  if (pid_ > 0 && !exited_) kill(pid_, sig);
}

int DoorSession::waitForExit(double timeoutSeconds) {
  double end = NowSeconds() + timeoutSeconds;
  while (running() && NowSeconds() < end) readAvailable(20);
  if (running()) {
    kill(pid_, SIGKILL);
    int status = 0;
    waitpid(pid_, &status, 0);
    exited_ = true;
    exitStatus_ = -1000;
    return exitStatus_;
  }
  // Take in what the door wrote just before it ended.
  double drainEnd = NowSeconds() + 0.3;
  size_t before = callerRaw_.size() + sysopRaw_.size();
  while (NowSeconds() < drainEnd) {
    readAvailable(20);
    size_t now = callerRaw_.size() + sysopRaw_.size();
    if (now == before && sysopMaster_ < 0) break;
    before = now;
  }
  return exitStatus_;
}

// ---- The caller on standard input and output or on a socket ----

namespace {

// A connected pair of TCP sockets on loopback: the caller's end and the
// door's, as a BBS's telnet server accepts a call.
bool loopbackConnection(int& callerEnd, int& doorEnd) {
  const int listener = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (listener < 0) return false;
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof address;
  bool ok = bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
            listen(listener, 1) == 0 &&
            getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length) == 0;
  callerEnd = ok ? socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0) : -1;
  // A small window, as over a slow link: a caller who stops reading holds the
  // door's sending up soon.
  const int window = 8192;
  if (callerEnd >= 0) setsockopt(callerEnd, SOL_SOCKET, SO_RCVBUF, &window, sizeof window);
  ok = ok && callerEnd >= 0 &&
       connect(callerEnd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
  doorEnd = ok ? accept4(listener, nullptr, nullptr, SOCK_CLOEXEC) : -1;
  close(listener);
  return ok && doorEnd >= 0;
}

// A listener where a BBS waits for its door: the Unix socket at the path,
// or a TCP port on loopback when the path is empty; its address as the
// door's --connect names it.
bool listenFor(const std::string& socketPath, int& listener, std::string& address) {
  if (!socketPath.empty()) {
    listener = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un local{};
    local.sun_family = AF_UNIX;
    if (listener < 0 || socketPath.size() >= sizeof local.sun_path) return false;
    std::memcpy(local.sun_path, socketPath.c_str(), socketPath.size() + 1);
    address = socketPath;
    return bind(listener, reinterpret_cast<sockaddr*>(&local), sizeof local) == 0 &&
           listen(listener, 1) == 0;
  }
  listener = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in local{};
  local.sin_family = AF_INET;
  local.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof local;
  if (listener < 0 || bind(listener, reinterpret_cast<sockaddr*>(&local), sizeof local) != 0 ||
      listen(listener, 1) != 0 ||
      getsockname(listener, reinterpret_cast<sockaddr*>(&local), &length) != 0) {
    return false;
  }
  address = "127.0.0.1:" + std::to_string(ntohs(local.sin_port));
  return true;
}

}  // namespace

bool DoorSession::prepareCallerLine(const DoorLaunch& launch, int& doorInput, int& doorOutput,
                                    int& doorSocket) {
  switch (launch.line) {
    case CallerLine::StdioPty: {
      // A new pseudo-terminal's own mode, as a BBS that forks the door onto
      // one leaves it: the door must make it raw itself.
      winsize size{static_cast<unsigned short>(callerRows_), 80, 0, 0};
      if (openpty(&callerMaster_, &callerSlave_, nullptr, nullptr, &size) != 0) {
        ADD_FAILURE() << "openpty: " << std::strerror(errno);
        return false;
      }
      setCloexec(callerMaster_);
      setCloexec(callerSlave_);
      setNonBlocking(callerMaster_);
      callerInput_ = callerMaster_;
      return true;
    }
    case CallerLine::StdioPipes: {
      int keys[2];
      int screen[2];
      if (pipe2(keys, O_CLOEXEC) != 0 || pipe2(screen, O_CLOEXEC) != 0) {
        ADD_FAILURE() << "pipe: " << std::strerror(errno);
        return false;
      }
      doorInput = keys[0];
      callerInput_ = keys[1];
      callerMaster_ = screen[0];
      doorOutput = screen[1];
      setNonBlocking(callerInput_);
      setNonBlocking(callerMaster_);
      return true;
    }
    case CallerLine::Socket:
      if (!loopbackConnection(callerMaster_, doorSocket)) {
        ADD_FAILURE() << "loopback connection: " << std::strerror(errno);
        return false;
      }
      setNonBlocking(callerMaster_);
      callerInput_ = callerMaster_;
      telnet_ = std::make_unique<TelnetPeer>(launch.telnetManner);
      return true;
    case CallerLine::ConnectTcp:
    case CallerLine::ConnectUnix:
      if (!listenFor(launch.line == CallerLine::ConnectUnix ? path("bbs.sock") : "", listener_,
                     connectAddress_)) {
        ADD_FAILURE() << "listener: " << std::strerror(errno);
        return false;
      }
      return true;
    case CallerLine::SerialPort: break;
  }
  return true;
}

// The door's connection, taken as soon as it is there: from then on it is
// the caller's line like any other.
void DoorSession::acceptDoor() {
  if (listener_ < 0) return;
  pollfd entry{listener_, POLLIN, 0};
  if (poll(&entry, 1, 0) <= 0) return;
  const int fd = accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
  if (fd < 0) return;
  close(listener_);
  listener_ = -1;
  callerMaster_ = fd;
  callerInput_ = fd;
}

// In the door's process, once its terminal (if any) is on 0, 1 and 2 and
// before it runs the door: its standard descriptors and the socket where the
// line puts them, then the descriptors it is to go without closed.
void DoorSession::arrangeDoorDescriptors(const DoorLaunch& launch, int doorInput, int doorOutput,
                                         int doorSocket, int& terminal) {
  // The terminal's own descriptor goes first: its number may be the socket's.
  if (terminal > 2) close(terminal);
  terminal = -1;
  if (launch.line == CallerLine::StdioPipes) {
    dup2(doorInput, 0);
    dup2(doorOutput, 1);
    dup2(doorOutput, 2);
  }
  if (doorSocket >= 0) {
    if (doorSocket == launch.socketFd) {
      fcntl(doorSocket, F_SETFD, 0);
    } else {
      dup2(doorSocket, launch.socketFd);
    }
  }
  for (int fd : launch.closedFds) close(fd);
}

// The caller's bytes as the caller's terminal takes them: on a socket, the
// client first takes its telnet commands out and answers them.
void DoorSession::takeFromCaller(const char* data, size_t size) {
  if (!telnet_) {
    feedCaller(data, size);
    return;
  }
  std::string reply;
  const std::string text = telnet_->fromDoor(std::string_view(data, size), reply);
  if (!reply.empty()) writeAll(callerInput_, reply);
  if (!text.empty()) feedCaller(text.data(), text.size());
}

void DoorSession::sendToCallerRaw(std::string_view bytes) { writeAll(callerInput_, bytes); }

void DoorSession::resetCaller() {
  if ((callerLine_ == CallerLine::Socket || callerLine_ == CallerLine::ConnectTcp) &&
      callerMaster_ >= 0) {
    linger abortive{1, 0};
    setsockopt(callerMaster_, SOL_SOCKET, SO_LINGER, &abortive, sizeof abortive);
  }
  hangUpCaller();
}

bool DoorSession::callerTerminal(termios& settings) const {
  return callerLine_ == CallerLine::StdioPty && callerSlave_ >= 0 &&
         tcgetattr(callerSlave_, &settings) == 0;
}
