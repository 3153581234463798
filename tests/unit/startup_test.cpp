// The door's start-up: the command line, the configuration file's lines, and
// whole start-ups that refuse, fail (the drop-file reader's answer told to
// the sysop) or bring up a local or a remote session.
#include "door/startup.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <pty.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "caller_line.h"
#include "door/door.h"
#include "door/line_choice.h"
#include "drop_file_fixture.h"
#include "drop_file_samples.h"
#include "dropfiles/drop_files.h"
#include "platform/console.h"
#include "platform/keyboard.h"
#include "platform/serial.h"
#include "platform/wait.h"
#include "support/fake_clock.h"

namespace {

namespace fs = std::filesystem;
using drop_file_test::Bytes;
using drop_file_test::pcboardDat;
using drop_file_test::pcboardSys;
using drop_file_test::usersSys;

TEST(ParseCommandLine, PathAndInterruptSwitch) {
  struct Case {
    const char* name;
    const char* text;
    const char* path;
    int irq;
  } cases[] = {
      {"path and switch", "c:\\door\\tickora.cfg /3", "C:\\DOOR\\TICKORA.CFG", 3},
      {"no switch", "   tickora.cfg", "TICKORA.CFG", 0},
      {"switch first becomes the path", "/3 tickora.cfg", "/3", 3},
      {"switch letter not a digit", "tickora.cfg /x", "TICKORA.CFG", 0},
      {"only one digit is read", "tickora.cfg /35", "TICKORA.CFG", 3},
      {"slash at the end", "tickora.cfg /", "TICKORA.CFG", 0},
      {"further words dropped", "a.cfg b.cfg c", "A.CFG", 0},
      {"empty", "", "", 0},
      {"blanks only", "    ", "", 0},
      // The first "/" anywhere is the switch, so a path's own slash comes first.
      {"slash inside the path", "/home/bbs/door.cfg /3", "/HOME/BBS/DOOR.CFG", 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const CommandLineSettings settings = ParseCommandLine(c.text);
    EXPECT_EQ(settings.configPath, c.path);
    EXPECT_EQ(settings.irqLine, c.irq);
  }
}

TEST(TakeConfigLines, TrimsAndUpperCasesTheDropFilePath) {
  std::string path = "unchanged";
  std::string board = "unchanged";
  EXPECT_FALSE(TakeConfigLines({"C:\\BBS\\DOOR.SYS", "Board", ""}, path, board));
  EXPECT_EQ(path, "unchanged");

  ASSERT_TRUE(
      TakeConfigLines({"  c:\\bbs\\dorinfo1.def  ", "  The Board  ", "", "", "x"}, path, board));
  EXPECT_EQ(path, "C:\\BBS\\DORINFO1.DEF");
  EXPECT_EQ(board, "The Board");
  EXPECT_EQ(DropFileKindForPath(path), DropKind::DorinfoDef);
}

std::string readFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

void writeLines(const fs::path& path, const std::vector<std::string>& lines) {
  std::ofstream out(path, std::ios::binary);
  for (const std::string& line : lines) out << line << "\r\n";
}

// A DOOR.SYS of 52 lines for a caller on COM1 with an ANSI colour terminal.
std::vector<std::string> doorSysLines() {
  std::vector<std::string> lines(52, "0");
  lines[0] = "COM1:";
  lines[1] = "2400";
  lines[9] = "JOHN Q PUBLIC";
  lines[16] = "07/04/93";
  lines[18] = "60";
  lines[19] = "GR";
  lines[43] = "21:05";
  return lines;
}

const char* kStamp = R"( ON \d\d-\d\d-\d{4} AT \d\d:\d\d:\d\d\r\n)";

class DoorStartupTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/vantory-startup-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    dir_ = pattern;
    savedCwd_ = fs::current_path();
    fs::current_path(dir_);
    ResetDoorTerminal();
    CallerInfo = CallerInfoRecord{};
    DoorConfig = DoorConfigRecord{};
    DoorOptions = DoorOptionsRecord{};
    CommandLineText.clear();
    // Keys cut the five-second and two-second waits short.
    for (int i = 0; i < 4; ++i) ConsolePushKey("x");
  }
  void TearDown() override {
    SerialReset();
    WaitReset();
    fs::current_path(savedCwd_);
    fs::remove_all(dir_);
  }

