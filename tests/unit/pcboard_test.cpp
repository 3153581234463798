// PCBOARD.SYS and USERS.SYS sessions: the binary records read into the caller
// record with PCBOARD.DAT and the users file beside them, the patched fields,
// the files beside the drop file that cannot be read, and the records put
// back whole: the bytes after a record kept from reading, and a write that
// fails leaving the old file as it was. What every format does alike is in
// drop_file_formats_test.cpp.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "drop_file_fixture.h"
#include "drop_file_samples.h"
#include "dropfiles/drop_files.h"
#include "records/caller_info.h"
#include "records/session_times.h"

namespace {

using namespace drop_file_test;
using Record = CallerInfoRecord;

SessionTimes minutes(int elapsed, int used, int left, int adjustment) {
  SessionTimes times;
  times.elapsedMinutes = static_cast<int16_t>(elapsed);
  times.minutesUsed = static_cast<int16_t>(used);
  times.timeLeft = static_cast<int16_t>(left);
  times.timeAdjustment = static_cast<int16_t>(adjustment);
  return times;
}

class PcboardTest : public DropFileFixture {
 protected:
  void SetUp() override {
    DropFileFixture::SetUp();
    pcbSys_ = pcboardSys().b + "TRAILER";  // bytes after the record stay
    pcboardDat_ = pcboardDat(path("USERS"));
    users_ = usersFile();
    usersSys_ = usersSys().b;
    writeAll();
  }
  void writeAll() {
    writeFile("PCBOARD.SYS", pcbSys_);
    writeFile("PCBOARD.DAT", pcboardDat_);
    writeFile("USERS", users_);
    writeFile("USERS.SYS", usersSys_);
  }
  // The session's reader into a fresh record; the read must go well.
  CallerInfoRecord readPcboardSys() {
    CallerInfoRecord caller;
    expectResult(ReadPcboardSys(path("PCBOARD.SYS"), caller), fine());
    return caller;
  }
  CallerInfoRecord readUsersSys() {
    CallerInfoRecord caller;
    expectResult(ReadUsersSys(path("USERS.SYS"), caller), fine());
    return caller;
  }

