// CHAIN.TXT and SFDOORS.DAT: a BBS's file read into the caller record, the
// lines whose reading has a rule of its own, the session's values in the
// written file, and the line counts each format refuses. What every format
// does alike is in drop_file_formats_test.cpp.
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

class ChainTxtTest : public DropFileFixture {
 protected:
  CallerInfoRecord read(const std::vector<std::string>& lines) {
    return readAsStartUp("CHAIN.TXT", ReadChainTxt, lines);
  }
  void write(const CallerInfoRecord& caller, const SessionTimes& times) {
    expectResult(WriteChainTxt(path("CHAIN.TXT"), caller, times), fine());
  }
};

TEST_F(ChainTxtTest, ReadsTheCaller) {
  const CallerInfoRecord c = read(kChainLines);
  EXPECT_EQ(c.DropFileKind, DropKind::ChainTxt);
  EXPECT_EQ(c.UserRecord, 5);
  EXPECT_EQ(c.Alias, "Moneybags");
  EXPECT_EQ(c.FullName, "John Smith");
  EXPECT_EQ(c.FirstName, "John");
  EXPECT_EQ(c.LastCallDate, "12/19/93");
  EXPECT_EQ(c.PageLength, 25);
  EXPECT_EQ(c.SecurityLevel, 100);
  EXPECT_EQ(c.IsSysop, 0);
  EXPECT_EQ(c.ColourGraphics, -1);
  EXPECT_EQ(c.TimeLimit, 60);
  EXPECT_EQ(c.ConnectSpeed, "14400");
  EXPECT_EQ(c.ComPortText, "1");
  EXPECT_EQ(c.ComPort, 1);
  EXPECT_EQ(c.SystemName, "Chalkboard BBS");
  EXPECT_EQ(c.ChainSysopText, "The Sysop");
  EXPECT_EQ(c.LogonSeconds, 75600);
  EXPECT_DOUBLE_EQ(c.UploadK, 1500);
  EXPECT_EQ(c.Uploads, 12);
  EXPECT_DOUBLE_EQ(c.DownloadK, 2750.5);
  EXPECT_EQ(c.Downloads, 34);
  EXPECT_EQ(c.LineSettings, "14400,N,8,1");
  EXPECT_EQ(c.LocalDisplay, -1);
  EXPECT_EQ(c.Node, 1);
  EXPECT_EQ(c.TimesOn, 0);
  // Minutes used count from the logon the file gives (21:00).
  EXPECT_EQ(c.LogonMinute, 21 * 60);
  EXPECT_EQ(c.LogonTimeText, "21:00");
}

TEST_F(ChainTxtTest, TwentyOneLineFileIsWrittenBackWithThirty) {
  const ClockReading before = ReadClock();
  const CallerInfoRecord caller = read(firstLines(kChainLines, 21));
  const ClockReading after = ReadClock();
  EXPECT_EQ(caller.ChainSysopText, "0");
  EXPECT_EQ(caller.SystemName, "");
  // No logon time in the file: minutes are counted from the door's start.
  EXPECT_TRUE(caller.LogonMinute == before.minuteOfDay || caller.LogonMinute == after.minuteOfDay);
  EXPECT_EQ(caller.LogonTimeText.size(), 5u);

  write(caller, minutes(3, 10));
  std::vector<std::string> expected = firstLines(kChainLines, 21);
  expected[0] = " 5";
  expected[2] = "John Smith";
  expected[9] = " 25";
  expected[10] = " 100";
  expected[11] = " 0";
  expected[12] = " 0";
  expected[15] = " 600";
  expected[20] = " 1";
  const std::vector<std::string> tail = {"", "0", " 0", " 180", " 0", " 0", " 0", " 0", ""};
  expected.insert(expected.end(), tail.begin(), tail.end());
  EXPECT_EQ(readFile("CHAIN.TXT"), dosText(expected));
}