  // The start-up must end the program.
  void StartAndEnd() { EXPECT_TRUE(EndsProgram(DoorStartup)); }
  std::string Log() { return readFile(dir_ / "VANTORY.ERR"); }
  std::string Screen() {
    std::string text;
    for (int row = 1; row <= kConsoleRows; ++row) text += ConsoleRowText(row) + "\n";
    return text;
  }
  // The beeps and the read-error message's attribute at the end.
  std::string ScreenDetails() {
    std::string attribute = "none";
    for (int row = 1; row <= kConsoleRows; ++row) {
      const size_t at = ConsoleRowText(row).find("Error reading");
      if (at != std::string::npos) {
        attribute = std::to_string(ConsoleReadCell(row, static_cast<int>(at) + 1).attr);
      }
    }
    return "beeps=" + std::to_string(ConsoleBeepCount()) + " attr=" + attribute;
  }
  bool BigErrorShown() {
    for (int row = 8; row <= 15; ++row) {
      if (ScreenRow(row).find('\xDB') != std::string::npos) return true;
    }
    return false;
  }
  std::string ScreenRow(int row) { return ConsoleRowText(row); }

  fs::path dir_;
  fs::path savedCwd_;
};

TEST_F(DoorStartupTest, NoConfigurationPathIsRefused) {
  CommandLineText = "   ";
  StartAndEnd();
  EXPECT_FALSE(fs::exists(dir_ / "VANTORY.ERR"));
  EXPECT_EQ(ScreenRow(20).substr(19, 41), "No Configuration file has been specified!");
  // The big letters start at row 8, column 20.
  bool block = false;
  for (int row = 8; row <= 15; ++row) {
    const std::string text = ScreenRow(row);
    EXPECT_EQ(text.substr(0, 19), std::string(19, ' '));
    if (text.find('\xDB') != std::string::npos) block = true;
  }
  EXPECT_TRUE(block);
}

TEST_F(DoorStartupTest, ConfigurationFileFailuresAreReportedAtPosition10) {
  struct Case {
    const char* name;
    const char* commandLine;
    std::vector<std::string> lines;  // written as door.cfg when not empty
    const char* logged;
  } cases[] = {
      {"switch before the path", "/3 door.cfg", {}, "Vantory: ERROR #  53  in Line 10 "},
      {"missing file", "missing.cfg", {}, "Vantory: ERROR #  53  in Line 10 "},
      {"fewer than four lines",
       "door.cfg /3",
       {"DOOR.SYS", "Board", "x"},
       "Vantory: ERROR #  62  in Line 10 "},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove(dir_ / "VANTORY.ERR");
    if (!c.lines.empty()) writeLines(dir_ / "door.cfg", c.lines);
    ResetDoorTerminal();
    for (int i = 0; i < 4; ++i) ConsolePushKey("x");
    CommandLineText = c.commandLine;
    StartAndEnd();
    EXPECT_TRUE(std::regex_match(Log(), std::regex(std::string(c.logged) + kStamp))) << Log();
  }
}

TEST_F(DoorStartupTest, UnknownDropFileNameGivesTheConfigurationError) {
  writeLines(dir_ / "DOOR.CFG", {"c:\\bbs\\user.sys", "Board", "", ""});
  CommandLineText = "door.cfg";
  StartAndEnd();
  EXPECT_FALSE(fs::exists(dir_ / "VANTORY.ERR"));
  const std::string screen = Screen();
  EXPECT_NE(screen.find("Configuration error!  You must specify the path to one of the "
                        "following:"),
            std::string::npos)
      << screen;
  EXPECT_NE(screen.find("USER.SYS, PCBOARD.SYS, DOOR.SYS, CALLINFO.BBS, USERINFO.DAT,"),
            std::string::npos);
  EXPECT_NE(screen.find("DORINFOx.DEF, SFDOORS.DAT or CHAIN.TXT."), std::string::npos);
}

