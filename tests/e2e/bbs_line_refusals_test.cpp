// What goes wrong on today's lines, end to end: command lines the program
// answers at once (--help, --version, an option it does not know), lines the
// door cannot have (no socket, closed standard descriptors), DOOR32.SYS files
// that are short, huge or garbage, and telnet peers that send nothing but
// commands, a subnegotiation without end, or negotiate in a loop. Each gets a
// clear answer (on the sysop's screen or standard error, and in VANTORY.ERR
// for run-time failures), the door ends with exit code 0, and no file
// changes that should not.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <regex>
#include <string>
#include <vector>

#include "game_support.h"
#include "support/telnet_peer.h"

namespace {

using namespace game_e2e;

constexpr const char* kClock = "@2026-12-20 12:00:05 x10";

DoorLaunch TickoraLaunch(std::vector<std::string> args, CallerLine line = CallerLine::SerialPort,
                         const char* clock = kClock) {
  DoorLaunch launch;
  launch.binary = std::string(TICKORA_BINARY_DIR) + "/tickora";
  launch.args = std::move(args);
  launch.fakeTime = clock;
  launch.line = line;
  launch.env = {{"TICKORA_RANDOM_SEQUENCE", "0.5"}};
  return launch;
}

std::vector<std::string> Door32(const std::string& commType, const std::string& handle) {
  return {commType, handle, "38400", "Test BBS 1.0", "5", "John Tester", "Johnny", "100",
          "45",     "1",    "1"};
}

// --help and --version answer on standard output, and whatever cannot be a
// configuration file (no word at all, an option the program does not know,
// an option without its value) on standard error, with the usage after it;
// none of them looks at a file or makes one (no error screen, no
// VANTORY.ERR), and the program ends with exit code 0.
TEST(ProgramCommandLine, AnsweredAtOnceWithoutTouchingAFile) {
  const std::string usage = "\r\nUsage: tickora CONFIG [/N]";
  struct Case {
    const char* name;
    std::vector<std::string> args;
    CallerLine line;
    std::string answer;  // on the door's terminal (or the pipes), with the terminal's CR before LF
  } cases[] = {
      {"--help",
       {"--help"},
       CallerLine::SerialPort,
       "Usage: tickora CONFIG [/N] [--stdio | --socket N | --connect ADDRESS] [--utf8]\r\n"},
      {"--help among other words",
       {"door.cfg", "--stdio", "--help"},
       CallerLine::SerialPort,
       "Usage: tickora CONFIG"},
      {"--version", {"--version"}, CallerLine::SerialPort, "Tickora V1.1\r\n"},
      {"nothing at all",
       {},
       CallerLine::SerialPort,
       "tickora: no configuration file given" + usage},
      {"the interrupt switch alone",
       {"/3"},
       CallerLine::SerialPort,
       "tickora: no configuration file given" + usage},
      {"-h", {"-h"}, CallerLine::SerialPort, "tickora: unknown option -h" + usage},
      {"-V", {"-V"}, CallerLine::SerialPort, "tickora: unknown option -V" + usage},
      {"/?", {"/?"}, CallerLine::SerialPort, "tickora: unknown option /?" + usage},
      {"-x before a path",
       {"-x", "door.cfg"},
       CallerLine::SerialPort,
       "tickora: unknown option -x" + usage},
      {"unknown option",
       {"door.cfg", "--colour"},
       CallerLine::SerialPort,
       "tickora: unknown option --colour" + usage},
      {"--socket without its number",
       {"door.cfg", "--socket"},
       CallerLine::SerialPort,
       "tickora: --socket needs the number of an open socket" + usage},
      {"--socket with a word",
       {"door.cfg", "--socket", "five"},
       CallerLine::SerialPort,
       "tickora: --socket needs the number of an open socket" + usage},
      {"--connect without a port",
       {"door.cfg", "--connect", "localhost"},
       CallerLine::SerialPort,
       "tickora: --connect needs HOST:PORT or the path of a Unix socket" + usage},
      {"two lines",
       {"door.cfg", "--connect", "127.0.0.1:23", "--socket=5"},
       CallerLine::SerialPort,
       "tickora: --stdio, --socket and --connect name different lines: give one" + usage},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    DoorSession door;
    ASSERT_TRUE(door.start(TickoraLaunch(c.args, c.line, "")));
    EXPECT_EQ(door.waitForExit(10), 0);
    EXPECT_EQ(Printable(door.sysopRaw().substr(0, c.answer.size())), Printable(c.answer));
    EXPECT_EQ(door.listDir(), std::vector<std::string>{});
    EXPECT_EQ(Printable(door.callerRaw()), "");
  }
}

// The caller on two pipes with standard error on the same pipe as the
// output: a refused command line says nothing there, since the caller would
// read it.
TEST(ProgramCommandLine, RefusalNeverGoesToTheCallersLine) {
  DoorSession door;
  WriteDoorConfig(door, "DOOR.SYS");
  door.writeFile("DOOR.SYS", DosText(SampleDoorSys()));
  const std::vector<std::string> before = door.listDir();
  ASSERT_TRUE(door.start(
      TickoraLaunch({door.path("door.cfg"), "--stdio", "--colour"}, CallerLine::StdioPipes)));
  EXPECT_EQ(door.waitForExit(10), 0);
  EXPECT_EQ(Printable(door.callerRaw()), "");
  EXPECT_EQ(door.listDir(), before);
}

struct RefusalCase {
  const char* name;
  CallerLine line;
  std::vector<int> closedFds;
  const char* dropFile;
  std::string dropBytes;
  std::vector<std::string> options;
  // Texts the sysop's screen shows (when the door has a terminal of its own).
  std::vector<std::string> localTexts;
  // The start of the VANTORY.ERR line; "" when nothing is logged.
  std::string logLine;
  // What the caller receives: the one line of a door not set up for the
  // node when the command line names the caller's line, else nothing.
  std::string callerTold = "";
};

const std::string kNotSetUp = "\r\nSorry, this door is not set up for this node.\r\n";

std::string Door32Text(const std::string& commType, const std::string& handle) {
  return DosText(Door32(commType, handle));
}

const std::vector<RefusalCase>& RefusalCases() {
  const std::string deviceUnavailable = "Device unavailable  Aborting.......";
  static const std::vector<RefusalCase> cases = {
      {"--socket on a descriptor that is not open",
       CallerLine::SerialPort,
       {},
       "DOOR.SYS",
       DosText(SampleDoorSys()),
       {"--socket", "9"},
       {deviceUnavailable},
       "Vantory: ERROR #  68  in Line 13  ON "},
      {"--socket on the door's own terminal",
       CallerLine::SerialPort,
       {},
       "DOOR.SYS",
       DosText(SampleDoorSys()),
       {"--socket=0"},
       {deviceUnavailable},
       "Vantory: ERROR #  68  in Line 13  ON "},
      // Refused before a name is looked up or a packet sent (the unit tests
      // of the line watch the system calls).
      {"--connect to a host off this machine, not named by --allow-host",
       CallerLine::SerialPort,
       {},
       "DOOR.SYS",
       DosText(SampleDoorSys()),
       {"--connect", "192.0.2.1:23", "--allow-host", "bbs.example.org"},
       {deviceUnavailable},
       "Vantory: ERROR #  68  in Line 13  ON "},
      {"--connect to a Unix socket nobody listens on",
       CallerLine::SerialPort,
       {},
       "DOOR.SYS",
       DosText(SampleDoorSys()),
       {"--connect=./no-bbs-here.sock"},
       {deviceUnavailable},
       "Vantory: ERROR #  68  in Line 13  ON "},
      {"DOOR32.SYS naming a socket that is not open",
       CallerLine::SerialPort,
       {},
       "DOOR32.SYS",
       Door32Text("2", "9"),
       {},
       {deviceUnavailable},
       "Vantory: ERROR #  68  in Line 21  ON "},
      {"DOOR32.SYS with a garbage handle (descriptor 0, a terminal)",
       CallerLine::SerialPort,
       {},
       "DOOR32.SYS",
       Door32Text("2", "\xB0\xB1?x"),
       {},
       {deviceUnavailable},
       "Vantory: ERROR #  68  in Line 21  ON "},
      // VANTORY_COM2 names a device that is not there.
      {"DOOR32.SYS naming a serial port that is not there",
       CallerLine::SerialPort,
       {},
       "DOOR32.SYS",
       Door32Text("1", "2"),
       {},
       {deviceUnavailable},
       "Vantory: ERROR #  68  in Line 21  ON "},
      // The caller's pseudo-terminal stays on descriptor 2 and as the
      // controlling terminal: it must receive nothing.
      {"--stdio with 0 and 1 closed",
       CallerLine::StdioPty,
       {0, 1},
       "DOOR.SYS",
       DosText(SampleDoorSys()),
       {"--stdio"},
       {},
       "Vantory: ERROR #  68  in Line 13  ON "},
      {"--stdio with 0 closed",
       CallerLine::StdioPty,
       {0},
       "DOOR.SYS",
       DosText(SampleDoorSys()),
       {"--stdio"},
       {},
       "Vantory: ERROR #  68  in Line 13  ON "},
      {"--stdio with 1 closed",
       CallerLine::StdioPty,
       {1},
       "DOOR32.SYS",
       Door32Text("2", "0"),
       {"--stdio"},
       {},
       "Vantory: ERROR #  68  in Line 21  ON "},
      {"--stdio with 0, 1 and 2 closed",
       CallerLine::StdioPty,
       {0, 1, 2},
       "DOOR.SYS",
       DosText(SampleDoorSys()),
       {"--stdio"},
       {},
       "Vantory: ERROR #  68  in Line 13  ON "},
      {"DOOR32.SYS of ten lines",
       CallerLine::SerialPort,
       {},
       "DOOR32.SYS",
       DosText(std::vector<std::string>(10, "2")),
       {},
       {"Input Past End  Aborting......."},
       "Vantory: ERROR #  62  in Line 140  ON "},
      {"DOOR32.SYS of ten lines, the caller on stdio",
       CallerLine::StdioPty,
       {},
       "DOOR32.SYS",
       DosText(std::vector<std::string>(10, "2")),
       {"--stdio"},
       {},
       "Vantory: ERROR #  62  in Line 140  ON ",
       kNotSetUp},
      // A comm type of no known kind names no line the door could use: it
      // ends at once instead of holding the node as a local session nobody
      // sits at.
      {"DOOR32.SYS of comm type 9",
       CallerLine::SerialPort,
       {},
       "DOOR32.SYS",
       Door32Text("9", "1"),
       {},
       {deviceUnavailable},
       "Vantory: ERROR #  68  in Line 21  ON "},
      {"DOOR32.SYS of 11 bytes",
       CallerLine::SerialPort,
       {},
       "DOOR32.SYS",
       "2\r\n5\r\n38400",
       {},
       {"Error reading /TMP/TICKORA-E2E-"},
       ""},
      {"empty DOOR32.SYS",
       CallerLine::SerialPort,
       {},
       "DOOR32.SYS",
       "",
       {},
       {"Error reading /TMP/TICKORA-E2E-"},
       ""},
      {"DOOR32.SYS of one huge line",
       CallerLine::SerialPort,
       {},
       "DOOR32.SYS",
       std::string(8 << 20, '2'),
       {},
       {"Input Past End  Aborting......."},
       "Vantory: ERROR #  62  in Line 140  ON "},
      {"DOOR32.SYS of binary garbage",
       CallerLine::SerialPort,
       {},
       "DOOR32.SYS",
       std::string("\x00\xFF\x80\x1B[2J\x07\r\x01\x02\xFE\r\n\x03\r\n", 17) +
           std::string(4096, '\xDB'),
       {},
       {"Input Past End  Aborting......."},
       "Vantory: ERROR #  62  in Line 140  ON "},
  };
  return cases;
}

class LineRefusals : public ::testing::TestWithParam<size_t> {};

TEST_P(LineRefusals, EndsWithItsOwnAnswerAndNothingWorse) {
  {
    const RefusalCase& c = RefusalCases()[GetParam()];
    SCOPED_TRACE(c.name);
    DoorSession door;
    door.writeFile(c.dropFile, c.dropBytes);
    WriteDoorConfig(door, c.dropFile);
    const std::vector<std::string> before = door.listDir();
    std::vector<std::string> args = {door.path("door.cfg")};
    args.insert(args.end(), c.options.begin(), c.options.end());
    // faketime keeps a file open from before the door's start, on the
    // lowest descriptor free then: with 0 or 1 closed it would pass for the
    // caller's line. Those cases run on the real clock (seven seconds of
    // report).
    DoorLaunch launch = TickoraLaunch(args, c.line, c.closedFds.empty() ? kClock : "");
    launch.closedFds = c.closedFds;
    launch.env.push_back({"VANTORY_COM2", "/nonexistent/tickora-no-such-device"});
    ASSERT_TRUE(door.start(launch));
    for (const std::string& text : c.localTexts) {
      EXPECT_TRUE(door.waitForSysopText(text, 10)) << text << "\n" << door.sysopScreenDump();
    }
    EXPECT_EQ(door.waitForExit(30), 0);

    EXPECT_EQ(Printable(door.callerRaw()), Printable(c.callerTold));
    std::vector<std::string> after = before;
    if (!c.logLine.empty()) {
      after.push_back("VANTORY.ERR");
      std::sort(after.begin(), after.end());
      const std::string log = door.readFile("VANTORY.ERR");
      EXPECT_TRUE(std::regex_match(
          log,
          std::regex(c.logLine + "[0-9]{2}-[0-9]{2}-[0-9]{4} AT [0-9]{2}:[0-9]{2}:[0-9]{2}\r\n")))
          << Printable(log);
    }
    EXPECT_EQ(door.listDir(), after);
    EXPECT_TRUE(door.readFile(c.dropFile) == c.dropBytes) << "the drop file changed";
  }
}

INSTANTIATE_TEST_SUITE_P(EveryCase, LineRefusals,
                         ::testing::Range<size_t>(0, RefusalCases().size()),
                         [](const ::testing::TestParamInfo<size_t>& info) {
                           std::string name;
                           for (char ch : std::string(RefusalCases()[info.param].name)) {
                             if (std::isalnum(static_cast<unsigned char>(ch))) name += ch;
                           }
                           return name;
                         });

// Telnet peers that misbehave. The door answers no more than they ask,
// swallows what is not the caller's data, and the session goes on under its
// own limits: the caller's keys still work, or the inactivity limit or the
// hang-up ends it, with the drop file written back.
enum class Ending { KeysStillWork, InactivityLimit, CarrierLost };

struct PeerCase {
  const char* name;
  int manner;
  const char* clock;
  // Returns how many negotiation commands (WILL, WONT, DO, DONT) it sent.
  size_t (*misbehave)(DoorSession&);
  Ending ending;
};

// Every telnet command there is but data, over and over: NOP, data mark,
// break, interrupt, abort output, are you there, erase character and line,
// go ahead, negotiation of options the door does not know, and empty
// subnegotiations.
size_t commandsOnly(DoorSession& door) {
  std::string junk;
  size_t negotiations = 0;
  while (junk.size() < (512u << 10)) {
    for (unsigned char command : {241, 242, 243, 244, 245, 246, 247, 248, 249, 240}) {
      junk += std::string{'\xFF', static_cast<char>(command)};
    }
    for (unsigned char option = 5; option < 100; ++option) {
      for (unsigned char verb :
           {TelnetPeer::kDo, TelnetPeer::kDont, TelnetPeer::kWill, TelnetPeer::kWont}) {
        junk += TelnetPeer::command(verb, option);
        ++negotiations;
      }
    }
    junk += std::string("\xFF\xFA\x18\x01\xFF\xF0", 6);
  }
  door.sendToCallerRaw(junk);
  return negotiations;
}

// A subnegotiation that never ends, with the caller's keys inside it.
size_t endlessSubnegotiation(DoorSession& door) {
  door.sendToCallerRaw(std::string("\xFF\xFA\x1F", 3));
  const std::string chunk = std::string(64 << 10, 'x') + "\r\r\r";
  for (int i = 0; i < 32; ++i) door.sendToCallerRaw(chunk);
  return 0;
}

// A client that agrees with everything, and requests that would start a loop
// with a door that answered answers: each option switched on and off again
// and again, both ways.
size_t negotiationLoop(DoorSession& door) {
  std::string requests;
  size_t negotiations = 0;
  for (int round = 0; round < 300; ++round) {
    for (unsigned char option : {0, 1, 3, 24}) {
      for (unsigned char verb :
           {TelnetPeer::kDont, TelnetPeer::kDo, TelnetPeer::kWont, TelnetPeer::kWill}) {
        requests += TelnetPeer::command(verb, option);
        ++negotiations;
      }
    }
  }
  door.sendToCallerRaw(requests);
  return negotiations;
}

const PeerCase kPeerCases[] = {
    {"commands only", TelnetPeer::kAgreeable, kClock, commandsOnly, Ending::KeysStillWork},
    // A clock 40 times as fast: the inactivity limit comes after 6 seconds.
    {"endless subnegotiation", TelnetPeer::kAgreeable, "@2026-12-20 12:00:05 x40",
     endlessSubnegotiation, Ending::InactivityLimit},
    {"negotiation loop", TelnetPeer::kEchoing, kClock, negotiationLoop, Ending::KeysStillWork},
    {"connection closed", TelnetPeer::kAgreeable, kClock,
     [](DoorSession& d) {
       d.hangUpCaller();
       return size_t{0};
     },
     Ending::CarrierLost},
    {"connection reset", TelnetPeer::kAgreeable, kClock,
     [](DoorSession& d) {
       d.resetCaller();
       return size_t{0};
     },
     Ending::CarrierLost},
};

// The door has read and answered everything the peer sent before: its
// refusal of an option no one knows, asked for now, has come back. It adds
// one negotiation and its answer.
constexpr unsigned char kUnknownOption = 200;
::testing::AssertionResult Synced(DoorSession& door) {
  const auto refusals = [&] {
    const std::vector<std::string>& commands = door.telnet()->commands();
    return std::count(commands.begin(), commands.end(), "WONT " + std::to_string(kUnknownOption));
  };
  const auto before = refusals();
  door.sendToCallerRaw(TelnetPeer::command(TelnetPeer::kDo, kUnknownOption));
  if (door.waitUntil([&] { return refusals() > before; }, 30)) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "no refusal of option " << int{kUnknownOption};
}

TEST(TelnetPeers, MisbehaviourEndsNoWorseThanASession) {
  for (const PeerCase& c : kPeerCases) {
    SCOPED_TRACE(c.name);
    DoorSession door;
    PrepareGameFiles(door, SeedText(FixtureSeed()));
    door.writeFile("DOOR.SYS", DosText(SampleDoorSys()));
    WriteDoorConfig(door, "DOOR.SYS");
    DoorLaunch launch =
        TickoraLaunch({door.path("door.cfg"), "--socket", "5"}, CallerLine::Socket, c.clock);
    launch.telnetManner = c.manner;
    ASSERT_TRUE(door.start(launch));
    ASSERT_TRUE(door.waitForCallerBytes("to Continue", 20)) << door.callerScreenDump();
    ASSERT_TRUE(Synced(door));
    const size_t commandsBefore = door.telnet()->commands().size();
    const size_t mark = door.callerMark();
    size_t negotiations = c.misbehave(door);

    switch (c.ending) {
      case Ending::KeysStillWork: {
        // The door's answers stop: once it has had the peer's answers to its
        // last ones, a round trip brings back nothing but the refusal asked
        // for. A negotiation that went round would never settle.
        bool settled = false;
        for (int round = 0; round < 10 && !settled; ++round) {
          const size_t before = door.telnet()->commands().size();
          ASSERT_TRUE(Synced(door));
          ++negotiations;
          settled = door.telnet()->commands().size() == before + 1;
        }
        EXPECT_TRUE(settled) << "the negotiation goes round";
        EXPECT_EQ(Printable(door.callerSince(mark)), "") << "commands reached the caller's data";
        ASSERT_TRUE(Send(door, "\r", "Your goal is to reach $30,000 in cash and stocks."))
            << door.callerScreenDump();
        ASSERT_TRUE(door.waitForCallerBytes("to Continue", 15,
                                            door.callerMark() > 200 ? door.callerMark() - 200 : 0));
        ASSERT_TRUE(Send(door, "\r", "<Q>uit")) << door.callerScreenDump();
        QuitDecliningTopTen(door);
        break;
      }
      case Ending::InactivityLimit:
        EXPECT_TRUE(door.waitForCallerBytes("Keyboard timeout after 4.0 minutes . . .", 30, mark))
            << Printable(door.callerSince(mark));
        EXPECT_EQ(door.waitForExit(20), 0);
        EXPECT_EQ(door.callerSince(mark).find("Your goal"), std::string::npos)
            << "keys inside it counted";
        break;
      case Ending::CarrierLost:
        EXPECT_EQ(door.waitForExit(20), 0);
        EXPECT_TRUE(door.waitForSysopText("Carrier lost ... Loading Test BBS", 1))
            << door.sysopScreenDump();
        break;
    }
    // At most one answer for each negotiation the peer sent, and an echoing
    // peer's answers to them are not answered again.
    EXPECT_LE(door.telnet()->commands().size() - commandsBefore, negotiations);
    EXPECT_FALSE(door.fileExists("VANTORY.ERR")) << door.readFile("VANTORY.ERR");
    const std::vector<std::string> written = SplitCrLf(door.readFile("DOOR.SYS"));
    ASSERT_EQ(written.size(), 52u);
    std::vector<std::string> expected = DoorSysWrittenBack(SampleDoorSys(), 0);
    expected[18] = written[18];
    EXPECT_EQ(written, expected);
    EXPECT_GE(std::stoi(written[18]), 50);
  }
}

}  // namespace
