// What a door killed while it wrote the drop file back leaves in the BBS's
// node directory: the next start removes it, for every kind's files (the
// DOOR.SYS beside USERINFO.DAT, the PCBOARD.SYS beside USERS.SYS), and never
// a temporary that a live process may still be writing.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>

#include "drop_file_samples.h"
#include "dropfiles/drop_files.h"
#include "kill_point.h"
#include "records/session_times.h"

namespace {

namespace fs = std::filesystem;

// Gives each test a fresh directory of its own under /tmp, so Names() can be compared with an
// exact set of files.
class NodeDir : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/drop_temporaries.XXXXXX";
    // mkdtemp fills in the X's in place, so the pattern has to be a writable array, and dir_ takes
    // it only after the call has succeeded.
    ASSERT_NE(mkdtemp(pattern), nullptr);
    dir_ = pattern;
  }
  void TearDown() override { fs::remove_all(dir_); }

  std::string Path(const std::string& name) const { return dir_ + "/" + name; }
  void Write(const std::string& name, const std::string& bytes) const {
    std::ofstream(Path(name), std::ios::binary) << bytes;
  }
  // Directory order is unspecified, so the names go into a set. Names starting with a dot are
  // listed too, which is how the temporaries show up.
  std::set<std::string> Names() const {
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(dir_))
      names.insert(entry.path().filename().string());
    return names;
  }

  std::string dir_;
};

std::string dosText(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) text += line + "\r\n";
  return text;
}

// A node killed at every step of its DOOR.SYS write-back: every leftover
// goes with the next start.
TEST_F(NodeDir, EveryLeftoverOfAKilledWriteBackGoesWithTheNextStart) {
  const std::string doorSys = dosText(drop_file_test::kDoorSysLines);
  int kills = 0;
  int leftOver = 0;
  // Moves the kill one step later each round and stops at the first round that finishes unkilled;
  // 49 rounds is the upper limit.
  for (int k = 1; k < 50; ++k) {
    SCOPED_TRACE(k);
    // Starts each round from the same file, since the round before may have been killed after
    // replacing it.
    Write("DOOR.SYS", doorSys);
    CallerInfoRecord caller;
    ASSERT_TRUE(ReadDoorSys(Path("DOOR.SYS"), caller).ok());
    const bool killed =
        RunKilledAt(k, [&] { (void)WriteDoorSys(Path("DOOR.SYS"), caller, SessionTimes{}); });
    if (!killed) break;
    ++kills;
    // Any name besides DOOR.SYS counts as a leftover, adding one for the round however many there
    // are.
    leftOver += Names().size() > 1;
    RemoveDropFileTemporaries(DropKind::DoorSys, Path("DOOR.SYS"));
    EXPECT_EQ(Names(), std::set<std::string>{"DOOR.SYS"});
  }
  std::printf(
      "[ figures  ] %d kills during the write-back, %d left a temporary; none after the next "
      "start\n",
      kills, leftOver);
  // Without at least one leftover, the checks in the loop would pass even if nothing were ever
  // removed.
  EXPECT_GT(leftOver, 0);
}

// A process that stays alive while the test runs, as another node would.
class LiveProcess {
 public:
  // The child sleeps in pause() and leaves through _exit, so it never runs the test program's exit
  // handlers or flushes its copied output buffers.
  LiveProcess() : pid_(fork()) {
    if (pid_ == 0) {
      pause();
      _exit(0);
    }
  }
  ~LiveProcess() {
    // SIGKILL can't be blocked, so the wait that follows ends and reaps the child.
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
  }
  pid_t pid() const { return pid_; }

 private:
  pid_t pid_;
};

// Returns the pid of a child that has already exited. The waitpid matters: an unreaped child keeps
// its pid and would still look present to a signal probe.
pid_t goneProcess() {
  const pid_t pid = fork();
  if (pid == 0) _exit(0);
  waitpid(pid, nullptr, 0);
  return pid;
}

// In the DOOR.SYS case both temporaries with the gone pid go, the lower-case one included; those
// with a live pid, with "x" for a pid, or of CHAIN.TXT stay.
TEST_F(NodeDir, OnlyTheTemporariesOfProcessesThatAreGoneAreRemoved) {
  LiveProcess live;
  const std::string gone = std::to_string(goneProcess());
  const std::string alive = std::to_string(live.pid());
  struct Case {
    const char* what;
    DropKind kind;
    const char* dropFile;
    std::set<std::string> present;
    std::set<std::string> kept;
  } cases[] = {
      {"DOOR.SYS",
       DropKind::DoorSys,
       "DOOR.SYS",
       {"DOOR.SYS", ".DOOR.SYS." + gone + ".6.tmp", ".door.sys." + gone + ".1.tmp",
        ".DOOR.SYS." + alive + ".2.tmp", ".DOOR.SYS.x.1.tmp", ".CHAIN.TXT." + gone + ".1.tmp"},
       {"DOOR.SYS", ".DOOR.SYS." + alive + ".2.tmp", ".DOOR.SYS.x.1.tmp",
        ".CHAIN.TXT." + gone + ".1.tmp"}},
      {"USERINFO.DAT: the DOOR.SYS beside it",
       DropKind::UserinfoDat,
       "USERINFO.DAT",
       {"USERINFO.DAT", "DOOR.SYS", ".DOOR.SYS." + gone + ".3.tmp",
        ".USERINFO.DAT." + alive + ".1.tmp"},
       {"USERINFO.DAT", "DOOR.SYS", ".USERINFO.DAT." + alive + ".1.tmp"}},
      {"USERS.SYS and the PCBOARD.SYS beside it",
       DropKind::UsersSys,
       "USERS.SYS",
       {"USERS.SYS", "PCBOARD.SYS", ".USERS.SYS." + gone + ".1.tmp",
        ".PCBOARD.SYS." + gone + ".2.tmp"},
       {"USERS.SYS", "PCBOARD.SYS"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Clears what the previous case kept; remove_all deletes the directory itself, so it has to be
    // made again.
    fs::remove_all(dir_);
    fs::create_directories(dir_);
    for (const std::string& name : c.present) Write(name, "x");
    RemoveDropFileTemporaries(c.kind, Path(c.dropFile));
    EXPECT_EQ(Names(), c.kept);
  }
}

}  // namespace
