// Real NATS servers for the league's tests: one, or a cluster of three,
// with JetStream in temporary store directories, on free loopback ports,
// each board with its own login and the permissions the README gives it.
// Started by the test and stopped after it. Also the pieces of a league's
// test: a child process per board (the NATS client is never started in
// the test's own process, which forks), and a plain TCP relay the test can
// cut to take a board off its servers.
#pragma once

#include <arpa/inet.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace nats_test {

inline sockaddr_in Loopback(int port) {
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  address.sin_port = htons(static_cast<uint16_t>(port));
  return address;
}

inline std::vector<int> FreePorts(int count) {
  std::vector<int> sockets;
  std::vector<int> ports;
  for (int i = 0; i < count; ++i) {
    int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address = Loopback(0);
    bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
    socklen_t length = sizeof address;
    getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
    sockets.push_back(fd);
    ports.push_back(ntohs(address.sin_port));
  }
  for (int fd : sockets) close(fd);
  return ports;
}

inline bool PortAnswers(int port) {
  int fd = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address = Loopback(port);
  const bool ok = connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
  close(fd);
  return ok;
}

inline std::string Quoted(const std::vector<std::string>& items) {
  std::string text = "[";
  for (size_t i = 0; i < items.size(); ++i) text += (i ? ", \"" : "\"") + items[i] + "\"";
  return text + "]";
}