// A drop file its reader refuses: the reader's answer is told on the sysop's
// screen and the program ends. A run-time error goes to the report and the
// log without the big ERROR! (the readers are not the door core's trap); a
// file too short to hold a caller is shown with a beep, in bright red for
// DORINFOx.DEF and CALLINFO.BBS; PCBoard without a caller ends in silence.
TEST_F(DoorStartupTest, TheReadersAnswerIsToldToTheSysop) {
  Bytes blankSpeed = pcboardSys();
  blankSpeed.text(18, "     ");
  const std::string dir = dir_.string();
  const std::string upperDir = UpperCase(dir);
  struct Case {
    const char* name;
    const char* dropFile;  // named by door.cfg
    std::vector<std::pair<std::string, std::string>> files;
    std::string shown;    // a text of the final screen; "" shows nothing
    std::string details;  // the beeps and the message's attribute
    std::string logged;   // "" when nothing is logged
  } cases[] = {
      {"missing DOOR.SYS",
       "DOOR.SYS",
       {},
       "File not found  Aborting.......",
       "beeps=2 attr=none",
       "Vantory: ERROR #  53  in Line 30 "},
      {"DOOR.SYS of 11 bytes",
       "DOOR.SYS",
       {{"DOOR.SYS", "COM1:\r\n24\r\n"}},
       "Error reading " + upperDir + "/DOOR.SYS",
       "beeps=1 attr=7",
       ""},
      {"DORINFO1.DEF of 11 bytes",
       "DORINFO1.DEF",
       {{"DORINFO1.DEF", "BBS\r\nSAM\r\nX"}},
       "Error reading " + upperDir + "/DORINFO1.DEF",
       "beeps=1 attr=12",
       ""},
      {"empty CALLINFO.BBS",
       "CALLINFO.BBS",
       {{"CALLINFO.BBS", ""}},
       "Error reading " + upperDir + "/CALLINFO.BBS",
       "beeps=1 attr=12",
       ""},
      {"short PCBOARD.SYS beside USERS.SYS",
       "USERS.SYS",
       {{"PCBOARD.SYS", pcboardSys().b.substr(0, 100)}, {"USERS.SYS", usersSys().b}},
       "Error reading PCBOARD.SYS",
       "beeps=1 attr=7",
       ""},
      {"PCBOARD.SYS without a caller",
       "PCBOARD.SYS",
       {{"PCBOARD.SYS", blankSpeed.b}},
       "",
       "beeps=0 attr=none",
       ""},
      {"users file missing",
       "PCBOARD.SYS",
       {{"PCBOARD.SYS", pcboardSys().b}, {"PCBOARD.DAT", pcboardDat(dir + "/USERS")}},
       "File not found  Aborting.......",
       "beeps=2 attr=none",
       "Vantory: ERROR #  53  in Line 70 "},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    for (const auto& entry : fs::directory_iterator(dir_)) fs::remove_all(entry.path());
    for (const auto& [name, bytes] : c.files) std::ofstream(dir_ / name, std::ios::binary) << bytes;
    writeLines(dir_ / "door.cfg", {(dir_ / c.dropFile).string(), "Board", "", ""});
    ResetDoorTerminal();
    CallerInfo = CallerInfoRecord{};
    for (int i = 0; i < 4; ++i) ConsolePushKey("x");
    CommandLineText = "door.cfg";
    StartAndEnd();
    if (c.shown.empty()) {
      EXPECT_EQ(Screen().substr(0, 25 * 81).find_first_not_of(" \n"), std::string::npos)
          << Screen();
    } else {
      EXPECT_NE(Screen().find(c.shown), std::string::npos) << Screen();
    }
    EXPECT_EQ(ScreenDetails(), c.details);
    EXPECT_FALSE(BigErrorShown()) << Screen();
    if (c.logged.empty()) {
      EXPECT_FALSE(fs::exists(dir_ / "VANTORY.ERR")) << Log();
    } else {
      EXPECT_TRUE(std::regex_match(Log(), std::regex(c.logged + kStamp))) << Log();
    }
  }
}

// The message stays up for the seconds the reader gives when no key ends
// the wait (PCBOARD.SYS too short: 2 seconds).
TEST_F(DoorStartupTest, TheReadErrorMessageWaitsItsSeconds) {
  ConsoleClearKeys();
  std::ofstream(dir_ / "PCBOARD.SYS", std::ios::binary) << pcboardSys().b.substr(0, 100);
  writeLines(dir_ / "door.cfg", {(dir_ / "PCBOARD.SYS").string(), "Board", "", ""});
  CommandLineText = "door.cfg";
  const auto start = std::chrono::steady_clock::now();
  StartAndEnd();
  const double seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  EXPECT_GE(seconds, 1.9);
  EXPECT_LT(seconds, 3.5);
  EXPECT_EQ(ScreenDetails(), "beeps=1 attr=7");
}

