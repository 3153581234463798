// The caller's line on a tty: raw bytes both ways, the BBS's line settings
// kept at speed 0, flow control by the kernel, the carrier-detect line on
// devices that have one, and the settings given back as found without a
// hang-up.
#include "platform/tty_line.h"

#include <fcntl.h>
#include <sys/ioctl.h>
#include <termios.h>

#include <cerrno>
#include <cstdlib>

#include "platform/descriptors.h"
#include "platform/system_calls.h"

namespace {

struct SpeedEntry {
  long speed;
  speed_t code;
};

constexpr SpeedEntry kSpeeds[] = {
    {50, B50},       {75, B75},         {110, B110},       {134, B134},       {150, B150},
    {200, B200},     {300, B300},       {600, B600},       {1200, B1200},     {1800, B1800},
    {2400, B2400},   {4800, B4800},     {9600, B9600},     {19200, B19200},   {38400, B38400},
    {57600, B57600}, {115200, B115200}, {230400, B230400}, {460800, B460800}, {921600, B921600},
};

bool speedCode(long speed, speed_t& code) {
  for (const SpeedEntry& entry : kSpeeds) {
    if (entry.speed == speed) {
      code = entry.code;
      return true;
    }
  }
  return false;
}

tcflag_t dataBitsFlag(int dataBits) {
  switch (dataBits) {
    case 5: return CS5;
    case 6: return CS6;
    case 7: return CS7;
    default: return CS8;
  }
}

// Raw bytes both ways, the BBS's framing kept at speed 0, the handshake the
// door asks for.
bool makeRaw(termios& settings, int dataBits, int parity, long speed, int handshake) {
  MakeRawTermios(settings);
  settings.c_cflag &= ~CRTSCTS;
  if (speed != 0) {
    speed_t code;
    if (!speedCode(speed, code)) return false;
    if (cfsetispeed(&settings, code) != 0 || cfsetospeed(&settings, code) != 0) return false;
    settings.c_cflag &= ~(CSIZE | PARENB | PARODD | CSTOPB);
    settings.c_cflag |= dataBitsFlag(dataBits);
    if (parity == 1) settings.c_cflag |= PARENB | PARODD;
    if (parity == 2) settings.c_cflag |= PARENB;
  }
  if (handshake == 1 || handshake == 3) settings.c_iflag |= IXON | IXOFF;
  if (handshake == 2 || handshake == 3) settings.c_cflag |= CRTSCTS;
  return true;
}

// The known base I/O addresses stand for their COM numbers.
int comNumber(int port) {
  switch (port) {
    case 0x3F8: return 1;
    case 0x2F8: return 2;
    case 0x3E8: return 3;
    case 0x2E8: return 4;
    default: return port;
  }
}

class TtyLine final : public Line {
 public:
  TtyLine(int fd, bool haveSaved, const termios& saved, bool watchCarrierDetect)
      : fd_(fd), haveSaved_(haveSaved), saved_(saved), watchCarrierDetect_(watchCarrierDetect) {}
  ~TtyLine() override { TtyLine::Close(); }

  long Receive(char* data, size_t size) override {
    for (;;) {
      const ssize_t got = Sys().read(fd_, data, size);
      if (got > 0) return got;
      if (got == 0) return -1;
      if (errno == EINTR) continue;
      if (errno == EAGAIN || errno == EWOULDBLOCK) return 0;
      return -1;  // EIO after a hang-up, or the device went away
    }
  }

  long Send(std::string_view bytes) override {
    for (;;) {
      const ssize_t sent = Sys().write(fd_, bytes.data(), bytes.size());
      if (sent >= 0) return sent;
      if (errno == EINTR) continue;
      if (errno == EAGAIN || errno == EWOULDBLOCK) return 0;
      return -1;  // EIO or EPIPE: the line hung up
    }
  }

  int InputFd() const override { return fd_; }
  int OutputFd() const override { return fd_; }

  // DCD is watched only on a device with modem lines whose settings do not
  // say to ignore them (CLOCAL): a null-modem link without DCD wired sets
  // CLOCAL, and there a low DCD means nothing.
  bool CarrierPresent() override {
    if (!watchCarrierDetect_ || fd_ < 0) return true;
    int status = 0;
    if (Sys().ioctl(fd_, TIOCMGET, &status) == 0) return (status & TIOCM_CAR) != 0;
    if (errno == ENOTTY || errno == EINVAL) watchCarrierDetect_ = false;
    return true;
  }

  void DiscardInput() override { Sys().tcflush(fd_, TCIFLUSH); }

  // TCOON alone only undoes a TCOOFF; after one it also lifts the caller's
  // XOFF.
  void RestartOutput() override {
    Sys().tcflow(fd_, TCOOFF);
    Sys().tcflow(fd_, TCOON);
  }

  void Close() override {
    if (fd_ < 0) return;
    if (haveSaved_) {
      termios restored = saved_;
      restored.c_cflag &= ~HUPCL;  // closing must never drop the caller
      Sys().tcsetattr(fd_, TCSANOW, &restored);
    }
    Sys().close(fd_);
    fd_ = -1;
  }

 private:
  int fd_;
  bool haveSaved_;
  termios saved_;
  bool watchCarrierDetect_;
};

}  // namespace

std::string SerialDevicePath(int port) {
  const int number = comNumber(port);
  const std::string name = "VANTORY_COM" + std::to_string(number);
  if (const char* device = std::getenv(name.c_str()); device != nullptr && *device != '\0') {
    return device;
  }
  return "/dev/ttyS" + std::to_string(number - 1);
}

std::unique_ptr<Line> OpenTtyLine(const std::string& path, int dataBits, int parity, long speed,
                                  int handshake) {
  int fd;
  do {
    fd = Sys().open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC, 0);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) return nullptr;

  termios settings{};
  const bool isTerminal = Sys().tcgetattr(fd, &settings) == 0;
  if (!isTerminal && errno != ENOTTY && errno != EINVAL) {
    Sys().close(fd);
    return nullptr;
  }
  termios saved = settings;
  if (isTerminal && (!makeRaw(settings, dataBits, parity, speed, handshake) ||
                     Sys().tcsetattr(fd, TCSANOW, &settings) != 0)) {
    Sys().close(fd);
    return nullptr;
  }

  int raise = TIOCM_DTR | TIOCM_RTS;
  Sys().ioctl(fd, TIOCMBIS, &raise);  // a pseudo-terminal has no modem lines: ignored
  int status = 0;
  const bool watchCarrierDetect =
      isTerminal && (settings.c_cflag & CLOCAL) == 0 && Sys().ioctl(fd, TIOCMGET, &status) == 0;
  return std::make_unique<TtyLine>(fd, isTerminal, saved, watchCarrierDetect);
}
