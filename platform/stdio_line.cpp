// The stdio line: raw mode and non-blocking reads and writes on the standard
// descriptors, and both put back as they were found on Close.
#include "platform/stdio_line.h"

#include <fcntl.h>
#include <poll.h>
#include <termios.h>

#include <cerrno>

#include "platform/descriptors.h"
#include "platform/system_calls.h"

namespace {

// A discard reads at most this much, so a caller who keeps sending cannot
// hold the door in it.
constexpr size_t kDiscardLimit = 64 * 1024;

// One of the two descriptors and what the door found on it.
struct Descriptor {
  int fd = -1;
  int savedStatusFlags = 0;
  bool terminal = false;
  termios savedSettings{};
};

// Looks at a descriptor without changing it.
bool inspect(int fd, bool forInput, Descriptor& descriptor) {
  descriptor.fd = fd;
  descriptor.savedStatusFlags = Sys().fcntl(fd, F_GETFL, 0);
  if (descriptor.savedStatusFlags < 0) return false;
  const int access = descriptor.savedStatusFlags & O_ACCMODE;
  if (access == (forInput ? O_WRONLY : O_RDONLY)) {
    errno = EBADF;
    return false;
  }
  descriptor.terminal = Sys().tcgetattr(fd, &descriptor.savedSettings) == 0;
  return descriptor.terminal || errno == ENOTTY || errno == EINVAL;
}

bool takeOver(const Descriptor& descriptor) {
  if (descriptor.terminal) {
    termios raw = descriptor.savedSettings;
    MakeRawTermios(raw);
    if (Sys().tcsetattr(descriptor.fd, TCSANOW, &raw) != 0) return false;
  }
  return Sys().fcntl(descriptor.fd, F_SETFL, descriptor.savedStatusFlags | O_NONBLOCK) == 0;
}

void giveBack(const Descriptor& descriptor) {
  if (descriptor.terminal) {
    termios restored = descriptor.savedSettings;
    restored.c_cflag &= ~HUPCL;  // the door's end must never drop the caller
    Sys().tcsetattr(descriptor.fd, TCSANOW, &restored);
  }
  Sys().fcntl(descriptor.fd, F_SETFL, descriptor.savedStatusFlags);
}

class StdioLine final : public Line {
 public:
  StdioLine(const Descriptor& input, const Descriptor& output) : input_(input), output_(output) {}
  ~StdioLine() override { closeNow(); }
  StdioLine(const StdioLine&) = delete;
  StdioLine& operator=(const StdioLine&) = delete;

  long Receive(char* data, size_t size) override {
    if (closed_ || gone_) return -1;
    if (size == 0) return 0;
    for (;;) {
      const ssize_t got = Sys().read(input_.fd, data, size);
      if (got > 0) return got;
      if (got < 0 && errno == EINTR) continue;
      if (got < 0 && (errno == EAGAIN || errno == EWOULDBLOCK) && !hungUp()) return 0;
      gone_ = true;  // the end of the input, EIO after a hang-up, a hang-up
      return -1;
    }
  }

  long Send(std::string_view bytes) override {
    if (closed_ || gone_) return -1;
    if (bytes.empty()) return 0;
    for (;;) {
      const ssize_t written = Sys().write(output_.fd, bytes.data(), bytes.size());
      if (written >= 0) return written;
      if (errno == EINTR) continue;
      if (errno == EAGAIN || errno == EWOULDBLOCK) return 0;
      gone_ = true;  // EPIPE, EIO
      return -1;
    }
  }

  int InputFd() const override { return closed_ ? -1 : input_.fd; }
  int OutputFd() const override { return closed_ ? -1 : output_.fd; }
  bool CarrierPresent() override { return !closed_ && !gone_; }

  // A terminal's queue is flushed; what a pipe holds is read and dropped.
  void DiscardInput() override {
    if (closed_ || gone_) return;
    if (input_.terminal) Sys().tcflush(input_.fd, TCIFLUSH);
    char chunk[4096];
    for (size_t total = 0; total < kDiscardLimit;) {
      const long got = Receive(chunk, sizeof chunk);
      if (got <= 0) break;
      total += static_cast<size_t>(got);
    }
  }

  void Close() override { closeNow(); }

 private:
  bool hungUp() { return DescriptorHungUp(input_.fd); }

  void closeNow() {
    if (closed_) return;
    closed_ = true;
    giveBack(output_);
    giveBack(input_);
  }

  Descriptor input_;
  Descriptor output_;
  bool gone_ = false;
  bool closed_ = false;
};

}  // namespace

std::unique_ptr<Line> OpenStdioLine(int input, int output) {
  Descriptor in;
  Descriptor out;
  // Both are looked at before either is changed: they are often one terminal,
  // and the second look must see the settings the BBS left, not raw ones.
  if (!inspect(input, true, in) || !inspect(output, false, out)) return nullptr;
  if (!takeOver(in) || !takeOver(out)) {
    const int error = errno;
    giveBack(out);
    giveBack(in);
    errno = error;
    return nullptr;
  }
  return std::make_unique<StdioLine>(in, out);
}