TEST_F(DoorStartupTest, UserinfoSessionReadsDoorSysFirstAndStaysLocal) {
  // The drop file's path is upper-cased and still found on disk.
  writeLines(dir_ / "door.sys", doorSysLines());
  writeLines(dir_ / "userinfo.dat", {"Jane Doe", "LOCAL", "2400", "N", "Y", "09:15:30", "x", "45",
                                     "9", "10", "11", "12", "13", "14", "JD", "16", "17", "18"});
  writeLines(dir_ / "door.cfg",
             {"  " + (dir_ / "userinfo.dat").string() + " ", "  The Board ", "", ""});
  CommandLineText = "door.cfg /5";
  ASSERT_FALSE(EndsProgram(DoorStartup));
  EXPECT_EQ(CallerInfo.DropFileKind, DropKind::UserinfoDat);
  EXPECT_EQ(DoorConfig.DropFilePath, UpperCase((dir_ / "userinfo.dat").string()));
  EXPECT_EQ(DoorConfig.BoardName, "The Board");
  EXPECT_EQ(DoorConfig.IrqLine, 5);
  EXPECT_EQ(CallerInfo.FullName, "Jane Doe") << "the name from USERINFO.DAT";
  EXPECT_EQ(CallerInfo.TimeLimit, 45);
  EXPECT_EQ(CallerInfo.LocalMode, 1);
  EXPECT_EQ(SessionMode.LocalMode, 1);
  EXPECT_FALSE(SerialIsOpen());
  EXPECT_FALSE(CarrierEventArmed());
  for (HotKey key : {HotKey::F3, HotKey::F10, HotKey::AltX, HotKey::AltN}) {
    EXPECT_TRUE(HotKeyEnabled(key));
  }
  EXPECT_EQ(SessionClock.timeAdjustment, 0);
}

// A configuration file with millions of line ends after its four lines costs
// the start-up no more memory than its size.
TEST_F(DoorStartupTest, ConfigurationFileOfMillionsOfLineEndsCostsNoMoreThanTheFile) {
  std::vector<std::string> doorSys = doorSysLines();
  doorSys[0] = "COM0:";  // local: no port to open
  writeLines(dir_ / "DOOR.SYS", doorSys);
  writeLines(dir_ / "door.cfg", {(dir_ / "DOOR.SYS").string(), "Board", "", ""});
  std::ofstream(dir_ / "door.cfg", std::ios::binary | std::ios::app)
      << drop_file_test::millionsOfLineEnds();
  CommandLineText = "door.cfg";
  const long growth = drop_file_test::peakMemoryGrowthMb([] {
    DoorStartup();
    if (CallerInfo.FullName != "JOHN Q PUBLIC") std::_Exit(0);
  });
  EXPECT_GE(growth, 0);
  EXPECT_LT(growth, 32);
}

TEST_F(DoorStartupTest, RemoteSessionOpensTheCallersLine) {
  int master = -1;
  int slave = -1;
  ASSERT_EQ(openpty(&master, &slave, nullptr, nullptr, nullptr), 0);
  setenv("VANTORY_COM1", ttyname(slave), 1);
  writeLines(dir_ / "DOOR.SYS", doorSysLines());
  writeLines(dir_ / "door.cfg", {(dir_ / "DOOR.SYS").string(), "Board", "", ""});
  CommandLineText = "door.cfg";
  ASSERT_FALSE(EndsProgram(DoorStartup));
  EXPECT_EQ(CallerInfo.LocalMode, 0);
  EXPECT_EQ(SessionMode.LocalMode, 0);
  EXPECT_TRUE(SerialIsOpen());
  EXPECT_EQ(CursorRow, 1);
  EXPECT_EQ(CursorCol, 1);
  // The start-up ends by clearing the caller's screen (a form feed until the
  // terminal has been probed for ANSI).
  char sent[16] = {};
  EXPECT_EQ(read(master, sent, sizeof sent), 1);
  EXPECT_EQ(sent[0], '\f');
  EXPECT_TRUE(CarrierEventArmed());
  SerialReset();
  unsetenv("VANTORY_COM1");
  close(master);
  close(slave);
}

