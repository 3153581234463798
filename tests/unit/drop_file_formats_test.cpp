// What every drop-file kind must do alike, one suite over the nine kinds: a
// BBS's file read and written back with only the exit's fields changed, the
// missing file, the file cut short, the file under 12 bytes, binary junk,
// huge and garbage numbers, millions of line ends, and a write that cannot be
// made. Then the table of kinds itself: the reader chosen by the end of the
// name. What is particular to one format is tested beside its format.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "drop_file_fixture.h"
#include "drop_file_samples.h"
#include "dropfiles/drop_files.h"
#include "records/caller_info.h"
#include "records/session_times.h"

namespace {

using namespace drop_file_test;

struct File {
  std::string name;
  std::string bytes;
};
using Files = std::vector<File>;

SessionTimes minutes(int elapsed, int used, int left, int adjustment) {
  SessionTimes times;
  times.elapsedMinutes = static_cast<int16_t>(elapsed);
  times.minutesUsed = static_cast<int16_t>(used);
  times.timeLeft = static_cast<int16_t>(left);
  times.timeAdjustment = static_cast<int16_t>(adjustment);
  return times;
}

// A line of the drop file changed to a huge or garbage number: what the
// writer puts back in its place (writtenLine 0: the line is not written
// back) and what the record holds.
struct OddNumber {
  int line;
  const char* text;
  int writtenLine;
  const char* written;
  void (*check)(const CallerInfoRecord&);  // nullptr: nothing more to check
};

struct Format {
  const char* name;
  DropKind kind;
  const char* dropFile;  // the name the path gives
  DropFileReader read;
  DropFileWriter write;
  // The session's files as the BBS left them in the directory.
  Files (*files)(const std::string& dir);
  // What the sysop changed during the session, and the caller's minutes.
  void (*atExit)(CallerInfoRecord&);
  SessionTimes times;
  // Every file of the directory after the write, byte for byte.
  Files (*writtenBack)(const std::string& dir);
  Expected missing;
  std::string cutShort;  // the drop file one line or one byte too short
  Expected cutShortResult;
  std::string tiny;  // 11 bytes; an empty file gives the same answer
  Expected tinyResult;
  // The text file the writer writes and how many lines it has after junk was
  // read; 0 lines: a binary file, which keeps every byte of the junk.
  const char* textWritten;
  size_t junkLines;
  std::vector<OddNumber> oddNumbers;
  // The drop file the odd numbers go into and millions of line ends follow,
  // and what is still read from it with the line ends after it.
  std::string base;
  void (*afterLineEnds)(const CallerInfoRecord&);
};

const std::vector<LineEdit> kDoorSysTrimmed = {
    {2, "14400"}, {4, "1"}, {9, "N"}, {16, "42"}, {17, "07-04-93"},
};

std::vector<LineEdit> plus(std::vector<LineEdit> edits, const std::vector<LineEdit>& more) {
  edits.insert(edits.end(), more.begin(), more.end());
  return edits;
}

const std::vector<Format>& formats() {
  static const std::vector<Format> table = {
      {"DoorSys",
       DropKind::DoorSys,
       "DOOR.SYS",
       ReadDoorSys,
       WriteDoorSys,
       [](const std::string&) {
         return Files{{"DOOR.SYS", dosText(kDoorSysLines)}};
       },
       [](CallerInfoRecord& c) {
         c.LocalDisplay = 0;  // F9
         c.PrinterOn = -1;    // the printer key
       },
       minutes(10, 15, 35, 0),
       [](const std::string&) {
         const std::vector<LineEdit> changed = {
             {6, "N"}, {7, "Y"}, {10, "JOHN Q PUBLIC"}, {19, "35"}};
         return Files{{"DOOR.SYS", editedText(kDoorSysLines, plus(kDoorSysTrimmed, changed))}};
       },
       failure(53, 30),
       dosText(firstLines(kDoorSysLines, 51)),
       failure(62, 30),
       "COM1:\r\n24\r\n",
       tooShort("Error reading {path}", 3, -1),
       "DOOR.SYS",
       52,
       {
           {46, "32768", 46, "32767", nullptr},
           {15, "99999999999", 15, "2147483647", nullptr},
           {4, "node", 4, "0", nullptr},
           {3, "7E1", 3, "7", nullptr},  // no exponent: 7
           {16, "-40000", 16, "-32768", nullptr},
           {19, "99999", 0, nullptr,
            [](const CallerInfoRecord& c) { EXPECT_EQ(c.TimeLimit, 32767); }},
       },
       dosText(kDoorSysLines),
       [](const CallerInfoRecord& c) { EXPECT_EQ(c.FullName, "JOHN Q PUBLIC"); }},

      {"UserinfoDat",
       DropKind::UserinfoDat,
       "USERINFO.DAT",
       ReadUserinfoDat,
       WriteUserinfoDat,
       [](const std::string&) {
         return Files{{"DOOR.SYS", dosText(kDoorSysLines)},
                      {"USERINFO.DAT", dosText(kUserinfoLines)}};
       },
       nullptr,
       minutes(10, 15, 50, 0),
       // USERINFO.DAT's fields reach the DOOR.SYS written back; it is not
       // written itself.
       [](const std::string&) {
         const std::vector<LineEdit> overridden = {{10, "Jane Doe"}, {19, "50"}, {36, "JD"},
                                                   {38, "Y"},        {39, "N"},  {44, "09:15"}};
         return Files{{"DOOR.SYS", editedText(kDoorSysLines, plus(kDoorSysTrimmed, overridden))},
                      {"USERINFO.DAT", dosText(kUserinfoLines)}};
       },
       failure(53, 75),
       dosText(firstLines(kUserinfoLines, 17)),
       failure(62, 75),
       "Jane\r\nLOCAL",
       failure(62, 75),
       "DOOR.SYS",
       52,
       {
           {8, "99999", 0, nullptr,
            [](const CallerInfoRecord& c) { EXPECT_EQ(c.TimeLimit, 32767); }},
           {8, "sixty", 0, nullptr, [](const CallerInfoRecord& c) { EXPECT_EQ(c.TimeLimit, 0); }},
       },
       dosText(kUserinfoLines),
       [](const CallerInfoRecord& c) { EXPECT_EQ(c.Alias, "JD"); }},

      {"PcboardSys",
       DropKind::PcboardSys,
       "PCBOARD.SYS",
       ReadPcboardSys,
       WritePcboardSys,
       [](const std::string& dir) {
         return Files{{"PCBOARD.SYS", pcboardSys().b + "TRAILER"},  // bytes after the record
                      {"PCBOARD.DAT", pcboardDat(dir + "/USERS")},
                      {"USERS", usersFile()}};
       },
       [](CallerInfoRecord& c) {
         c.LocalDisplay = 0;    // F9
         c.PrinterOn = -1;      // the printer key
         c.PcbSysopFlag = "X";  // Alt-X
       },
       minutes(12, 12, 30, 0),
       [](const std::string& dir) {
         Bytes pcbSys = pcboardSys();
         pcbSys.text(0, " 0").text(2, "-1").text(8, "X").int16(54, 12).int16(109, 30);
         return Files{{"PCBOARD.SYS", pcbSys.b + "TRAILER"},
                      {"PCBOARD.DAT", pcboardDat(dir + "/USERS")},
                      {"USERS", usersFile()}};
       },
       failure(53, 50),
       pcboardSys().b.substr(0, 127),
       tooShort("Error reading {path}", 2, -1),
       pcboardSys().b.substr(0, 11),
       tooShort("Error reading {path}", 2, -1),
       "PCBOARD.SYS",
       0,
       {},
       pcboardSys().b,
       [](const CallerInfoRecord& c) { EXPECT_EQ(c.FullName, "JOHN SMITH"); }},

      {"UsersSys",
       DropKind::UsersSys,
       "USERS.SYS",
       ReadUsersSys,
       WriteUsersSys,
       [](const std::string& dir) {
         return Files{{"PCBOARD.SYS", pcboardSys().b + "TRAILER"},
                      {"PCBOARD.DAT", pcboardDat(dir + "/USERS")},
                      {"USERS", usersFile()},
                      {"USERS.SYS", usersSys().b + "MORE"}};
       },
       [](CallerInfoRecord& c) {
         c.SecurityLevel = 120;  // the sysop raised the level
         c.CallerAlarm = -1;
       },
       minutes(12, 12, 28, 5),  // the sysop took 5 minutes away
       [](const std::string& dir) {
         Bytes pcbSys = pcboardSys();
         pcbSys.text(6, "-1").int16(54, 12).int16(109, 28);
         Bytes users = usersSys();
         users.byte(39, 1);      // updated
         users.int16(145, 120);  // the new level
         users.int16(220, 47);   // 30 + 12 + 5 minutes today
         users.int32(250, 7);    // written back from their low halves
         users.int32(254, 1);
         return Files{{"PCBOARD.SYS", pcbSys.b + "TRAILER"},
                      {"PCBOARD.DAT", pcboardDat(dir + "/USERS")},
                      {"USERS", usersFile()},
                      {"USERS.SYS", users.b + "MORE"}};
       },
       failure(53, 110),
       usersSys().b.substr(0, 257),
       failure(62, 110),
       usersSys().b.substr(0, 11),
       failure(62, 110),
       "USERS.SYS",
       0,
       {},
       usersSys().b,
       [](const CallerInfoRecord& c) { EXPECT_EQ(c.FullName, "GEORGINA"); }},

      {"DorinfoDef",
       DropKind::DorinfoDef,
       "DORINFO1.DEF",
       ReadDorinfoDef,
       WriteDorinfoDef,
       [](const std::string&) {
         return Files{{"DORINFO1.DEF", dosText(kDorinfoLines)}};
       },
       [](CallerInfoRecord& c) { c.SecurityLevel = 110; },  // the sysop raised it
       minutes(15, 20, 30, 0),
       [](const std::string&) {
         // Raw number lines: a blank before a non-negative number.
         return Files{{"DORINFO1.DEF", editedText(kDorinfoLines, {{11, " 110"}, {12, " 30"}})}};
       },
       failure(53, 40),
       dosText(firstLines(kDorinfoLines, 11)),
       failure(62, 40),
       "BBS\r\nSAM\r\nX",
       tooShort("Error reading {path}", 3, 12),
       "DORINFO1.DEF",
       13,
       {{11, "1000000000000", 11, " 2147483647", nullptr}},
       dosText(firstLines(kDorinfoLines, 12)),
       [](const CallerInfoRecord& c) {
         EXPECT_EQ(c.TimeLimit, 45);
         EXPECT_EQ(c.DorinfoLine13, "");  // the first of the line ends
       }},

      {"CallinfoBbs",
       DropKind::CallinfoBbs,
       "CALLINFO.BBS",
       ReadCallinfoBbs,
       WriteCallinfoBbs,
       [](const std::string&) {
         return Files{{"CALLINFO.BBS", dosText(kCallinfoLines)}};
       },
       nullptr,
       minutes(10, 12, 30, 0),
       [](const std::string&) {
         return Files{{"CALLINFO.BBS", editedText(kCallinfoLines, {{5, "30"}, {9, "12"}})}};
       },
       failure(53, 20),
       dosText(firstLines(kCallinfoLines, 29)),
       failure(62, 20),
       "JOHN SMITH\r",
       tooShort("Error reading {path}", 3, 12),
       "CALLINFO.BBS",
       36,
       {{22, "70000", 22, "32767", nullptr}, {4, "level", 4, "0", nullptr}},
       dosText(firstLines(kCallinfoLines, 30)),
       [](const CallerInfoRecord& c) {
         EXPECT_EQ(c.BirthDate, "01/15/60");
         EXPECT_EQ(c.Node, 0);  // line 35 is one of the line ends
       }},

      {"ChainTxt",
       DropKind::ChainTxt,
       "CHAIN.TXT",
       ReadChainTxt,
       WriteChainTxt,
       [](const std::string&) {
         return Files{{"CHAIN.TXT", dosText(kChainLines)}};
       },
       nullptr,
       minutes(10, 12, 50, 0),
       [](const std::string&) {
         // Raw number lines keep their blank; times go back in seconds.
         return Files{{"CHAIN.TXT", editedText(kChainLines, {{1, " 5"},
                                                             {3, "John Smith"},
                                                             {10, " 25"},
                                                             {11, " 100"},
                                                             {12, " 0"},
                                                             {13, " 0"},
                                                             {16, " 3000"},
                                                             {21, " 1"},
                                                             {24, " 75600"},
                                                             {25, " 720"},
                                                             {26, " 1500"},
                                                             {27, " 12"},
                                                             {28, " 2750.5"},
                                                             {29, " 34"}})}};
       },
       failure(53, 130),
       dosText(firstLines(kChainLines, 20)),
       failure(62, 130),
       "5\r\nMoney\r\nJ",
       failure(62, 130),
       "CHAIN.TXT",
       30,
       {
           {11, "99999999999", 11, " 2147483647", nullptr},
           {16, "99999999999", 0, nullptr,
            [](const CallerInfoRecord& c) { EXPECT_EQ(c.TimeLimit, 32767); }},
           {1, "user", 1, " 0", nullptr},
       },
       dosText(kChainLines),
       [](const CallerInfoRecord& c) { EXPECT_EQ(c.LineSettings, "14400,N,8,1"); }},

      {"SfdoorsDat",
       DropKind::SfdoorsDat,
       "SFDOORS.DAT",
       ReadSfdoorsDat,
       WriteSfdoorsDat,
       [](const std::string&) {
         return Files{{"SFDOORS.DAT", dosText(kSfdoorsLines)}};
       },
       nullptr,
       minutes(10, 12, 30, 0),
       [](const std::string&) {
         return Files{{"SFDOORS.DAT", editedText(kSfdoorsLines, {{2, "Jane Doe"}, {7, "30"}})}};
       },
       failure(53, 120),
       dosText(firstLines(kSfdoorsLines, 31)),
       failure(62, 120),
       "17\r\nJane Do",
       failure(62, 120),
       "SFDOORS.DAT",
       32,
       {
           {11, "99999999999", 11, "2147483647", nullptr},
           {24, "node", 24, "0", nullptr},
       },
       dosText(kSfdoorsLines),
       [](const CallerInfoRecord& c) { EXPECT_EQ(c.City, "Springfield, IL"); }},

      {"Door32Sys",
       DropKind::Door32Sys,
       "DOOR32.SYS",
       ReadDoor32Sys,
       WriteDoor32Sys,
       [](const std::string&) {
         return Files{{"DOOR32.SYS", dosText(kDoor32Lines)}};
       },
       // The sysop raised the level: only the minutes go back.
       [](CallerInfoRecord& c) { c.SecurityLevel = 120; },
       minutes(10, 12, 30, 0),
       [](const std::string&) {
         return Files{{"DOOR32.SYS", editedText(kDoor32Lines, {{9, "30"}})}};
       },
       failure(53, 140),
       dosText(firstLines(kDoor32Lines, 10)),
       failure(62, 140),
       "2\r\n7\r\n38400",
       tooShort("Error reading {path}", 3, -1),
       "DOOR32.SYS",
       11,
       {
           // Every line but the minutes goes back as the BBS wrote it.
           {8, "99999999999", 8, "99999999999",
            [](const CallerInfoRecord& c) { EXPECT_EQ(c.SecurityLevel, 2147483647); }},
           {9, "99999", 0, nullptr,
            [](const CallerInfoRecord& c) { EXPECT_EQ(c.TimeLimit, 32767); }},
           {11, "node", 11, "node", [](const CallerInfoRecord& c) { EXPECT_EQ(c.Node, 0); }},
           {2, "4294967296", 2, "4294967296",
            [](const CallerInfoRecord& c) { EXPECT_EQ(c.Door32Handle, 2147483647); }},
           // A comm type of no meaning has no line: a local session.
           {1, "telnet", 1, "telnet",
            [](const CallerInfoRecord& c) { EXPECT_EQ(c.ConnectSpeed, "LOCAL"); }},
           {1, "9", 1, "9", [](const CallerInfoRecord& c) { EXPECT_EQ(c.ConnectSpeed, "LOCAL"); }},
       },
       dosText(kDoor32Lines),
       [](const CallerInfoRecord& c) { EXPECT_EQ(c.FullName, "John Smith"); }},
  };
  return table;
}

class DropFileFormats : public DropFileFixture, public ::testing::WithParamInterface<size_t> {
 protected:
  DropFileFormats() : DropFileFixture("drop_file_formats_") {}
  const Format& format() const { return formats()[GetParam()]; }
  std::string dropPath() const { return path(format().dropFile); }

