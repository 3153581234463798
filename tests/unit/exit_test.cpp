// The door's normal end: the centred closing messages as the caller receives
// them, the drop file written back by kind with the caller's minutes, a
// writer's failure reported, the pending error in the log, and an exit that a
// carrier loss during its own messages cannot restart.
#include "door/exit.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "caller_line.h"
#include "door/door.h"
#include "dropfiles/drop_files.h"
#include "platform/console.h"
#include "platform/files.h"
#include "platform/keyboard.h"
#include "platform/serial.h"
#include "records/session_times.h"
#include "support/fake_clock.h"

namespace {

namespace fs = std::filesystem;

TEST(ClosingIndent, HalfGoesToTheEvenNeighbour) {
  struct Case {
    const char* name;
    size_t length;
    int indent;
  } cases[] = {
      {"the door's own name (26.5)", 27, 26},
      {"even remainder", 26, 27},
      {"27.5 rounds up", 25, 28},
      {"25.5 rounds down", 29, 26},
      {"78 characters", 78, 1},
      {"longer text measured as 78", 120, 1},
      {"79 characters", 79, 1},
      {"empty", 0, 40},
      {"39.5", 1, 40},
      {"38.5", 3, 38},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(ClosingIndent(std::string(c.length, 'x')), c.indent);
  }
  EXPECT_EQ(ClosingIndent("Thank YOU FOR USING Tickora"), 26);
}

std::string readFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

class DoorExitTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/vantory-exit-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    dir_ = pattern;
    savedCwd_ = fs::current_path();
    fs::current_path(dir_);
    ResetDoorTerminal();
    CallerInfo.DoorName = "Tickora";
    CallerInfo.DropFileKind = DropKind::None;
    DoorConfig.BoardName = "  Test BBS  ";
    DoorConfig.DropFilePath = "C:\\BBS\\DOOR.SYS";
  }
  void TearDown() override {
    fs::current_path(savedCwd_);
    fs::remove_all(dir_);
  }

  void Exit(const char* mode) {
    EXPECT_TRUE(EndsProgram([mode] { DoorExit(mode); }));
  }
  std::string Screen() {
    std::string text;
    for (int row = 1; row <= kConsoleRows; ++row) text += ConsoleRowText(row) + "\n";
    return text;
  }

  fs::path dir_;
  fs::path savedCwd_;
};

std::string Blanks(size_t n) { return std::string(n, ' '); }

TEST_F(DoorExitTest, ClosingMessagesOnlyForY) {
  const std::string ansi = "\r\n\r\n" + Esc("[3;1f") + Esc("[1;33;40m") + Blanks(26) +
                           "Thank you for using " + Esc("[1;31;40m") + "Tickora" + Esc("[0m") +
                           Esc("[1;33;40m") + "\r\n" + "\r\n" + Esc("[5;1f") + Esc("[1;36;40m") +
                           Blanks(22) + "Please wait while " + Esc("[1;35;40m") + "Test BBS" +
                           Esc("[0m") + Esc("[1;36;40m") + " reloads." + Esc("[5;60f") +
                           Esc("[1;37;40m") + " " + "\r\n" + "\r\n\r\n" + Esc("[0m");
  const std::string plain = "\r\n\r\n" + Blanks(26) + "Thank you for using Tickora\r\n\r\n" +
                            Blanks(22) + "Please wait while Test BBS reloads. \r\n\r\n\r\n";
  struct Case {
    const char* mode;
    bool ansiTerminal;
    std::string sent;
  } cases[] = {
      {"Y", true, ansi}, {"y", false, plain}, {"N", true, ""}, {"", true, ""}, {"yes", true, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.mode);
    CallerLine line;
    ASSERT_TRUE(line.Opened());
    ResetDoorTerminal();
    CallerInfo.AnsiTerminal = c.ansiTerminal ? -1 : 0;
    CallerInfo.LocalDisplay = 0;
    Exit(c.mode);
    EXPECT_EQ(line.Received(), c.sent);
    // Without a drop file read, the notice is for the sysop only.
    EXPECT_NE(Screen().find("Error writing C:\\BBS\\DOOR.SYS"), std::string::npos);
  }
}

TEST_F(DoorExitTest, UserinfoSessionWritesTheDoorSysBesideIt) {
  SessionMode.LocalMode = 1;
  CallerInfo.DropFileKind = DropKind::UserinfoDat;
  const std::string userinfo = (dir_ / "USERINFO.DAT").string();
  DoorConfig.DropFilePath = userinfo;
  Exit("N");
  EXPECT_TRUE(fs::exists(dir_ / "DOOR.SYS"));
  EXPECT_FALSE(fs::exists(dir_ / "USERINFO.DAT"));
  EXPECT_EQ(DoorConfig.DropFilePath, userinfo);
}

