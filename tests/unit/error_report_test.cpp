// Run-time failures: the error texts and log lines, the traps that take a
// failure with their module's position, the report on the local screen, the
// error log VANTORY.ERR, and the big letters of the banner.
#include "door/error_report.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <syslog.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "caller_line.h"
#include "door/door.h"
#include "door/error_text.h"
#include "platform/console.h"
#include "platform/keyboard.h"
#include "platform/system_calls.h"
#include "support/scratch_dir.h"

namespace {

std::string readFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

std::string rowText(int row) { return ConsoleRowText(row); }

// Each test runs in a fresh working directory, where the log is written.
class ReportErrorTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_FALSE(dir_.empty());
    ResetDoorTerminal();
    SessionMode.LocalMode = 1;
    CallerInfo.LocalDisplay = 0;
    // Keys cut the banner's and the report's waits short.
    for (int i = 0; i < 4; ++i) ConsolePushKey("x");
  }

  std::string Log() { return readFile(dir_ + "/VANTORY.ERR"); }

  ScratchDir scratch_{"vantory-report-"};
  const std::string& dir_ = scratch_.path();
};

// The date and time of a log line as the clock gives them.
const char* kStamp = R"( ON \d\d-\d\d-\d{4} AT \d\d:\d\d:\d\d\r\n)";

TEST(ErrorText, TableAndUndefinedNumbers) {
  struct Case {
    int number;
    const char* text;
  } cases[] = {
      {1, "NEXT without FOR"},    {6, "Overflow"},
      {11, "Division by Zero"},   {53, "File not found"},
      {61, "Disk Full"},          {62, "Input Past End"},
      {68, "Device unavailable"}, {75, "Path/File access error"},
      {76, "Path not found"},     {8, "Undefined error"},
      {0, "Undefined error"},     {-53, "Undefined error"},
      {77, "Undefined error"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.number);
    EXPECT_EQ(ErrorText(c.number), c.text);
  }
}

