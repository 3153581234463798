// DOOR.SYS and USERINFO.DAT: every line read into the caller record, the
// lines with rules of their own, how numbers and toggles are written back,
// and USERINFO.DAT's overrides on the DOOR.SYS beside it. What every format
// does alike is in drop_file_formats_test.cpp.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "drop_file_fixture.h"
#include "drop_file_samples.h"
#include "dropfiles/drop_files.h"
#include "records/caller_info.h"
#include "records/conversions.h"
#include "records/session_times.h"

namespace {

using namespace drop_file_test;

SessionTimes minutesLeft(int left) {
  SessionTimes times;
  times.timeLeft = static_cast<int16_t>(left);
  return times;
}

class DropFileTest : public DropFileFixture {
 protected:
  DropFileTest() : DropFileFixture("door_sys_test") {}

  // Reads the lines as DOOR.SYS into a fresh record; the read must go well.
  CallerInfoRecord readDoorSys(const std::vector<std::string>& lines) {
    return readAsStartUp("DOOR.SYS", ReadDoorSys, lines);
  }
  void writeDoorSys(const CallerInfoRecord& caller, const SessionTimes& times) {
    expectResult(WriteDoorSys(path("DOOR.SYS"), caller, times), fine());
  }

  std::vector<std::string> writtenLines(const std::string& name) {
    std::string bytes = readFile(name);
    std::vector<std::string> lines;
    size_t pos = 0;
    while (pos < bytes.size()) {
      size_t end = bytes.find("\r\n", pos);
      if (end == std::string::npos) {
        lines.push_back(bytes.substr(pos) + "<no line end>");
        break;
      }
      lines.push_back(bytes.substr(pos, end - pos));
      pos = end + 2;
    }
    return lines;
  }
};

using DoorSysTest = DropFileTest;

TEST_F(DoorSysTest, ReadsEveryLineIntoTheCallerRecord) {
  const CallerInfoRecord c = readDoorSys(kDoorSysLines);
  EXPECT_EQ(c.DropFileKind, DropKind::DoorSys);
  EXPECT_EQ(c.ComPortText, "COM2:");
  EXPECT_EQ(c.ComPort, 2);
  EXPECT_EQ(c.ConnectSpeed, "14400");
  EXPECT_EQ(c.DoorSysSpeedText, "14400");
  EXPECT_EQ(c.LineSettings, "8");
  EXPECT_EQ(c.DataBits, 8);
  EXPECT_EQ(c.Node, 1);
  EXPECT_EQ(c.PortSpeed, "19200");
  EXPECT_EQ(c.LocalDisplay, -1);
  EXPECT_EQ(c.PrinterOn, 0);
  EXPECT_EQ(c.PageBell, -1);
  EXPECT_EQ(c.CallerAlarm, -1);
  EXPECT_EQ(c.FullName, "JOHN Q PUBLIC");
  EXPECT_EQ(c.City, "SPRINGFIELD, IL");
  EXPECT_EQ(c.HomePhone, "217-555-0142");
  EXPECT_EQ(c.DataPhone, "217-555-0199");
  EXPECT_EQ(c.Password, "SECRET");
  EXPECT_EQ(c.SecurityLevel, 110);
  EXPECT_EQ(c.TimesOn, 42);
  EXPECT_EQ(c.LastCallDate, "07-04-93");
  EXPECT_EQ(c.SecondsLeftText, "3600");
  EXPECT_EQ(c.TimeLimit, 45);
  EXPECT_EQ(c.GraphicsText, "GR");
  EXPECT_EQ(c.ColourGraphics, -1);
  EXPECT_EQ(c.PageLength, 24);
  EXPECT_EQ(c.ExpertMode, "N");
  EXPECT_EQ(c.ConferencesJoined, "1,2,5");
  EXPECT_EQ(c.CurrentConference, "5");
  EXPECT_EQ(c.ExpirationDate, "12/31/99");
  EXPECT_EQ(c.UserRecord, 17);
  EXPECT_EQ(c.IsSysop, 0);
  EXPECT_EQ(c.Protocol, "Z");
  EXPECT_EQ(c.Uploads, 12);
  EXPECT_EQ(c.Downloads, 34);
  EXPECT_DOUBLE_EQ(c.DailyDownloadK, 150.5);
  EXPECT_DOUBLE_EQ(c.DailyDownloadLimitK, 2048);
  EXPECT_EQ(c.BirthDate, "01/15/60");
  EXPECT_EQ(c.MainDirectory, "C:\\BBS\\MAIN");
  EXPECT_EQ(c.GenDirectory, "C:\\BBS\\GEN");
  EXPECT_EQ(c.SysopNameText, "Sysop Sam");
  EXPECT_EQ(c.Alias, "JQP");
  EXPECT_EQ(c.EventTime, "02:00");
  EXPECT_EQ(c.ErrorCorrected, 1);
  EXPECT_EQ(c.AnsiNgText, "Y");
  EXPECT_EQ(c.RecordLockingText, "N");
  EXPECT_EQ(c.DefaultColour, 7);
  EXPECT_EQ(c.TimeCredits, 0);
  EXPECT_EQ(c.LastScanDate, "07/01/93");
  EXPECT_EQ(c.LogonTimeText, "21:05");
  EXPECT_EQ(c.LogonMinute, 21 * 60 + 5);
  EXPECT_EQ(c.LastCallTimeText, "18:30");
  EXPECT_EQ(c.MaxDailyFiles, 9999);
  EXPECT_EQ(c.FilesToday, 3);
  EXPECT_DOUBLE_EQ(c.UploadK, 1500);
  EXPECT_DOUBLE_EQ(c.DownloadK, 2750.25);
  EXPECT_EQ(c.Comment, "Likes stocks, a lot");
  EXPECT_EQ(c.DoorsOpened, 4);
  EXPECT_EQ(c.MessagesLeft, 12);
  EXPECT_EQ(c.FirstName, "");
}

TEST_F(DoorSysTest, NumbersAreWrittenAsNumberLines) {
  CallerInfoRecord caller = readDoorSys(kDoorSysLines);
  caller.DailyDownloadK = 1000.5;
  caller.UploadK = 0.25;
  caller.DownloadK = 12345678901234567.0;
  caller.SecurityLevel = -1;
  caller.ErrorCorrected = -1;  // on, but not the value the format names
  writeDoorSys(caller, minutesLeft(-3));
  auto lines = writtenLines("DOOR.SYS");
  ASSERT_EQ(lines.size(), 52u);
  EXPECT_EQ(lines[29], "1000.5");
  EXPECT_EQ(lines[47], ".25");
  EXPECT_EQ(lines[48], "1.234567890123457D+16");
  EXPECT_EQ(lines[14], "-1");
  EXPECT_EQ(lines[18], "-3");
  EXPECT_EQ(lines[37], "N");
}

TEST_F(DoorSysTest, OnlyComOneToFourWithAColonNameAPort) {
  struct Case {
    const char* line1;
    int port;
    const char* speed;
  } cases[] = {
      {"COM1:", 1, "14400"}, {"COM4:", 4, "14400"}, {" COM3: ", 3, "14400"},
      {"COM0:", 0, "LOCAL"}, {"COM1", 0, "LOCAL"},  {"com1:", 0, "LOCAL"},
      {"COM5:", 0, "LOCAL"}, {"", 0, "LOCAL"},      {"LOCAL", 0, "LOCAL"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line1);
    auto lines = kDoorSysLines;
    lines[0] = c.line1;
    const CallerInfoRecord caller = readDoorSys(lines);
    EXPECT_EQ(caller.ComPort, c.port);
    EXPECT_EQ(caller.ConnectSpeed, c.speed);
    writeDoorSys(caller, minutesLeft(45));
    auto written = writtenLines("DOOR.SYS");
    ASSERT_EQ(written.size(), 52u);
    EXPECT_EQ(written[0], TrimBlanks(c.line1));
    EXPECT_EQ(written[1], "14400");  // the speed line comes back unchanged
  }
}

TEST_F(DoorSysTest, LinesWithDerivedFields) {
  struct Case {
    const char* name;
    int line;
    const char* text;
  } cases[] = {
      {"not GR", 20, "NG"},
      {"sysop", 26, "1"},
      {"short date", 17, "7/4/93"},
      {"no date", 17, ""},
      {"seconds in logon", 44, "21:05:59"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto lines = kDoorSysLines;
    lines[c.line - 1] = c.text;
    const CallerInfoRecord caller = readDoorSys(lines);
    switch (c.line) {
      case 20:
        EXPECT_EQ(caller.ColourGraphics, 0);
        EXPECT_EQ(caller.GraphicsText, "NG");
        break;
      case 26:
        EXPECT_EQ(caller.UserRecord, 1);
        EXPECT_EQ(caller.IsSysop, 1);
        break;
      case 17:
        // Characters 1-2, 4-5 and the last two, whatever they hold.
        EXPECT_EQ(caller.LastCallDate, std::string(c.text).empty() ? "--" : "7/-/9-93");
        break;
      case 44:
        // The minute is taken from the first and the last two characters.
        EXPECT_EQ(caller.LogonTimeText, "21:05:59");
        EXPECT_EQ(caller.LogonMinute, 21 * 60 + 59);
        break;
    }
  }
}

TEST_F(DoorSysTest, ExtraLinesAreReadButOnlyFiftyTwoWritten) {
  auto lines = kDoorSysLines;
  lines.push_back("line 53");
  lines.push_back("line 54");
  const CallerInfoRecord caller = readDoorSys(lines);
  EXPECT_EQ(caller.MessagesLeft, 12);
  writeDoorSys(caller, minutesLeft(45));
  auto written = writtenLines("DOOR.SYS");
  ASSERT_EQ(written.size(), 52u);
  EXPECT_EQ(written[51], "12");
}

TEST_F(DoorSysTest, AcceptsLineFeedsAndAnEndOfFileMark) {
  std::string bytes;
  for (const auto& line : kDoorSysLines) bytes += line + "\n";
  writeFile("DOOR.SYS", bytes +
                            "\x1A"
                            "garbage after the end\r\n");
  CallerInfoRecord caller;
  expectResult(ReadDoorSys(path("DOOR.SYS"), caller), fine());
  EXPECT_EQ(caller.FullName, "JOHN Q PUBLIC");
  EXPECT_EQ(caller.MessagesLeft, 12);
}

TEST_F(DoorSysTest, ExistingFileKeepsItsNameOnDisk) {
  writeFile("door.sys", dosText(kDoorSysLines));
  const std::string upperCasePath = UpperCase(dir_) + "/DOOR.SYS";
  CallerInfoRecord caller;
  expectResult(ReadDoorSys(upperCasePath, caller), fine());
  EXPECT_EQ(caller.FullName, "JOHN Q PUBLIC");
  expectResult(WriteDoorSys(upperCasePath, caller, minutesLeft(7)), fine());
  EXPECT_FALSE(fs::exists(dir_ + "/DOOR.SYS"));
  auto written = writtenLines("door.sys");
  ASSERT_EQ(written.size(), 52u);
  EXPECT_EQ(written[18], "7");
}

TEST_F(DoorSysTest, WriterCreatesAMissingFile) {
  CallerInfoRecord caller;
  caller.ComPortText = "COM1:";
  caller.FullName = "Jane Doe";
  caller.ErrorCorrected = 1;
  caller.LocalDisplay = -1;
  writeDoorSys(caller, minutesLeft(20));
  auto written = writtenLines("DOOR.SYS");
  ASSERT_EQ(written.size(), 52u);
  EXPECT_EQ(written[0], "COM1:");
  EXPECT_EQ(written[5], "Y");
  EXPECT_EQ(written[9], "Jane Doe");
  EXPECT_EQ(written[18], "20");
  EXPECT_EQ(written[29], "0");
  EXPECT_EQ(written[37], "Y");
}

using UserinfoDatTest = DropFileTest;

TEST_F(UserinfoDatTest, ReadsTheDoorSysBesideItFirstAndOverridesIt) {
  writeFile("DOOR.SYS", dosText(kDoorSysLines));
  const CallerInfoRecord c = readAsStartUp("USERINFO.DAT", ReadUserinfoDat, kUserinfoLines);
  EXPECT_EQ(c.DropFileKind, DropKind::UserinfoDat);
  EXPECT_EQ(c.FullName, "Jane Doe");
  EXPECT_EQ(c.ConnectSpeed, "LOCAL");
  EXPECT_EQ(c.ComPort, 2);  // the start-up decides the session by the speed
  EXPECT_EQ(c.LocalMode, 1);
  EXPECT_EQ(c.AnsiNgText, "N");
  EXPECT_EQ(c.ErrorCorrected, 1);
  EXPECT_EQ(c.LogonTimeText, "09:15");
  EXPECT_EQ(c.LogonMinute, 9 * 60 + 15);
  EXPECT_EQ(c.TimeLimit, 60);
  EXPECT_EQ(c.Alias, "JD");
  EXPECT_EQ(c.SecurityLevel, 110);  // kept from DOOR.SYS
}

TEST_F(UserinfoDatTest, LinesAreTakenAsRead) {
  auto lines = kUserinfoLines;
  lines[0] = " Jane Doe ";
  lines[4] = "y";
  lines[5] = " 7:05";
  lines[14] = "";
  writeFile("DOOR.SYS", dosText(kDoorSysLines));
  const CallerInfoRecord caller = readAsStartUp("USERINFO.DAT", ReadUserinfoDat, lines);
  EXPECT_EQ(caller.FullName, " Jane Doe ");
  EXPECT_EQ(caller.ErrorCorrected, 0);
  EXPECT_EQ(caller.LogonTimeText, "7:05");
  EXPECT_EQ(caller.LogonMinute, 7 * 60 + 5);
  EXPECT_EQ(caller.Alias, "");
}

// A DOOR.SYS beside USERINFO.DAT that cannot be read answers as DOOR.SYS
// would (its position, its path), and USERINFO.DAT is not looked at.
TEST_F(UserinfoDatTest, TheDoorSysBesideItAnswersForItself) {
  struct Case {
    const char* name;
    bool present;
    std::string doorSys;
    Expected expected;
  } cases[] = {
      {"missing", false, "", failure(53, 30)},
      {"51 lines", true, dosText(firstLines(kDoorSysLines, 51)), failure(62, 30)},
      {"11 bytes", true, "COM1:\r\n24\r\n", tooShort("Error reading {path}", 3, -1)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    clearDir();
    if (c.present) writeFile("DOOR.SYS", c.doorSys);
    writeFile("USERINFO.DAT", "");  // would be refused
    CallerInfoRecord caller;
    expectResult(ReadUserinfoDat(path("USERINFO.DAT"), caller), c.expected, path("DOOR.SYS"));
  }
}

TEST_F(UserinfoDatTest, TheWriterWritesTheDoorSysBesideIt) {
  CallerInfoRecord caller;
  caller.ComPortText = "COM0:";
  caller.FullName = "Jane Doe";
  expectResult(WriteUserinfoDat(path("USERINFO.DAT"), caller, minutesLeft(9)), fine());
  EXPECT_EQ(fileNames(), std::vector<std::string>{"DOOR.SYS"});
  const auto written = writtenLines("DOOR.SYS");
  ASSERT_EQ(written.size(), 52u);
  EXPECT_EQ(written[0], "COM0:");
  EXPECT_EQ(written[9], "Jane Doe");
  EXPECT_EQ(written[18], "9");
}

}  // namespace
