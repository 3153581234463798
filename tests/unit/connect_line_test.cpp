// The connect-out line against listeners of the test's own (TCP on loopback
// and a Unix socket): every byte unchanged both ways with no negotiation,
// TCP_NODELAY, the BBS's close as the caller gone and the door's close as the
// connection's end; hosts off this machine refused before any lookup or
// packet unless named, a named host's lookup used, and a port nobody listens
// on.
#include "platform/connect_line.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "platform/system_calls.h"
#include "support/line_io.h"

namespace {

std::string allBytes() {
  std::string bytes;
  for (int byte = 0; byte < 256; ++byte) bytes.push_back(static_cast<char>(byte));
  return bytes;
}

// What reached fd, waiting up to a second for `expected` bytes; "" and
// *ended set when the other end closed first.
std::string readPeer(int fd, size_t expected, bool* ended = nullptr) {
  std::string got;
  while (got.size() < expected || expected == 0) {
    pollfd entry{fd, POLLIN, 0};
    if (poll(&entry, 1, 1000) <= 0) break;
    char chunk[4096];
    const ssize_t n = read(fd, chunk, sizeof chunk);
    if (n == 0 && ended != nullptr) *ended = true;
    if (n <= 0) break;
    got.append(chunk, static_cast<size_t>(n));
  }
  return got;
}

// A listener of the BBS's: TCP on 127.0.0.1 or a Unix socket.
struct Listener {
  explicit Listener(bool unixSocket) {
    if (unixSocket) {
      char dir[] = "/tmp/tickora-connect-XXXXXX";
      if (mkdtemp(dir) == nullptr) return;
      directory = dir;
      path = directory + "/bbs.sock";
      fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
      sockaddr_un address{};
      address.sun_family = AF_UNIX;
      std::strcpy(address.sun_path, path.c_str());
      if (bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) return;
    } else {
      fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
      sockaddr_in address{};
      address.sin_family = AF_INET;
      address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
      socklen_t length = sizeof address;
      if (bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
          getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
        return;
      }
      port = std::to_string(ntohs(address.sin_port));
    }
    listen(fd, 4);
  }
  ~Listener() {
    if (fd >= 0) close(fd);
    if (!path.empty()) unlink(path.c_str());
    if (!directory.empty()) rmdir(directory.c_str());
  }
  // The door's connection as the BBS accepts it.
  int Accept() const {
    pollfd entry{fd, POLLIN, 0};
    if (poll(&entry, 1, 2000) <= 0) return -1;
    return accept4(fd, nullptr, nullptr, SOCK_CLOEXEC);
  }
  ConnectAddress Address(const std::string& host = "127.0.0.1") const {
    ConnectAddress address;
    if (!path.empty()) {
      address.path = path;
    } else {
      address.host = host;
      address.port = port;
    }
    return address;
  }

