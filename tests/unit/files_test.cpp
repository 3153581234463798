// DOS-style files in a scratch directory: case-insensitive lookup, DOS text,
// atomic replacement under a full disk, records, and the error numbers.
#include "platform/files.h"

#include <dirent.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "platform/system_calls.h"

namespace {

class ScratchDir : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/files_test.XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    root_ = pattern;
    SystemCallsRestore();
  }
  void TearDown() override {
    SystemCallsRestore();
    std::string command = "rm -rf '" + root_ + "'";
    ASSERT_EQ(std::system(command.c_str()), 0);
  }

  std::string Path(const std::string& relative) { return root_ + "/" + relative; }

  void MakeDir(const std::string& relative) { ASSERT_EQ(mkdir(Path(relative).c_str(), 0755), 0); }

  void MakeFile(const std::string& relative, const std::string& bytes) {
    std::ofstream out(Path(relative), std::ios::binary);
    out << bytes;
  }

  std::string Contents(const std::string& relative) {
    std::ifstream in(Path(relative), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }

  std::set<std::string> Names(const std::string& relative = "") {
    std::set<std::string> names;
    DIR* dir = opendir(relative.empty() ? root_.c_str() : Path(relative).c_str());
    if (dir == nullptr) return names;
    while (dirent* entry = readdir(dir)) {
      std::string name = entry->d_name;
      if (name != "." && name != "..") names.insert(name);
    }
    closedir(dir);
    return names;
  }

  std::string root_;
};

int writtenBeforeFailure = 0;
// Writes a few bytes, then reports a full disk.
ssize_t fullDiskWrite(int fd, const void* data, size_t size) {
  if (writtenBeforeFailure > 0) {
    size_t part = size < static_cast<size_t>(writtenBeforeFailure) ? size : writtenBeforeFailure;
    writtenBeforeFailure -= static_cast<int>(part);
    return write(fd, data, part);
  }
  errno = ENOSPC;
  return -1;
}