  void writeSession() {
    for (const File& file : format().files(dir_)) writeFile(file.name, file.bytes);
  }
  // Reads the drop file as the start-up does; the read must go well.
  CallerInfoRecord readSession() {
    CallerInfoRecord caller;
    const DropFileResult result = format().read(dropPath(), caller);
    expectResult(result, fine());
    caller.LocalMode = caller.ConnectSpeed == "LOCAL" ? 1 : 0;
    return caller;
  }
  // Reads the session's files with the drop file replaced by the bytes.
  DropFileResult readWithDropFile(const std::string& bytes, CallerInfoRecord& caller) {
    clearDir();
    writeSession();
    writeFile(format().dropFile, bytes);
    caller = CallerInfoRecord{};
    return format().read(dropPath(), caller);
  }
};

TEST_P(DropFileFormats, ReadAndWrittenBackWithOnlyTheExitsFieldsChanged) {
  writeSession();
  CallerInfoRecord caller = readSession();
  EXPECT_EQ(caller.DropFileKind, format().kind);
  if (format().atExit != nullptr) format().atExit(caller);
  expectResult(format().write(dropPath(), caller, format().times), fine());

  const Files expected = format().writtenBack(dir_);
  std::vector<std::string> names;
  for (const File& file : expected) {
    SCOPED_TRACE(file.name);
    EXPECT_EQ(readFile(file.name), file.bytes);
    names.push_back(file.name);
  }
  // Nothing else is left in the directory (no file written beside).
  std::sort(names.begin(), names.end());
  EXPECT_EQ(fileNames(), names);
}

TEST_P(DropFileFormats, MissingFileIsARunTimeErrorOfTheReader) {
  writeSession();
  fs::remove(dropPath());
  CallerInfoRecord caller;
  expectResult(format().read(dropPath(), caller), format().missing);
}

TEST_P(DropFileFormats, FileCutShortIsRefused) {
  CallerInfoRecord caller;
  expectResult(readWithDropFile(format().cutShort, caller), format().cutShortResult, dropPath());
}

TEST_P(DropFileFormats, FileUnderTwelveBytesIsRefused) {
  ASSERT_EQ(format().tiny.size(), 11u);
  for (const std::string& bytes : {format().tiny, std::string()}) {
    SCOPED_TRACE(bytes.size());
    CallerInfoRecord caller;
    expectResult(readWithDropFile(bytes, caller), format().tinyResult, dropPath());
  }
}

TEST_P(DropFileFormats, BinaryJunkIsReadAndWrittenBackWithoutHarm) {
  const std::string junk = binaryJunk();
  CallerInfoRecord caller;
  expectResult(readWithDropFile(junk, caller), fine());
  expectResult(format().write(dropPath(), caller, format().times), fine());
  const std::string written = readFile(format().textWritten);
  if (format().junkLines == 0) {
    EXPECT_EQ(written.size(), junk.size());
  } else {
    EXPECT_EQ(SplitDosText(written).size(), format().junkLines);
  }
}

TEST_P(DropFileFormats, HugeAndGarbageNumbers) {
  for (const OddNumber& odd : format().oddNumbers) {
    SCOPED_TRACE(std::to_string(odd.line) + ": " + odd.text);
    std::vector<std::string> lines = SplitDosText(format().base);
    lines[static_cast<size_t>(odd.line) - 1] = odd.text;
    CallerInfoRecord caller;
    expectResult(readWithDropFile(dosText(lines), caller), fine());
    if (odd.check != nullptr) odd.check(caller);
    expectResult(format().write(dropPath(), caller, format().times), fine());
    if (odd.writtenLine != 0) {
      const auto written = SplitDosText(readFile(format().textWritten));
      ASSERT_GE(written.size(), static_cast<size_t>(odd.writtenLine));
      EXPECT_EQ(written[static_cast<size_t>(odd.writtenLine) - 1], odd.written);
    }
  }
}

// A damaged file with millions of line ends after its caller costs no more
// memory than its size, and the caller is still read from it.
TEST_P(DropFileFormats, MillionsOfLineEndsCostNoMoreThanTheFile) {
  writeSession();
  writeFile(format().dropFile, format().base + millionsOfLineEnds());
  const Format& f = format();
  const std::string dropFile = dropPath();
  const long growth = peakMemoryGrowthMb([&f, &dropFile] {
    CallerInfoRecord caller;
    if (!f.read(dropFile, caller).ok()) std::_Exit(0);
  });
  EXPECT_GE(growth, 0);
  EXPECT_LT(growth, 32);
  CallerInfoRecord caller;
  expectResult(format().read(dropPath(), caller), fine());
  format().afterLineEnds(caller);
}

TEST_P(DropFileFormats, WriteIntoAMissingDirectoryIsARunTimeErrorAtPositionZero) {
  writeSession();
  CallerInfoRecord caller = readSession();
  const std::string missing = dir_ + "/NO_SUCH_DIR/" + format().dropFile;
  expectResult(format().write(missing, caller, format().times), failure(76, 0));
}

INSTANTIATE_TEST_SUITE_P(EveryKind, DropFileFormats, ::testing::Range<size_t>(0, 9),
                         [](const ::testing::TestParamInfo<size_t>& info) {
                           return std::string(formats()[info.param].name);
                         });

TEST(DropFileKindTable, TheTableHoldsEveryKindOnce) {
  ASSERT_EQ(formats().size(), kDropFileKinds.size());
  for (const Format& f : formats()) {
    SCOPED_TRACE(f.name);
    const DropFileKindEntry* entry = DropFileEntryForKind(f.kind);
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(entry->read, f.read);
    EXPECT_EQ(entry->write, f.write);
  }
  EXPECT_EQ(DropFileEntryForKind(DropKind::None), nullptr);
}

TEST(DropFileKindTable, EndOfTheNameChoosesTheReaderAndItsPosition) {
  struct Case {
    const char* path;
    DropKind kind;
    int position;  // 0: no kind
  } cases[] = {
      {"C:\\PCB\\PCBOARD.SYS", DropKind::PcboardSys, 11},
      {"C:\\PCB\\USERS.SYS", DropKind::UsersSys, 12},
      {"C:\\PCB\\USER.SYS", DropKind::None, 0},
      {"DOOR.SYS", DropKind::DoorSys, 13},
      {"/HOME/BBS/NODE1/DOOR.SYS", DropKind::DoorSys, 13},
      {"C:\\BBS\\CALLINFO.BBS", DropKind::CallinfoBbs, 14},
      {"C:\\BBS\\CHAIN.TXT", DropKind::ChainTxt, 15},
      {"C:\\BBS\\DORINFO1.DEF", DropKind::DorinfoDef, 16},
      {"C:\\BBS\\DORINFO.DEF", DropKind::DorinfoDef, 16},
      {"DORINFO", DropKind::DorinfoDef, 16},
      {"C:\\DORINFO\\XY.TXT", DropKind::None, 0},
      {"C:\\BBS\\SFDOORS.DAT", DropKind::SfdoorsDat, 17},
      {"C:\\BBS\\USERINFO.DAT", DropKind::UserinfoDat, 18},
      // DOOR32.SYS has a test of its own, and DOOR.SYS's never takes it.
      {"/HOME/BBS/NODE1/DOOR32.SYS", DropKind::Door32Sys, 21},
      {"DOOR32.SYS", DropKind::Door32Sys, 21},
      {"C:\\BBS\\XDOOR32.SYS", DropKind::Door32Sys, 21},
      {"C:\\BBS\\DOOR33.SYS", DropKind::None, 0},
      {"C:\\BBS\\DOOR32.SYS.BAK", DropKind::None, 0},
      {"c:\\bbs\\door.sys", DropKind::None, 0},
      {"C:\\BBS\\DOOR.SYS.BAK", DropKind::None, 0},
      {"", DropKind::None, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    EXPECT_EQ(DropFileKindForPath(c.path), c.kind);
    const DropFileKindEntry* entry = DropFileEntryForPath(c.path);
    if (c.position == 0) {
      EXPECT_EQ(entry, nullptr);
    } else {
      ASSERT_NE(entry, nullptr);
      EXPECT_EQ(entry->kind, c.kind);
      EXPECT_EQ(entry->nameTest.position, c.position);
    }
  }
}

TEST(DropFileKindTable, DoorSysBesideUserinfoIsInTheSameDirectory) {
  EXPECT_EQ(DoorSysBesideUserinfo("C:\\BBS\\USERINFO.DAT"), "C:\\BBS\\DOOR.SYS");
  EXPECT_EQ(DoorSysBesideUserinfo("/HOME/BBS/USERINFO.DAT"), "/HOME/BBS/DOOR.SYS");
  EXPECT_EQ(DoorSysBesideUserinfo("USERINFO.DAT"), "DOOR.SYS");
}

}  // namespace
