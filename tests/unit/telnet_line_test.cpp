// The telnet line over real sockets (a socketpair and a TCP loopback
// connection): the opening negotiation, data both ways, answers to the peer,
// the caller gone in each of its forms, descriptors it refuses, sends cut by
// a short write, the bounded queue of answers, and giving the socket back.
#include "platform/telnet_line.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <memory>
#include <string>
#include <string_view>

#include "platform/system_calls.h"
#include "platform/telnet.h"
#include "support/line_io.h"

namespace {

using P = TelnetProtocol;

std::string cmd(unsigned char verb, unsigned char option) {
  return {static_cast<char>(P::kIac), static_cast<char>(verb), static_cast<char>(option)};
}

const std::string kOpening = cmd(P::kWill, P::kBinary) + cmd(P::kDo, P::kBinary) +
                             cmd(P::kWill, P::kEcho) + cmd(P::kWill, P::kSuppressGoAhead);
constexpr unsigned char kTerminalType = 24;

// What the peer has been sent, waiting up to a second for `expected` bytes.
std::string readPeer(int fd, size_t expected) {
  std::string got;
  while (got.size() < expected) {
    pollfd entry{fd, POLLIN, 0};
    if (poll(&entry, 1, 1000) <= 0) break;
    char chunk[8192];
    const ssize_t n = read(fd, chunk, sizeof chunk);
    if (n <= 0) break;
    got.append(chunk, static_cast<size_t>(n));
  }
  return got;
}

// Everything the peer has been sent until the sender is quiet a moment.
std::string drainPeer(int fd) {
  std::string got;
  for (;;) {
    pollfd entry{fd, POLLIN, 0};
    if (poll(&entry, 1, 100) <= 0) return got;
    char chunk[8192];
    const ssize_t n = read(fd, chunk, sizeof chunk);
    if (n <= 0) return got;
    got.append(chunk, static_cast<size_t>(n));
  }
}

// The door's end of a socketpair carries the line; the test is the peer.
struct Connection {
  Connection() {
    int fds[2];
    if (socketpair(AF_UNIX, SOCK_STREAM, 0, fds) != 0) return;
    door = fds[0];
    peer = fds[1];
    line = OpenTelnetLine(door);
  }
  ~Connection() {
    SystemCallsRestore();
    if (line == nullptr && door >= 0) close(door);
    line.reset();
    ClosePeer();
  }
  Connection(const Connection&) = delete;
  Connection& operator=(const Connection&) = delete;

  void ClosePeer() {
    if (peer >= 0) close(peer);
    peer = -1;
  }
  // Waits up to a second for the peer's bytes to reach the door.
  bool DoorReadable() {
    pollfd entry{door, POLLIN, 0};
    return poll(&entry, 1, 1000) == 1;
  }