  int fd = -1;
  std::string port;
  std::string directory;
  std::string path;
};

class ConnectLineTest : public ::testing::Test {
 protected:
  void TearDown() override { SystemCallsRestore(); }
};

TEST_F(ConnectLineTest, CarriesEveryByteBothWaysWithoutNegotiationAndEndsAsEitherSideCloses) {
  for (const bool unixSocket : {false, true}) {
    SCOPED_TRACE(unixSocket ? "Unix socket" : "TCP on loopback");
    const Listener bbs(unixSocket);
    ASSERT_GE(bbs.fd, 0);
    std::unique_ptr<Line> line = OpenConnectLine(bbs.Address(), "");
    ASSERT_NE(line, nullptr) << std::strerror(errno);
    const int peer = bbs.Accept();
    ASSERT_GE(peer, 0);

    // Not a byte of telnet: the BBS hears only what the door sends.
    sendAll(*line, allBytes());
    EXPECT_EQ(readPeer(peer, 256), allBytes());
    writeFd(peer, allBytes());
    EXPECT_EQ(receiveAll(*line, 256), allBytes());
    EXPECT_TRUE(line->CarrierPresent());

    if (!unixSocket) {
      int noDelay = 0;
      socklen_t length = sizeof noDelay;
      ASSERT_EQ(getsockopt(line->InputFd(), IPPROTO_TCP, TCP_NODELAY, &noDelay, &length), 0);
      EXPECT_NE(noDelay, 0);
    }

    // The door gives the line back: the BBS sees the connection end.
    line->Close();
    bool ended = false;
    EXPECT_EQ(readPeer(peer, 0, &ended), "");
    EXPECT_TRUE(ended);
    EXPECT_EQ(line->InputFd(), -1);
    close(peer);
  }
}

TEST_F(ConnectLineTest, TheBbsClosingTheConnectionIsTheCallerGone) {
  const Listener bbs(false);
  std::unique_ptr<Line> line = OpenConnectLine(bbs.Address(), "");
  ASSERT_NE(line, nullptr) << std::strerror(errno);
  const int peer = bbs.Accept();
  ASSERT_GE(peer, 0);
  writeFd(peer, "bye");
  close(peer);
  long last = 0;
  EXPECT_EQ(receiveAll(*line, 4, &last), "bye");
  EXPECT_EQ(last, -1);
  EXPECT_FALSE(line->CarrierPresent());
}

// Records the lookups and connections asked for; a connection to anything
// but loopback would fail the test rather than leave this machine.
std::vector<std::string> lookups;
int connects = 0;
std::string lookupAnswer;  // the literal address the fake lookup gives

int recordingConnect(int fd, const sockaddr* address, socklen_t length) {
  ++connects;
  if (address->sa_family == AF_INET &&
      (ntohl(reinterpret_cast<const sockaddr_in*>(address)->sin_addr.s_addr) >> 24) != 127) {
    ADD_FAILURE() << "a connection off this machine was attempted";
    errno = ENETUNREACH;
    return -1;
  }
  return RealSystemCalls().connect(fd, address, length);
}

int fakeLookup(const char* host, const char* service, const addrinfo* hints, addrinfo** result) {
  lookups.push_back(host);
  addrinfo numeric = *hints;
  numeric.ai_flags |= AI_NUMERICHOST;
  return RealSystemCalls().getaddrinfo(lookupAnswer.c_str(), service, &numeric, result);
}

TEST_F(ConnectLineTest, HostsOffThisMachineAreRefusedBeforeAnyLookupOrPacket) {
  Sys().connect = recordingConnect;
  Sys().getaddrinfo = fakeLookup;
  const char* hosts[] = {"192.0.2.1",
                         "10.0.0.7",
                         "::ffff:192.0.2.1",
                         "2001:db8::1",
                         "bbs.example.org",
                         "localhost.example.org",
                         "127.0.0.1.example.org"};
  for (const char* host : hosts) {
    SCOPED_TRACE(host);
    lookups.clear();
    connects = 0;
    errno = 0;
    EXPECT_EQ(OpenConnectLine({"", host, "23"}, ""), nullptr);
    EXPECT_EQ(errno, EACCES);
    EXPECT_TRUE(lookups.empty());
    EXPECT_EQ(connects, 0);
  }
  // A host allowed by name, but not the one to connect to, changes nothing.
  lookups.clear();
  EXPECT_EQ(OpenConnectLine({"", "192.0.2.1", "23"}, "bbs.example.org"), nullptr);
  EXPECT_EQ(errno, EACCES);
  EXPECT_EQ(connects, 0);
}

TEST_F(ConnectLineTest, LoopbackLiteralsLocalhostAndANamedHostAreReached) {
  const Listener bbs(false);
  Sys().connect = recordingConnect;
  Sys().getaddrinfo = fakeLookup;
  struct Case {
    const char* name;
    const char* host;
    const char* allowHost;
    const char* answer;  // what the name resolves to
    bool looksUp;
    bool reached;
  } cases[] = {
      {"the loopback literal", "127.0.0.1", "", "", false, true},
      {"localhost", "localhost", "", "127.0.0.1", true, true},
      {"LOCALHOST in capitals", "LOCALHOST", "", "127.0.0.1", true, true},
      {"a localhost that names another machine", "localhost", "", "192.0.2.1", true, false},
      {"a host named on purpose", "bbs.example.org", "BBS.example.org", "127.0.0.1", true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    lookups.clear();
    connects = 0;
    lookupAnswer = c.answer;
    std::unique_ptr<Line> line = OpenConnectLine(bbs.Address(c.host), c.allowHost);
    EXPECT_EQ(lookups, c.looksUp ? std::vector<std::string>{c.host} : std::vector<std::string>{});
    EXPECT_EQ(line != nullptr, c.reached) << std::strerror(errno);
    if (!c.reached) {
      EXPECT_EQ(errno, EACCES);
      EXPECT_EQ(connects, 0);
      continue;
    }
    const int peer = bbs.Accept();
    ASSERT_GE(peer, 0);
    sendAll(*line, "hi");
    EXPECT_EQ(readPeer(peer, 2), "hi");
    close(peer);
  }
}

TEST_F(ConnectLineTest, NobodyListeningAndANameThatDoesNotResolveAreTold) {
  int port = 0;
  {
    const Listener gone(false);
    port = std::stoi(gone.port);
  }
  errno = 0;
  EXPECT_EQ(OpenConnectLine({"", "127.0.0.1", std::to_string(port)}, ""), nullptr);
  EXPECT_EQ(errno, ECONNREFUSED);

  errno = 0;
  EXPECT_EQ(OpenConnectLine({"/tmp/tickora-no-such-dir/bbs.sock", "", ""}, ""), nullptr);
  EXPECT_EQ(errno, ENOENT);

  Sys().getaddrinfo = [](const char*, const char*, const addrinfo*, addrinfo**) {
    return EAI_NONAME;
  };
  errno = 0;
  EXPECT_EQ(OpenConnectLine({"", "bbs.example.org", "23"}, "bbs.example.org"), nullptr);
  EXPECT_EQ(errno, ENOENT);
}

TEST(ConnectAddress, LoopbackLiterals) {
  for (const char* host : {"127.0.0.1", "127.255.0.9", "::1", "::ffff:127.0.0.1"}) {
    EXPECT_TRUE(LoopbackLiteral(host)) << host;
  }
  for (const char* host : {"128.0.0.1", "0.0.0.0", "::", "::ffff:10.0.0.1", "localhost", "127.1"}) {
    EXPECT_FALSE(LoopbackLiteral(host)) << host;
  }
}

}  // namespace
