// The connect-out line: the address checked, the connection made without
// blocking the door for longer than its deadline, and the bytes carried by
// the plain-descriptor line of standard input and output on the socket, which
// this line closes when the door gives it back.
#include "platform/connect_line.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>

#include <cctype>
#include <cerrno>
#include <charconv>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "platform/clock.h"
#include "platform/stdio_line.h"
#include "platform/system_calls.h"

namespace {

// A BBS that listens for its door is on this machine and answers at once;
// the deadline is for a host named on purpose that does not answer.
constexpr double kConnectSeconds = 10;

struct SocketAddress {
  sockaddr_storage bytes{};
  socklen_t length = 0;
};

// The port in digits, 1 to 65535; 0 for anything else.
uint16_t portNumber(std::string_view text) {
  if (text.empty() || text.size() > 5) return 0;
  unsigned value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end != text.data() + text.size() || value > 65535) return 0;
  return static_cast<uint16_t>(value);
}
bool validPort(std::string_view text) { return portNumber(text) != 0; }

bool sameHost(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (std::tolower(static_cast<unsigned char>(a[i])) !=
        std::tolower(static_cast<unsigned char>(b[i]))) {
      return false;
    }
  }
  return true;
}

bool loopbackAddress(const sockaddr* address) {
  if (address->sa_family == AF_INET) {
    const auto* v4 = reinterpret_cast<const sockaddr_in*>(address);
    return (ntohl(v4->sin_addr.s_addr) >> 24) == 127;
  }
  if (address->sa_family == AF_INET6) {
    const in6_addr& v6 = reinterpret_cast<const sockaddr_in6*>(address)->sin6_addr;
    return IN6_IS_ADDR_LOOPBACK(&v6) || (IN6_IS_ADDR_V4MAPPED(&v6) && v6.s6_addr[12] == 127);
  }
  return false;
}

// The host as a literal IPv4 or IPv6 address, with the port.
bool literalAddress(const std::string& host, uint16_t port, SocketAddress& out) {
  out = SocketAddress{};
  auto* v4 = reinterpret_cast<sockaddr_in*>(&out.bytes);
  if (inet_pton(AF_INET, host.c_str(), &v4->sin_addr) == 1) {
    v4->sin_family = AF_INET;
    v4->sin_port = htons(port);
    out.length = sizeof(sockaddr_in);
    return true;
  }
  out = SocketAddress{};
  auto* v6 = reinterpret_cast<sockaddr_in6*>(&out.bytes);
  if (inet_pton(AF_INET6, host.c_str(), &v6->sin6_addr) == 1) {
    v6->sin6_family = AF_INET6;
    v6->sin6_port = htons(port);
    out.length = sizeof(sockaddr_in6);
    return true;
  }
  return false;
}

// The addresses a name resolves to that may be reached.
bool lookUp(const ConnectAddress& address, bool anyAddress, std::vector<SocketAddress>& out) {
  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  hints.ai_flags = AI_NUMERICSERV;
  addrinfo* found = nullptr;
  if (Sys().getaddrinfo(address.host.c_str(), address.port.c_str(), &hints, &found) != 0) {
    errno = ENOENT;
    return false;
  }
  for (const addrinfo* entry = found; entry != nullptr; entry = entry->ai_next) {
    if (entry->ai_addrlen > sizeof(sockaddr_storage)) continue;
    if (!anyAddress && !loopbackAddress(entry->ai_addr)) continue;
    SocketAddress candidate;
    std::memcpy(&candidate.bytes, entry->ai_addr, entry->ai_addrlen);
    candidate.length = entry->ai_addrlen;
    out.push_back(candidate);
  }
  Sys().freeaddrinfo(found);
  if (out.empty()) errno = EACCES;  // "localhost" that names another machine
  return !out.empty();
}

// Waits for a connection under way: 0 when made, else -1 with errno set.
int finishConnect(int fd, double deadline) {
  for (;;) {
    const double left = deadline - MonotonicSeconds();
    if (left <= 0) {
      errno = ETIMEDOUT;
      return -1;
    }
    pollfd entry{fd, POLLOUT, 0};
    const int ready = Sys().poll(&entry, 1, static_cast<int>(left * 1000) + 1);
    if (ready < 0 && errno == EINTR) continue;
    if (ready < 0) return -1;
    if (ready == 0) continue;
    int error = 0;
    socklen_t length = sizeof error;
    if (Sys().getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &length) != 0) return -1;
    if (error == 0) return 0;
    errno = error;
    return -1;
  }
}