  int door = -1;
  int peer = -1;
  std::unique_ptr<Line> line;
};

class TelnetLineTest : public ::testing::Test {
 protected:
  void SetUp() override {
    signal(SIGPIPE, SIG_IGN);  // as the door's signal handling does
  }
};

TEST_F(TelnetLineTest, OpeningNegotiatesAndMakesTheSocketTheDoorsOwn) {
  Connection c;
  ASSERT_NE(c.line, nullptr);
  EXPECT_EQ(readPeer(c.peer, kOpening.size()), kOpening);
  EXPECT_EQ(c.line->InputFd(), c.door);
  EXPECT_EQ(c.line->OutputFd(), c.door);
  EXPECT_NE(fcntl(c.door, F_GETFL) & O_NONBLOCK, 0);
  EXPECT_NE(fcntl(c.door, F_GETFD) & FD_CLOEXEC, 0);
  EXPECT_TRUE(c.line->CarrierPresent());
}

TEST_F(TelnetLineTest, DataPassesAndThePeersCommandsAreAnswered) {
  Connection c;
  ASSERT_NE(c.line, nullptr);
  readPeer(c.peer, kOpening.size());
  writeFd(c.peer, "hi" + cmd(P::kDo, kTerminalType) + std::string("\xFF\xFF\r\0x", 5) +
                      cmd(P::kWill, P::kBinary) + "\r\n");
  EXPECT_EQ(receiveAll(*c.line, 6), "hi\xFF\rx\r");
  EXPECT_EQ(readPeer(c.peer, 3), cmd(P::kWont, kTerminalType));

  sendAll(*c.line,
          "a\xFF"
          "b\r\n");
  EXPECT_EQ(readPeer(c.peer, 6),
            "a\xFF\xFF"
            "b\r\n");
}

TEST_F(TelnetLineTest, ReadsOfCommandsAloneGiveNoData) {
  Connection c;
  ASSERT_NE(c.line, nullptr);
  writeFd(c.peer, cmd(P::kDo, P::kEcho) + cmd(P::kWill, kTerminalType));
  ASSERT_TRUE(c.DoorReadable());
  char chunk[64];
  EXPECT_EQ(c.line->Receive(chunk, sizeof chunk), 0);
  EXPECT_EQ(c.line->Receive(chunk, sizeof chunk), 0);  // nothing more ready
  EXPECT_EQ(readPeer(c.peer, kOpening.size() + 3), kOpening + cmd(P::kDont, kTerminalType));
}

TEST_F(TelnetLineTest, ACommandSplitByADiscardIsStillUnderstood) {
  Connection c;
  ASSERT_NE(c.line, nullptr);
  writeFd(c.peer, "thrown away\xFF");
  ASSERT_TRUE(c.DoorReadable());
  c.line->DiscardInput();
  writeFd(c.peer,
          std::string{static_cast<char>(P::kDo), static_cast<char>(kTerminalType)} + "kept");
  EXPECT_EQ(receiveAll(*c.line, 4), "kept");
  EXPECT_EQ(readPeer(c.peer, kOpening.size() + 3), kOpening + cmd(P::kWont, kTerminalType));
}

TEST_F(TelnetLineTest, PeerCloseIsTheCallerGone) {
  Connection c;
  ASSERT_NE(c.line, nullptr);
  writeFd(c.peer, "last");
  c.ClosePeer();
  long last = 0;
  EXPECT_EQ(receiveAll(*c.line, 100, &last), "last");
  EXPECT_EQ(last, -1);
  EXPECT_FALSE(c.line->CarrierPresent());
  EXPECT_EQ(c.line->Send("x"), -1);
}

TEST_F(TelnetLineTest, PeerShutdownOfItsSendingSideIsTheCallerGone) {
  Connection c;
  ASSERT_NE(c.line, nullptr);
  ASSERT_EQ(shutdown(c.peer, SHUT_WR), 0);
  long last = 0;
  receiveAll(*c.line, 1, &last);
  EXPECT_EQ(last, -1);
}

TEST_F(TelnetLineTest, SendingToAClosedConnectionIsTheCallerGone) {
  Connection c;
  ASSERT_NE(c.line, nullptr);
  c.ClosePeer();
  long result = 0;
  for (int i = 0; i < 3 && result >= 0; ++i) result = c.line->Send("bytes");
  EXPECT_EQ(result, -1);
  char chunk[8];
  EXPECT_EQ(c.line->Receive(chunk, sizeof chunk), -1);
}

// The errors a socket reports, injected into the line's calls.
struct ErrorCase {
  const char* name;
  bool onRead;
  int error;
  long expected;  // what the call answers
};

TEST_F(TelnetLineTest, SocketErrorsAreRetriedOrTheCallerGone) {
  const ErrorCase cases[] = {
      {"read EINTR is retried", true, EINTR, 4},
      {"read ECONNRESET", true, ECONNRESET, -1},
      {"read ETIMEDOUT", true, ETIMEDOUT, -1},
      {"write EINTR is retried", false, EINTR, 4},
      {"write EAGAIN takes nothing now", false, EAGAIN, 0},
      {"write EPIPE", false, EPIPE, -1},
      {"write ECONNRESET", false, ECONNRESET, -1},
  };
  for (const ErrorCase& e : cases) {
    SCOPED_TRACE(e.name);
    Connection c;
    ASSERT_NE(c.line, nullptr);
    readPeer(c.peer, kOpening.size());
    writeFd(c.peer, "data");
    ASSERT_TRUE(c.DoorReadable());
    injectedError = e.error;
    injectionsLeft = 1;
    char chunk[16];
    if (e.onRead) {
      Sys().read = failingRead;
      EXPECT_EQ(c.line->Receive(chunk, sizeof chunk), e.expected);
    } else {
      Sys().write = failingWrite;
      EXPECT_EQ(c.line->Send("sent"), e.expected);
    }
    EXPECT_EQ(c.line->CarrierPresent(), e.expected >= 0);
  }
}

// A socket that takes at most `writeLimit` bytes a write, and nothing at all
// every other write.
size_t writeLimit = 1;
bool refuseNext = false;

ssize_t shortWrite(int fd, const void* data, size_t size) {
  refuseNext = !refuseNext;
  if (refuseNext) {
    errno = EAGAIN;
    return -1;
  }
  return RealSystemCalls().write(fd, data, size < writeLimit ? size : writeLimit);
}

// Whatever the cuts, the peer gets every byte 255 as a whole pair, and the
// answer that falls due in the middle as a whole command between them.
TEST_F(TelnetLineTest, ShortWritesNeverSplitAnIacPair) {
  const std::string text =
      "\xFF"
      "a\xFF\xFF"
      "b\r\n\xFF";
  for (size_t limit = 1; limit <= 5; ++limit) {
    SCOPED_TRACE("limit " + std::to_string(limit));
    Connection c;
    ASSERT_NE(c.line, nullptr);
    readPeer(c.peer, kOpening.size());
    writeLimit = limit;
    refuseNext = false;
    Sys().write = shortWrite;
    sendAll(*c.line, text.substr(0, 3));
    writeFd(c.peer, cmd(P::kDo, kTerminalType));
    ASSERT_TRUE(c.DoorReadable());
    char chunk[8];
    EXPECT_EQ(c.line->Receive(chunk, sizeof chunk), 0);
    sendAll(*c.line, text.substr(3));
    c.line->Close();  // what is still queued goes out first
    SystemCallsRestore();

    const std::string wire = drainPeer(c.peer);
    EXPECT_NE(wire.find(cmd(P::kWont, kTerminalType)), std::string::npos);
    P peer;
    std::string data;
    std::string reply;
    peer.Receive(wire, data, reply);
    EXPECT_EQ(data, text.substr(0, text.size() - 3) + "\r\xFF");  // CR LF arrives as CR
  }
}

ssize_t refusingWrite(int, const void*, size_t) {
  errno = EAGAIN;
  return -1;
}

// A peer that negotiates on and on without reading: the answers kept for it
// stay within a bound and are all whole commands.
TEST_F(TelnetLineTest, AnswersToAPeerThatReadsNothingAreBounded) {
  Connection c;
  ASSERT_NE(c.line, nullptr);
  readPeer(c.peer, kOpening.size());
  Sys().write = refusingWrite;
  std::string flood;
  for (int i = 0; i < 20000; ++i) flood += cmd(P::kDo, kTerminalType);  // 60 kB
  size_t written = 0;
  while (written < flood.size()) {
    const size_t piece = std::min<size_t>(flood.size() - written, 4096);
    const ssize_t n = write(c.peer, flood.data() + written, piece);
    ASSERT_GT(n, 0);
    written += static_cast<size_t>(n);
    char chunk[64];
    for (;;) {
      pollfd entry{c.door, POLLIN, 0};
      if (poll(&entry, 1, 0) <= 0) break;
      ASSERT_EQ(c.line->Receive(chunk, sizeof chunk), 0);
    }
  }
  SystemCallsRestore();
  c.line->Close();
  const std::string answers = drainPeer(c.peer);
  EXPECT_GT(answers.size(), 0u);
  EXPECT_LE(answers.size(), 4096u);
  ASSERT_EQ(answers.size() % 3, 0u);
  for (size_t at = 0; at < answers.size(); at += 3) {
    ASSERT_EQ(answers.substr(at, 3), cmd(P::kWont, kTerminalType)) << "at " << at;
  }
}

// The BBS keeps its own descriptor of the connection and carries on after
// the door: Close closes only the door's, puts the shared flags back, and
// leaves the connection up both ways.
TEST_F(TelnetLineTest, CloseGivesTheConnectionBack) {
  Connection c;
  ASSERT_NE(c.line, nullptr);
  readPeer(c.peer, kOpening.size());
  // The BBS's copy, taken as the door is started; the door's flags are those
  // the BBS set.
  const int bbs = dup(c.door);
  ASSERT_GE(bbs, 0);
  c.line->Close();
  EXPECT_EQ(fcntl(c.door, F_GETFD), -1);
  EXPECT_EQ(errno, EBADF);
  EXPECT_EQ(fcntl(bbs, F_GETFL) & O_NONBLOCK, 0);
  EXPECT_EQ(c.line->InputFd(), -1);
  char chunk[8];
  EXPECT_EQ(c.line->Receive(chunk, sizeof chunk), -1);
  EXPECT_EQ(c.line->Send("x"), -1);

  writeFd(c.peer, "to bbs");
  EXPECT_EQ(readPeer(bbs, 6), "to bbs");
  ASSERT_EQ(write(bbs, "to peer", 7), 7);
  EXPECT_EQ(readPeer(c.peer, 7), "to peer");
  close(bbs);
}

TEST(TelnetLineOpen, RefusesWhatIsNotAnOpenSocket) {
  int pipeFds[2];
  ASSERT_EQ(pipe(pipeFds), 0);
  const int flags = fcntl(pipeFds[0], F_GETFL);
  errno = 0;
  EXPECT_EQ(OpenTelnetLine(pipeFds[0]), nullptr);
  EXPECT_EQ(errno, ENOTSOCK);
  EXPECT_EQ(fcntl(pipeFds[0], F_GETFL), flags);  // left as it was
  close(pipeFds[0]);
  close(pipeFds[1]);

  errno = 0;
  EXPECT_EQ(OpenTelnetLine(pipeFds[0]), nullptr);  // closed now
  EXPECT_EQ(errno, EBADF);
  errno = 0;
  EXPECT_EQ(OpenTelnetLine(-1), nullptr);
  EXPECT_EQ(errno, EBADF);

  // Sockets with no caller at the other end.
  const int listener = socket(AF_INET, SOCK_STREAM, 0);
  ASSERT_EQ(listen(listener, 1), 0);
  const int unconnected = socket(AF_INET, SOCK_STREAM, 0);
  const int datagram = socket(AF_INET, SOCK_DGRAM, 0);
  for (int fd : {listener, unconnected, datagram}) {
    SCOPED_TRACE(fd);
    const int before = fcntl(fd, F_GETFL);
    errno = 0;
    EXPECT_EQ(OpenTelnetLine(fd), nullptr);
    EXPECT_EQ(errno, ENOTCONN);
    EXPECT_EQ(fcntl(fd, F_GETFL), before);
    close(fd);
  }
}

// A caller connected over TCP, as a BBS's telnet server accepts one: the
// caller's end and the door's.
void loopbackConnection(int& caller, int& door) {
  const int listener = socket(AF_INET, SOCK_STREAM, 0);
  ASSERT_GE(listener, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  address.sin_port = 0;
  ASSERT_EQ(bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  ASSERT_EQ(listen(listener, 1), 0);
  socklen_t length = sizeof address;
  ASSERT_EQ(getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length), 0);
  caller = socket(AF_INET, SOCK_STREAM, 0);
  ASSERT_EQ(connect(caller, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  door = accept(listener, nullptr, nullptr);
  ASSERT_GE(door, 0);
  close(listener);
}

int noDelay(int fd) {
  int value = -1;
  socklen_t length = sizeof value;
  return getsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &value, &length) == 0 ? value : -1;
}

TEST(TelnetLineTcp, ACallerOverLoopback) {
  signal(SIGPIPE, SIG_IGN);
  int caller = -1;
  int door = -1;
  ASSERT_NO_FATAL_FAILURE(loopbackConnection(caller, door));

  std::unique_ptr<Line> line = OpenTelnetLine(door);
  ASSERT_NE(line, nullptr);
  EXPECT_EQ(readPeer(caller, kOpening.size()), kOpening);
  writeFd(caller, cmd(P::kDo, P::kBinary) + "B\r" + std::string(1, '\0'));
  EXPECT_EQ(receiveAll(*line, 2), "B\r");
  sendAll(*line, "Buy \xFF");
  EXPECT_EQ(readPeer(caller, 6), "Buy \xFF\xFF");

  close(caller);
  long last = 0;
  receiveAll(*line, 1, &last);
  EXPECT_EQ(last, -1);
  line->Close();
}

// The door's small writes go out at once, not held for the caller's delayed
// acknowledgement; the BBS gets its own setting back with the connection.
TEST(TelnetLineTcp, SendsEachPieceAtOnceAndGivesTheSettingBack) {
  for (const int found : {0, 1}) {
    SCOPED_TRACE(found);
    int caller = -1;
    int door = -1;
    ASSERT_NO_FATAL_FAILURE(loopbackConnection(caller, door));
    ASSERT_EQ(setsockopt(door, IPPROTO_TCP, TCP_NODELAY, &found, sizeof found), 0);
    const int bbs = dup(door);
    std::unique_ptr<Line> line = OpenTelnetLine(door);
    ASSERT_NE(line, nullptr);
    EXPECT_NE(noDelay(bbs), 0);
    line->Close();
    EXPECT_EQ(noDelay(bbs), found);
    close(bbs);
    close(caller);
  }
}

}  // namespace
