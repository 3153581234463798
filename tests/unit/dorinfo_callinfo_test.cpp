// DORINFOx.DEF and CALLINFO.BBS: a BBS's file read into the caller record,
// the lines whose reading has a rule of its own, the optional lines, and
// binary files with too few lines. What every format does alike is in
// drop_file_formats_test.cpp.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "drop_file_fixture.h"
#include "drop_file_samples.h"
#include "dropfiles/drop_files.h"
#include "platform/clock.h"
#include "records/caller_info.h"
#include "records/session_times.h"

namespace {

using namespace drop_file_test;
using Record = CallerInfoRecord;

SessionTimes minutes(int used, int left) {
  SessionTimes times;
  times.minutesUsed = static_cast<int16_t>(used);
  times.timeLeft = static_cast<int16_t>(left);
  return times;
}

class DorinfoDefTest : public DropFileFixture {
 protected:
  CallerInfoRecord read(const std::vector<std::string>& lines,
                        const std::string& name = "DORINFO1.DEF") {
    return readAsStartUp(name, ReadDorinfoDef, lines);
  }
  void write(const CallerInfoRecord& caller, const SessionTimes& times,
             const std::string& name = "DORINFO1.DEF") {
    expectResult(WriteDorinfoDef(path(name), caller, times), fine());
  }
};

TEST_F(DorinfoDefTest, ReadsTheCaller) {
  const ClockReading before = ReadClock();
  const CallerInfoRecord c = read(kDorinfoLines);
  const ClockReading after = ReadClock();
  EXPECT_EQ(c.DropFileKind, DropKind::DorinfoDef);
  EXPECT_EQ(c.SystemName, "CHALKBOARD BBS");
  EXPECT_EQ(c.SysopFirstName, "SAM");
  EXPECT_EQ(c.SysopLastName, "SYSOP");
  EXPECT_EQ(c.ComPortText, "COM2");
  EXPECT_EQ(c.ComPort, 2);
  EXPECT_EQ(c.ConnectSpeed, "14400");
  EXPECT_EQ(c.PortSpeed, "14400");
  EXPECT_EQ(c.BaudLine, "14400 BAUD,N,8,1");
  EXPECT_EQ(c.FirstName, "JOHN");
  EXPECT_EQ(c.LastName, "SMITH");
  EXPECT_EQ(c.FullName, "JOHN SMITH");
  EXPECT_EQ(c.City, "SPRINGFIELD, IL");
  EXPECT_EQ(c.ColourGraphics, -1);
  EXPECT_EQ(c.SecurityLevel, 100);
  EXPECT_EQ(c.TimeLimit, 45);
  EXPECT_EQ(c.DorinfoLine13, "-1");
  EXPECT_EQ(c.Node, 1);
  EXPECT_EQ(c.IsSysop, 0);
  EXPECT_EQ(c.LocalDisplay, -1);
  EXPECT_EQ(c.TimesOn, 1);
  EXPECT_EQ(c.LastCallDate, "01-01-80");
  EXPECT_TRUE(c.LogonMinute == before.minuteOfDay || c.LogonMinute == after.minuteOfDay);
  EXPECT_EQ(c.LogonTimeText.size(), 5u);
}

TEST_F(DorinfoDefTest, LinesWithRulesOfTheirOwn) {
  struct Case {
    const char* name;
    int line;
    const char* text;
    void (*check)(const Record&);
    const char* written;  // nullptr: the line is not written
  } cases[] = {
      {"COM0 is the local keyboard", 4, "COM0",
       [](const Record& c) {
         EXPECT_EQ(c.ComPort, 1);
         EXPECT_EQ(c.IsSysop, 1);
         EXPECT_EQ(c.ConnectSpeed, "LOCAL");
         EXPECT_EQ(c.PortSpeed, "LOCAL");
       },
       "COM0"},
      {"unknown port", 4, "COM5",
       [](const Record& c) {
         EXPECT_EQ(c.ComPort, 1);
         EXPECT_EQ(c.ConnectSpeed, "14400");
       },
       "COM5"},
      {"port with a colon", 4, "COM3:", [](const Record& c) { EXPECT_EQ(c.ComPort, 1); }, "COM3:"},
      {"COM4", 4, "COM4", [](const Record& c) { EXPECT_EQ(c.ComPort, 4); }, "COM4"},
      {"speed without a blank", 5, "14400",
       [](const Record& c) {
         EXPECT_EQ(c.ConnectSpeed, "");
         EXPECT_EQ(c.LocalMode, 0);
       },
       "14400"},
      {"no graphics", 10, "0", [](const Record& c) { EXPECT_EQ(c.ColourGraphics, 0); }, "0"},
      {"no graphics, leading blanks", 10, "  0",
       [](const Record& c) { EXPECT_EQ(c.ColourGraphics, 0); }, "  0"},
      {"0 and a blank has colour", 10, "0 ",
       [](const Record& c) { EXPECT_EQ(c.ColourGraphics, -1); }, "0 "},
      {"name with blanks is written trimmed", 1, "  CHALKBOARD BBS ", [](const Record&) {},
       "CHALKBOARD BBS"},
      {"empty line 13", 13, "", [](const Record& c) { EXPECT_EQ(c.DorinfoLine13, ""); }, nullptr},
  };
  for (const auto& test : cases) {
    SCOPED_TRACE(test.name);
    auto lines = kDorinfoLines;
    lines[test.line - 1] = test.text;
    const CallerInfoRecord caller = read(lines);
    test.check(caller);
    write(caller, minutes(0, 45));
    const auto written = SplitDosText(readFile("DORINFO1.DEF"));
    if (test.written == nullptr) {
      EXPECT_EQ(written.size(), static_cast<size_t>(test.line - 1));
    } else {
      ASSERT_EQ(written.size(), 13u);
      EXPECT_EQ(written[test.line - 1], test.written);
    }
  }
}

TEST_F(DorinfoDefTest, COM0WithAModemLineStaysLocal) {
  auto lines = kDorinfoLines;
  lines[3] = "COM0";
  const CallerInfoRecord caller = read(lines);
  EXPECT_EQ(caller.ConnectSpeed, "LOCAL");
  write(caller, minutes(0, 45));
  EXPECT_EQ(SplitDosText(readFile("DORINFO1.DEF"))[3], "COM0");
}

TEST_F(DorinfoDefTest, TwelveLinesAndTheNodeFromTheName) {
  struct Case {
    const char* name;
    int node;
  } cases[] = {{"DORINFO1.DEF", 1}, {"DORINFO3.DEF", 3}, {"DORINFO.DEF", 1}, {"DORINFOX.DEF", 1}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    clearDir();
    const CallerInfoRecord caller = read(firstLines(kDorinfoLines, 12), c.name);
    EXPECT_EQ(caller.Node, c.node);
    EXPECT_EQ(caller.DorinfoLine13, "");
    write(caller, minutes(0, 45), c.name);
    std::vector<std::string> expected = firstLines(kDorinfoLines, 12);
    expected[10] = " 100";
    expected[11] = " 45";
    EXPECT_EQ(readFile(c.name), dosText(expected));
  }
}

class CallinfoBbsTest : public DropFileFixture {
 protected:
  CallerInfoRecord read(const std::vector<std::string>& lines) {
    return readAsStartUp("CALLINFO.BBS", ReadCallinfoBbs, lines);
  }
  void write(const CallerInfoRecord& caller, const SessionTimes& times) {
    expectResult(WriteCallinfoBbs(path("CALLINFO.BBS"), caller, times), fine());
  }
};

TEST_F(CallinfoBbsTest, ReadsTheCaller) {
  const CallerInfoRecord c = read(kCallinfoLines);
  EXPECT_EQ(c.DropFileKind, DropKind::CallinfoBbs);
  EXPECT_EQ(c.FullName, "JOHN SMITH");
  EXPECT_EQ(c.FirstName, "");
  EXPECT_EQ(c.ConnectSpeed, "9600");
  EXPECT_EQ(c.City, "SPRINGFIELD, IL");
  EXPECT_EQ(c.SecurityLevel, 100);
  EXPECT_EQ(c.TimeLimit, 45);
  EXPECT_EQ(c.GraphicsText, "COLOR");
  EXPECT_EQ(c.ColourGraphics, -1);
  EXPECT_EQ(c.Password, "SECRET");
  EXPECT_EQ(c.UserRecord, 17);
  EXPECT_EQ(c.IsSysop, 0);
  EXPECT_EQ(c.LogonTimeText, "21:05");
  EXPECT_EQ(c.LogonMinute, 21 * 60 + 5);
  EXPECT_EQ(c.FilesToday, 3);
  EXPECT_DOUBLE_EQ(c.DailyDownloadLimitK, 2048);
  EXPECT_DOUBLE_EQ(c.DailyDownloadK, 150.5);
  EXPECT_EQ(c.HomePhone, "217-555-0142");
  EXPECT_EQ(c.LastCallDate, "12-19-93");
  EXPECT_EQ(c.ExpertMode, "N");
  EXPECT_EQ(c.Protocol, "Z");
  EXPECT_EQ(c.LastScanDate, "12/01/93");
  EXPECT_EQ(c.TimesOn, 42);
  EXPECT_EQ(c.PageLength, 24);
  EXPECT_EQ(c.Uploads, 12);
  EXPECT_EQ(c.Downloads, 34);
  EXPECT_EQ(c.ComPortText, "COM2:");
  EXPECT_EQ(c.ComPort, 2);
  EXPECT_EQ(c.BirthDate, "01/15/60");
  EXPECT_EQ(c.PortSpeed, "19200");
  EXPECT_EQ(c.ErrorCorrected, -1);
  EXPECT_EQ(c.Node, 2);
  EXPECT_EQ(c.LocalDisplay, -1);
}

TEST_F(CallinfoBbsTest, ThirtyLinesAreWrittenBackAsThirtySix) {
  const CallerInfoRecord caller = read(firstLines(kCallinfoLines, 30));
  EXPECT_EQ(caller.Node, 1);
  EXPECT_EQ(caller.PortSpeed, "");
  write(caller, minutes(5, 45));
  std::vector<std::string> expected = firstLines(kCallinfoLines, 30);
  const std::vector<std::string> tail = {"", "", "", "", "1", ""};
  expected.insert(expected.end(), tail.begin(), tail.end());
  EXPECT_EQ(readFile("CALLINFO.BBS"), dosText(expected));
}

TEST_F(CallinfoBbsTest, AnMnpLinkCountsOnlyWithALineAfterIt) {
  EXPECT_EQ(read(firstLines(kCallinfoLines, 33)).ErrorCorrected, 0);
  EXPECT_EQ(read(firstLines(kCallinfoLines, 34)).ErrorCorrected, -1);
  auto noLink = firstLines(kCallinfoLines, 34);
  noLink[32] = "V.42BIS";
  EXPECT_EQ(read(noLink).ErrorCorrected, 0);
}

TEST_F(CallinfoBbsTest, LinesWithRulesOfTheirOwn) {
  struct Case {
    const char* name;
    int line;
    const char* text;
    void (*check)(const Record&);
    int writtenLine;
    const char* written;
  } cases[] = {
      {"code 3", 2, "3", [](const Record& c) { EXPECT_EQ(c.ConnectSpeed, "9600"); }, 2, "3"},
      {"code 5 is local", 2, "5", [](const Record& c) { EXPECT_EQ(c.LocalMode, 1); }, 2, "5"},
      {"a speed without code", 2, "14400",
       [](const Record& c) { EXPECT_EQ(c.ConnectSpeed, "14400"); }, 2, "14400"},
      {"a code is compared exactly", 2, " 3",
       [](const Record& c) { EXPECT_EQ(c.ConnectSpeed, " 3"); }, 2, " 3"},
      {"COM2 without colon", 29, "COM2", [](const Record& c) { EXPECT_EQ(c.ComPort, 2); }, 29,
       "COM2"},
      {"COM0 is local", 29, "COM0",
       [](const Record& c) {
         EXPECT_EQ(c.ComPort, 0);
         EXPECT_EQ(c.ConnectSpeed, "LOCAL");
       },
       29, "COM0"},
      {"COM5: is local", 29, "COM5:", [](const Record& c) { EXPECT_EQ(c.ConnectSpeed, "LOCAL"); },
       2, "5"},
      {"line 28 local", 28, " local ",
       [](const Record& c) {
         EXPECT_EQ(c.ConnectSpeed, "LOCAL");
         EXPECT_EQ(c.ComPort, 2);
       },
       28, " local "},
      {"sysop", 8, "1", [](const Record& c) { EXPECT_EQ(c.IsSysop, 1); }, 8, "1"},
      {"colour trimmed", 6, " COLOR ", [](const Record& c) { EXPECT_EQ(c.ColourGraphics, -1); }, 6,
       " COLOR "},
      {"mono", 6, "MONO", [](const Record& c) { EXPECT_EQ(c.ColourGraphics, 0); }, 6, "MONO"},
      {"logon with blanks", 11, " 9:05 rest",
       [](const Record& c) {
         EXPECT_EQ(c.LogonTimeText, "9:05");
         EXPECT_EQ(c.LogonMinute, 9 * 60 + 5);
       },
       11, " 9:05 rest"},
      {"short date", 18, "1/2/93", [](const Record& c) { EXPECT_EQ(c.LastCallDate, "1-2-93"); }, 18,
       "1/2/93"},
      {"carried number", 16, "007.50",
       [](const Record& c) { EXPECT_DOUBLE_EQ(c.CallinfoLine16, 7.5); }, 16, "7.5"},
  };
  for (const auto& test : cases) {
    SCOPED_TRACE(test.name);
    auto lines = kCallinfoLines;
    lines[test.line - 1] = test.text;
    const CallerInfoRecord caller = read(lines);
    test.check(caller);
    write(caller, minutes(5, 45));
    const auto written = SplitDosText(readFile("CALLINFO.BBS"));
    ASSERT_EQ(written.size(), 36u);
    EXPECT_EQ(written[test.writtenLine - 1], test.written);
  }
}

// Binary files whose line ends are too few for the format, however many
// bytes they have.
using DorinfoCallinfoBinaryTest = DropFileFixture;

TEST_F(DorinfoCallinfoBinaryTest, TooFewLinesInBinaryFiles) {
  struct Case {
    const char* file;
    DropFileReader read;
    std::string bytes;
    Expected expected;
  } cases[] = {
      {"DORINFO1.DEF", ReadDorinfoDef,
       std::string(64, '\0') + "\xff\xfe\r\n\x1a\r\n\r\n\r\n\r\n\r\n\r\n\r\n\r\n\r\n\r\n",
       failure(62, 40)},
      {"CALLINFO.BBS", ReadCallinfoBbs, std::string(5000, '\x07') + std::string(3, '\0'),
       failure(62, 20)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    writeFile(c.file, c.bytes);
    CallerInfoRecord caller;
    expectResult(c.read(path(c.file), caller), c.expected);
  }
}

}  // namespace
