// The sysop's keys and the loss of carrier: the flag toggles with their key
// help, the local display switch, the sysop-next flag of PCBoard sessions,
// the chat and its minutes, the dump key and the carrier-loss ending.
#include "door/sysop.h"

#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <stdlib.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "caller_line.h"
#include "door/door.h"
#include "door/status_line.h"
#include "platform/clock.h"
#include "platform/console.h"
#include "platform/keyboard.h"
#include "platform/view.h"

namespace {

namespace fs = std::filesystem;

const std::string kBlankRow(80, ' ');

// A local session on node 3 with the local display on and the door's cursor
// at home, as after the start-up's cleared screen.
class Sysop : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetDoorTerminal();
    CallerInfo = CallerInfoRecord{};
    SessionMode.LocalMode = 1;
    CallerInfo.ConnectSpeed = "LOCAL";
    CallerInfo.LocalDisplay = -1;
    CallerInfo.AnsiTerminal = -1;
    CallerInfo.ColourGraphics = -1;
    CallerInfo.Node = 3;
    CallerInfo.FullName = "Jane Doe";
    CallerInfo.DoorName = "Tickora";
    CallerInfo.DoorVersion = " V1.1";
    CallerInfo.LogonTimeText = "10:00";
    CallerInfo.TimeLimit = 60;
    CallerInfo.DropFileKind = DropKind::DoorSys;
    SessionClock = SessionClockRecord{};
    SessionClock.startMinute = static_cast<int16_t>(MinuteOfDay());
    CallerInfo.LogonMinute = SessionClock.startMinute;
    SessionClock.inactivityLimit = 240;
    LastActivity = static_cast<float>(ReadClock().seconds);
    DoorConfig.BoardName = "Test BBS";
    HotKeyEnable(HotKey::F10, true);
    CursorRow = 1;
    CursorCol = 1;
  }
};

TEST_F(Sysop, FlagKeysShowTheKeyHelpWithTheNewLetter) {
  struct Case {
    const char* name;
    HotKey key;
    int16_t CallerInfoRecord::*flag;
    int col;
  };
  const std::vector<Case> cases = {
      {"F3 printer", HotKey::F3, &CallerInfoRecord::PrinterOn, 12},
      {"F4 page bell", HotKey::F4, &CallerInfoRecord::PageBell, 24},
      {"F7 caller alarm", HotKey::F7, &CallerInfoRecord::CallerAlarm, 47},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SetUp();
    HandleHotKey(c.key);
    EXPECT_EQ(CallerInfo.*c.flag, -1);
    EXPECT_TRUE(SessionClock.sysopHelpShown);
    EXPECT_EQ(ScreenText(25, c.col - 1, 3), "[Y]");
    // Pressed again while the help is up: the help stays, with the new letter.
    HandleHotKey(c.key);
    EXPECT_EQ(CallerInfo.*c.flag, 0);
    EXPECT_TRUE(SessionClock.sysopHelpShown);
    EXPECT_EQ(ScreenText(25, c.col - 1, 3), "[N]");
    EXPECT_EQ(ScreenText(25, 1, 10), "  F3=Print");
    EXPECT_TRUE(ScrollingRegionIs(1, 23));
  }
}

TEST_F(Sysop, FlagKeysChangeOnlyTheFlagWithTheDisplayOff) {
  CallerInfo.LocalDisplay = 0;
  HandleHotKey(HotKey::F4);
  EXPECT_EQ(CallerInfo.PageBell, -1);
  EXPECT_EQ(ConsoleRowText(25), kBlankRow);
}

