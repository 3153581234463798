// The caller's line on a tty device: opening it raw with the BBS's settings
// kept, the door's receive buffer, sending with flow control, and noticing
// carrier loss (hang-up, read or write errors, SIGHUP/SIGTERM, DCD low).
#include "platform/serial.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <deque>

#include "platform/clock.h"
#include "platform/wait.h"

namespace {

// Enough for a caller typing ahead or pasting; when full the door stops
// reading and the kernel's own buffer and flow control take over.
constexpr size_t kReceiveCapacity = 64 * 1024;

struct SerialLine {
  int fd = -1;
  bool haveSavedSettings = false;
  termios savedSettings{};
  // DCD is watched only on a device with modem lines whose settings do not
  // say to ignore them (CLOCAL): a null-modem link without DCD wired sets
  // CLOCAL, and there a low DCD means nothing.
  bool watchCarrierDetect = false;
  bool lost = false;  // stays set until the next open
  bool eventArmed = false;
  bool eventPending = false;
  std::deque<unsigned char> received;
};

SerialLine line;

long plainWrite(int fd, const void* data, size_t size) { return ::write(fd, data, size); }

SerialWriteFn writeFunction = plainWrite;

// The caller is gone: the event is raised once per loss, and bytes still
// waiting are worth nothing now.
void markLost() {
  if (!line.lost) {
    line.lost = true;
    line.eventPending = true;
  }
  line.received.clear();
}

bool lost() { return line.lost; }

struct SpeedEntry {
  long speed;
  speed_t code;
};

constexpr SpeedEntry kSpeeds[] = {
    {50, B50},         {75, B75},         {110, B110},       {134, B134},
    {150, B150},       {200, B200},       {300, B300},       {600, B600},
    {1200, B1200},     {1800, B1800},     {2400, B2400},     {4800, B4800},
    {9600, B9600},     {19200, B19200},   {38400, B38400},   {57600, B57600},
    {115200, B115200}, {230400, B230400}, {460800, B460800}, {921600, B921600},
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

// Raw bytes both ways: no line editing, no signals from the caller's keys,
// no translation of line ends, no stripping of the eighth bit.
bool makeRaw(termios& settings, int dataBits, int parity, long speed, int handshake) {
  settings.c_iflag &= ~(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR | ICRNL | IXON |
                        IXOFF | IXANY | IMAXBEL);
#ifdef IUCLC
  settings.c_iflag &= ~IUCLC;
#endif
  settings.c_oflag &= ~OPOST;
  settings.c_lflag &= ~(ECHO | ECHOE | ECHOK | ECHONL | ICANON | ISIG | IEXTEN);
  settings.c_cflag |= CREAD;
  settings.c_cflag &= ~(HUPCL | CRTSCTS);
  settings.c_cc[VMIN] = 1;
  settings.c_cc[VTIME] = 0;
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

void checkCarrierDetect() {
  if (!line.watchCarrierDetect || lost()) return;
  int status = 0;
  if (ioctl(line.fd, TIOCMGET, &status) == 0) {
    if ((status & TIOCM_CAR) == 0) markLost();
  } else if (errno == ENOTTY || errno == EINVAL) {
    line.watchCarrierDetect = false;
  }
}

// One non-blocking look at the line: hang-up or error reported by poll().
short pollLine(short events) {
  pollfd entry{line.fd, events, 0};
  int result;
  do {
    result = poll(&entry, 1, 0);
  } while (result < 0 && errno == EINTR);
  if (result <= 0) return 0;
  if (entry.revents & (POLLHUP | POLLERR | POLLNVAL)) markLost();
  return entry.revents;
}

void readReady() {
  unsigned char chunk[4096];
  while (!lost() && line.received.size() < kReceiveCapacity) {
    size_t room = kReceiveCapacity - line.received.size();
    size_t want = room < sizeof chunk ? room : sizeof chunk;
    long got = ::read(line.fd, chunk, want);
    if (got > 0) {
      line.received.insert(line.received.end(), chunk, chunk + got);
      if (static_cast<size_t>(got) < want) return;
      continue;
    }
    if (got == 0) {
      markLost();
      return;
    }
    if (errno == EINTR) continue;
    if (errno == EAGAIN || errno == EWOULDBLOCK) return;
    markLost();  // EIO after a hang-up, or the device went away
    return;
  }
}

// How long a send waits for a line that takes no byte before it starts the
// output again itself (see waitWritable).
double stallLimitSeconds = 240;

// Blocks until the line takes more bytes; false when the wait ended because
// the caller is gone. A caller's XOFF holds the output until the XON; a stray
// XOFF (line noise, a key pressed by mistake) from a caller who then sends
// nothing more would hold the door inside this send for good, out of reach
// of the time and inactivity limits. So after the stall limit (the
// inactivity limit) the output is started again, as if the XON had come, and
// the door's own limits take over at its next poll point. A line that still
// takes nothing for another stall limit (CTS held low) cannot carry the
// session: the carrier counts as lost.
bool waitWritable() {
  bool restarted = false;
  double stallEnd = MonotonicSeconds() + stallLimitSeconds;
  for (;;) {
    HandlePendingSignals();
    if (lost()) return false;
    const double left = stallEnd - MonotonicSeconds();
    if (left <= 0) {
      if (restarted) {
        markLost();
        return false;
      }
      // TCOON alone only undoes a TCOOFF; after one it also lifts the
      // caller's XOFF.
      tcflow(line.fd, TCOOFF);
      tcflow(line.fd, TCOON);
      restarted = true;
      stallEnd = MonotonicSeconds() + stallLimitSeconds;
      continue;
    }
    pollfd entries[2] = {{line.fd, POLLOUT, 0}, {SignalWakeFd(), POLLIN, 0}};
    const int result = poll(entries, 2, static_cast<int>(std::ceil(std::min(left, 86400.0) * 1000)));
    if (result < 0) {
      if (errno == EINTR) continue;
      markLost();
      return false;
    }
    if (entries[0].revents & (POLLHUP | POLLERR | POLLNVAL)) {
      markLost();
      return false;
    }
    if (entries[0].revents & POLLOUT) return true;
  }
}

}  // namespace

std::string SerialDevicePath(int port) {
  int number = comNumber(port);
  std::string name = "VANTORY_COM" + std::to_string(number);
  if (const char* device = std::getenv(name.c_str()); device != nullptr && *device != '\0') {
    return device;
  }
  return "/dev/ttyS" + std::to_string(number - 1);
}

void SerialSetStallLimit(double seconds) { stallLimitSeconds = seconds > 0 ? seconds : 0; }

bool SerialOpen(int port, int irq, int dataBits, int parity, long speed, int handshake) {
  (void)irq;  // Linux owns the interrupt lines.
  SerialClose();
  line.lost = false;
  line.eventPending = false;
  line.received.clear();
  if (port <= 0) return false;

  std::string path = SerialDevicePath(port);
  int fd;
  do {
    fd = ::open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) return false;

  termios settings{};
  bool isTerminal = tcgetattr(fd, &settings) == 0;
  if (!isTerminal && errno != ENOTTY && errno != EINVAL) {
    ::close(fd);
    return false;
  }
  if (isTerminal) {
    termios saved = settings;
    if (!makeRaw(settings, dataBits, parity, speed, handshake) ||
        tcsetattr(fd, TCSANOW, &settings) != 0) {
      ::close(fd);
      return false;
    }
    line.savedSettings = saved;
    line.haveSavedSettings = true;
  } else {
    line.haveSavedSettings = false;
  }

  int raise = TIOCM_DTR | TIOCM_RTS;
  ioctl(fd, TIOCMBIS, &raise);  // a pseudo-terminal has no modem lines: ignored
  int status = 0;
  line.watchCarrierDetect =
      isTerminal && (settings.c_cflag & CLOCAL) == 0 && ioctl(fd, TIOCMGET, &status) == 0;
  line.fd = fd;
  return true;
}

void SerialClose() {
  if (line.fd < 0) return;
  if (line.haveSavedSettings) {
    termios restored = line.savedSettings;
    restored.c_cflag &= ~HUPCL;  // closing must never drop the caller
    tcsetattr(line.fd, TCSANOW, &restored);
  }
  ::close(line.fd);
  line.fd = -1;
  line.haveSavedSettings = false;
  line.watchCarrierDetect = false;
  line.received.clear();
}

bool SerialIsOpen() { return line.fd >= 0; }

void SerialCollect() {
  HandlePendingSignals();
  if (line.fd < 0 || lost()) return;
  bool full = line.received.size() >= kReceiveCapacity;
  short revents = pollLine(full ? 0 : POLLIN);
  if (!lost() && (revents & POLLIN)) readReady();
  checkCarrierDetect();
}

void SerialCollectPolled(short revents) {
  HandlePendingSignals();
  if (line.fd < 0 || lost()) return;
  if (revents & (POLLHUP | POLLERR | POLLNVAL)) {
    markLost();
  } else if ((revents & POLLIN) && line.received.size() < kReceiveCapacity) {
    readReady();
  }
  checkCarrierDetect();
}

void SerialFlush() {
  line.received.clear();
  if (line.fd >= 0) {
    tcflush(line.fd, TCIFLUSH);
    SerialCollect();  // notes a hang-up; what raced in since the flush goes too
    line.received.clear();
  }
}

int SerialDataWaiting() {
  if (line.fd < 0) return 0;
  SerialCollect();
  if (lost()) return 0;
  return line.received.empty() ? 0 : 1;
}

int SerialReadByte() {
  if (line.fd < 0) return 0;
  if (line.received.empty()) SerialCollect();
  if (lost() || line.received.empty()) return 0;
  int byte = line.received.front();
  line.received.pop_front();
  return byte;
}

void SerialSendString(std::string_view bytes) {
  if (line.fd < 0) return;
  HandlePendingSignals();
  checkCarrierDetect();
  const char* next = bytes.data();
  size_t left = bytes.size();
  while (left > 0 && !lost()) {
    long sent = writeFunction(line.fd, next, left);
    if (sent > 0) {
      next += sent;
      left -= static_cast<size_t>(sent);
      continue;
    }
    if (sent < 0 && errno == EINTR) continue;
    if (sent == 0 || errno == EAGAIN || errno == EWOULDBLOCK) {
      // Flow-controlled (XOFF or CTS low) or the output queue is full.
      if (!waitWritable()) return;
      continue;
    }
    markLost();  // EIO or EPIPE: the line hung up
  }
}

int SerialCarrierLost() {
  if (line.fd < 0) return 0;
  SerialCollect();
  return lost() ? 1 : 0;
}

int SerialCarrierNoted() { return line.fd >= 0 && lost() ? 1 : 0; }

int SerialPollFd() { return line.fd >= 0 && !lost() ? line.fd : -1; }

short SerialPollEvents() { return line.received.size() >= kReceiveCapacity ? 0 : POLLIN; }

size_t SerialBuffered() { return line.received.size(); }

void SerialArmCarrierEvent(bool armed) { line.eventArmed = armed; }

bool SerialCarrierEventArmed() { return line.eventArmed; }

bool SerialTakeCarrierEvent() {
  if (!line.eventArmed || !line.eventPending) return false;
  line.eventPending = false;
  return true;
}

void SerialNoteHangup() { markLost(); }

void SerialSetWriteFunction(SerialWriteFn fn) { writeFunction = fn != nullptr ? fn : plainWrite; }