// The BBS hangs up (SIGTERM) while the door is still starting: nothing is
// written back from a half-read record, and a start-up that completes ends
// the session as a lost carrier at its first poll point.
TEST_F(DoorStartupTest, TerminationSignalDuringStartUp) {
  std::vector<std::string> localDoorSys = doorSysLines();
  localDoorSys[0] = "COM0:";  // a local session
  localDoorSys[5] = "Y";      // local screen on
  std::ostringstream complete;
  for (const std::string& line : localDoorSys) complete << line << "\r\n";
  struct Case {
    const char* name;
    std::string doorSys;
    bool rewritten;
    const char* screen;  // a text the final local screen shows
  } cases[] = {
      {"drop file too short for the reader", "COM0:\r\n", false, "Error reading"},
      {"complete drop file", complete.str(), true, "Carrier lost ... Loading Board"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    {
      std::ofstream out(dir_ / "DOOR.SYS", std::ios::binary);
      out << c.doorSys;
    }
    writeLines(dir_ / "door.cfg", {(dir_ / "DOOR.SYS").string(), "Board", "", ""});
    CommandLineText = "door.cfg";
    ResetDoorTerminal();
    WaitReset();
    for (int i = 0; i < 4; ++i) ConsolePushKey("x");
    InstallSignalHandling();
    std::raise(SIGTERM);
    // A start-up that completes ends at the poll point of its cleared screen.
    EXPECT_TRUE(EndsProgram(DoorStartup));
    EXPECT_EQ(readFile(dir_ / "DOOR.SYS") != c.doorSys, c.rewritten);
    EXPECT_NE(Screen().find(c.screen), std::string::npos) << Screen();
  }
}

// The start-up arms the 30-second timer: its first tick finds the caller's
// one minute and ends the visit.
TEST_F(DoorStartupTest, TheTimerTicksThirtySecondsAfterTheStartUp) {
  FakeClock clock(21, 10);
  std::vector<std::string> doorSys = doorSysLines();
  doorSys[0] = "COM0:";
  doorSys[18] = "1";
  writeLines(dir_ / "DOOR.SYS", doorSys);
  writeLines(dir_ / "door.cfg", {(dir_ / "DOOR.SYS").string(), "Board", "", ""});
  CommandLineText = "door.cfg";
  ASSERT_FALSE(EndsProgram(DoorStartup));
  clock.Advance(29.5);
  EXPECT_FALSE(EndsProgram([] { PollEvents(); }));
  clock.Advance(0.5);
  EXPECT_TRUE(EndsProgram([] { PollEvents(); }));
  // The expiry went out through the exit, which wrote the drop file back.
  EXPECT_NE(readFile(dir_ / "DOOR.SYS").find("07-04-93"), std::string::npos);
}

TEST_F(DoorStartupTest, UnavailablePortIsARunTimeError) {
  setenv("VANTORY_COM1", (dir_ / "no-such-device").c_str(), 1);
  writeLines(dir_ / "DOOR.SYS", doorSysLines());
  writeLines(dir_ / "door.cfg", {(dir_ / "DOOR.SYS").string(), "Board", "", ""});
  CommandLineText = "door.cfg";
  StartAndEnd();
  // The last position placed in the door core is the DOOR.SYS name test.
  EXPECT_TRUE(std::regex_match(
      Log(), std::regex(std::string("Vantory: ERROR #  68  in Line 13 ") + kStamp)))
      << Log();
}

// The line the session is on: the command line first, then what the drop
// file says.
TEST(ChooseCallerLine, TheCommandLineWinsOverTheDropFile) {
  auto record = [](DropKind kind, const char* speed, int port, int commType, int handle) {
    CallerInfoRecord caller;
    caller.DropFileKind = kind;
    caller.ConnectSpeed = speed;
    caller.ComPort = static_cast<int16_t>(port);
    caller.Door32CommType = static_cast<int16_t>(commType);
    caller.Door32Handle = handle;
    return caller;
  };
  DoorOptionsRecord fromDropFile;
  DoorOptionsRecord stdio;
  stdio.line = CallerLineKind::Stdio;
  DoorOptionsRecord socket;
  socket.line = CallerLineKind::Socket;
  socket.socket = 9;
  struct Case {
    const char* name;
    DoorOptionsRecord options;
    CallerInfoRecord caller;
    LineKind kind;
    int port;
    int fd;
  } cases[] = {
      {"DOOR.SYS on COM1", fromDropFile, record(DropKind::DoorSys, "38400", 1, 0, 0),
       LineKind::Serial, 1, -1},
      {"DOOR.SYS local", fromDropFile, record(DropKind::DoorSys, "LOCAL", 0, 0, 0), LineKind::Local,
       0, -1},
      {"--stdio over COM1", stdio, record(DropKind::DoorSys, "38400", 1, 0, 0), LineKind::Stdio, 0,
       -1},
      {"--stdio over a local DOOR.SYS", stdio, record(DropKind::DoorSys, "LOCAL", 0, 0, 0),
       LineKind::Stdio, 0, -1},
      {"--stdio over a DOOR32.SYS socket 0", stdio, record(DropKind::Door32Sys, "0", 0, 2, 0),
       LineKind::Stdio, 0, -1},
      {"--socket over a local drop file", socket, record(DropKind::DoorSys, "LOCAL", 0, 0, 0),
       LineKind::Socket, 0, 9},
      {"--socket over a DOOR32.SYS socket", socket, record(DropKind::Door32Sys, "38400", 0, 2, 7),
       LineKind::Socket, 0, 9},
      {"DOOR32.SYS local", fromDropFile, record(DropKind::Door32Sys, "LOCAL", 0, 0, 5),
       LineKind::Local, 0, -1},
      {"DOOR32.SYS serial COM2", fromDropFile, record(DropKind::Door32Sys, "19200", 2, 1, 2),
       LineKind::Serial, 2, -1},
      {"DOOR32.SYS telnet socket 7", fromDropFile, record(DropKind::Door32Sys, "38400", 0, 2, 7),
       LineKind::Socket, 0, 7},
      // The comm type counts in a DOOR32.SYS only.
      {"DOOR.SYS with a stray comm type", fromDropFile, record(DropKind::DoorSys, "2400", 3, 2, 7),
       LineKind::Serial, 3, -1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const LineChoice line = ChooseCallerLine(c.options, c.caller);
    EXPECT_EQ(line.kind, c.kind);
    EXPECT_EQ(line.port, c.port);
    EXPECT_EQ(line.fd, c.fd);
  }
}

std::string door32Text(const std::string& commType, const std::string& handle) {
  std::string text;
  for (const std::string& line :
       {commType, handle, std::string("38400"), std::string("Board 1.0"), std::string("5"),
        std::string("JOHN Q PUBLIC"), std::string("Q"), std::string("100"), std::string("60"),
        std::string("1"), std::string("2")}) {
    text += line + "\r\n";
  }
  return text;
}

// A caller on a socket, from DOOR32.SYS or from --socket over any drop file:
// the telnet line is the caller's, the session remote, and the record keeps
// the drop file's port and speed as read.
TEST_F(DoorStartupTest, TheCallerOnASocket) {
  signal(SIGPIPE, SIG_IGN);
  struct Case {
    const char* name;
    bool door32;        // DOOR32.SYS naming the socket, else --socket over a local DOOR.SYS
    const char* speed;  // ConnectSpeed as read
    const char* clear;  // the cleared screen: DOOR32.SYS's emulation 1 is ANSI
  } cases[] = {{"DOOR32.SYS comm type 2", true, "38400", "\x1b[1;37;40m\x1b[2J\x1b[H"},
               {"--socket over COM0:", false, "LOCAL", "\f"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    int pair[2];
    ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, pair), 0);
    std::vector<std::string> doorSys = doorSysLines();
    doorSys[0] = "COM0:";
    if (c.door32) {
      std::ofstream(dir_ / "DOOR32.SYS", std::ios::binary)
          << door32Text("2", std::to_string(pair[0]));
    } else {
      writeLines(dir_ / "DOOR.SYS", doorSys);
      DoorOptions.line = CallerLineKind::Socket;
      DoorOptions.socket = pair[0];
    }
    writeLines(dir_ / "door.cfg",
               {(dir_ / (c.door32 ? "DOOR32.SYS" : "DOOR.SYS")).string(), "Board", "", ""});
    CommandLineText = "door.cfg";
    ResetDoorTerminal();
    CallerInfo = CallerInfoRecord{};
    ASSERT_FALSE(EndsProgram(DoorStartup));
    // The session is remote; the record says what the drop file said.
    EXPECT_EQ(SessionMode.LocalMode, 0);
    EXPECT_EQ(CallerInfo.LocalMode, c.door32 ? 0 : 1);
    EXPECT_EQ(CallerInfo.ConnectSpeed, c.speed);
    EXPECT_TRUE(SerialIsOpen());
    EXPECT_EQ(SerialPollFd(), pair[0]);
    // The opening negotiation, then the cleared screen.
    char sent[64] = {};
    const ssize_t got = read(pair[1], sent, sizeof sent);
    EXPECT_EQ(std::string(sent, static_cast<size_t>(std::max<ssize_t>(got, 0))),
              std::string("\xFF\xFB\x00\xFF\xFD\x00\xFF\xFB\x01\xFF\xFB\x03", 12) + c.clear);
    EXPECT_TRUE(CarrierEventArmed());
    SerialReset();
    WaitReset();
    close(pair[1]);
    DoorOptions = DoorOptionsRecord{};
  }
}

// A descriptor that cannot carry a caller is the port that will not open:
// error 68 at the drop file's position, nothing sent, nothing written back.
TEST_F(DoorStartupTest, ADescriptorThatIsNoConnectedSocketIsDeviceUnavailable) {
  int pipeFds[2];
  ASSERT_EQ(pipe(pipeFds), 0);
  const int listener = socket(AF_INET, SOCK_STREAM, 0);
  ASSERT_GE(listener, 0);
  ASSERT_EQ(listen(listener, 1), 0);
  const int datagram = socket(AF_INET, SOCK_DGRAM, 0);
  ASSERT_GE(datagram, 0);
  const int closedFd = dup(pipeFds[0]);
  close(closedFd);
  struct Case {
    const char* name;
    bool door32;
    int fd;
    const char* logged;
  } cases[] = {
      {"--socket on a pipe", false, pipeFds[0], "Vantory: ERROR #  68  in Line 13 "},
      {"--socket on a listening socket", false, listener, "Vantory: ERROR #  68  in Line 13 "},
      {"--socket on a datagram socket", false, datagram, "Vantory: ERROR #  68  in Line 13 "},
      {"DOOR32.SYS naming a closed descriptor", true, closedFd,
       "Vantory: ERROR #  68  in Line 21 "},
      {"DOOR32.SYS naming a negative handle", true, -1, "Vantory: ERROR #  68  in Line 21 "},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    for (const auto& entry : fs::directory_iterator(dir_)) fs::remove_all(entry.path());
    std::string dropFile;
    if (c.door32) {
      dropFile = door32Text("2", std::to_string(c.fd));
      std::ofstream(dir_ / "DOOR32.SYS", std::ios::binary) << dropFile;
    } else {
      writeLines(dir_ / "DOOR.SYS", doorSysLines());
      dropFile = readFile(dir_ / "DOOR.SYS");
      DoorOptions.line = CallerLineKind::Socket;
      DoorOptions.socket = c.fd;
    }
    const fs::path dropPath = dir_ / (c.door32 ? "DOOR32.SYS" : "DOOR.SYS");
    writeLines(dir_ / "door.cfg", {dropPath.string(), "Board", "", ""});
    CommandLineText = "door.cfg";
    ResetDoorTerminal();
    CallerInfo = CallerInfoRecord{};
    for (int i = 0; i < 4; ++i) ConsolePushKey("x");
    StartAndEnd();
    EXPECT_TRUE(std::regex_match(Log(), std::regex(std::string(c.logged) + kStamp))) << Log();
    EXPECT_NE(Screen().find("Device unavailable  Aborting......."), std::string::npos) << Screen();
    EXPECT_FALSE(SerialIsOpen());
    EXPECT_EQ(readFile(dropPath), dropFile);
    DoorOptions = DoorOptionsRecord{};
  }
  // The descriptors are left as they were.
  EXPECT_EQ(fcntl(pipeFds[0], F_GETFL) & O_NONBLOCK, 0);
  for (int fd : {pipeFds[0], pipeFds[1], listener, datagram}) close(fd);
}

}  // namespace