TEST_F(Sysop, F9TwiceLeavesOnlyTheStatusRows) {
  DoorClearScreen();
  // Something on the local screen that the sysop saw before.
  ConsoleLocate(5, 1);
  ConsolePrint("Quotes of the day");
  ConsoleLocate(1, 1);

  HandleHotKey(HotKey::F9);
  EXPECT_EQ(CallerInfo.LocalDisplay, 0);
  EXPECT_FALSE(HotKeyEnabled(HotKey::F10));
  EXPECT_FALSE(ConsoleCursorVisible());
  for (int row = 1; row <= 25; ++row) EXPECT_EQ(ConsoleRowText(row), kBlankRow) << row;

  // Output while the display is off reaches the caller only.
  DoorPrint("Buy or sell?", 15, 0, 0, 0, 0, 0, 0, 0, 0);
  DoorClearScreen();
  EXPECT_EQ(ConsoleRowText(1), kBlankRow);

  HandleHotKey(HotKey::F9);
  EXPECT_EQ(CallerInfo.LocalDisplay, -1);
  EXPECT_TRUE(HotKeyEnabled(HotKey::F10));
  for (int row = 1; row <= 23; ++row) EXPECT_EQ(ConsoleRowText(row), kBlankRow) << row;
  EXPECT_EQ(ScreenText(24, 1, 20), "3 (LOCAL) Jane Doe  ");
  EXPECT_EQ(ScreenText(25, 60, 9), "HOME=Help");
  EXPECT_EQ(ConsoleReadCell(24, 80).attr, ConsoleMakeAttribute(0, 7));
  EXPECT_EQ(ConsoleCursorRow(), 1);
  EXPECT_EQ(ConsoleCursorCol(), 1);
  EXPECT_TRUE(ConsoleCursorVisible());
  EXPECT_TRUE(ScrollingRegionIs(1, 23));
}