// One connection: its descriptor, or -1 with errno set.
int connectTo(const SocketAddress& address, double deadline) {
  const auto* raw = reinterpret_cast<const sockaddr*>(&address.bytes);
  const int fd = Sys().socket(raw->sa_family, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
  if (fd < 0) return -1;
  if (Sys().connect(fd, raw, address.length) != 0 &&
      ((errno != EINPROGRESS && errno != EINTR) || finishConnect(fd, deadline) != 0)) {
    const int error = errno;
    Sys().close(fd);
    errno = error;
    return -1;
  }
  if (raw->sa_family != AF_UNIX) {
    // Without it a fast caller's echoes wait for each other's acknowledgement.
    // A socket that refuses it still carries the caller, only less briskly.
    const int on = 1;
    Sys().setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
  }
  return fd;
}

// The plain-descriptor line on the connection, which ends the connection
// when it is given back.
class ConnectLine final : public Line {
 public:
  ConnectLine(std::unique_ptr<Line> bytes, int fd) : bytes_(std::move(bytes)), fd_(fd) {}
  ~ConnectLine() override { closeNow(); }
  ConnectLine(const ConnectLine&) = delete;
  ConnectLine& operator=(const ConnectLine&) = delete;

  long Receive(char* data, size_t size) override { return bytes_->Receive(data, size); }
  long Send(std::string_view bytes) override { return bytes_->Send(bytes); }
  int InputFd() const override { return fd_ < 0 ? -1 : bytes_->InputFd(); }
  int OutputFd() const override { return fd_ < 0 ? -1 : bytes_->OutputFd(); }
  bool CarrierPresent() override { return fd_ >= 0 && bytes_->CarrierPresent(); }
  void DiscardInput() override { bytes_->DiscardInput(); }
  void Close() override { closeNow(); }

 private:
  void closeNow() {
    if (fd_ < 0) return;
    bytes_->Close();
    Sys().close(fd_);
    fd_ = -1;
  }

  std::unique_ptr<Line> bytes_;
  int fd_;
};

std::unique_ptr<Line> lineOn(int fd) {
  if (fd < 0) return nullptr;
  std::unique_ptr<Line> bytes = OpenStdioLine(fd, fd);
  if (!bytes) {
    const int error = errno;
    Sys().close(fd);
    errno = error;
    return nullptr;
  }
  return std::make_unique<ConnectLine>(std::move(bytes), fd);
}

}  // namespace

bool ParseConnectAddress(std::string_view text, ConnectAddress& address) {
  address = ConnectAddress{};
  if (text.find('/') != std::string_view::npos) {
    if (text.size() >= sizeof(sockaddr_un::sun_path)) return false;
    address.path = std::string(text);
    return true;
  }
  std::string_view host;
  std::string_view port;
  if (!text.empty() && text.front() == '[') {
    const size_t close = text.find(']');
    if (close == std::string_view::npos || text.substr(close + 1, 1) != ":") return false;
    host = text.substr(1, close - 1);
    port = text.substr(close + 2);
  } else {
    const size_t colon = text.rfind(':');
    if (colon == std::string_view::npos) return false;
    host = text.substr(0, colon);
    port = text.substr(colon + 1);
    // An IPv6 address goes in brackets, or its last group would pass for the port.
    if (host.find(':') != std::string_view::npos) return false;
  }
  if (host.empty() || !validPort(port)) return false;
  address.host = std::string(host);
  address.port = std::string(port);
  return true;
}

bool LoopbackLiteral(std::string_view host) {
  SocketAddress address;
  return literalAddress(std::string(host), 1, address) &&
         loopbackAddress(reinterpret_cast<const sockaddr*>(&address.bytes));
}

namespace {

// The Unix socket at the address's path.
std::unique_ptr<Line> openLocalSocket(const std::string& path, double deadline) {
  if (path.size() >= sizeof(sockaddr_un::sun_path)) {
    errno = EINVAL;
    return nullptr;
  }
  SocketAddress local;
  auto* un = reinterpret_cast<sockaddr_un*>(&local.bytes);
  un->sun_family = AF_UNIX;
  std::memcpy(un->sun_path, path.data(), path.size());
  local.length = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + path.size() + 1);
  return lineOn(connectTo(local, deadline));
}

// The addresses the host may be reached at: a loopback literal, localhost,
// or whatever the host the sysop allowed stands for; false (errno set) when
// the host is not to be reached or cannot be looked up.
bool allowedAddresses(const ConnectAddress& address, std::string_view allowedHost,
                      std::vector<SocketAddress>& candidates) {
  const bool named = !allowedHost.empty() && sameHost(address.host, allowedHost);
  SocketAddress literal;
  if (literalAddress(address.host, portNumber(address.port), literal)) {
    if (!named && !loopbackAddress(reinterpret_cast<const sockaddr*>(&literal.bytes))) {
      errno = EACCES;
      return false;
    }
    candidates.push_back(literal);
    return true;
  }
  if (!named && !sameHost(address.host, "localhost")) {
    // No other name is looked up: the answer would come from outside.
    errno = EACCES;
    return false;
  }
  return lookUp(address, named, candidates);
}

}  // namespace

std::unique_ptr<Line> OpenConnectLine(const ConnectAddress& address, std::string_view allowedHost) {
  const double deadline = MonotonicSeconds() + kConnectSeconds;
  if (!address.path.empty()) return openLocalSocket(address.path, deadline);
  if (address.host.empty() || !validPort(address.port)) {
    errno = EINVAL;
    return nullptr;
  }
  std::vector<SocketAddress> candidates;
  if (!allowedAddresses(address, allowedHost, candidates)) return nullptr;
  int error = ECONNREFUSED;
  for (const SocketAddress& candidate : candidates) {
    const int fd = connectTo(candidate, deadline);
    if (fd >= 0) return lineOn(fd);
    error = errno;
  }
  errno = error;
  return nullptr;
}
