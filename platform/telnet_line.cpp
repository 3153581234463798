// The telnet line: the socket's reads and writes around the protocol state
// machine, with the door's answers and a half-sent IAC pair held until the
// socket takes them.
#include "platform/telnet_line.h"

#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <time.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string>
#include <string_view>

#include "platform/descriptors.h"
#include "platform/system_calls.h"
#include "platform/telnet.h"

namespace {

// Raw bytes taken from the socket by one read, and the door's bytes encoded
// by one send.
constexpr size_t kChunk = 4096;
// What waits for the socket: the opening requests and the answers to the
// peer, a few bytes each, and at most one byte of a half-sent IAC pair. Only
// a peer that negotiates on and on while reading nothing fills it; answers
// that do not fit are dropped whole (a peer that reads nothing has no use for
// them), so a command never goes out cut.
constexpr size_t kPendingLimit = 4096;
// A discard reads at most this much, so a caller who keeps sending cannot
// hold the door in it.
constexpr size_t kDiscardLimit = 64 * 1024;
// How long Close waits for the socket to take what is still pending: a half
// IAC pair left behind would turn the BBS's next byte into a command.
constexpr long kCloseWaitMilliseconds = 1000;

long monotonicMilliseconds() {
  timespec now{};
  Sys().clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<long>(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
}

// What a caller sees is mostly small writes: an echo, a prompt, a screen in
// pieces. With Nagle's algorithm each piece after the first waits for the
// caller's acknowledgement, which the caller's side holds back up to 40 ms
// for data to go with it; so the door sends every piece at once. The setting
// is the BBS's too, and goes back as it was found; a stream that is no TCP
// has no such setting.
constexpr int kNoSetting = -1;

int takeNoDelay(int fd) {
  int found = 0;
  socklen_t length = sizeof found;
  if (Sys().getsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &found, &length) != 0) return kNoSetting;
  const int on = 1;
  if (found == 0 && Sys().setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on) != 0)
    return kNoSetting;
  return found;
}

void giveNoDelayBack(int fd, int found) {
  if (found == 0) Sys().setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &found, sizeof found);
}

class TelnetLine final : public Line {
 public:
  TelnetLine(int fd, int savedStatusFlags)
      : fd_(fd), savedStatusFlags_(savedStatusFlags), savedNoDelay_(takeNoDelay(fd)) {
    queue(protocol_.Start());
    flush();
  }
  ~TelnetLine() override { closeNow(); }
  TelnetLine(const TelnetLine&) = delete;
  TelnetLine& operator=(const TelnetLine&) = delete;

  long Receive(char* data, size_t size) override {
    if (fd_ < 0 || gone_) return -1;
    flush();  // answers still owed go out first, as far as the socket takes them
    if (gone_) return -1;
    if (size == 0) return 0;
    char raw[kChunk];
    const long got = readRaw(raw, std::min(size, sizeof raw));
    if (got <= 0) return got;
    decode(std::string_view(raw, static_cast<size_t>(got)));
    if (gone_) return -1;
    // The protocol gives no more data bytes than it was given raw ones.
    std::memcpy(data, data_.data(), data_.size());
    return static_cast<long>(data_.size());
  }

  long Send(std::string_view bytes) override {
    if (fd_ < 0 || gone_) return -1;
    if (!flush()) return gone_ ? -1 : 0;
    if (bytes.empty()) return 0;
    const std::string_view chunk = bytes.substr(0, kChunk);
    // Without a byte 255 the bytes are their own encoding.
    if (chunk.find(static_cast<char>(TelnetProtocol::kIac)) == std::string_view::npos) {
      return writeSome(chunk);
    }
    const std::string encoded = TelnetProtocol::Encode(chunk);
    const long written = writeSome(encoded);
    if (written < 0) return -1;
    // The door's bytes whose encoding went out are taken. A byte 255 of which
    // only the first half went is taken too: its second half must follow
    // before anything else, so it waits at the head of the queue.
    size_t taken = 0;
    size_t covered = 0;
    const auto sent = static_cast<size_t>(written);
    while (taken < chunk.size()) {
      const size_t width = static_cast<unsigned char>(chunk[taken]) == TelnetProtocol::kIac ? 2 : 1;
      if (covered + width > sent) {
        if (covered < sent) {
          pending_.push_back(chunk[taken]);
          ++taken;
        }
        break;
      }
      covered += width;
      ++taken;
    }
    return static_cast<long>(taken);
  }

  int InputFd() const override { return fd_; }
  int OutputFd() const override { return fd_; }
  bool CarrierPresent() override { return fd_ >= 0 && !gone_; }