TEST_F(Sysop, SysopNextKeys) {
  struct Case {
    const char* name;
    DropKind kind;
    HotKey key;
    const char* before;
    const char* after;
  };
  const std::vector<Case> cases = {
      {"Alt-X over N", DropKind::PcboardSys, HotKey::AltX, "N", "X"},
      {"Alt-X again clears", DropKind::PcboardSys, HotKey::AltX, "X", " "},
      {"Alt-X from blank", DropKind::UsersSys, HotKey::AltX, " ", "X"},
      {"Alt-N over X", DropKind::PcboardSys, HotKey::AltN, "X", "N"},
      {"Alt-N again clears", DropKind::UsersSys, HotKey::AltN, "N", " "},
      {"Alt-X outside PCBoard", DropKind::DoorSys, HotKey::AltX, "N", "N"},
      {"Alt-N outside PCBoard", DropKind::DorinfoDef, HotKey::AltN, " ", " "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SetUp();
    CallerInfo.DropFileKind = c.kind;
    CallerInfo.PcbSysopFlag = c.before;
    HandleHotKey(c.key);
    EXPECT_EQ(CallerInfo.PcbSysopFlag, c.after);
    if (PcbSession()) {
      EXPECT_EQ(ScreenText(24, 74, 1), c.after);
      EXPECT_EQ(ConsoleReadCell(24, 74).attr, ConsoleMakeAttribute(16, 7));
    } else {
      EXPECT_EQ(ConsoleRowText(24), kBlankRow);
    }
  }
}

TEST(ChatMinutes, CountsAcrossMidnight) {
  struct Case {
    const char* name;
    int start, end, minutes;
  };
  const std::vector<Case> cases = {
      {"23:58 to 00:03", 1438, 3, 5},
      {"within one minute", 600, 600, 0},
      {"10:00 to 10:45", 600, 645, 45},
      {"23:59 to 00:00", 1439, 0, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(ChatMinutes(c.start, c.end), c.minutes);
  }
}

TEST_F(Sysop, ChatRunsUntilTheSysopPressesEscape) {
  // The chat interrupts a command prompt where the caller had typed "B".
  InputResult = "B";
  for (const char* key : {"h", "i", "\x1b"}) ConsolePushKey(key);
  HandleHotKey(HotKey::F10);

  EXPECT_FALSE(ChatActive);
  EXPECT_TRUE(HotKeyEnabled(HotKey::F10));
  EXPECT_EQ(InputResult, "B");
  EXPECT_EQ(ScreenText(1, 1, 21), "Sysop CHAT active at ");
  EXPECT_EQ(ScreenText(1, 24, 1), ":");
  EXPECT_EQ(ScreenText(3, 1, 3), "hi ");
  EXPECT_EQ(ConsoleReadCell(3, 1).attr, ConsoleMakeAttribute(10, 0));
  EXPECT_EQ(ScreenText(5, 1, 20), "Sysop CHAT ended at ");
  EXPECT_EQ(ConsoleReadCell(5, 1).attr, ConsoleMakeAttribute(15, 0));
  // Shorter than a minute: nothing given back, unless the minute turned.
  EXPECT_LE(SessionClock.timeAdjustment, 0);
  EXPECT_GE(SessionClock.timeAdjustment, -1);
  EXPECT_EQ(ScreenText(25, 60, 9), "HOME=Help");
}

TEST_F(Sysop, ChatStartsEvenAfterAnEarlierChatsEscape) {
  InputResult = "\x1b";
  ConsolePushKey("x");
  ConsolePushKey("\x1b");
  HandleHotKey(HotKey::F10);
  EXPECT_EQ(ScreenText(3, 1, 2), "x ");
  EXPECT_FALSE(ConsoleKeyWaiting());
}

TEST_F(Sysop, F10PressedTwiceOpensOneChat) {
  // The second press was queued before the first chat switched F10 off: it
  // is dropped, not run once the chat is over.
  ConsolePushHotKey(HotKey::F10);
  ConsolePushHotKey(HotKey::F10);
  for (const char* key : {"x", "\x1b", "\x1b"}) ConsolePushKey(key);
  PollEvents();
  PollEvents();
  EXPECT_FALSE(ChatActive);
  EXPECT_TRUE(HotKeyEnabled(HotKey::F10));
  EXPECT_EQ(ScreenText(3, 1, 2), "x ");
  EXPECT_EQ(ConsoleReadKey(), "\x1b");
}

TEST_F(Sysop, ShellWithoutATerminalDoesNothing) {
  ASSERT_FALSE(ViewIsOpen());
  HandleHotKey(HotKey::F5);
  for (int row = 1; row <= 25; ++row) EXPECT_EQ(ConsoleRowText(row), kBlankRow) << row;
}

TEST_F(Sysop, SuspendKeyDuringTheShellLeavesTheTerminalToTheShell) {
  // A shell without job control leaves the door's process group in the
  // foreground, so the sysop's Ctrl-Z reaches the door: the terminal must stay
  // in the shell's normal mode and the door must not stop.
  const fs::path dir = fs::temp_directory_path() / ("sysop_shell_" + std::to_string(getpid()));
  fs::create_directories(dir);
  const fs::path shell = dir / "shell.sh";
  const fs::path mark = dir / "raw";
  {
    std::ofstream script(shell);
    script << "#!/bin/sh\nkill -TSTP $PPID\nsleep 0.3\n"
           << "stty -a | grep -q -- -icanon && echo raw > '" << mark.string() << "'\nexit 0\n";
  }
  fs::permissions(shell, fs::perms::owner_all);

  int master = -1;
  int slave = -1;
  winsize size{25, 80, 0, 0};
  ASSERT_EQ(openpty(&master, &slave, nullptr, nullptr, &size), 0);
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // The door on a terminal of its own, as a BBS starts it.
    close(master);
    setsid();
    ioctl(slave, TIOCSCTTY, 0);
    dup2(slave, 0);
    dup2(slave, 1);
    close(slave);
    setenv("TERM", "xterm", 1);
    setenv("SHELL", shell.c_str(), 1);
    signal(SIGTSTP, SIG_DFL);
    if (!ViewOpen()) _exit(3);
    SysopShell();
    ViewClose();
    _exit(0);
  }
  close(slave);
  int status = 0;
  bool ended = false;
  for (int pass = 0; pass < 1000 && !ended; ++pass) {
    pollfd entry{master, POLLIN, 0};
    if (poll(&entry, 1, 10) > 0) {
      char buffer[4096];
      if (read(master, buffer, sizeof buffer) <= 0) usleep(10000);
    }
    ended = waitpid(child, &status, WNOHANG | WUNTRACED) == child;
  }
  if (!ended) kill(child, SIGKILL);
  close(master);
  ASSERT_TRUE(ended) << "the door did not come back from the shell";
  waitpid(child, nullptr, WNOHANG);
  EXPECT_FALSE(WIFSTOPPED(status)) << "the door was stopped";
  if (WIFSTOPPED(status)) kill(child, SIGKILL);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  EXPECT_FALSE(fs::exists(mark)) << "the shell ran with the terminal in the door's raw mode";
  fs::remove_all(dir);
}

// The child's local screen, written to stderr when the program ends, so that
// a test of an ending can look at it.
const std::string kCarrierNotice =
    std::string(19, ' ') + "Carrier lost ... Loading Test BBS" + std::string(28, ' ');

class Ending : public Sysop {
 protected:
  void SetUp() override {
    Sysop::SetUp();
    dir_ = fs::temp_directory_path() / ("sysop_test_" + std::to_string(getpid()));
    fs::create_directories(dir_);
    DoorConfig.DropFilePath = (dir_ / "DOOR.SYS").string();
  }
  void TearDown() override { fs::remove_all(dir_); }

  fs::path dir_;
};

TEST_F(Ending, CarrierLostShowsTheNoticeLocallyOnly) {
  CallerLine line;
  ASSERT_TRUE(line.Opened());
  SessionMode.LocalMode = 0;
  CallerInfo.ConnectSpeed = "2400";
  EXPECT_TRUE(EndsProgram(CarrierLost));
  EXPECT_EQ(ConsoleRowText(10), kCarrierNotice);
  const std::string sent = line.Received();
  EXPECT_EQ(sent.find("Carrier lost"), std::string::npos);
  // No closing messages for a caller who is gone.
  EXPECT_EQ(sent.find("Thank you"), std::string::npos);
  EXPECT_TRUE(fs::exists(dir_ / "DOOR.SYS"));
}

TEST_F(Ending, NoSysopKeyRunsInsideTheCarrierLossEnding) {
  struct Case {
    const char* name;
    HotKey key;
  } cases[] = {{"F8 would send closing messages", HotKey::F8},
               {"F9 would switch the local screen off", HotKey::F9}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    CallerLine line;
    ASSERT_TRUE(line.Opened());
    ResetDoorTerminal();
    SessionMode.LocalMode = 0;
    CallerInfo.ConnectSpeed = "2400";
    const HotKey key = c.key;
    HotKeyEnable(key, true);
    ConsolePushHotKey(key);
    EXPECT_TRUE(EndsProgram(CarrierLost));
    EXPECT_EQ(ConsoleRowText(10), kCarrierNotice);
    EXPECT_NE(ConsoleRowText(25).find("HOME=Help"), std::string::npos);
    HotKeyEnable(key, false);
    EXPECT_EQ(line.Received().find("Thank you"), std::string::npos);
  }
}

TEST_F(Ending, CarrierLostWithTheDisplayOffShowsNothing) {
  CallerInfo.LocalDisplay = 0;
  EXPECT_TRUE(EndsProgram(CarrierLost));
  EXPECT_EQ(ConsoleRowText(10), std::string(80, ' '));
  // The drop file is still written back.
  EXPECT_TRUE(fs::exists(dir_ / "DOOR.SYS"));
}

TEST_F(Ending, DumpKeySendsTheCallerBackWithClosingMessages) {
  CallerLine line;
  ASSERT_TRUE(line.Opened());
  SessionMode.LocalMode = 0;
  CallerInfo.ConnectSpeed = "2400";
  EXPECT_TRUE(EndsProgram([] { HandleHotKey(HotKey::F8); }));
  EXPECT_NE(line.Received().find("Thank you for using"), std::string::npos);
  EXPECT_TRUE(fs::exists(dir_ / "DOOR.SYS"));
}

}  // namespace
