// Whether two descriptors reach the same file, as the program's refusals, the
// view and the error log ask it before writing to a descriptor that may be
// the caller's line.
#include "platform/descriptors.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <pty.h>
#include <unistd.h>

#include <filesystem>
#include <string>

namespace {

struct Fds {
  int pipe[2] = {-1, -1};
  int master = -1;
  int slave = -1;
  int slaveAgain = -1;  // the pseudo-terminal opened a second time by its name
  int otherSlave = -1;  // a second pseudo-terminal
  int otherMaster = -1;
  int file = -1;
  int fileDup = -1;
  int otherFile = -1;
  int closed = 900;
  std::string dir;

  Fds() {
    char pattern[] = "/tmp/vantory-descriptors-XXXXXX";
    dir = mkdtemp(pattern);
    EXPECT_EQ(::pipe(pipe), 0);
    EXPECT_EQ(openpty(&master, &slave, nullptr, nullptr, nullptr), 0);
    EXPECT_EQ(openpty(&otherMaster, &otherSlave, nullptr, nullptr, nullptr), 0);
    slaveAgain = open(ttyname(slave), O_RDWR | O_NOCTTY);
    file = open((dir + "/a").c_str(), O_RDWR | O_CREAT, 0600);
    fileDup = dup(file);
    otherFile = open((dir + "/b").c_str(), O_RDWR | O_CREAT, 0600);
  }
  ~Fds() {
    for (int fd : {pipe[0], pipe[1], master, slave, slaveAgain, otherSlave, otherMaster, file,
                   fileDup, otherFile}) {
      if (fd >= 0) close(fd);
    }
    std::filesystem::remove_all(dir);
  }
};

TEST(SameFile, TerminalsByDeviceEverythingElseByInode) {
  Fds f;
  const struct {
    const char* name;
    int a;
    int b;
    bool same;
  } cases[] = {
      {"a terminal opened twice", f.slave, f.slaveAgain, true},
      {"a terminal and its master", f.slave, f.master, false},
      {"two terminals", f.slave, f.otherSlave, false},
      {"the two ends of one pipe", f.pipe[0], f.pipe[1], true},
      {"a pipe and a terminal", f.pipe[1], f.slave, false},
      {"a file and its duplicate", f.file, f.fileDup, true},
      {"two files", f.file, f.otherFile, false},
      {"a closed descriptor", f.closed, f.closed, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(SameFile(c.a, c.b), c.same);
    EXPECT_EQ(SameFile(c.b, c.a), c.same);
  }
}

}  // namespace