TEST_F(ChainTxtTest, LinesWithRulesOfTheirOwn) {
  struct Case {
    const char* name;
    int line;
    const char* text;
    void (*check)(const Record&);
    int writtenLine;  // 0: nothing to check in the written file
    const char* written;
  } cases[] = {
      {"single name", 3, "Cher", [](const Record& c) { EXPECT_EQ(c.FirstName, ""); }, 3, "Cher"},
      {"3599 seconds", 16, "3599", [](const Record& c) { EXPECT_EQ(c.TimeLimit, 59); }, 0, nullptr},
      {"local keyboard", 20, "KB",
       [](const Record& c) {
         EXPECT_EQ(c.ConnectSpeed, "LOCAL");
         EXPECT_EQ(c.LocalMode, 1);
       },
       20, "KB"},
      {"speed with blanks", 20, " 2400 ",
       [](const Record& c) { EXPECT_EQ(c.ConnectSpeed, "2400"); }, 20, " 2400 "},
      {"ANSI 10", 14, "10", [](const Record& c) { EXPECT_EQ(c.ColourGraphics, -1); }, 14, "1"},
      {"no ANSI", 14, "0", [](const Record& c) { EXPECT_EQ(c.ColourGraphics, 0); }, 14, "0"},
      {"ANSI 2", 14, "2", [](const Record& c) { EXPECT_EQ(c.ColourGraphics, 0); }, 14, "0"},
      {"sysop", 13, "1", [](const Record& c) { EXPECT_EQ(c.IsSysop, 1); }, 13, " 1"},
      {"negative user number", 1, "-3", [](const Record& c) { EXPECT_EQ(c.UserRecord, -3); }, 1,
       "-3"},
      {"logon out of the day", 24, "90000", [](const Record& c) { EXPECT_NE(c.LogonMinute, 1500); },
       24, " 90000"},
  };
  for (const auto& test : cases) {
    SCOPED_TRACE(test.name);
    auto lines = kChainLines;
    lines[test.line - 1] = test.text;
    const CallerInfoRecord caller = read(lines);
    test.check(caller);
    write(caller, minutes(5, 45));
    const auto written = SplitDosText(readFile("CHAIN.TXT"));
    ASSERT_EQ(written.size(), 30u);
    if (test.writtenLine != 0) {
      EXPECT_EQ(written[test.writtenLine - 1], test.written);
    }
  }
}

TEST_F(ChainTxtTest, SessionValuesReachTheWrittenFile) {
  CallerInfoRecord caller = read(kChainLines);
  caller.LocalMode = 1;
  caller.IsSysop = 1;
  write(caller, minutes(0, 600));
  const auto written = SplitDosText(readFile("CHAIN.TXT"));
  ASSERT_EQ(written.size(), 30u);
  EXPECT_EQ(written[15], " 36000");
  EXPECT_EQ(written[14], "0");  // not remote
  EXPECT_EQ(written[12], " 1");
}

class SfdoorsDatTest : public DropFileFixture {
 protected:
  CallerInfoRecord read(const std::vector<std::string>& lines) {
    return readAsStartUp("SFDOORS.DAT", ReadSfdoorsDat, lines);
  }
  void write(const CallerInfoRecord& caller, const SessionTimes& times) {
    expectResult(WriteSfdoorsDat(path("SFDOORS.DAT"), caller, times), fine());
  }
};

TEST_F(SfdoorsDatTest, ReadsTheCaller) {
  const ClockReading before = ReadClock();
  const CallerInfoRecord c = read(kSfdoorsLines);
  const ClockReading after = ReadClock();
  EXPECT_EQ(c.DropFileKind, DropKind::SfdoorsDat);
  EXPECT_EQ(c.UserRecord, 17);
  EXPECT_EQ(c.FullName, "Jane Doe");
  EXPECT_EQ(c.Password, "SECRET");
  EXPECT_EQ(c.FirstName, "Jane");
  EXPECT_EQ(c.ConnectSpeed, "2400");
  EXPECT_EQ(c.ComPortText, "2");
  EXPECT_EQ(c.ComPort, 2);
  EXPECT_EQ(c.TimeLimit, 45);
  EXPECT_EQ(c.AnsiTerminal, -1);
  EXPECT_EQ(c.ColourGraphics, -1);
  EXPECT_EQ(c.SecurityLevel, 50);
  EXPECT_EQ(c.Uploads, 3);
  EXPECT_EQ(c.Downloads, 7);
  EXPECT_EQ(c.LogonSeconds, 75600);
  EXPECT_EQ(c.LogonTimeText, "21:0");
  EXPECT_EQ(c.ErrorCorrected, 1);
  EXPECT_EQ(c.Node, 2);
  EXPECT_DOUBLE_EQ(c.DailyDownloadK, 150.5);
  EXPECT_DOUBLE_EQ(c.UploadK, 1500);
  EXPECT_DOUBLE_EQ(c.DownloadK, 2750.25);
  EXPECT_EQ(c.HomePhone, "217-555-0142");
  EXPECT_EQ(c.City, "Springfield, IL");
  EXPECT_EQ(c.LocalDisplay, -1);
  EXPECT_EQ(c.TimesOn, 1);
  // The logon minute and the last call are the door's start.
  EXPECT_TRUE(c.LogonMinute == before.minuteOfDay || c.LogonMinute == after.minuteOfDay);
  auto shortDate = [](const ClockReading& r) { return r.date.substr(0, 6) + r.date.substr(8, 2); };
  EXPECT_TRUE(c.LastCallDate == shortDate(before) || c.LastCallDate == shortDate(after))
      << c.LastCallDate;
}

