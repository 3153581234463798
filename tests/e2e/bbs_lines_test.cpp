// The game as today's Linux BBSes run it: the caller on the door's standard
// input and output (a pseudo-terminal that is the door's controlling
// terminal, or two pipes), on a telnet socket, or on a connection the door
// makes to where the BBS listens (TCP or a Unix socket, plain bytes), started
// from a DOOR.SYS that names "COM1" or "COM0:" and from DOOR32.SYS of each
// comm type. A new
// investor reaches the menu and quits, or the line goes in the middle of a
// screen; either way the drop file goes back byte for byte with only the
// minutes changed, the door ends with exit code 0, and nothing that only the
// sysop should see reaches the caller.
#include <gtest/gtest.h>
#include <pty.h>
#include <signal.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <string>
#include <vector>

#include "game_support.h"
#include "support/telnet_peer.h"

namespace {

using namespace game_e2e;

constexpr const char* kStart = "@2026-12-20 12:00:01 x10";
// By the time the door writes the drop file back, at most this many of its
// minutes have passed.
constexpr int kMaxElapsed = 2;

// What belongs to the sysop's screen alone: the status rows, the error
// report, the carrier-loss notice, and what a curses view would send to a
// terminal it took for its own (the alternate screen, the character set).
const char* const kSysopOnly[] = {"HOME=Help", "Times On=",    "Up:Dn=",      "Sec(0)=",
                                  "Aborting",  "Carrier lost", "\x1b[?1049h", "\x1b(B"};

::testing::AssertionResult NothingForTheSysopAlone(const std::string& bytes) {
  for (const char* text : kSysopOnly) {
    if (bytes.find(text) != std::string::npos) {
      return ::testing::AssertionFailure() << "the caller received \"" << Printable(text) << "\"";
    }
  }
  return ::testing::AssertionSuccess();
}

std::vector<std::string> DoorSysOn(const std::string& port) {
  std::vector<std::string> lines = SampleDoorSys("12:00");
  lines[0] = port;
  return lines;
}

std::vector<std::string> Door32(const std::string& commType, const std::string& handle) {
  return {commType, handle, "38400", "Test BBS 1.0", "5", "John Tester", "Johnny", "100",
          "45",     "1",    "1"};
}

struct LineCase {
  const char* name;
  CallerLine line;
  std::vector<std::string> options;  // after the configuration file
  const char* dropFile;
  std::vector<std::string> lines;
  bool remote;  // the caller plays; otherwise the sysop at the local keyboard
};

const std::vector<LineCase>& Cases() {
  static const std::vector<LineCase> cases = {
      // A BBS that writes "COM1" (no colon) and hands the caller over on a
      // pseudo-terminal.
      {"StdioPtyDoorSysCom1",
       CallerLine::StdioPty,
       {"--stdio"},
       "DOOR.SYS",
       DoorSysOn("COM1"),
       true},
      {"StdioPipesDoorSysCom0",
       CallerLine::StdioPipes,
       {"--stdio"},
       "DOOR.SYS",
       DoorSysOn("COM0:"),
       true},
      // COM1: names a real port; the command line's socket wins over it.
      {"SocketDoorSysCom1",
       CallerLine::Socket,
       {"--socket", "5"},
       "DOOR.SYS",
       DoorSysOn("COM1:"),
       true},
      {"Door32Local", CallerLine::SerialPort, {}, "DOOR32.SYS", Door32("0", "0"), false},
      {"Door32LocalOnStdio",
       CallerLine::StdioPipes,
       {"--stdio"},
       "DOOR32.SYS",
       Door32("0", "0"),
       true},
      {"Door32Serial", CallerLine::SerialPort, {}, "DOOR32.SYS", Door32("1", "1"), true},
      {"Door32Telnet", CallerLine::Socket, {}, "DOOR32.SYS", Door32("2", "5"), true},
      // Comm type 2 with handle 0, and the caller on standard input and output.
      {"Door32TelnetHandle0OnStdio",
       CallerLine::StdioPty,
       {"--stdio"},
       "DOOR32.SYS",
       Door32("2", "0"),
       true},
      {"SocketOverDoor32Serial",
       CallerLine::Socket,
       {"--socket=5"},
       "DOOR32.SYS",
       Door32("1", "3"),
       true},
      // The door connects to the BBS (the harness puts --connect and the
      // listener's address after the options), whatever the drop file names.
      {"ConnectTcpDoorSysCom1", CallerLine::ConnectTcp, {}, "DOOR.SYS", DoorSysOn("COM1:"), true},
      {"ConnectUnixOverDoor32Telnet",
       CallerLine::ConnectUnix,
       {},
       "DOOR32.SYS",
       Door32("2", "5"),
       true},
  };
  return cases;
}

// The drop file as the door writes it back, e minutes into the door.
std::vector<std::string> WrittenBack(const LineCase& c, int e) {
  if (std::string(c.dropFile) == "DOOR.SYS") return DoorSysWrittenBack(c.lines, 60 - e);
  std::vector<std::string> lines = c.lines;
  lines[8] = std::to_string(45 - e);
  return lines;
}

// An ANSI welcome screen far larger than any line holds, so that the door is
// still sending it when the caller goes.
std::string BigWelcomeScreen() {
  std::string screen = "\x1b[s\x1b[2J\x1b[1;1HWelcome\r\n";
  for (int i = 0; i < 60000; ++i)
    screen += "\x1b[1;33mA line of a long welcome screen, " + std::to_string(i) + "\r\n";
  return screen;
}

// The keys and the screen of whoever plays. On a socket the caller's client
// sends telnet commands in the middle of the keys, and Enter as CR NUL or
// CR LF in turn.
struct Player {
  DoorSession& door;
  const LineCase& c;
  int enters = 0;
  void keys(const std::string& keys) {
    if (!c.remote) {
      door.sendSysopKeys(keys);
      return;
    }
    if (c.line != CallerLine::Socket) {
      door.sendToCaller(keys);
      return;
    }
    const std::string enter = enters++ % 2 == 0 ? std::string("\r\0", 2) : std::string("\r\n");
    door.sendToCallerRaw(TelnetPeer::command(TelnetPeer::kDo, 24) +
                         "\xFF\xF1");  // DO TERMINAL-TYPE, NOP
    door.sendToCaller(keys == "\r" ? enter : keys);
    door.sendToCallerRaw(std::string("\xFF\xFA\x1F\x00\x50\x00\x18\xFF\xF0", 9));  // a window size
  }
  ::testing::AssertionResult keysThen(const std::string& sent,
                                      const std::vector<std::string>& texts) {
    size_t mark = door.callerMark();
    if (!sent.empty()) keys(sent);
    for (const std::string& text : texts) {
      if (!(c.remote ? door.waitForCallerBytes(text, 20, mark) : door.waitForSysopText(text, 20))) {
        return ::testing::AssertionFailure()
               << "no \"" << text << "\" on\n"
               << (c.remote ? door.callerScreenDump() : door.sysopScreenDump());
      }
    }
    return ::testing::AssertionSuccess();
  }
};

DoorLaunch TickoraLaunch(DoorSession& door, CallerLine line,
                         const std::vector<std::string>& options, const char* clock = kStart) {
  DoorLaunch launch;
  launch.binary = std::string(TICKORA_BINARY_DIR) + "/tickora";
  launch.args = {door.path("door.cfg")};
  launch.args.insert(launch.args.end(), options.begin(), options.end());
  launch.fakeTime = clock;
  launch.env = {{"TICKORA_RANDOM_SEQUENCE", "0.5"}};
  launch.line = line;
  return launch;
}

// A new pseudo-terminal's settings, which the door must give back as it
// found them (HUPCL aside, which it leaves off).
bool SameTerminalSettings(const termios& given, const termios& found) {
  return given.c_iflag == found.c_iflag && given.c_oflag == found.c_oflag &&
         (given.c_cflag | HUPCL) == (found.c_cflag | HUPCL) && given.c_lflag == found.c_lflag &&
         std::equal(std::begin(given.c_cc), std::end(given.c_cc), std::begin(found.c_cc));
}

// The lines that leave the door its own terminal, the sysop's view.
bool hasSysopView(CallerLine line) {
  return line == CallerLine::SerialPort || line == CallerLine::Socket ||
         line == CallerLine::ConnectTcp || line == CallerLine::ConnectUnix;
}

class BbsLines : public ::testing::TestWithParam<std::tuple<size_t, bool>> {};

TEST_P(BbsLines, GameEndsAndTheDropFileGoesBack) {
  const LineCase& c = Cases()[std::get<0>(GetParam())];
  const bool lineLost = std::get<1>(GetParam());
  DoorSession door;
  PrepareGameFiles(door, SeedText(FixtureSeed()));
  if (lineLost && c.remote) door.writeFile("TICKORA.CLR", BigWelcomeScreen());
  door.writeFile(c.dropFile, DosText(c.lines));
  WriteDoorConfig(door, c.dropFile);
  const std::vector<std::string> filesBefore = door.listDir();
  ASSERT_TRUE(door.start(TickoraLaunch(door, c.line, c.options)));
  Player player{door, c};

  if (lineLost && c.remote) {
    // The line goes while the door is in the middle of the welcome screen.
    ASSERT_TRUE(door.waitForCallerBytes("Buy Low, Sell High", 20)) << door.callerScreenDump();
    door.pauseCallerReading(true);
    EXPECT_TRUE(door.waitForCallerUnread(2048, 20));
    door.hangUpCaller();
  } else {
    ASSERT_TRUE(player.keysThen("", {"to Continue"}));
    ASSERT_TRUE(player.keysThen(
        "\r", {"Your goal is to reach $30,000 in cash and stocks.", "to Continue"}));
    if (hasSysopView(c.line)) {
      // The door's own terminal is the sysop's view, with the status rows.
      EXPECT_TRUE(door.waitForSysopText("HOME=Help", 5)) << door.sysopScreenDump();
    }
    if (lineLost) {
      door.signalDoor(SIGHUP);  // the BBS ends a local session
    } else {
      ASSERT_TRUE(player.keysThen("\r", {"<Q>uit"}));
      if (c.remote) {
        QuitDecliningTopTen(door);
      } else {
        ASSERT_TRUE(player.keysThen("q", {"Would you like to see the Top Ten List? [Y/n] > "}));
        player.keys("n");
      }
    }
  }
  EXPECT_EQ(door.waitForExit(20), 0);

  EXPECT_FALSE(door.fileExists("VANTORY.ERR")) << door.readFile("VANTORY.ERR");
  if (lineLost && c.remote) {
    EXPECT_EQ(door.callerRaw().find("to Continue"), std::string::npos)
        << "the screen went out whole";
  }
  if (lineLost && hasSysopView(c.line)) {
    EXPECT_TRUE(door.waitForSysopText("Carrier lost ... Loading Test BBS", 1))
        << door.sysopScreenDump();
  }
  if (c.remote) {
    EXPECT_TRUE(NothingForTheSysopAlone(door.callerRaw()));
  } else {
    EXPECT_EQ(Printable(door.callerRaw()), "");
  }
  // The drop file for one and the same number of minutes, nothing else
  // changed but the game's own files.
  const std::vector<std::string> written = SplitCrLf(door.readFile(c.dropFile));
  int matched = -1;
  for (int e = 0; e <= kMaxElapsed && matched < 0; ++e) {
    if (written == WrittenBack(c, e)) matched = e;
  }
  EXPECT_GE(matched, 0) << Printable(door.readFile(c.dropFile));
  for (const std::string& name : filesBefore) {
    if (name != c.dropFile && name != "stock.dat") {
      SCOPED_TRACE(name);
      EXPECT_TRUE(door.fileExists(name));
    }
  }

  if (c.line == CallerLine::Socket && c.remote) {
    // The door asked for binary both ways, echo and go-ahead suppression,
    // and refused the client's terminal type.
    const std::vector<std::string>& commands = door.telnet()->commands();
    ASSERT_GE(commands.size(), 4u);
    EXPECT_EQ(std::vector<std::string>(commands.begin(), commands.begin() + 4),
              (std::vector<std::string>{"WILL 0", "DO 0", "WILL 1", "WILL 3"}));
    EXPECT_TRUE(door.telnet()->doorDoes(0) && door.telnet()->doorDoes(1) &&
                door.telnet()->doorDoes(3));
    EXPECT_TRUE(door.telnet()->clientDoes(0));
    if (!lineLost) {
      EXPECT_NE(std::find(commands.begin(), commands.end(), "WONT 24"), commands.end());
    }
  }
  if (c.line == CallerLine::ConnectTcp || c.line == CallerLine::ConnectUnix) {
    // Plain bytes: no telnet command (IAC, 255) reached the BBS.
    EXPECT_EQ(door.callerRaw().find('\xFF'), std::string::npos) << Printable(door.callerRaw());
  }
  if (c.line == CallerLine::StdioPty && !lineLost) {
    // The caller's terminal is given back as the BBS handed it over.
    int master = -1;
    int slave = -1;
    ASSERT_EQ(openpty(&master, &slave, nullptr, nullptr, nullptr), 0);
    termios found{};
    tcgetattr(slave, &found);
    close(master);
    close(slave);
    termios given{};
    ASSERT_TRUE(door.callerTerminal(given));
    EXPECT_TRUE(SameTerminalSettings(given, found));
    EXPECT_EQ(given.c_cflag & HUPCL, 0u);
  }
}

INSTANTIATE_TEST_SUITE_P(EveryLine, BbsLines,
                         ::testing::Combine(::testing::Range<size_t>(0, Cases().size()),
                                            ::testing::Bool()),
                         [](const ::testing::TestParamInfo<std::tuple<size_t, bool>>& info) {
                           return std::string(Cases()[std::get<0>(info.param)].name) +
                                  (std::get<1>(info.param) ? "LineLost" : "Quit");
                         });

// The sysop's keys belong to the door's own terminal alone. A caller on
// standard input and output or on a socket who types them gets them as
// characters of a line: no send-back, shell, chat, display switch or time
// and level change; on a socket the sysop's own keys still work. The caller
// receives the very bytes a caller on the serial port does.
TEST(BbsLinesSysopKeys, TheCallersBytesNeverReachThem) {
  const std::string sysopKeys = std::string("\x1b[19~") /* F8 */ + "\x1b[15~" /* F5 */ +
                                "\x1b[21~" /* F10 */ + "\x1b[20~" /* F9 */ + "\x1bx" /* Alt-X */ +
                                "\x1bOA" /* Up */ + "\x1b[B" /* Down */ + "\x1b[H" /* HOME */;
  std::string serialBytes;
  for (CallerLine line :
       {CallerLine::SerialPort, CallerLine::StdioPty, CallerLine::StdioPipes, CallerLine::Socket}) {
    SCOPED_TRACE(static_cast<int>(line));
    DoorSession door;
    door.writeFile("door.sys", DosText(SampleDoorSys()));
    WriteDoorConfig(door, "door.sys");
    DoorLaunch launch;
    launch.args = {door.path("door.cfg")};
    if (line != CallerLine::SerialPort)
      launch.args.push_back(line == CallerLine::Socket ? "--socket=5" : "--stdio");
    launch.fakeTime = "@2026-12-20 12:00:05";
    launch.line = line;
    ASSERT_TRUE(door.start(launch));
    ASSERT_TRUE(door.waitForCallerText("Your name? ", 10)) << door.callerScreenDump();
    door.sendToCaller("Sam\r");
    ASSERT_TRUE(door.waitForCallerText("Command? ", 10)) << door.callerScreenDump();
    door.sendToCaller("L");
    ASSERT_TRUE(door.waitForCallerText("Say something: ", 5)) << door.callerScreenDump();
    door.sendToCaller(sysopKeys + "\r");
    ASSERT_TRUE(door.waitForCallerText("characters.", 5)) << door.callerScreenDump();
    ASSERT_TRUE(door.waitForCallerText("to Continue", 5)) << door.callerScreenDump();
    if (line == CallerLine::Socket || line == CallerLine::SerialPort) {
      door.sendSysopKeys("\x1b[H");  // HOME: the key help on the sysop's status rows
      EXPECT_TRUE(door.waitForSysopText("F8=Dump", 5)) << door.sysopScreenDump();
    }
    door.sendToCaller("\r");
    ASSERT_TRUE(door.waitForCallerText("Command? ", 5)) << door.callerScreenDump();
    door.sendToCaller("Q");
    EXPECT_EQ(door.waitForExit(10), 0);
    EXPECT_NE(door.callerRaw().find(ClosingBytesAnsi(13)), std::string::npos)
        << Printable(door.callerRaw());
    if (line == CallerLine::SerialPort) {
      serialBytes = door.callerRaw();
    } else {
      EXPECT_EQ(Printable(door.callerRaw()), Printable(serialBytes));
    }
    EXPECT_EQ(door.callerRaw().find("CHAT"), std::string::npos);
    EXPECT_TRUE(NothingForTheSysopAlone(door.callerRaw()));
    // Time and level as the BBS gave them.
    EXPECT_EQ(SplitCrLf(door.readFile("door.sys")), DoorSysWrittenBack(SampleDoorSys(), 60));
    EXPECT_FALSE(door.fileExists("VANTORY.ERR"));
  }
}

}  // namespace
