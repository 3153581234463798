// The shared files' lock and journal: the lock is exclusive between
// processes, dies with its holder, is waited for at most its bound (the
// wait hook running meanwhile), and is made for the door's user and group
// alone; the journal's text reads back, a damaged or hostile one is set aside
// unapplied and told; a commit checks its entries and targets before it
// changes anything; a node killed at every step of a commit leaves files
// that the next holder of the lock completes, once; stale temporaries are
// removed once in a run.
#include "platform/journal.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "kill_point.h"
#include "platform/clock.h"
#include "platform/files.h"
#include "platform/system_calls.h"
#include "support/fake_clock.h"
#include "support/journal_seal.h"

namespace {

const JournalRules kRules = {"Journal Test",
                             {{"a.txt", JournalEntry::Kind::File, 100, 0},
                              {"b.txt", JournalEntry::Kind::File, 100, 0},
                              {"stock.dat", JournalEntry::Kind::File, 1000, 0},
                              {"Users.Dat", JournalEntry::Kind::Record, 141, 50},
                              {"adir", JournalEntry::Kind::File, 100, 0},
                              {"rdir", JournalEntry::Kind::Record, 10, 10},
                              {"L.BLT", JournalEntry::Kind::File, 100, 0}}};

std::vector<std::string> toldSysop;
void tellSysop(const std::string& text) { toldSysop.push_back(text); }

class JournalDir : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/journal_test.XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    dir_ = pattern;
    char cwd[4096];
    ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
    oldDir_ = cwd;
    ASSERT_EQ(chdir(dir_.c_str()), 0);
    SystemCallsRestore();
    SetJournalRules(kRules);
    JournalCleanupReset();
    toldSysop.clear();
    SetFileLockHooks({nullptr, tellSysop});
  }
  void TearDown() override {
    SetFileLockHooks({});
    SystemCallsRestore();
    ASSERT_EQ(chdir(oldDir_.c_str()), 0);
    ASSERT_EQ(std::system(("rm -rf '" + dir_ + "'").c_str()), 0);
  }

  static void Write(const std::string& name, const std::string& bytes) {
    std::ofstream(name, std::ios::binary) << bytes;
  }
  static std::string Read(const std::string& name) {
    std::ifstream in(name, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  static std::set<std::string> Names(const std::string& dir = ".") {
    std::set<std::string> names;
    DIR* listing = opendir(dir.c_str());
    while (dirent* entry = readdir(listing)) {
      std::string name = entry->d_name;
      if (name != "." && name != "..") names.insert(name);
    }
    closedir(listing);
    return names;
  }
  static unsigned ModeOf(const std::string& name) {
    struct stat info {};
    return stat(name.c_str(), &info) == 0 ? info.st_mode & 0777 : 0;
  }

  std::string dir_;
  std::string oldDir_;
};

TEST(JournalText, ReadsBackWholeAndRefusesEveryDamage) {
  SetJournalRules(kRules);
  // Contents with line ends, a NUL and text that looks like the journal's own.
  const Journal journal = {
      JournalFile("stock.dat", std::string("a\r\nEND 1 0\r\nF 3 x\r\n\0z", 22)),
      JournalRecord("Users.Dat", 0, std::string(141, '\xCD')),
      JournalFile("A.TXT", ""),
  };
  const std::string text = JournalText(journal);
  EXPECT_EQ(text.substr(0, 32), "VANTORY JOURNAL 2 Journal Test\r\n");
  Journal back;
  ASSERT_TRUE(ParseJournalText(text, back));
  ASSERT_EQ(back.size(), journal.size());
  for (size_t i = 0; i < journal.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(back[i].kind, journal[i].kind);
    EXPECT_EQ(back[i].path, journal[i].path);
    EXPECT_EQ(back[i].offset, journal[i].offset);
    EXPECT_EQ(back[i].bytes, journal[i].bytes);
  }
  // A journal cut anywhere, or with any one byte changed, is not applied.
  for (size_t cut = 0; cut < text.size(); ++cut) {
    EXPECT_FALSE(ParseJournalText(text.substr(0, cut), back)) << "cut at " << cut;
  }
  for (size_t at = 0; at < text.size(); ++at) {
    std::string damaged = text;
    damaged[at] = static_cast<char>(damaged[at] ^ 0x01);
    EXPECT_FALSE(ParseJournalText(damaged, back)) << "byte " << at;
  }
  EXPECT_FALSE(ParseJournalText(text + "x", back));
}

TEST_F(JournalDir, LockIsExclusiveAndDiesWithItsHolder) {
  int ready[2];
  ASSERT_EQ(pipe(ready), 0);
  pid_t holder = fork();
  if (holder == 0) {
    SharedFilesLock lock;
    if (lock.Take() != 0) _exit(1);
    char c = 'x';
    if (write(ready[1], &c, 1) != 1) _exit(1);
    pause();
    _exit(0);
  }
  char c = 0;
  ASSERT_EQ(read(ready[0], &c, 1), 1);
  int probe = open(kSharedLockFile, O_RDONLY);
  ASSERT_GE(probe, 0);
  EXPECT_NE(flock(probe, LOCK_EX | LOCK_NB), 0);
  EXPECT_EQ(errno, EWOULDBLOCK);

  // Killed while it holds the lock, the node blocks nobody.
  kill(holder, SIGKILL);
  waitpid(holder, nullptr, 0);
  SharedFilesLock lock;
  EXPECT_EQ(lock.Take(), 0);
  EXPECT_EQ(flock(probe, LOCK_EX | LOCK_NB), -1);
  {
    // Taken again by its holder (a save inside a save), it does not wait for
    // itself, and stays held until the holder gives it back.
    SharedFilesLock inner;
    EXPECT_EQ(inner.Take(), 0);
  }
  EXPECT_EQ(flock(probe, LOCK_EX | LOCK_NB), -1);
  lock.Release();
  EXPECT_EQ(flock(probe, LOCK_EX | LOCK_NB), 0);
  close(probe);
  close(ready[0]);
  close(ready[1]);
}

// A holder that never lets go: the lock file flocked by a process that is no
// node at all (a read-only descriptor is enough), until the test ends it.
class Holder {
 public:
  Holder() {
    int ready[2];
    if (pipe(ready) != 0) return;
    pid_ = fork();
    if (pid_ == 0) {
      const int fd = open(kSharedLockFile, O_RDONLY | O_CREAT, 0600);
      if (fd < 0 || flock(fd, LOCK_EX) != 0) _exit(1);
      char c = 'x';
      if (write(ready[1], &c, 1) != 1) _exit(1);
      pause();
      _exit(0);
    }
    char c = 0;
    held_ = read(ready[0], &c, 1) == 1;
    close(ready[0]);
    close(ready[1]);
  }
  ~Holder() {
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
  }
  bool held() const { return held_; }

 private:
  pid_t pid_ = -1;
  bool held_ = false;
};

// Seconds the wait hook was given, in all, and how often it ran; the fake
// clock moves on by what it is given, as a wait would.
struct WaitLog {
  int calls = 0;
  double seconds = 0;
  double longest = 0;
  FakeClock* clock = nullptr;
};
WaitLog waitLog;

void loggedWait(double seconds) {
  ++waitLog.calls;
  waitLog.seconds += seconds;
  waitLog.longest = std::max(waitLog.longest, seconds);
  waitLog.clock->Advance(seconds);
}

int openDescriptors() {
  int count = 0;
  for (int fd = 0; fd < 1024; ++fd) count += fcntl(fd, F_GETFD) >= 0;
  return count;
}

TEST_F(JournalDir, AWaitForALockHeldElsewhereIsBoundedAndRunsTheHook) {
  Holder holder;
  ASSERT_TRUE(holder.held());
  FakeClock clock(12, 0);
  waitLog = WaitLog{};
  waitLog.clock = &clock;
  SetFileLockHooks({loggedWait, tellSysop});
  Write("a.txt", "old a");

  const double start = MonotonicSeconds();
  SharedFilesLock lock;
  EXPECT_EQ(lock.Take({"a.txt"}), kLockBusy);
  const double waited = MonotonicSeconds() - start;
  EXPECT_GE(waited, kLockWaitSeconds);
  EXPECT_LT(waited, kLockWaitSeconds + 0.3);
  // Tried again and again, never more than a fiftieth of a second apart.
  EXPECT_GT(waitLog.calls, 200);
  EXPECT_LE(waitLog.longest, 0.02);
  ASSERT_EQ(toldSysop.size(), 1u);
  char real[4096];
  ASSERT_NE(realpath(kSharedLockFile, real), nullptr);
  EXPECT_EQ(toldSysop[0], std::string("gave up waiting for the lock ") + real +
                              ": another process has held it for 5 s");
  EXPECT_EQ(Read("a.txt"), "old a");
  lock.Release();

  // Without a hook the wait sleeps, as long.
  SetFileLockHooks({});
  Sys().poll = [](pollfd*, nfds_t, int timeout) {
    waitLog.clock->Advance(timeout / 1000.0);
    return 0;
  };
  const double again = MonotonicSeconds();
  EXPECT_EQ(lock.Take(), kLockBusy);
  EXPECT_GE(MonotonicSeconds() - again, kLockWaitSeconds);
}

// The lock changing hands, as a queue of nodes that each save and let go
// would leave it: the touch every holder gives the lock file.
int handOvers = 0;
int handOverUntil = 0;
void waitInAQueue(double seconds) {
  loggedWait(seconds);
  if (++handOvers > handOverUntil) return;
  const timespec times[2] = {{1000 + handOvers, 0}, {1000 + handOvers, 0}};
  utimensat(AT_FDCWD, kSharedLockFile, times, 0);
}

// A waiter in a queue of live nodes waits on past the bound of a stuck
// holder, up to the bound of a queue; once the lock stops changing hands,
// the bound of a stuck holder counts from its last change.
TEST_F(JournalDir, AQueueOfLiveHoldersIsWaitedForLongerThanAStuckOne) {
  Holder holder;
  ASSERT_TRUE(holder.held());
  FakeClock clock(12, 0);
  SetFileLockHooks({waitInAQueue, tellSysop});
  struct Case {
    const char* what;
    int handOvers;
    double least, most;
    const char* told;
  } cases[] = {
      {"changing hands throughout", 1000000, kLockQueueSeconds, kLockQueueSeconds + 0.1,
       ": other nodes kept it for 30 s"},
      {"changing hands for about 5 s", 250, kLockWaitSeconds + 4, kLockWaitSeconds + 6,
       ": another process has held it for 5 s"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    waitLog = WaitLog{};
    waitLog.clock = &clock;
    handOvers = 0;
    handOverUntil = c.handOvers;
    toldSysop.clear();
    const double start = MonotonicSeconds();
    SharedFilesLock lock;
    EXPECT_EQ(lock.Take(), kLockBusy);
    EXPECT_GE(MonotonicSeconds() - start, c.least);
    EXPECT_LE(MonotonicSeconds() - start, c.most);
    ASSERT_EQ(toldSysop.size(), 1u);
    EXPECT_NE(toldSysop[0].find(c.told), std::string::npos) << toldSysop[0];
  }
}

// The door's hook ends the program from inside the wait (a hang-up, a
// signal, the caller's time): nothing is left open, and the lock works on.
TEST_F(JournalDir, AHookThatEndsTheProgramLeavesNothingOpen) {
  struct Ended {};
  {
    Holder holder;
    ASSERT_TRUE(holder.held());
    SetFileLockHooks({[](double) { throw Ended{}; }, tellSysop});
    const int before = openDescriptors();
    bool ended = false;
    try {
      SharedFilesLock lock;
      (void)lock.Take();
    } catch (const Ended&) {
      ended = true;
    }
    EXPECT_TRUE(ended);
    EXPECT_EQ(openDescriptors(), before);
    EXPECT_TRUE(toldSysop.empty());
  }
  SharedFilesLock lock;
  EXPECT_EQ(lock.Take(), 0);
}

TEST_F(JournalDir, TheLockFileAndTheJournalAreTheDoorsUserAndGroupsAlone) {
  const mode_t mask = umask(0);
  Write("b.txt", "old");
  {
    SharedFilesLock lock;
    ASSERT_EQ(lock.Take(), 0);
  }
  EXPECT_EQ(ModeOf(kSharedLockFile), 0660u);
  // The journal as a killed save leaves it.
  for (int k = 1; k < 20 && ModeOf(kSharedJournalFile) == 0; ++k) {
    RunKilledAt(k, [] {
      SharedFilesLock lock;
      if (lock.Take() != 0) _exit(2);
      (void)CommitJournal({JournalFile("b.txt", "new")});
    });
  }
  EXPECT_EQ(ModeOf(kSharedJournalFile), 0660u);
  // A lock file an older door made for everyone is narrowed.
  ASSERT_EQ(chmod(kSharedLockFile, 0666), 0);
  {
    SharedFilesLock lock;
    ASSERT_EQ(lock.Take(), 0);
  }
  EXPECT_EQ(ModeOf(kSharedLockFile), 0660u);
  umask(mask);
}

TEST_F(JournalDir, CommitWritesEveryEntryAndLeavesOnlyTheFiles) {
  Write("Users.Dat", std::string(282, '.'));
  Write("a.txt", "old a");
  struct stat lockBefore {};
  SharedFilesLock lock;
  ASSERT_EQ(lock.Take(), 0);
  ASSERT_EQ(stat(kSharedLockFile, &lockBefore), 0);
  const std::string record(141, 'R');
  const JournalResult result =
      CommitJournal({JournalFile("a.txt", "new a"), JournalFile("B.TXT", "new b"),
                     JournalRecord("Users.Dat", 141, record)});
  EXPECT_EQ(result.error, 0);
  EXPECT_EQ(Read("a.txt"), "new a");
  EXPECT_EQ(Read("B.TXT"), "new b");
  EXPECT_EQ(Read("Users.Dat"), std::string(141, '.') + record);
  EXPECT_EQ(Names(), (std::set<std::string>{"B.TXT", "Users.Dat", "VANTORY.LCK", "a.txt"}));
  // The lock file is never replaced: the lock stays on one inode.
  struct stat lockAfter {};
  ASSERT_EQ(stat(kSharedLockFile, &lockAfter), 0);
  EXPECT_EQ(lockAfter.st_ino, lockBefore.st_ino);
}

// An entry the rules refuse, or a target that can never be written, fails
// the save before anything changes, with its own error number and entry; no
// journal is left for the other nodes to trip over.
TEST_F(JournalDir, AnEntryOrTargetThatCannotBeWrittenFailsBeforeAnyChange) {
  ASSERT_EQ(mkdir("locked", 0555), 0);
  ASSERT_EQ(mkdir("adir", 0755), 0);
  ASSERT_EQ(mkdir("rdir", 0755), 0);
  struct Case {
    const char* what;
    JournalEntry bad;
    int error;
  } cases[] = {
      {"a path", JournalFile("nowhere/b.txt", "x"), 64},
      {"a name not of the list", JournalFile("other.txt", "x"), 64},
      {"more than the file can hold", JournalFile("b.txt", std::string(101, 'x')), 6},
      {"a record of the wrong size", JournalRecord("Users.Dat", 0, "x"), 6},
      {"a directory in the way", JournalFile("adir", "x"), 75},
      {"a record file that is a directory", JournalRecord("rdir", 0, std::string(10, 'x')), 75},
  };
  std::vector<Case> all(std::begin(cases), std::end(cases));
  if (geteuid() != 0) {
    ASSERT_EQ(symlink("locked/L.BLT", "L.BLT"), 0);
    Write("locked/L.BLT", "");
    all.push_back({"directory the door may not write", JournalFile("L.BLT", "x"), 70});
  }
  for (const Case& c : all) {
    SCOPED_TRACE(c.what);
    Write("a.txt", "old a");
    const std::set<std::string> before = Names();
    SharedFilesLock lock;
    ASSERT_EQ(lock.Take(), 0);
    const JournalResult result = CommitJournal({JournalFile("a.txt", "new a"), c.bad});
    EXPECT_EQ(result.error, c.error);
    EXPECT_EQ(result.entry, 1);
    EXPECT_EQ(Read("a.txt"), "old a");
    std::set<std::string> after = before;
    after.insert("VANTORY.LCK");
    EXPECT_EQ(Names(), after);
  }
}

// The state a kill left, before the next holder of the lock completes it.
std::string StateName(bool journal, const std::string& a, const std::string& b,
                      const std::string& rec) {
  return std::string(journal ? "journal" : "no journal") + (a == "new a" ? ", a" : "") +
         (b == "new b" ? ", b" : "") + (rec.find('R') != std::string::npos ? ", record" : "");
}

TEST_F(JournalDir, KilledAtEveryStepIsCompletedOnceByTheNextHolder) {
  const std::string record(141, 'R');
  const Journal journal = {JournalFile("a.txt", "new a"), JournalFile("b.txt", "new b"),
                           JournalRecord("Users.Dat", 141, record)};
  std::set<std::string> seen;
  int kills = 0;
  for (int k = 1; k < 200; ++k) {
    SCOPED_TRACE(k);
    Write("a.txt", "old a");
    Write("b.txt", "old b");
    Write("Users.Dat", std::string(282, '.'));
    const bool killed = RunKilledAt(k, [&] {
      SharedFilesLock lock;
      if (lock.Take() != 0) _exit(2);
      if (CommitJournal(journal).error != 0) _exit(3);
    });
    if (!killed) break;
    ++kills;
    const bool journalLeft = Names().count(kSharedJournalFile) == 1;
    seen.insert(StateName(journalLeft, Read("a.txt"), Read("b.txt"), Read("Users.Dat")));

    // The next holder names the files it shares, as the game does, at the
    // first taking of its run.
    JournalCleanupReset();
    SharedFilesLock lock;
    ASSERT_EQ(lock.Take({"a.txt", "b.txt"}), 0);
    lock.Release();
    // A journal in place means every entry is saved; before it nothing is.
    const std::string a = journalLeft ? "new a" : "old a";
    EXPECT_EQ(Read("a.txt"), a);
    EXPECT_EQ(Read("b.txt"), journalLeft ? "new b" : "old b");
    EXPECT_EQ(Read("Users.Dat"),
              journalLeft ? std::string(141, '.') + record : std::string(282, '.'));
    EXPECT_EQ(Names(), (std::set<std::string>{"VANTORY.LCK", "Users.Dat", "a.txt", "b.txt"}));
    EXPECT_TRUE(toldSysop.empty());
    // Completing again changes nothing.
    ASSERT_EQ(RecoverJournal(), 0);
    EXPECT_EQ(Read("a.txt"), a);
  }
  EXPECT_GT(kills, 8);
  EXPECT_EQ(seen, (std::set<std::string>{"no journal", "journal", "journal, a", "journal, a, b",
                                         "journal, a, b, record"}));
}

// Journals that are damaged, of another version or program, or that would
// write where the door's files are not or more than they can hold: none is
// applied, each is kept aside as it was found, the sysop is told why, and
// the door goes on with its files as they are.
TEST_F(JournalDir, AHostileOrDamagedJournalIsSetAsideUnappliedAndTold) {
  const std::string outside = dir_ + "-outside";
  const std::string whole = JournalText({JournalFile("a.txt", "new a")});
  SetJournalRules({"Another Game", kRules.files});
  const std::string another = JournalText({JournalFile("a.txt", "new a")});
  SetJournalRules(kRules);
  struct Case {
    const char* what;
    std::string journal;
    const char* told;
  } cases[] = {
      {"cut short", whole.substr(0, whole.size() - 3), "damaged: cut short"},
      {"a byte changed", whole.substr(0, 40) + "X" + whole.substr(41),
       "damaged: its checksum does not match"},
      {"another version", SealedJournal("VANTORY JOURNAL 1\r\nF 5 a.txt\r\nnew a\r\n", 1),
       "a journal of another version (VANTORY JOURNAL 1)"},
      {"another program", another, "a journal of another program (Another Game)"},
      {"a size with a leading zero",
       SealedJournal("VANTORY JOURNAL 2 Journal Test\r\nF 05 a.txt\r\nnew a\r\n", 1),
       "damaged: a bad size"},
      {"not a journal", "hello\r\n", "not a journal"},
      {"an absolute path", JournalText({JournalFile(outside, "new")}),
       "names a file that is not one of the door's: "},
      {"a path up and out",
       JournalText({JournalFile("../" + outside.substr(outside.rfind('/') + 1), "new")}),
       "names a file that is not one of the door's: ../"},
      {"a name of no file of the door's", JournalText({JournalFile("evil.sh", "new")}),
       "names a file that is not one of the door's: evil.sh"},
      {"a record a terabyte out",
       JournalText({JournalRecord("Users.Dat", 141LL * 7800000000LL, std::string(141, 'R'))}),
       "a record Users.Dat cannot hold"},
      {"a record past the one after the last",
       JournalText({JournalRecord("Users.Dat", 141 * 3, std::string(141, 'R'))}),
       "a record Users.Dat cannot hold"},
      {"a record of the wrong size", JournalText({JournalRecord("Users.Dat", 0, "R")}),
       "a record Users.Dat cannot hold"},
      {"more than the file can hold", JournalText({JournalFile("a.txt", std::string(101, 'x'))}),
       "more than a.txt can hold"},
      {"a file named twice", JournalText({JournalFile("a.txt", "1"), JournalFile("A.TXT", "2")}),
       "names A.TXT twice"},
      {"longer than any journal", whole + std::string(4000, 'x'),
       "larger than any journal of the door's files"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_EQ(std::system(("rm -rf '" + dir_ + "'/* '" + outside + "'").c_str()), 0);
    toldSysop.clear();
    JournalCleanupReset();
    Write("a.txt", "old a");
    Write("Users.Dat", std::string(141, '.'));
    Write(kSharedJournalFile, c.journal);
    SharedFilesLock lock;
    ASSERT_EQ(lock.Take(), 0);
    EXPECT_EQ(Read("a.txt"), "old a");
    EXPECT_EQ(Read("Users.Dat"), std::string(141, '.'));
    EXPECT_EQ(access(outside.c_str(), F_OK), -1);
    EXPECT_EQ(Names(), (std::set<std::string>{"Users.Dat", "VANTORY.JNL.refused.1", "VANTORY.LCK",
                                              "a.txt"}));
    EXPECT_EQ(Read("VANTORY.JNL.refused.1"), c.journal);
    ASSERT_EQ(toldSysop.size(), 1u);
    EXPECT_EQ(toldSysop[0].rfind("set VANTORY.JNL aside as VANTORY.JNL.refused.1 unapplied: ", 0),
              0u)
        << toldSysop[0];
    EXPECT_NE(toldSysop[0].find(c.told), std::string::npos) << toldSysop[0];
  }
  // The next one refused is kept beside the first.
  Write(kSharedJournalFile, "hello\r\n");
  SharedFilesLock lock;
  ASSERT_EQ(lock.Take(), 0);
  EXPECT_EQ(Read("VANTORY.JNL.refused.2"), "hello\r\n");
}

// What is not a plain file where the journal should be is never opened.
TEST_F(JournalDir, SomethingOtherThanAFileWhereTheJournalShouldBeIsSetAside) {
  Write("a.txt", "old a");
  struct Case {
    const char* what;
    int (*make)();
  } cases[] = {
      {"a directory", [] { return mkdir(kSharedJournalFile, 0755); }},
      {"a pipe", [] { return mkfifo(kSharedJournalFile, 0600); }},
      {"a link to a whole journal",
       [] {
         std::ofstream("elsewhere", std::ios::binary)
             << JournalText({JournalFile("a.txt", "new a")});
         return symlink("elsewhere", kSharedJournalFile);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_EQ(std::system(("rm -rf '" + dir_ + "'/VANTORY.JNL*").c_str()), 0);
    toldSysop.clear();
    ASSERT_EQ(c.make(), 0);
    SharedFilesLock lock;
    ASSERT_EQ(lock.Take(), 0);
    EXPECT_EQ(Read("a.txt"), "old a");
    EXPECT_EQ(Names().count("VANTORY.JNL"), 0u);
    EXPECT_EQ(Names().count("VANTORY.JNL.refused.1"), 1u);
    ASSERT_EQ(toldSysop.size(), 1u);
    EXPECT_NE(toldSysop[0].find("not a plain file"), std::string::npos) << toldSysop[0];
  }
}

TEST_F(JournalDir, StaleTemporariesOfTheNamedFilesAreRemoved) {
  ASSERT_EQ(mkdir("real", 0755), 0);
  Write("real/T.BLT", "bulletin");
  ASSERT_EQ(symlink("real/T.BLT", "link.blt"), 0);
  const std::set<std::string> kept = {"stock.dat",
                                      ".stock.dat.12.tmp",
                                      ".stock.dat.1.2.tmp.x",
                                      ".stock.data.1.2.tmp",
                                      ".other.1.2.tmp",
                                      ".stock.dat.a.2.tmp",
                                      ".stock.dat..2.tmp",
                                      "stock.dat.1.2.tmp",
                                      "VANTORY.JNL.1.2.tmp",
                                      "link.blt",
                                      "real",
                                      "VANTORY.LCK"};
  const std::set<std::string> stale = {".stock.dat.123.4.tmp", ".STOCK.DAT.9.1.tmp",
                                       ".stock.dat.0.0.tmp", ".VANTORY.JNL.77.3.tmp"};
  for (const std::string& name : kept) {
    if (name != "link.blt" && name != "real") Write(name, "x");
  }
  for (const std::string& name : stale) Write(name, "x");
  Write("real/.T.BLT.5.6.tmp", "x");
  Write("real/.T.BLT.5.tmp", "x");

  // The journal's own temporaries go with the first taking of the lock in a
  // run; those of the other files when they are named. Through a link,
  // beside its target.
  SharedFilesLock lock;
  ASSERT_EQ(lock.Take({"STOCK.DAT", "link.blt"}), 0);
  EXPECT_EQ(Names(), kept);
  EXPECT_EQ(Names("real"), (std::set<std::string>{"T.BLT", ".T.BLT.5.tmp"}));
}

// Counts what a taking of the lock asks of the file system.
struct LookCount {
  int journalLooks = 0;
  int listings = 0;
};
LookCount looks;

// Once a run has removed the temporaries, a taking of the lock with no
// journal about looks at the journal once and lists no directory, however
// many files it names: the lock is taken for every trade.
TEST_F(JournalDir, LaterTakingsOfARunLookOnceForAJournalAndListNothing) {
  Write("stock.dat", "x");
  {
    SharedFilesLock lock;
    ASSERT_EQ(lock.Take({"stock.dat", "a.txt"}), 0);
  }
  Write(".stock.dat.123.4.tmp", "left by a node killed meanwhile");
  looks = LookCount{};
  Sys().lstat = [](const char* path, struct stat* info) {
    looks.journalLooks += std::string(path).find(kSharedJournalFile) != std::string::npos;
    return RealSystemCalls().lstat(path, info);
  };
  Sys().opendir = [](const char* path) {
    ++looks.listings;
    return RealSystemCalls().opendir(path);
  };
  for (int i = 0; i < 3; ++i) {
    SharedFilesLock lock;
    ASSERT_EQ(lock.Take({"stock.dat", "a.txt"}), 0);
  }
  EXPECT_EQ(looks.journalLooks, 3);
  EXPECT_EQ(looks.listings, 0);
  SystemCallsRestore();
  // The next run's first taking removes it.
  EXPECT_EQ(Names().count(".stock.dat.123.4.tmp"), 1u);
  JournalCleanupReset();
  SharedFilesLock lock;
  ASSERT_EQ(lock.Take({"stock.dat"}), 0);
  EXPECT_EQ(Names().count(".stock.dat.123.4.tmp"), 0u);
}

}  // namespace