inline std::string LowerName(std::string name) {
  for (char& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return name;
}

struct User {
  std::string name;
  std::string password;
  std::vector<std::string> publish;
  std::vector<std::string> subscribe;
};

// The logins of a league as the README sets them up: the operator, who
// starts games and changes the boards, and each board, which publishes on
// its own subject alone and reads the log.
inline std::vector<User> LeagueUsers(const std::string& league,
                                     const std::vector<std::string>& boards) {
  const std::string stream = "TICKORA_" + league;
  std::vector<User> users;
  users.push_back({"operator",
                   "operator-pw",
                   {"tickora." + league + ".game", "tickora." + league + ".boards", "$JS.API.>"},
                   {"_INBOX_" + league + "_OPERATOR.>"}});
  for (const std::string& board : boards) {
    users.push_back({LowerName(board),
                     LowerName(board) + "-pw",
                     {"tickora." + league + ".board." + board, "$JS.API.STREAM.INFO." + stream,
                      "$JS.API.STREAM.MSG.GET." + stream, "$JS.API.CONSUMER.CREATE." + stream,
                      "$JS.API.CONSUMER.CREATE." + stream + ".>",
                      "$JS.API.CONSUMER.DELETE." + stream + ".>", "$JS.FC." + stream + ".>"},
                     {"_INBOX_" + league + "_" + board + ".>"}});
  }
  return users;
}

// A self-signed certificate for 127.0.0.1 and its key, made with the
// openssl command; true when both were written.
inline bool MakeCertificate(const std::string& cert, const std::string& key) {
  const std::string command =
      "openssl req -x509 -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes -days 2"
      " -subj /CN=127.0.0.1 -addext subjectAltName=IP:127.0.0.1 -keyout '" +
      key + "' -out '" + cert + "' >/dev/null 2>&1";
  return std::system(command.c_str()) == 0;
}

enum class Tls { Off, On };

class Servers {
 public:
  // With Tls::On every server speaks TLS only, with a certificate of its
  // own making (CaFile(), the file a board trusts), and Url() is tls://.
  Servers(int count, std::vector<User> users, Tls tls = Tls::Off)
      : count_(count), users_(std::move(users)), tls_(tls == Tls::On) {
    char pattern[] = "/tmp/league_nats.XXXXXX";
    dir_ = mkdtemp(pattern);
    if (tls_) {
      EXPECT_TRUE(MakeCertificate(CaFile(), dir_ + "/server.key")) << "openssl req failed";
    }
    ports_ = FreePorts(2 * count);
    pids_.assign(count, -1);
    for (int i = 0; i < count; ++i) writeConfig(i);
    for (int i = 0; i < count; ++i) Start(i);
  }
  ~Servers() {
    for (int i = 0; i < count_; ++i) Stop(i);
    std::string command = "rm -rf '" + dir_ + "'";
    if (std::system(command.c_str()) != 0) ADD_FAILURE() << "cannot remove " << dir_;
  }
  Servers(const Servers&) = delete;
  Servers& operator=(const Servers&) = delete;

  int Port(int i) const { return ports_[i]; }
  std::string Url(int i) const {
    return (tls_ ? "tls://127.0.0.1:" : "nats://127.0.0.1:") + std::to_string(ports_[i]);
  }
  std::string CaFile() const { return dir_ + "/server.pem"; }
  std::string Urls() const {
    std::string text;
    for (int i = 0; i < count_; ++i) text += (i ? "," : "") + Url(i);
    return text;
  }

  void Start(int i) {
    const std::string config = dir_ + "/n" + std::to_string(i) + ".conf";
    const std::string log = dir_ + "/n" + std::to_string(i) + ".log";
    pid_t pid = fork();
    if (pid == 0) {
      // A test killed on the way (a time-out) takes its servers with it.
      prctl(PR_SET_PDEATHSIG, SIGTERM);
      int fd = open(log.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
      dup2(fd, 1);
      dup2(fd, 2);
      execlp("nats-server", "nats-server", "-c", config.c_str(), static_cast<char*>(nullptr));
      _exit(127);
    }
    pids_[i] = pid;
    for (int tries = 0; tries < 400 && !PortAnswers(ports_[i]); ++tries) {
      std::this_thread::sleep_for(std::chrono::milliseconds(25));
    }
    ASSERT_TRUE(PortAnswers(ports_[i])) << "nats-server " << i << " did not start: see " << log;
  }
  void Kill(int i) { end(i, SIGKILL); }
  void Stop(int i) { end(i, SIGTERM); }

 private:
  void end(int i, int signal) {
    if (pids_[i] <= 0) return;
    kill(pids_[i], signal);
    for (int tries = 0; tries < 500; ++tries) {
      if (waitpid(pids_[i], nullptr, WNOHANG) == pids_[i]) {
        pids_[i] = -1;
        return;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    kill(pids_[i], SIGKILL);
    waitpid(pids_[i], nullptr, 0);
    pids_[i] = -1;
  }

  void writeConfig(int i) {
    std::ofstream out(dir_ + "/n" + std::to_string(i) + ".conf");
    out << "server_name: n" << i << "\n";
    out << "listen: 127.0.0.1:" << ports_[i] << "\n";
    out << "jetstream { store_dir: \"" << dir_ << "/store" << i << "\" }\n";
    if (tls_) {
      out << "tls { cert_file: \"" << CaFile() << "\", key_file: \"" << dir_ << "/server.key\" }\n";
    }
    if (count_ > 1) {
      out << "cluster { name: tickora, listen: 127.0.0.1:" << ports_[count_ + i] << ", routes: [";
      for (int j = 0; j < count_; ++j) {
        if (j != i)
          out << (j == (i == 0 ? 1 : 0) ? " " : ", ")
              << "nats-route://127.0.0.1:" << ports_[count_ + j];
      }
      out << " ] }\n";
    }
    out << "accounts { LEAGUE { jetstream: enabled, users: [\n";
    for (const User& user : users_) {
      out << "  { user: \"" << user.name << "\", password: \"" << user.password
          << "\", permissions: { publish: { allow: " << Quoted(user.publish)
          << " }, subscribe: { allow: " << Quoted(user.subscribe) << " } } }\n";
    }
    out << "] } }\n";
  }

  int count_;
  std::vector<User> users_;
  bool tls_;
  std::string dir_;
  std::vector<int> ports_;
  std::vector<pid_t> pids_;
};

// A child process running `body`; its exit code is the body's answer.
inline pid_t Spawn(const std::function<int()>& body) {
  std::fflush(nullptr);
  pid_t pid = fork();
  if (pid == 0) {
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    int code = 99;
    code = body();
    std::fflush(nullptr);
    _exit(code);
  }
  return pid;
}

// The child's exit code, or -1 when it had not ended within the seconds
// (it is killed then).
inline int Join(pid_t pid, double seconds = 120) {
  const auto end = std::chrono::steady_clock::now() +
                   std::chrono::milliseconds(static_cast<int>(seconds * 1000));
  int status = 0;
  while (std::chrono::steady_clock::now() < end) {
    if (waitpid(pid, &status, WNOHANG) == pid) return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  kill(pid, SIGKILL);
  waitpid(pid, &status, 0);
  return -1;
}

// A gate every child waits at until the test opens it: all of them go on
// at the same moment.
class Gate {
 public:
  Gate() {
    if (pipe2(fds_, O_CLOEXEC) != 0) fds_[0] = fds_[1] = -1;
  }
  ~Gate() {
    Open();
    if (fds_[0] >= 0) close(fds_[0]);
  }
  // In a child.
  void Wait() {
    if (fds_[1] >= 0) {
      close(fds_[1]);
      fds_[1] = -1;
    }
    char byte;
    while (read(fds_[0], &byte, 1) > 0) {
    }
  }
  void Open() {
    if (fds_[1] >= 0) close(fds_[1]);
    fds_[1] = -1;
  }

 private:
  int fds_[2];
};

// A TCP relay from a loopback port to a server, which the test cuts (every
// connection closed, new ones refused) and joins again.
class Relay {
 public:
  explicit Relay(int target) : target_(target) {
    // Close on exec, every socket of it: a door or a server the test starts
    // later must not keep a connection open that the relay cuts.
    listener_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    int one = 1;
    setsockopt(listener_, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    sockaddr_in address = Loopback(0);
    bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address);
    socklen_t length = sizeof address;
    getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length);
    port_ = ntohs(address.sin_port);
    listen(listener_, 16);
    thread_ = std::thread([this] { run(); });
  }
  ~Relay() {
    stop_ = true;
    thread_.join();
    closeAll();
    close(listener_);
  }
  int Port() const { return port_; }
  void Cut() {
    std::lock_guard<std::mutex> lock(mutex_);
    cut_ = true;
    closeAllLocked();
  }
  void Join() {
    std::lock_guard<std::mutex> lock(mutex_);
    cut_ = false;
  }

 private:
  void closeAll() {
    std::lock_guard<std::mutex> lock(mutex_);
    closeAllLocked();
  }
  void closeAllLocked() {
    for (auto& pair : pairs_) {
      close(pair.first);
      close(pair.second);
    }
    pairs_.clear();
  }
  void run() {
    while (!stop_) {
      std::vector<pollfd> fds{{listener_, POLLIN, 0}};
      {
        std::lock_guard<std::mutex> lock(mutex_);
        for (auto& pair : pairs_) {
          fds.push_back({pair.first, POLLIN, 0});
          fds.push_back({pair.second, POLLIN, 0});
        }
      }
      if (poll(fds.data(), fds.size(), 50) <= 0) continue;
      std::lock_guard<std::mutex> lock(mutex_);
      if (fds[0].revents & POLLIN) {
        int client = accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
        if (client >= 0 && cut_) {
          close(client);
        } else if (client >= 0) {
          int server = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
          sockaddr_in address = Loopback(target_);
          if (connect(server, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0) {
            pairs_.emplace_back(client, server);
          } else {
            close(client);
            close(server);
          }
        }
      }
      for (size_t i = 1; i < fds.size(); ++i) {
        if (fds[i].revents == 0) continue;
        const size_t pairIndex = (i - 1) / 2;
        if (pairIndex >= pairs_.size()) break;
        auto& pair = pairs_[pairIndex];
        const int from = (i % 2 == 1) ? pair.first : pair.second;
        const int to = from == pair.first ? pair.second : pair.first;
        char buffer[16384];
        ssize_t n = read(from, buffer, sizeof buffer);
        bool broken = n <= 0;
        for (ssize_t done = 0; !broken && done < n;) {
          ssize_t w = send(to, buffer + done, static_cast<size_t>(n - done), MSG_NOSIGNAL);
          if (w <= 0) broken = true;
          done += w;
        }
        if (broken) {
          close(pair.first);
          close(pair.second);
          pairs_.erase(pairs_.begin() + static_cast<long>(pairIndex));
          break;
        }
      }
    }
  }

  int target_;
  int listener_ = -1;
  int port_ = 0;
  std::atomic<bool> stop_{false};
  bool cut_ = false;
  std::mutex mutex_;
  std::vector<std::pair<int, int>> pairs_;
  std::thread thread_;
};

}  // namespace nats_test
