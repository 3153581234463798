// Faults a node meets that are not of its making, end to end with the real
// binaries: another process holding the lock of the shared files, a hostile
// journal, door files that cannot be had once the caller's line is open, a
// full player file, a node nobody set up; and one of its own that nothing
// planned for, an exception. Each is told to the caller in one line and
// logged for the sysop with the node, nothing is half made, and the drop
// file goes back to the BBS; a node waiting for the lock ends at once on a
// hang-up or a signal.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <climits>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <regex>
#include <string>
#include <vector>

#include "game_support.h"
#include "tests/unit/support/journal_seal.h"

namespace {

using namespace game_e2e;

// The lock of the shared files, held by the test itself as any process that
// may open the file can hold it.
class LockHolder {
 public:
  explicit LockHolder(const std::string& path)
      : fd_(open(path.c_str(), O_RDONLY | O_CREAT | O_CLOEXEC, 0600)) {
    if (fd_ >= 0 && flock(fd_, LOCK_EX) != 0) {
      close(fd_);
      fd_ = -1;
    }
  }
  ~LockHolder() {
    if (fd_ >= 0) close(fd_);
  }
  bool held() const { return fd_ >= 0; }

 private:
  int fd_;
};

// Whether the process has the file open (it is waiting for the lock then).
bool hasOpen(pid_t pid, const std::string& path) {
  std::error_code error;
  for (const auto& entry :
       std::filesystem::directory_iterator("/proc/" + std::to_string(pid) + "/fd", error)) {
    if (std::filesystem::read_symlink(entry.path(), error) == path) return true;
  }
  return false;
}

// The door has started (its ANSI probe came: the process forked for it,
// which holds the test's descriptors until it runs the door, is gone) and
// has the lock file open.
bool waitsForTheLock(DoorSession& door, double seconds) {
  if (!door.waitForCallerBytes("\x1b[6n", seconds)) return false;
  const std::string lock = std::filesystem::canonical(door.dir()).string() + "/VANTORY.LCK";
  const double end = NowSeconds() + seconds;
  while (NowSeconds() < end) {
    if (hasOpen(door.pid(), lock)) return true;
    door.pump(0.02);
  }
  return false;
}

std::string realDir(const DoorSession& door) {
  return std::filesystem::canonical(door.dir()).string();
}

// A line of VANTORY.ERR, its date and time matched whatever they are.
std::string logPattern(const std::string& start) {
  return std::regex_replace(start, std::regex(R"([.^$|()\[\]{}*+?\\])"), R"(\$&)") +
         "  ON [0-9]{2}-[0-9]{2}-[0-9]{4} AT [0-9]{2}:[0-9]{2}:[0-9]{2}\r\n";
}

const char* const kBusy = "Sorry, the market is busy just now; please try again in a few minutes.";

// The lock held elsewhere at each step of a visit that takes it: the step
// gives up within its bound, the caller is told, nothing of the step is
// made, the sysop finds the node and the file, and the BBS its drop file.
TEST(LockHeldElsewhere, EachStepGivesUpInTimeAndMakesNothing) {
  struct Case {
    const char* what;
    // Plays the visit up to the step, the lock held from where it says so.
    void (*play)(DoorSession&, std::unique_ptr<LockHolder>&);
    std::string told;
    bool newRecord;  // the new player's record was made before the step
  } cases[] = {
      {"the market's loading",
       [](DoorSession& door, std::unique_ptr<LockHolder>& holder) {
         holder = std::make_unique<LockHolder>(door.path("VANTORY.LCK"));
         ASSERT_TRUE(StartGame(door, "0.5"));
       },
       kBusy, false},
      {"a new player's record",
       [](DoorSession& door, std::unique_ptr<LockHolder>& holder) {
         ASSERT_TRUE(StartGame(door, "0.5"));
         ASSERT_TRUE(door.waitForCallerBytes("to Continue", 15)) << door.callerScreenDump();
         holder = std::make_unique<LockHolder>(door.path("VANTORY.LCK"));
         door.sendToCaller("\r");
       },
       kBusy, false},
      {"the ending's save",
       [](DoorSession& door, std::unique_ptr<LockHolder>& holder) {
         ASSERT_TRUE(StartGame(door, "0.5"));
         EnterAsNewInvestor(door);
         holder = std::make_unique<LockHolder>(door.path("VANTORY.LCK"));
         door.sendToCaller("q");
       },
       "Sorry, your visit could not be saved: the market is busy.", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    DoorSession door;
    const std::string seed = SeedText(FixtureSeed());
    PrepareDoor(door, seed);
    std::unique_ptr<LockHolder> holder;
    c.play(door, holder);
    ASSERT_TRUE(holder && holder->held());
    // What the visit committed before the step (its session start and its
    // menu's turns) stays; the step itself makes nothing.
    const std::string before = door.readFile("stock.dat");
    EXPECT_TRUE(door.waitForCallerBytes("\x1b[1;31;40m" + c.told + "\r\n", 20))
        << Printable(door.callerRaw());
    EXPECT_EQ(door.waitForExit(20), 0);
    EXPECT_NE(door.callerRaw().find("Please wait while"), std::string::npos)
        << door.callerScreenDump();
    EXPECT_EQ(door.readFile("stock.dat"), before);
    if (!c.newRecord) {
      EXPECT_EQ(before, seed);
    }
    Account fresh;
    fresh.name = "John Tester";
    EXPECT_EQ(door.readFile("Users.Dat"), c.newRecord ? RecordBytes(fresh) : "");
    EXPECT_TRUE(DoorSysWrittenBackLike(door.readFile("door.sys"))) << door.readFile("door.sys");
    const std::string log = door.readFile("VANTORY.ERR");
    EXPECT_TRUE(std::regex_match(
        log,
        std::regex(logPattern("Vantory: node 1: gave up waiting for the lock " + realDir(door) +
                              "/VANTORY.LCK: another process has held it for 5 s") +
                   logPattern("Vantory: ERROR #  24  in Line 0"))))
        << Printable(log);
  }
}

// On the real clock: a node waiting for a lock that is never given back
// ends as soon as its caller hangs up or a signal comes, not at the bound,
// and hands the drop file back as any lost carrier does.
TEST(LockHeldElsewhere, AHangUpOrASignalEndsAWaitingNodeAtOnce) {
  struct Case {
    const char* what;
    int signal;  // 0: the caller hangs up
  } cases[] = {{"a hang-up", 0}, {"SIGHUP", SIGHUP}, {"SIGTERM", SIGTERM}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    DoorSession door;
    PrepareDoor(door, SeedText(FixtureSeed()));
    LockHolder holder(door.path("VANTORY.LCK"));
    ASSERT_TRUE(holder.held());
    ASSERT_TRUE(StartGame(door, "0.5", true, ""));
    ASSERT_TRUE(waitsForTheLock(door, 10));
    const double start = NowSeconds();
    if (c.signal == 0) {
      door.hangUpCaller();
    } else {
      door.signalDoor(c.signal);
    }
    EXPECT_EQ(door.waitForExit(10), 0);
    const double took = NowSeconds() - start;
    std::printf("[ figures  ] %s while waiting for the lock: ended %.2f s later\n", c.what, took);
    EXPECT_LT(took, 1.5);
    EXPECT_TRUE(DoorSysWrittenBackLike(door.readFile("door.sys"))) << door.readFile("door.sys");
  }
}

std::string fileEntry(const std::string& path, const std::string& bytes) {
  return "F " + std::to_string(bytes.size()) + " " + path + "\r\n" + bytes + "\r\n";
}

// Well-formed journals that would write outside the door directory or make
// Users.Dat a terabyte: none is applied, each is kept aside, the sysop is
// told, and the visit goes on with the files as they are.
TEST(HostileJournal, IsSetAsideAndTheVisitGoesOn) {
  struct Case {
    const char* what;
    std::string (*journal)(const std::string& outside);
    const char* told;
  } cases[] = {
      {"an absolute path",
       [](const std::string& outside) { return fileEntry(outside, "#!/bin/sh\n"); },
       "names a file that is not one of the door's: /"},
      {"a path up and out",
       [](const std::string& outside) {
         return fileEntry("../" + std::filesystem::path(outside).filename().string(),
                          "#!/bin/sh\n");
       },
       "names a file that is not one of the door's: ../"},
      {"a record a terabyte out",
       [](const std::string&) {
         return "R 1099511627776 141 Users.Dat\r\n" + std::string(141, 'R') + "\r\n";
       },
       "a record Users.Dat cannot hold"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    DoorSession door;
    PrepareDoor(door, SeedText(FixtureSeed()));
    const std::string outside = door.dir() + "-outside";
    std::remove(outside.c_str());
    const std::string journal =
        SealedJournal("VANTORY JOURNAL 2 Tickora\r\n" + c.journal(outside), 1);
    door.writeFile("VANTORY.JNL", journal);
    ASSERT_TRUE(StartGame(door, "0.5"));
    ASSERT_TRUE(door.waitForCallerBytes("to Continue", 15)) << door.callerScreenDump();
    EXPECT_FALSE(door.fileExists("VANTORY.JNL"));
    EXPECT_EQ(door.readFile("VANTORY.JNL.refused.1"), journal);
    EXPECT_NE(access(outside.c_str(), F_OK), 0);
    EXPECT_EQ(door.readFile("Users.Dat"), "");
    const std::string log = door.readFile("VANTORY.ERR");
    EXPECT_EQ(
        log.rfind("Vantory: node 1: set VANTORY.JNL aside as VANTORY.JNL.refused.1 unapplied: ", 0),
        0u)
        << log;
    EXPECT_NE(log.find(c.told), std::string::npos) << log;
    std::remove(outside.c_str());
  }
}

// The caller's line is open (or named on the command line) and the door's
// files cannot be had: one line to the caller, at once, and the drop file
// back where one was read.
TEST(StartupFailures, AfterTheLineIsOpenAreToldToTheCaller) {
  struct Case {
    const char* what;
    CallerLine line;
    // Prepares the door directory; the arguments after the configuration.
    std::vector<std::string> (*prepare)(DoorSession&);
    std::string configName;
    std::string told;
    std::string logged;
    bool dropFileRead;
  } cases[] = {
      {"a directory where the lock should be", CallerLine::SerialPort,
       [](DoorSession& door) {
         EXPECT_EQ(mkdir(door.path("VANTORY.LCK").c_str(), 0755), 0);
         return std::vector<std::string>{};
       },
       "door.cfg", "\x1b[1;31;40mSorry, the market cannot be read just now.\r\n",
       "Vantory: ERROR #  75  in Line 0", true},
      {"no configuration for this node, caller on stdio", CallerLine::StdioPty,
       [](DoorSession&) { return std::vector<std::string>{"--stdio"}; }, "node5.cfg",
       "\r\nSorry, this door is not set up for this node.\r\n", "Vantory: ERROR #  53  in Line 10",
       false},
      {"no configuration for this node, caller on a socket", CallerLine::Socket,
       [](DoorSession&) {
         return std::vector<std::string>{"--socket", "5"};
       },
       "node5.cfg", "Sorry, this door is not set up for this node.",
       "Vantory: ERROR #  53  in Line 10", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    DoorSession door;
    PrepareDoor(door, SeedText(FixtureSeed()));
    const std::string doorSys = door.readFile("door.sys");
    DoorLaunch launch;
    launch.binary = std::string(TICKORA_BINARY_DIR) + "/tickora";
    launch.args = {door.path(c.configName)};
    const std::vector<std::string> more = c.prepare(door);
    launch.args.insert(launch.args.end(), more.begin(), more.end());
    launch.line = c.line;
    launch.fakeTime = kClock;
    launch.env = {{"TICKORA_RANDOM_SEQUENCE", "0.5"}};
    ASSERT_TRUE(door.start(launch));
    const double start = NowSeconds();
    EXPECT_TRUE(door.waitForCallerBytes(c.told, 20)) << Printable(door.callerRaw());
    const double told = NowSeconds() - start;
    EXPECT_EQ(door.waitForExit(20), 0);
    std::printf("[ figures  ] %s: the caller told %.2f s after the start\n", c.what, told);
    EXPECT_TRUE(std::regex_match(door.readFile("VANTORY.ERR"), std::regex(logPattern(c.logged))))
        << door.readFile("VANTORY.ERR");
    if (c.dropFileRead) {
      EXPECT_TRUE(DoorSysWrittenBackLike(door.readFile("door.sys"))) << door.readFile("door.sys");
    } else {
      EXPECT_EQ(door.readFile("door.sys"), doorSys);
    }
  }
}

// A Users.Dat of as many records as a record number reaches: a new player is
// told in one line and sent back with nothing made; a returning player plays
// on, also in a file made larger elsewhere.
TEST(FullPlayerFile, TurnsANewPlayerAwayAndLetsAReturningOnePlay) {
  Account someone;
  someone.name = "Someone Else";
  const std::string other = RecordBytes(someone);
  {
    DoorSession door;
    PrepareDoor(door, SeedText(FixtureSeed()));
    std::string users;
    users.reserve(other.size() * 32767);
    for (int i = 0; i < 32767; ++i) users += other;
    door.writeFile("Users.Dat", users);
    ASSERT_TRUE(StartGame(door, "0.5"));
    ASSERT_TRUE(door.waitForCallerBytes("to Continue", 15)) << door.callerScreenDump();
    door.sendToCaller("\r");
    EXPECT_TRUE(door.waitForCallerBytes(
        "\x1b[1;31;40mSorry, the player file is full: no new account can be opened.\r\n", 20))
        << door.callerScreenDump();
    EXPECT_EQ(door.waitForExit(20), 0);
    EXPECT_NE(door.callerRaw().find("Please wait while"), std::string::npos);
    EXPECT_EQ(door.readFile("Users.Dat").size(), users.size());
    EXPECT_TRUE(DoorSysWrittenBackLike(door.readFile("door.sys")));
    EXPECT_TRUE(std::regex_match(
        door.readFile("VANTORY.ERR"),
        std::regex(logPattern("Vantory: node 1: Users.Dat holds 32767 players, the most it "
                              "can: a new player was turned away"))))
        << door.readFile("VANTORY.ERR");
  }
  {
    DoorSession door;
    PrepareDoor(door, SeedText(FixtureSeed()));
    Account john;
    john.name = "John Tester";
    john.date = "12-01-2026";
    std::string users;
    for (int i = 0; i < 40000; ++i) users += i == 4 ? RecordBytes(john) : other;
    door.writeFile("Users.Dat", users);
    ASSERT_TRUE(StartGame(door, "0.5"));
    EnterAsReturningPlayer(door);
    QuitDecliningTopTen(door);
    EXPECT_EQ(door.readFile("VANTORY.ERR"), "");
    const std::string after = door.readFile("Users.Dat");
    ASSERT_EQ(after.size(), users.size());
    john.date = kToday;
    EXPECT_EQ(after.substr(4 * other.size(), other.size()), RecordBytes(john));
  }
}

// What a door killed in the middle of writing the drop file back left beside
// it goes with the next start on that node; what a live process may still
// be writing stays.
TEST(DropFileTemporaries, TheNextStartRemovesTheDeadOnesOnly) {
  DoorSession door;
  door.writeFile("door.sys", DosText(SampleDoorSys()));
  WriteDoorConfig(door, "door.sys");
  const pid_t gone = fork();
  if (gone == 0) _exit(0);
  waitpid(gone, nullptr, 0);
  const std::string dead = ".door.sys." + std::to_string(gone) + ".6.tmp";
  const std::string live = ".door.sys." + std::to_string(getpid()) + ".2.tmp";
  door.writeFile(dead, "half a DOOR.SYS");
  door.writeFile(live, "another node's DOOR.SYS on its way");
  DoorLaunch launch;
  launch.args = {door.path("door.cfg")};
  launch.fakeTime = kClock;
  ASSERT_TRUE(door.start(launch));
  ASSERT_TRUE(door.waitForCallerText("Your name? ", 10)) << door.callerScreenDump();
  EXPECT_FALSE(door.fileExists(dead));
  EXPECT_TRUE(door.fileExists(live));
  door.hangUpCaller();
  EXPECT_EQ(door.waitForExit(10), 0);
}

// An exception nothing in the door planned for (the test door's X throws a
// std::length_error): the caller is told, the sysop finds it in the log, the
// BBS gets its drop file, and the exit code says the door failed.
TEST(UnplannedException, IsCaughtAtTheTopAndTheDoorEndsFailed) {
  DoorSession door;
  door.writeFile("door.sys", DosText(SampleDoorSys()));
  WriteDoorConfig(door, "door.sys");
  DoorLaunch launch;
  launch.args = {door.path("door.cfg")};
  launch.fakeTime = kClock;
  ASSERT_TRUE(door.start(launch));
  ASSERT_TRUE(door.waitForCallerText("Your name? ", 10)) << door.callerScreenDump();
  door.sendToCaller("Tester\r");
  ASSERT_TRUE(door.waitForCallerText("Command? ", 10)) << door.callerScreenDump();
  door.sendToCaller("x");
  EXPECT_TRUE(door.waitForCallerBytes(
      "\x1b[1;31;40mSorry, the door has failed and must send you back to the BBS.\r\n", 10))
      << Printable(door.callerRaw());
  EXPECT_EQ(door.waitForExit(10), 1);
  EXPECT_TRUE(std::regex_match(
      door.readFile("VANTORY.ERR"),
      std::regex(logPattern("Vantory: node 1: the door failed on an exception nothing "
                            "planned for: a string grown past its limit"))))
      << door.readFile("VANTORY.ERR");
  EXPECT_EQ(SplitCrLf(door.readFile("door.sys")).size(), 52u);
  EXPECT_NE(door.readFile("door.sys"), DosText(SampleDoorSys()));
  // The sysop's terminal is given back: curses has left its screen.
  EXPECT_NE(door.sysopRaw().rfind("\x1b[?1049l"), std::string::npos)
      << Printable(door.sysopRaw().substr(0, 200));
}

}  // namespace