  // The peer's commands among the thrown-away bytes are still answered, and a
  // command split at the end stays understood.
  void DiscardInput() override {
    if (fd_ < 0 || gone_) return;
    char raw[kChunk];
    for (size_t total = 0; total < kDiscardLimit && !gone_;) {
      const long got = readRaw(raw, sizeof raw);
      if (got <= 0) break;
      decode(std::string_view(raw, static_cast<size_t>(got)));
      total += static_cast<size_t>(got);
    }
  }

  void Close() override { closeNow(); }

 private:
  // Runs raw bytes through the protocol into data_, and sends its answers.
  void decode(std::string_view raw) {
    data_.clear();
    reply_.clear();
    protocol_.Receive(raw, data_, reply_);
    if (!reply_.empty()) {
      queue(reply_);
      flush();
    }
  }

  void queue(const std::string& bytes) {
    if (pending_.size() + bytes.size() <= kPendingLimit) pending_ += bytes;
  }

  // Writes what is pending as far as the socket takes it: true when nothing
  // is left.
  bool flush() {
    while (!pending_.empty()) {
      const long written = writeSome(pending_);
      if (written <= 0) return false;
      pending_.erase(0, static_cast<size_t>(written));
    }
    return true;
  }

  // One write: the bytes taken (0 when the socket takes none now), -1 when
  // the caller is gone.
  long writeSome(std::string_view bytes) {
    for (;;) {
      const ssize_t written = Sys().write(fd_, bytes.data(), bytes.size());
      if (written >= 0) return written;
      if (errno == EINTR) continue;
      if (errno == EAGAIN || errno == EWOULDBLOCK) return 0;
      gone_ = true;  // EPIPE, ECONNRESET, ...
      return -1;
    }
  }

  // One read: the bytes read, 0 when none are ready, -1 when the caller is
  // gone.
  long readRaw(char* into, size_t size) {
    for (;;) {
      const ssize_t got = Sys().read(fd_, into, size);
      if (got > 0) return got;
      if (got < 0 && errno == EINTR) continue;
      if (got < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
        if (!hungUp()) return 0;
      }
      gone_ = true;  // closed (0), ECONNRESET, ETIMEDOUT, a hang-up
      return -1;
    }
  }

  bool hungUp() { return DescriptorHungUp(fd_); }

  void closeNow() {
    if (fd_ < 0) return;
    const long deadline = monotonicMilliseconds() + kCloseWaitMilliseconds;
    while (!gone_ && !flush()) {
      const long left = deadline - monotonicMilliseconds();
      if (gone_ || left <= 0) break;
      pollfd entry{fd_, POLLOUT, 0};
      if (Sys().poll(&entry, 1, static_cast<int>(left)) < 0 && errno != EINTR) break;
    }
    giveNoDelayBack(fd_, savedNoDelay_);
    Sys().fcntl(fd_, F_SETFL, savedStatusFlags_);
    Sys().close(fd_);
    fd_ = -1;
    pending_.clear();
  }

  int fd_;
  int savedStatusFlags_;  // O_NONBLOCK and the rest, as the BBS left them
  int savedNoDelay_;      // TCP_NODELAY as the BBS left it, or kNoSetting
  bool gone_ = false;
  TelnetProtocol protocol_;
  std::string pending_;  // bytes owed to the socket, oldest first
  std::string data_;     // reused by decode
  std::string reply_;
};

}  // namespace

std::unique_ptr<Line> OpenTelnetLine(int fd) {
  if (fd < 0) {
    errno = EBADF;
    return nullptr;
  }
  struct stat info {};
  if (Sys().fstat(fd, &info) != 0) return nullptr;
  if (!S_ISSOCK(info.st_mode)) {
    errno = ENOTSOCK;
    return nullptr;
  }
  // Only a connected stream carries a caller: a listening, unconnected or
  // datagram socket would look like a caller gone at the first read.
  int type = 0;
  socklen_t typeLength = sizeof type;
  if (Sys().getsockopt(fd, SOL_SOCKET, SO_TYPE, &type, &typeLength) != 0) return nullptr;
  sockaddr_storage peer{};
  socklen_t peerLength = sizeof peer;
  if (type != SOCK_STREAM ||
      Sys().getpeername(fd, reinterpret_cast<sockaddr*>(&peer), &peerLength) != 0) {
    errno = ENOTCONN;
    return nullptr;
  }
  const int statusFlags = Sys().fcntl(fd, F_GETFL, 0);
  if (statusFlags < 0) return nullptr;
  const int descriptorFlags = Sys().fcntl(fd, F_GETFD, 0);
  if (descriptorFlags < 0) return nullptr;
  if (Sys().fcntl(fd, F_SETFL, statusFlags | O_NONBLOCK) != 0) return nullptr;
  if (Sys().fcntl(fd, F_SETFD, descriptorFlags | FD_CLOEXEC) != 0) {
    const int error = errno;
    Sys().fcntl(fd, F_SETFL, statusFlags);
    errno = error;
    return nullptr;
  }
  return std::make_unique<TelnetLine>(fd, statusFlags);
}