  std::string pcbSys_, pcboardDat_, users_, usersSys_;
};

TEST_F(PcboardTest, PcboardSysSessionReadsTheRecordAndTheUsersFile) {
  const CallerInfoRecord c = readPcboardSys();
  EXPECT_EQ(c.DropFileKind, DropKind::PcboardSys);
  EXPECT_EQ(c.LocalDisplay, -1);
  EXPECT_EQ(c.PrinterOn, 0);
  EXPECT_EQ(c.PageBell, -1);
  EXPECT_EQ(c.CallerAlarm, 0);
  EXPECT_EQ(c.PcbSysopFlag, "");
  EXPECT_EQ(c.ErrorCorrected, 1);
  EXPECT_EQ(c.GraphicsText, "Y");
  EXPECT_EQ(c.ColourGraphics, -1);
  EXPECT_EQ(c.NodeChatText, "A");
  EXPECT_EQ(c.PortSpeed, "19200");
  EXPECT_EQ(c.ConnectSpeed, "14400");
  EXPECT_EQ(c.UserRecord, 17);
  EXPECT_EQ(c.IsSysop, 0);
  EXPECT_EQ(c.FirstName, "JOHN");
  EXPECT_EQ(c.Password, "SECRET");
  EXPECT_EQ(c.LogonMinute, 21 * 60 + 5);
  EXPECT_EQ(c.LogonTimeText, "21:05");
  EXPECT_DOUBLE_EQ(c.DownloadBytesAllowed, 102400);
  EXPECT_EQ(c.FullName, "JOHN SMITH");
  EXPECT_EQ(c.TimeLimit, 45);
  EXPECT_EQ(c.Node, 3);
  EXPECT_EQ(c.ComPort, 2);
  EXPECT_EQ(c.UsersFilePath, path("USERS"));
  // The caller's record of the users file.
  EXPECT_EQ(c.City, "SPRINGFIELD, IL");
  EXPECT_EQ(c.DataPhone, "217-555-0199");
  EXPECT_EQ(c.HomePhone, "217-555-0142");
  EXPECT_EQ(c.LastCallDate, "12-19-93");
  EXPECT_EQ(c.ExpertMode, "Y");
  EXPECT_EQ(c.Protocol, "Z");
  EXPECT_EQ(c.LastScanDate, "931201");
  EXPECT_EQ(c.SecurityLevel, 110);
  EXPECT_EQ(c.TimesOn, 42);
  EXPECT_EQ(c.PageLength, 24);
  EXPECT_EQ(c.Uploads, 12);
  EXPECT_EQ(c.Downloads, 34);
  EXPECT_EQ(c.Comment, "Likes stocks                  ");
  EXPECT_EQ(c.ExpirationDate, "991231");
}

TEST_F(PcboardTest, PatchedFieldsEdgeCases) {
  struct Case {
    const char* name;
    void (*change)(CallerInfoRecord&, SessionTimes&);
    size_t offset;
    std::string bytes;
  } cases[] = {
      {"Alt-X pressed twice", [](CallerInfoRecord& c, SessionTimes&) { c.PcbSysopFlag = ""; }, 8,
       " "},
      {"Alt-N", [](CallerInfoRecord& c, SessionTimes&) { c.PcbSysopFlag = "N"; }, 8, "N"},
      {"allowance 100K back as 100", [](CallerInfoRecord&, SessionTimes&) {}, 63,
       std::string("\x64\x00", 2)},
      {"allowance cut to kilobytes",
       [](CallerInfoRecord& c, SessionTimes&) { c.DownloadBytesAllowed = 2047; }, 63,
       std::string("\x01\x00", 2)},
      {"negative allowance",
       [](CallerInfoRecord& c, SessionTimes&) { c.DownloadBytesAllowed = -5120; }, 63,
       std::string("\xfb\xff", 2)},
      {"a flag of 1 is not -1", [](CallerInfoRecord& c, SessionTimes&) { c.PageBell = 1; }, 4,
       " 1"},
      {"a wide flag is cut", [](CallerInfoRecord& c, SessionTimes&) { c.CallerAlarm = -300; }, 6,
       "-3"},
      {"graphics off", [](CallerInfoRecord& c, SessionTimes&) { c.GraphicsText = "N"; }, 11, "N"},
      {"no node chat", [](CallerInfoRecord& c, SessionTimes&) { c.NodeChatText = ""; }, 12, " "},
      {"time left negative", [](CallerInfoRecord&, SessionTimes& t) { t.timeLeft = -2; }, 109,
       std::string("\xfe\xff", 2)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    writeAll();
    CallerInfoRecord caller = readPcboardSys();
    SessionTimes times = minutes(0, 0, 45, 0);
    c.change(caller, times);
    expectResult(WritePcboardSys(path("PCBOARD.SYS"), caller, times), fine());
    EXPECT_EQ(readFile("PCBOARD.SYS").substr(c.offset, c.bytes.size()), c.bytes);
  }
}

TEST_F(PcboardTest, ReadEdgeCases) {
  struct Case {
    const char* name;
    void (*change)(Bytes&);
    void (*check)(const Record&);
  } cases[] = {
      {"Local connect speed", [](Bytes& r) { r.text(18, "Local"); },
       [](const Record& c) { EXPECT_EQ(c.ConnectSpeed, "LOCAL"); }},
      {"sysop's record", [](Bytes& r) { r.int16(23, 1); },
       [](const Record& c) { EXPECT_EQ(c.IsSysop, 1); }},
      {"record 0 reads nothing from the users file", [](Bytes& r) { r.int16(23, 0); },
       [](const Record& c) {
         EXPECT_EQ(c.City, "");
         EXPECT_EQ(c.SecurityLevel, 0);
         EXPECT_EQ(c.LastCallDate, "");
         EXPECT_EQ(c.FullName, "JOHN SMITH");
       }},
      {"record past the end", [](Bytes& r) { r.int16(23, 21); },
       [](const Record& c) {
         EXPECT_EQ(c.SecurityLevel, 0);
         EXPECT_EQ(c.TimeLimit, 45);
       }},
      {"negative record", [](Bytes& r) { r.int16(23, -17); },
       [](const Record& c) { EXPECT_EQ(c.SecurityLevel, 0); }},
      {"flags other than -1", [](Bytes& r) { r.text(0, " 1").text(9, "Y ").text(11, "y"); },
       [](const Record& c) {
         EXPECT_EQ(c.LocalDisplay, 0);
         EXPECT_EQ(c.ErrorCorrected, 0);
         EXPECT_EQ(c.GraphicsText, "N");
         EXPECT_EQ(c.ColourGraphics, 0);
       }},
      {"sysop flag X", [](Bytes& r) { r.text(8, "X"); },
       [](const Record& c) { EXPECT_EQ(c.PcbSysopFlag, "X"); }},
      {"port not a digit", [](Bytes& r) { r.text(125, " "); },
       [](const Record& c) { EXPECT_EQ(c.ComPort, 0); }},
      {"node 255", [](Bytes& r) { r.byte(111, 255); },
       [](const Record& c) { EXPECT_EQ(c.Node, 255); }},
  };
  for (const auto& test : cases) {
    SCOPED_TRACE(test.name);
    Bytes record = pcboardSys();
    test.change(record);
    writeFile("PCBOARD.SYS", record.b);
    test.check(readPcboardSys());
  }
}

// A PCBOARD.DAT with millions of line ends after its lines costs no more
// memory than its size, and the users file it names is still read.
TEST_F(PcboardTest, PcboardDatOfMillionsOfLineEndsCostsNoMoreThanTheFile) {
  writeFile("PCBOARD.DAT", pcboardDat_ + millionsOfLineEnds());
  const std::string pcbSysPath = path("PCBOARD.SYS");
  const long growth = peakMemoryGrowthMb([&pcbSysPath] {
    CallerInfoRecord caller;
    if (!ReadPcboardSys(pcbSysPath, caller).ok()) std::_Exit(0);
  });
  EXPECT_GE(growth, 0);
  EXPECT_LT(growth, 32);
  EXPECT_EQ(readPcboardSys().City, "SPRINGFIELD, IL");
}

TEST_F(PcboardTest, UsersSysSessionTakesTheAccountFromUsersSys) {
  const CallerInfoRecord c = readUsersSys();
  EXPECT_EQ(c.DropFileKind, DropKind::UsersSys);
  // From PCBOARD.SYS, the fields both sessions take.
  EXPECT_EQ(c.LocalDisplay, -1);
  EXPECT_EQ(c.ConnectSpeed, "14400");
  EXPECT_EQ(c.UserRecord, 17);
  EXPECT_EQ(c.FirstName, "JOHN");
  EXPECT_EQ(c.TimeLimit, 45);
  EXPECT_DOUBLE_EQ(c.DownloadBytesAllowed, 102400);
  // From the users file, only the dates.
  EXPECT_EQ(c.LastCallDate, "12-19-93");
  EXPECT_EQ(c.LastScanDate, "931201");
  EXPECT_EQ(c.ExpirationDate, "991231");
  // From USERS.SYS.
  EXPECT_EQ(c.FullName, "GEORGINA");
  EXPECT_EQ(c.City, "SHELBYVILLE");
  EXPECT_EQ(c.Password, "HUSH");
  EXPECT_EQ(c.DataPhone, "217-555-0111");
  EXPECT_EQ(c.HomePhone, "217-555-0122");
  EXPECT_EQ(c.ExpertMode, "Y");
  EXPECT_EQ(c.Protocol, "G");
  EXPECT_EQ(c.SecurityLevel, 90);
  EXPECT_EQ(c.TimesOn, 7);
  EXPECT_EQ(c.PageLength, 23);
  EXPECT_EQ(c.Uploads, 5);
  EXPECT_EQ(c.Downloads, 6);
  EXPECT_EQ(c.DailyDownloadBytes, 123456);
  EXPECT_EQ(c.Comment, "Plays the market");
  EXPECT_EQ(c.ElapsedTimeOn, 30);
  EXPECT_EQ(c.LastConference, 4);
  EXPECT_EQ(c.TotalDownloadBytes, 7654321);
  EXPECT_EQ(c.TotalUploadBytes, 1234567);
  EXPECT_EQ(c.DeleteFlag, 0);
  EXPECT_EQ(c.MessagesRead, 7);
  EXPECT_EQ(c.MessagesLeft, 1);  // 65537: its low 16 bits
}

TEST_F(PcboardTest, UsersSysNumbersKeepTheirSign) {
  Bytes record = usersSys();
  record.int16(145, -2).int32(254, -1).byte(149, 200);
  writeFile("USERS.SYS", record.b);
  CallerInfoRecord caller = readUsersSys();
  EXPECT_EQ(caller.SecurityLevel, -2);
  EXPECT_EQ(caller.MessagesLeft, -1);
  EXPECT_EQ(caller.PageLength, 200);
  caller.SecurityLevel = 70000;  // only its low 16 bits fit
  expectResult(WriteUsersSys(path("USERS.SYS"), caller, minutes(0, 0, 45, 0)), fine());
  const std::string written = readFile("USERS.SYS");
  EXPECT_EQ(written.substr(145, 2), std::string("\x70\x11", 2));
  EXPECT_EQ(written.substr(254, 4), std::string("\xff\xff\xff\xff", 4));
  EXPECT_EQ(written.substr(149, 1), std::string("\xc8", 1));
}

// The files beside the drop file that cannot be read, and PCBoard's answer
// that it has no caller for the door.
TEST_F(PcboardTest, FilesBesideTheDropFileAndABlankConnectSpeed) {
  const std::string shortPcbSys = pcboardSys().b.substr(0, 127);
  Bytes blankSpeed = pcboardSys();
  blankSpeed.text(18, "     ");
  std::string shortDat;
  for (int i = 1; i <= 89; ++i) shortDat += "line\r\n";
  struct Case {
    const char* name;
    DropFileReader read;
    const char* file;  // the file changed for the case
    bool present;
    std::string bytes;
    Expected expected;
  } cases[] = {
      {"blank connect speed", ReadPcboardSys, "PCBOARD.SYS", true, blankSpeed.b, noCaller()},
      {"missing PCBOARD.DAT", ReadPcboardSys, "PCBOARD.DAT", false, "", failure(53, 60)},
      {"89-line PCBOARD.DAT", ReadPcboardSys, "PCBOARD.DAT", true, shortDat, failure(62, 60)},
      {"binary PCBOARD.DAT", ReadPcboardSys, "PCBOARD.DAT", true, std::string(3000, '\0'),
       failure(62, 60)},
      {"missing users file", ReadPcboardSys, "USERS", false, "", failure(53, 70)},
      {"missing PCBOARD.SYS beside USERS.SYS", ReadUsersSys, "PCBOARD.SYS", false, "",
       failure(53, 80)},
      {"short PCBOARD.SYS beside USERS.SYS", ReadUsersSys, "PCBOARD.SYS", true, shortPcbSys,
       tooShort("Error reading PCBOARD.SYS", 4, -1)},
      {"blank speed beside USERS.SYS", ReadUsersSys, "PCBOARD.SYS", true, blankSpeed.b, noCaller()},
      {"missing PCBOARD.DAT beside USERS.SYS", ReadUsersSys, "PCBOARD.DAT", false, "",
       failure(53, 90)},
      {"missing users file beside USERS.SYS", ReadUsersSys, "USERS", false, "", failure(53, 100)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    clearDir();
    writeAll();
    if (c.present) {
      writeFile(c.file, c.bytes);
    } else {
      fs::remove(path(c.file));
    }
    CallerInfoRecord caller;
    expectResult(c.read(path(c.read == ReadPcboardSys ? "PCBOARD.SYS" : "USERS.SYS"), caller),
                 c.expected);
  }
}

// The records go back with the bytes that followed them when they were read,
// whatever the files on disk hold by the time of the write: each file is
// replaced whole.
TEST_F(PcboardTest, TheBytesAfterARecordComeFromReading) {
  writeFile("USERS.SYS", usersSys().b + "AFTER THE ACCOUNT");
  CallerInfoRecord caller = readUsersSys();
  // Meanwhile something else wrote longer files.
  writeFile("PCBOARD.SYS", pcbSys_ + " AND MORE SINCE");
  writeFile("USERS.SYS", usersSys().b + "AFTER THE ACCOUNT, AND MORE SINCE");
  expectResult(WriteUsersSys(path("USERS.SYS"), caller, minutes(12, 12, 28, 5)), fine());
  const std::string pcbSys = readFile("PCBOARD.SYS");
  const std::string users = readFile("USERS.SYS");
  ASSERT_EQ(pcbSys.size(), 128u + 7);
  EXPECT_EQ(pcbSys.substr(128), "TRAILER");
  ASSERT_EQ(users.size(), 258u + 17);
  EXPECT_EQ(users.substr(258), "AFTER THE ACCOUNT");
}

// The file keeps the name it has on disk, whatever the case of the path.
TEST_F(PcboardTest, ExistingFilesKeepTheirNamesOnDisk) {
  clearDir();
  writeFile("pcboard.sys", pcbSys_);
  writeFile("pcboard.dat", pcboardDat_);
  writeFile("USERS", users_);
  writeFile("users.sys", usersSys_);
  CallerInfoRecord caller;
  expectResult(ReadUsersSys(path("USERS.SYS"), caller), fine());
  expectResult(WriteUsersSys(path("USERS.SYS"), caller, minutes(1, 2, 3, 0)), fine());
  EXPECT_EQ(fileNames(),
            (std::vector<std::string>{"USERS", "pcboard.dat", "pcboard.sys", "users.sys"}));
  EXPECT_EQ(readFile("pcboard.sys").substr(109, 2), std::string("\x03\x00", 2));
  EXPECT_EQ(readFile("users.sys").substr(39, 1), std::string("\x01", 1));
}

// A write that stops half way (here: the process may not write more than a
// given number of bytes into any file) leaves the BBS's file as it was, and
// nothing of the attempt beside it. A USERS.SYS session whose PCBOARD.SYS
// went back fails on USERS.SYS itself.
TEST_F(PcboardTest, AFailedWriteLeavesTheOldFileWhole) {
  struct Case {
    const char* name;
    DropFileReader read;
    DropFileWriter write;
    const char* dropFile;
    rlim_t byteLimit;
    const char* keptWhole;
  } cases[] = {
      {"PCBOARD.SYS", ReadPcboardSys, WritePcboardSys, "PCBOARD.SYS", 64, "PCBOARD.SYS"},
      {"USERS.SYS", ReadUsersSys, WriteUsersSys, "USERS.SYS", 200, "USERS.SYS"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    clearDir();
    writeAll();
    const std::string old = readFile(c.keptWhole);
    CallerInfoRecord caller;
    expectResult(c.read(path(c.dropFile), caller), fine());
    caller.SecurityLevel = 999;  // every record has a byte that changes
    const std::vector<std::string> before = fileNames();
    const pid_t child = fork();
    if (child == 0) {
      signal(SIGXFSZ, SIG_IGN);
      rlimit limit{};
      getrlimit(RLIMIT_FSIZE, &limit);
      limit.rlim_cur = c.byteLimit;
      setrlimit(RLIMIT_FSIZE, &limit);
      const DropFileResult result = c.write(path(c.dropFile), caller, minutes(12, 12, 30, 5));
      _exit(result.error == 61 && result.position == 0 ? 0 : 1);
    }
    int status = 0;
    waitpid(child, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "not a disk-full failure";
    EXPECT_EQ(readFile(c.keptWhole), old);
    EXPECT_EQ(fileNames(), before);
  }
}

}  // namespace