TEST_F(DoorExitTest, EachKindIsWrittenBackByItsOwnWriterWithTheCallersMinutes) {
  // At 10:05, five minutes into the door, eleven after the logon, with 41
  // minutes at the start and three taken by the sysop.
  FakeClock clock(10, 5);
  SessionClock.startMinute = 600;
  CallerInfo.LogonMinute = 594;
  CallerInfo.TimeLimit = 41;
  SessionClock.timeAdjustment = 3;
  SessionTimes times;
  times.elapsedMinutes = 5;
  times.minutesUsed = 11;
  times.timeLeft = 33;
  times.timeAdjustment = 3;
  struct Case {
    DropKind kind;
    const char* name;
    DropFileWriter writer;
    std::vector<const char*> written;
  } cases[] = {
      {DropKind::DoorSys, "DOOR.SYS", WriteDoorSys, {"DOOR.SYS"}},
      {DropKind::ChainTxt, "CHAIN.TXT", WriteChainTxt, {"CHAIN.TXT"}},
      {DropKind::SfdoorsDat, "SFDOORS.DAT", WriteSfdoorsDat, {"SFDOORS.DAT"}},
      {DropKind::DorinfoDef, "DORINFO1.DEF", WriteDorinfoDef, {"DORINFO1.DEF"}},
      {DropKind::CallinfoBbs, "CALLINFO.BBS", WriteCallinfoBbs, {"CALLINFO.BBS"}},
      {DropKind::PcboardSys, "PCBOARD.SYS", WritePcboardSys, {"PCBOARD.SYS"}},
      {DropKind::UsersSys, "USERS.SYS", WriteUsersSys, {"PCBOARD.SYS", "USERS.SYS"}},
  };
  fs::create_directory(dir_ / "expected");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    SessionMode.LocalMode = 1;
    CallerInfo.DropFileKind = c.kind;
    ASSERT_TRUE(c.writer((dir_ / "expected" / c.name).string(), CallerInfo, times).ok());
    DoorConfig.DropFilePath = (dir_ / c.name).string();
    DoorExitReset();
    Exit("N");
    for (const char* name : c.written) {
      EXPECT_EQ(readFile(dir_ / name), readFile(dir_ / "expected" / name)) << name;
    }
  }
  // The minutes as they stand in the files, against a writer given nothing.
  EXPECT_EQ(SplitDosText(readFile(dir_ / "DOOR.SYS"))[18], "33");
  EXPECT_EQ(readFile(dir_ / "PCBOARD.SYS").substr(54, 2), std::string("\x0b\x00", 2));
  EXPECT_EQ(readFile(dir_ / "USERS.SYS").substr(220, 2), std::string("\x08\x00", 2));  // 5 + 3
}

// A writer that fails is a run-time error at position 0, reported and logged
// without the big ERROR! of the door core's trap.
TEST_F(DoorExitTest, AFailedWriteIsReported) {
  SessionMode.LocalMode = 1;
  CallerInfo.DropFileKind = DropKind::DoorSys;
  DoorConfig.DropFilePath = (dir_ / "NO_SUCH_DIR" / "DOOR.SYS").string();
  for (int i = 0; i < 4; ++i) ConsolePushKey("x");
  Exit("N");
  const std::string log = readFile(dir_ / "VANTORY.ERR");
  EXPECT_TRUE(
      std::regex_match(log, std::regex(R"(Vantory: ERROR #  76  in Line 0  ON \d\d-\d\d-\d{4} AT )"
                                       R"(\d\d:\d\d:\d\d\r\n)")))
      << log;
  const std::string screen = Screen();
  EXPECT_NE(screen.find("Path not found  Aborting......."), std::string::npos) << screen;
  EXPECT_EQ(screen.find('\xDB'), std::string::npos) << screen;
}

TEST_F(DoorExitTest, CarrierLossDuringTheClosingMessagesIsIgnored) {
  CallerLine line;
  ASSERT_TRUE(line.Opened());
  ResetDoorTerminal();
  CallerInfo.DropFileKind = DropKind::DoorSys;
  DoorConfig.DropFilePath = (dir_ / "DOOR.SYS").string();
  SerialArmCarrierEvent(true);
  EXPECT_TRUE(EndsProgram([] {
    SerialNoteHangup();
    DoorExit("Y");
  }));
  // The exit ran to its end: the drop file is back and no carrier notice ran.
  EXPECT_TRUE(fs::exists(dir_ / "DOOR.SYS"));
  EXPECT_EQ(Screen().find("Carrier lost"), std::string::npos);
}

}  // namespace