TEST_F(SfdoorsDatTest, LinesWithRulesOfTheirOwn) {
  struct Case {
    const char* name;
    int line;
    const char* text;
    void (*check)(const Record&);
    const char* written;  // the line written back
  } cases[] = {
      {"local speed", 5, "0",
       [](const Record& c) {
         EXPECT_EQ(c.ConnectSpeed, "LOCAL");
         EXPECT_EQ(c.LocalMode, 1);
       },
       "0"},
      {"speed with words", 5, "2400 BAUD",
       [](const Record& c) { EXPECT_EQ(c.ConnectSpeed, "2400 BAUD"); }, "2400 BAUD"},
      {"no zero padding", 15, "32700", [](const Record& c) { EXPECT_EQ(c.LogonTimeText, "9:5"); },
       "32700"},
      {"lower-case true", 21, "true", [](const Record& c) { EXPECT_EQ(c.ErrorCorrected, 1); },
       "TRUE"},
      {"true with a blank", 21, "TRUE ", [](const Record& c) { EXPECT_EQ(c.ErrorCorrected, 0); },
       "FALSE"},
      {"ANSI trimmed", 10, " true ",
       [](const Record& c) {
         EXPECT_EQ(c.AnsiTerminal, -1);
         EXPECT_EQ(c.ColourGraphics, -1);
       },
       " true "},
      {"no ANSI", 10, "FALSE",
       [](const Record& c) {
         EXPECT_EQ(c.AnsiTerminal, 0);
         EXPECT_EQ(c.ColourGraphics, 0);
       },
       "FALSE"},
      {"line 27 is always 0", 27, "55", [](const CallerInfoRecord&) {}, "0"},
  };
  for (const auto& test : cases) {
    SCOPED_TRACE(test.name);
    auto lines = kSfdoorsLines;
    lines[test.line - 1] = test.text;
    const CallerInfoRecord caller = read(lines);
    test.check(caller);
    write(caller, minutes(5, 45));
    const auto written = SplitDosText(readFile("SFDOORS.DAT"));
    ASSERT_EQ(written.size(), 32u);
    EXPECT_EQ(written[test.line - 1], test.written);
  }
}

// The line counts each format refuses beyond the one the formats share.
using ChainSfdoorsLinesTest = DropFileFixture;

TEST_F(ChainSfdoorsLinesTest, LineCountsOfTheirOwnAreRefused) {
  struct Case {
    const char* name;
    const char* file;
    DropFileReader read;
    std::string bytes;
    Expected expected;
  } cases[] = {
      // CHAIN.TXT has 21 lines, or the nine after them in full.
      {"22 lines", "CHAIN.TXT", ReadChainTxt, dosText(firstLines(kChainLines, 22)),
       failure(62, 130)},
      {"25 lines", "CHAIN.TXT", ReadChainTxt, dosText(firstLines(kChainLines, 25)),
       failure(62, 130)},
      {"29 lines", "CHAIN.TXT", ReadChainTxt, dosText(firstLines(kChainLines, 29)),
       failure(62, 130)},
      {"binary CHAIN.TXT", "CHAIN.TXT", ReadChainTxt,
       std::string("\x00\x01\x02\xfe\xff\x1a\r\n\r\n", 10), failure(62, 130)},
      // The end mark ends the file, whatever follows it.
      {"end mark after line 19", "SFDOORS.DAT", ReadSfdoorsDat,
       dosText(firstLines(kSfdoorsLines, 19)) + "\x1a" + dosText(kSfdoorsLines), failure(62, 120)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    writeFile(c.file, c.bytes);
    CallerInfoRecord caller;
    expectResult(c.read(path(c.file), caller), c.expected);
  }
}

}  // namespace