TEST_F(ScratchDir, ResolvesEveryComponentWhateverItsCase) {
  MakeDir("Node1");
  MakeDir("Node1/Data");
  MakeFile("Node1/Data/Users.Dat", "u");
  MakeFile("Node1/door.sys", "d");
  struct Case {
    const char* name;
    std::string given, expected;
  };
  const Case cases[] = {
      {"upper-cased path", Path("NODE1/DATA/USERS.DAT"), Path("Node1/Data/Users.Dat")},
      {"lower-cased path", Path("node1/data/users.dat"), Path("Node1/Data/Users.Dat")},
      {"exact spelling", Path("Node1/door.sys"), Path("Node1/door.sys")},
      {"backslashes", Path("NODE1\\DOOR.SYS"), Path("Node1/door.sys")},
      {"doubled separators", Path("NODE1//DATA/USERS.DAT"), Path("Node1/Data/Users.Dat")},
      {"missing file keeps its spelling", Path("NODE1/DATA/NEW.TXT"), Path("Node1/Data/NEW.TXT")},
      {"missing directory keeps the rest", Path("NODE1/MISSING/Users.DAT"),
       Path("Node1/MISSING/Users.DAT")},
      {"dot components", Path("NODE1/./DATA/../DOOR.SYS"), Path("Node1/./Data/../door.sys")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(ResolveDosPath(c.given), c.expected);
  }
}

TEST_F(ScratchDir, ExactMatchWinsOverOtherSpellings) {
  MakeFile("stock.dat", "lower");
  MakeFile("STOCK.DAT", "upper");
  EXPECT_EQ(ResolveDosPath(Path("STOCK.DAT")), Path("STOCK.DAT"));
  EXPECT_EQ(ResolveDosPath(Path("stock.dat")), Path("stock.dat"));
  // No exact match: the first spelling in byte order, whatever the directory order.
  EXPECT_EQ(ResolveDosPath(Path("Stock.Dat")), Path("STOCK.DAT"));
}

TEST_F(ScratchDir, ResolvesRelativePaths) {
  MakeDir("Work");
  MakeFile("Work/Caller.Hlp", "h");
  char saved[4096];
  ASSERT_NE(getcwd(saved, sizeof saved), nullptr);
  ASSERT_EQ(chdir(Path("Work").c_str()), 0);
  EXPECT_EQ(ResolveDosPath("CALLER.HLP"), "Caller.Hlp");
  EXPECT_EQ(ResolveDosPath("./caller.hlp"), "./Caller.Hlp");
  EXPECT_EQ(ResolveDosPath("..\\WORK\\CALLER.HLP"), "../Work/Caller.Hlp");
  EXPECT_TRUE(FileOpensForReading("caller.HLP"));
  EXPECT_EQ(ResolveDosPath(""), "");
  ASSERT_EQ(chdir(saved), 0);
}

TEST(DosText, SplitsLinesAsDosLineInputDoes) {
  struct Case {
    const char* name;
    std::string bytes;
    std::vector<std::string> lines;
  };
  const Case cases[] = {
      {"CR LF", "one\r\ntwo\r\n", {"one", "two"}},
      {"LF", "one\ntwo\n", {"one", "two"}},
      {"lone CR", "one\rtwo\r", {"one", "two"}},
      {"mixed", "a\r\nb\nc\rd", {"a", "b", "c", "d"}},
      {"last line without line end", "one\r\ntwo", {"one", "two"}},
      {"empty lines kept", "\r\n\r\nx\r\n\r\n", {"", "", "x", ""}},
      {"CR CR LF is a line and an empty line", "a\r\r\n", {"a", ""}},
      {"LF CR is two line ends", "a\n\rb", {"a", "", "b"}},
      {"Ctrl-Z ends the text",
       "one\r\ntwo\r\n\x1A"
       "after\r\n",
       {"one", "two"}},
      {"Ctrl-Z inside a line", "one\r\ntw\x1Ao\r\n", {"one", "tw"}},
      {"empty", "", {}},
      {"only Ctrl-Z", "\x1A", {}},
      {"bytes above 127 untouched", "\xCD\xBA\xC9\r\n", {"\xCD\xBA\xC9"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(SplitDosText(c.bytes), c.lines);
  }
}

TEST(DosText, JoinsWithCrLfAfterEveryLine) {
  EXPECT_EQ(JoinDosLines({"a", "", "b"}), "a\r\n\r\nb\r\n");
  EXPECT_EQ(JoinDosLines({}), "");
  EXPECT_EQ(SplitDosText(JoinDosLines({"x", "", "y"})), (std::vector<std::string>{"x", "", "y"}));
}

TEST_F(ScratchDir, ReadsFilesThroughAnySpelling) {
  MakeFile("DOOR.SYS", "COM1:\r\n2400\r\n\x1A");
  std::vector<std::string> lines;
  EXPECT_EQ(ReadDosTextLines(Path("door.sys"), lines), 0);
  EXPECT_EQ(lines, (std::vector<std::string>{"COM1:", "2400"}));
  std::string bytes;
  EXPECT_EQ(ReadWholeFile(Path("Door.Sys"), bytes), 0);
  EXPECT_EQ(bytes, "COM1:\r\n2400\r\n\x1A");
  EXPECT_EQ(DosFileLength(Path("door.SYS")), 14);
  EXPECT_TRUE(FileOpensForReading(Path("door.sys")));
}

TEST_F(ScratchDir, FailuresGiveTheirErrorNumbers) {
  MakeDir("Sub");
  MakeFile("plain", "x");
  std::string bytes;
  std::vector<std::string> lines;
  struct Case {
    const char* name;
    std::string path;
    int expected;
  };
  const Case reads[] = {
      {"missing file", Path("NOPE.TXT"), 53},
      {"missing directory", Path("NODIR/NOPE.TXT"), 76},
      {"file used as a directory", Path("plain/NOPE.TXT"), 76},
      {"directory read as a file", Path("SUB"), 75},
  };
  for (const Case& c : reads) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(ReadWholeFile(c.path, bytes), c.expected);
    EXPECT_EQ(ReadDosTextLines(c.path, lines), c.expected);
    EXPECT_FALSE(FileOpensForReading(c.path));
    EXPECT_EQ(DosFileLength(c.path), -1);
  }
  EXPECT_EQ(WriteFileAtomically(Path("NODIR/NEW.TXT"), "x"), 76);
  EXPECT_EQ(WriteFileAtomically(Path("sub"), "x"), 75);
  EXPECT_EQ(AppendToFile(Path("NODIR/LOG.TXT"), "x"), 76);
  EXPECT_EQ(DeleteDosFile(Path("NOPE.TXT")), 53);
  EXPECT_EQ(DeleteDosFile(Path("NODIR/NOPE.TXT")), 76);

  struct ErrnoCase {
    int err, expected;
  };
  const ErrnoCase table[] = {{0, 0},       {ENOENT, 53}, {ENOTDIR, 76}, {EACCES, 70},
                             {EPERM, 70},  {EROFS, 70},  {ENOSPC, 61},  {EDQUOT, 61},
                             {EISDIR, 75}, {EIO, 57},    {EINVAL, 75}};
  for (const ErrnoCase& c : table) {
    SCOPED_TRACE(c.err);
    EXPECT_EQ(DosErrorFromErrno(c.err), c.expected);
  }
}

TEST_F(ScratchDir, AtomicWriteCreatesOrReplacesKeepingNameAndPermissions) {
  EXPECT_EQ(WriteFileAtomically(Path("New.Txt"), "fresh\r\n"), 0);
  EXPECT_EQ(Contents("New.Txt"), "fresh\r\n");

  MakeFile("door.sys", "old contents\r\n");
  ASSERT_EQ(chmod(Path("door.sys").c_str(), 0640), 0);
  EXPECT_EQ(WriteFileAtomically(Path("DOOR.SYS"), "new\r\n"), 0);
  EXPECT_EQ(Names(), (std::set<std::string>{"New.Txt", "door.sys"}));
  EXPECT_EQ(Contents("door.sys"), "new\r\n");
  struct stat info {};
  ASSERT_EQ(stat(Path("door.sys").c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 07777, 0640u);

  EXPECT_EQ(WriteFileAtomically(Path("door.sys"), ""), 0);
  EXPECT_EQ(Contents("door.sys"), "");
}

TEST_F(ScratchDir, AtomicWriteThroughALinkReplacesItsTarget) {
  MakeDir("bbs");
  MakeFile("bbs/DOOR.SYS", "old");
  ASSERT_EQ(symlink(Path("bbs/DOOR.SYS").c_str(), Path("door.sys").c_str()), 0);
  EXPECT_EQ(WriteFileAtomically(Path("DOOR.SYS"), "new"), 0);
  struct stat info {};
  ASSERT_EQ(lstat(Path("door.sys").c_str(), &info), 0);
  EXPECT_TRUE(S_ISLNK(info.st_mode));
  EXPECT_EQ(Contents("bbs/DOOR.SYS"), "new");
  EXPECT_EQ(Names("bbs"), std::set<std::string>{"DOOR.SYS"});
}

TEST_F(ScratchDir, FullDiskLeavesTheOldFileWholeAndNoTemporary) {
  MakeFile("stock.dat", "the old market\r\n");
  struct Case {
    const char* name;
    int bytesBeforeFailure;
  };
  const Case cases[] = {{"fails at once", 0}, {"fails part way", 5}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    writtenBeforeFailure = c.bytesBeforeFailure;
    Sys().write = fullDiskWrite;
    EXPECT_EQ(WriteFileAtomically(Path("STOCK.DAT"), std::string(1000, 'x')), 61);
    SystemCallsRestore();
    EXPECT_EQ(Contents("stock.dat"), "the old market\r\n");
    EXPECT_EQ(Names(), std::set<std::string>{"stock.dat"});
  }
  // A new file that cannot be written is not left behind half made.
  Sys().write = fullDiskWrite;
  writtenBeforeFailure = 3;
  EXPECT_EQ(WriteFileAtomically(Path("TOPTEN.DAT"), "0123456789"), 61);
  SystemCallsRestore();
  EXPECT_EQ(Names(), std::set<std::string>{"stock.dat"});
}

// A signal interrupting a call of the replacement changes nothing: the
// call is made again (a close, which released the descriptor all the same,
// is not), and the file is replaced whole.
int interruptionsLeft = 0;
bool interrupts() {
  if (interruptionsLeft == 0) return false;
  --interruptionsLeft;
  errno = EINTR;
  return true;
}

TEST_F(ScratchDir, AnInterruptedReplacementIsMadeAgain) {
  struct Case {
    const char* name;
    void (*install)();
    bool appendMakesIt;
  } cases[] = {
      {"write",
       [] {
         Sys().write = [](int fd, const void* d, size_t n) -> ssize_t {
           return interrupts() ? -1 : write(fd, d, n);
         };
       },
       true},
      {"fsync", [] { Sys().fsync = [](int fd) { return interrupts() ? -1 : fsync(fd); }; }, false},
      {"rename",
       [] {
         Sys().rename = [](const char* a, const char* b) {
           return interrupts() ? -1 : rename(a, b);
         };
       },
       false},
      {"close",
       [] {
         Sys().close = [](int fd) {
           const int result = close(fd);
           return interrupts() ? -1 : result;
         };
       },
       true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    MakeFile("stock.dat", "the old market\r\n");
    interruptionsLeft = 1;
    c.install();
    EXPECT_EQ(WriteFileAtomically(Path("stock.dat"), "the new market\r\n"), 0);
    EXPECT_EQ(interruptionsLeft, 0);
    interruptionsLeft = c.appendMakesIt ? 1 : 0;
    EXPECT_EQ(AppendToFile(Path("VANTORY.ERR"), "a line\r\n"), 0);
    EXPECT_EQ(interruptionsLeft, 0);
    SystemCallsRestore();
    EXPECT_EQ(Contents("stock.dat"), "the new market\r\n");
    EXPECT_EQ(Contents("VANTORY.ERR"), "a line\r\n");
    EXPECT_EQ(Names(), (std::set<std::string>{"VANTORY.ERR", "stock.dat"}));
    std::remove(Path("VANTORY.ERR").c_str());
  }
}

TEST_F(ScratchDir, AppendCreatesThenAddsToTheExistingFile) {
  EXPECT_EQ(AppendToFile(Path("VANTORY.ERR"), "first\r\n"), 0);
  EXPECT_EQ(AppendToFile(Path("vantory.err"), "second\r\n"), 0);
  EXPECT_EQ(Names(), std::set<std::string>{"VANTORY.ERR"});
  EXPECT_EQ(Contents("VANTORY.ERR"), "first\r\nsecond\r\n");

  Sys().write = fullDiskWrite;
  writtenBeforeFailure = 0;
  EXPECT_EQ(AppendToFile(Path("VANTORY.ERR"), "third\r\n"), 61);
  SystemCallsRestore();

  EXPECT_EQ(DeleteDosFile(Path("Vantory.Err")), 0);
  EXPECT_TRUE(Names().empty());
}

TEST_F(ScratchDir, RecordsAreReadAndWrittenInPlace) {
  RecordFile file;
  EXPECT_EQ(OpenRecordFile(Path("Users.Dat"), file, false), 53);
  EXPECT_EQ(file.fd, -1);
  ASSERT_EQ(OpenRecordFile(Path("USERS.DAT"), file, true), 0);
  EXPECT_EQ(RecordFileLength(file), 0);

  char record[4] = {'A', 'B', 'C', 'D'};
  EXPECT_EQ(WriteRecordAt(file, 8, record, sizeof record), 0);
  EXPECT_EQ(RecordFileLength(file), 12);
  record[0] = 'Z';
  EXPECT_EQ(WriteRecordAt(file, 0, record, sizeof record), 0);

  char back[4] = {};
  EXPECT_EQ(ReadRecordAt(file, 8, back, sizeof back), 0);
  EXPECT_EQ(std::string(back, 4), "ABCD");
  EXPECT_EQ(ReadRecordAt(file, 0, back, sizeof back), 0);
  EXPECT_EQ(std::string(back, 4), "ZBCD");
  // The gap between records reads as zero bytes.
  EXPECT_EQ(ReadRecordAt(file, 4, back, sizeof back), 0);
  EXPECT_EQ(std::string(back, 4), std::string(4, '\0'));
  // A record running past the end of the file.
  EXPECT_EQ(ReadRecordAt(file, 10, back, sizeof back), 62);
  EXPECT_EQ(ReadRecordAt(file, 12, back, sizeof back), 62);

  Sys().pwrite = [](int, const void*, size_t, off_t) -> ssize_t {
    errno = ENOSPC;
    return -1;
  };
  EXPECT_EQ(WriteRecordAt(file, 12, record, sizeof record), 61);
  SystemCallsRestore();

  CloseRecordFile(file);
  EXPECT_EQ(file.fd, -1);
  EXPECT_EQ(ReadRecordAt(file, 0, back, sizeof back), 52);
  EXPECT_EQ(RecordFileLength(file), -1);
  EXPECT_EQ(Names(), std::set<std::string>{"USERS.DAT"});
  EXPECT_EQ(Contents("USERS.DAT"), std::string("ZBCD") + std::string(4, '\0') + "ABCD");

  // An existing file is found whatever the case, and keeps its contents.
  ASSERT_EQ(OpenRecordFile(Path("users.dat"), file, true), 0);
  EXPECT_EQ(RecordFileLength(file), 12);
  CloseRecordFile(file);
  EXPECT_EQ(Names(), std::set<std::string>{"USERS.DAT"});
}

}  // namespace