TEST(ErrorLogLine, NumbersStandBetweenBlanks) {
  struct Case {
    const char* name;
    int number;
    int position;
    const char* report;
  } cases[] = {
      {"drop file missing", 53, 30, "Vantory: ERROR #  53  in Line 30  ON 12-20-1993 AT 21:05:44"},
      {"game failure", 8, 0, "Vantory: ERROR #  8  in Line 0  ON 12-20-1993 AT 21:05:44"},
      {"output step", 61, 22222, "Vantory: ERROR #  61  in Line 22222  ON 12-20-1993 AT 21:05:44"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(ReportErrorLogLine(c.number, c.position, "12-20-1993", "21:05:44"), c.report);
  }
}

TEST(ReportSwitchesToLocal, OnlyTheStepsBeforeTheConnection) {
  for (int position : {10, 20, 30, 40, 50, 60, 70}) {
    SCOPED_TRACE(position);
    EXPECT_TRUE(ReportSwitchesToLocal(position));
  }
  for (int position : {0, 11, 19, 75, 80, 9907, 9916, 100}) {
    SCOPED_TRACE(position);
    EXPECT_FALSE(ReportSwitchesToLocal(position));
  }
}

TEST_F(ReportErrorTest, MissingDropFileIsShownLocallyLoggedAndNotSentToTheCaller) {
  CallerLine line;
  ASSERT_TRUE(line.Opened());
  SessionMode.LocalMode = 0;
  CallerInfo.LocalDisplay = 0;
  EXPECT_TRUE(EndsProgram([] { ReportError(53, 30); }));
  EXPECT_TRUE(std::regex_match(
      Log(), std::regex(std::string(R"(Vantory: ERROR #  53  in Line 30 )") + kStamp)))
      << Log();
  EXPECT_EQ(line.Received(), "");

  // The session stays local; the record keeps what the drop file said.
  EXPECT_EQ(SessionMode.LocalMode, 1);
  EXPECT_EQ(CallerInfo.LocalMode, 0);
  EXPECT_EQ(CallerInfo.LocalDisplay, 0);
  // Shown whatever LocalDisplay says: an empty line, then the text in blinking bright red and the
  // rest in white.
  EXPECT_EQ(rowText(2).substr(0, 31), "File not found  Aborting.......");
  EXPECT_EQ(ConsoleReadCell(2, 1).attr, ConsoleMakeAttribute(28, 0));
  EXPECT_EQ(ConsoleReadCell(2, 15).attr, ConsoleMakeAttribute(15, 0));
}

TEST_F(ReportErrorTest, LaterPositionsKeepTheSessionRemote) {
  SessionMode.LocalMode = 0;
  CallerInfo.LocalDisplay = 0;
  EXPECT_TRUE(EndsProgram([] { ReportError(62, 9906); }));
  EXPECT_EQ(SessionMode.LocalMode, 0);
  EXPECT_EQ(CallerInfo.LocalDisplay, 0);
  // Shown whatever LocalDisplay says.
  EXPECT_EQ(rowText(2).substr(0, 31), "Input Past End  Aborting.......");
}

TEST_F(ReportErrorTest, UndefinedNumberShownAsSuchAndLoggedWithItsNumber) {
  EXPECT_TRUE(EndsProgram([] { ReportError(8, 0); }));
  EXPECT_TRUE(std::regex_match(
      Log(), std::regex(std::string(R"(Vantory: ERROR #  8  in Line 0 )") + kStamp)))
      << Log();
  EXPECT_EQ(rowText(2).substr(0, 32), "Undefined error  Aborting.......");
}

TEST_F(ReportErrorTest, TwoFailuresLeaveTwoLinesOldestFirst) {
  EXPECT_TRUE(EndsProgram([] { ReportError(53, 30); }));
  ResetDoorTerminal();
  EXPECT_TRUE(EndsProgram([] { ReportError(61, 0); }));
  EXPECT_TRUE(
      std::regex_match(Log(), std::regex(std::string(R"(Vantory: ERROR #  53  in Line 30 )") +
                                         kStamp + R"(Vantory: ERROR #  61  in Line 0 )" + kStamp)))
      << Log();
}

TEST_F(ReportErrorTest, UnwritableLogStillEndsTheProgram) {
  // A directory in the log's place makes the append fail.
  ASSERT_EQ(mkdir("VANTORY.ERR", 0755), 0);
  EXPECT_TRUE(EndsProgram([] { ReportError(53, 30); }));
}

// What went to the system log.
std::vector<std::string> systemLog;

// A disk full for every file while standard error goes into a pipe the
// test reads, and the system log into systemLog.
class StderrOnFullDisk {
 public:
  StderrOnFullDisk() {
    EXPECT_EQ(pipe(ends_), 0);
    saved_ = dup(STDERR_FILENO);
    dup2(ends_[1], STDERR_FILENO);
    Sys().write = [](int fd, const void* data, size_t size) -> ssize_t {
      if (fd == STDERR_FILENO) return RealSystemCalls().write(fd, data, size);
      errno = ENOSPC;
      return -1;
    };
    systemLog.clear();
    Sys().syslog = [](int priority, const char* text) {
      systemLog.push_back(std::to_string(priority) + " " + text);
    };
  }
  ~StderrOnFullDisk() {
    restore();
    close(ends_[0]);
  }
  StderrOnFullDisk(const StderrOnFullDisk&) = delete;
  StderrOnFullDisk& operator=(const StderrOnFullDisk&) = delete;

  // What went to standard error; the disk and standard error are back.
  std::string Stderr() {
    restore();
    std::string text;
    char chunk[512];
    ssize_t got;
    while ((got = read(ends_[0], chunk, sizeof chunk)) > 0)
      text.append(chunk, static_cast<size_t>(got));
    return text;
  }

 private:
  void restore() {
    if (saved_ < 0) return;
    SystemCallsRestore();
    dup2(saved_, STDERR_FILENO);
    close(saved_);
    close(ends_[1]);
    saved_ = -1;
  }
  int ends_[2] = {-1, -1};
  int saved_ = -1;
};

// On a full disk the log line goes to the system log instead, and to
// standard error, where a BBS keeps what a door without a sysop's terminal
// says.
TEST_F(ReportErrorTest, ALineTheDiskHasNoRoomForGoesToTheSystemLogAndStandardError) {
  StderrOnFullDisk disk;
  EXPECT_TRUE(EndsProgram([] { ReportError(61, 4470); }));
  const std::string text = disk.Stderr();
  const std::string line =
      R"(Vantory: ERROR #  61  in Line 4470  ON \d\d-\d\d-\d{4} AT \d\d:\d\d:\d\d \(not logged in VANTORY.ERR: Disk Full\))";
  EXPECT_TRUE(std::regex_match(text, std::regex(line + "\n"))) << text;
  ASSERT_EQ(systemLog.size(), 1u);
  EXPECT_TRUE(std::regex_match(systemLog[0], std::regex(std::to_string(LOG_ERR) + " " + line)))
      << systemLog[0];
  EXPECT_EQ(Log(), "");
}

// With the caller on standard input and output, standard error may be the
// caller's line even before the line is open: the system log alone has it.
TEST_F(ReportErrorTest, NothingGoesToStandardErrorWithTheCallerOnStdio) {
  StderrOnFullDisk disk;
  DoorOptions.line = CallerLineKind::Stdio;
  EXPECT_TRUE(EndsProgram([] { ReportError(61, 4470); }));
  DoorOptions = DoorOptionsRecord{};
  EXPECT_EQ(disk.Stderr(), "");
  ASSERT_EQ(systemLog.size(), 1u);
  EXPECT_NE(systemLog[0].find("Vantory: ERROR #  61  in Line 4470  ON "), std::string::npos)
      << systemLog[0];
  EXPECT_EQ(Log(), "");
}

TEST_F(ReportErrorTest, InnermostArmedTrapTakesTheFailure) {
  struct Case {
    const char* name;
    void (*raise)();
    const char* logged;
    bool banner;
  } cases[] = {
      {"door core trap shows the banner",
       [] {
         TrapScope trap(Module::Vantory, 10);
         RaiseRuntimeError(53);
       },
       "Vantory: ERROR #  53  in Line 10 ", true},
      {"a reader inside the start-up",
       [] {
         TrapScope outer(Module::Vantory, 13);
         TrapScope inner(Module::Getsys, 30);
         RaiseRuntimeError(53);
       },
       "Vantory: ERROR #  53  in Line 30 ", false},
      {"the outer trap again after the inner scope ended",
       [] {
         TrapScope outer(Module::Vantory, 9907);
         { TrapScope inner(Module::Getsys, 75); }
         RaiseRuntimeError(62);
       },
       "Vantory: ERROR #  62  in Line 9907 ", true},
      {"the game's trap reports position 0",
       [] {
         TrapScope trap(Module::Tickora);
         PlacePosition(Module::Vantory, 9906);
         RaiseRuntimeError(6);
       },
       "Vantory: ERROR #  6  in Line 0 ", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::remove("VANTORY.ERR");
    ResetDoorTerminal();
    for (int i = 0; i < 4; ++i) ConsolePushKey("x");
    EXPECT_TRUE(EndsProgram(c.raise));
    EXPECT_TRUE(std::regex_match(Log(), std::regex(std::string(c.logged) + kStamp))) << Log();
    bool blockSeen = false;
    for (int row = 8; row <= 15; ++row)
      for (int col = 15; col <= 62; ++col) {
        const ConsoleCell cell = ConsoleReadCell(row, col);
        if (cell.ch == 219 && cell.attr == 12) blockSeen = true;
      }
    EXPECT_EQ(blockSeen, c.banner);
  }
}

TEST(BigText, ErrorBannerCellsFollowTheFont) {
  ConsoleReset();
  // Unset pixels leave what was on the screen.
  for (int row = 1; row <= kConsoleRows; ++row)
    for (int col = 1; col <= kConsoleCols; ++col) ConsoleWriteCell(row, col, 'x', 7);
  BigText("ERROR!", "", 8, 15, 12);
  const std::string text = "ERROR!";
  int drawn = 0;
  for (int row = 1; row <= kConsoleRows; ++row) {
    for (int col = 1; col <= kConsoleCols; ++col) {
      bool set = false;
      if (row >= 8 && row <= 15 && col >= 15 && col <= 62) {
        const int i = (col - 15) / 8;
        const int k = (col - 15) % 8;
        const unsigned char bits = ConsoleFontGlyph(static_cast<unsigned char>(text[i]))[row - 8];
        set = (bits & (0x80 >> k)) != 0;
      }
      const ConsoleCell cell = ConsoleReadCell(row, col);
      SCOPED_TRACE(testing::Message() << "row " << row << " col " << col);
      if (set) {
        ++drawn;
        EXPECT_EQ(cell.ch, 219);
        EXPECT_EQ(cell.attr, 12);
      } else {
        EXPECT_EQ(cell.ch, 'x');
        EXPECT_EQ(cell.attr, 7);
      }
    }
  }
  EXPECT_GT(drawn, 6 * 8) << "the font draws the letters";
}

TEST(BigText, GivenBlockAndEmptyText) {
  ConsoleReset();
  BigText("", "", 1, 1, 12);
  for (int row = 1; row <= kConsoleRows; ++row)
    EXPECT_EQ(ConsoleRowText(row), std::string(80, ' '));

  BigText("I", "*", 3, 70, 0x1E);
  const unsigned char* glyph = ConsoleFontGlyph('I');
  for (int r = 0; r < 8; ++r) {
    for (int k = 0; k < 8; ++k) {
      const ConsoleCell cell = ConsoleReadCell(3 + r, 70 + k);
      const bool set = (glyph[r] & (0x80 >> k)) != 0;
      EXPECT_EQ(cell.ch, set ? '*' : ' ') << r << "," << k;
      if (set) {
        EXPECT_EQ(cell.attr, 0x1E);
      }
    }
  }
}

TEST(BigText, CellsPastTheScreenEdgeAreLeftOut) {
  ConsoleReset();
  BigText("ERROR!", "", 22, 60, 12);
  // Columns 60..80 of rows 22..25 only; nothing wrapped onto other rows.
  for (int row = 1; row < 22; ++row) EXPECT_EQ(ConsoleRowText(row), std::string(80, ' '));
  for (int row = 22; row <= 25; ++row)
    EXPECT_EQ(ConsoleRowText(row).substr(0, 59), std::string(59, ' '));
}

}  // namespace
