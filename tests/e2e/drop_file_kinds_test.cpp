// The game started from each kind of drop file a BBS may hand it: a new
// investor reaches the menu and either quits (declining the top-ten list) or
// loses the connection (the caller hangs up, or the BBS signals a local
// session). Either way the door writes the same kind of file back: the
// expected bytes are the input's, with only the fields the exit rewrites
// changed (minutes left and used, number lines in their written form, the
// proper-cased name the game plays under).
#include <gtest/gtest.h>
#include <signal.h>

#include <functional>
#include <map>

#include "game_support.h"

namespace {

using namespace game_e2e;

// The door starts at 12:00:01 on a ten times faster clock; by the time it
// writes the drop file back, this many minutes of the door have passed.
constexpr int kMaxElapsed = 2;
constexpr const char* kStart = "@2026-12-20 12:00:01 x10";

// A binary record built by offset over a recognisable filler, so that a
// writer touching a byte nobody names shows.
struct Record {
  std::string b;
  explicit Record(size_t size) : b(size, '\0') {
    for (size_t i = 0; i < size; ++i) b[i] = static_cast<char>(0xA0 + i % 37);
  }
  Record& text(size_t at, const std::string& t) {
    b.replace(at, t.size(), t);
    return *this;
  }
  Record& padded(size_t at, size_t width, const std::string& t) {
    return text(at, t + std::string(width - t.size(), ' '));
  }
  Record& zeroEnded(size_t at, size_t width, const std::string& t) {
    return text(at, t + std::string(width - t.size(), '\0'));
  }
  Record& int16(size_t at, long v) { return text(at, Le16(v)); }
  Record& int32(size_t at, long v) { return text(at, Le32(v)); }
  Record& byte(size_t at, int v) {
    b[at] = static_cast<char>(v);
    return *this;
  }
};

// PCBOARD.SYS of a local session (connect speed "Local") logged on at 11:30
// with 45 minutes left; the four toggles, the flag and the chat byte hold
// what the writer puts back, so only the times change.
Record PcboardSys(long minutesUsed, long minutesLeft) {
  Record r(128);
  r.text(0, "-1").text(2, " 0").text(4, " 0").text(6, " 0");  // display, printer, bell, alarm
  r.text(8, " ").text(9, "-1").text(11, "Y").text(12, " ");   // sysop flag, EC, graphics, chat
  r.text(13, "38400").padded(18, 5, "Local").int16(23, 3);    // speeds, user record
  r.padded(25, 15, "JOHN").padded(40, 12, "SECRET");
  r.int16(52, 11 * 60 + 30).int16(54, minutesUsed).text(56, "11:30").int16(63, 100);
  r.padded(84, 25, "JOHN SMITH").int16(109, minutesLeft).byte(111, 1).text(125, "0");
  return r;
}

// PCBoard's users file: five records, the caller's the third.
std::string UsersFile() {
  std::string file;
  for (int n = 1; n <= 5; ++n) {
    Record r(400);
    if (n == 3) {
      r.padded(25, 24, "SPRINGFIELD, IL")
          .padded(61, 13, "217-555-0199")
          .padded(74, 13, "217-555-0142");
      r.text(87, "261219").text(98, "N").text(99, "Z").text(101, "261201");
      r.byte(107, 110).int16(108, 42).byte(110, 24).int16(111, 12).int16(113, 34);
      r.padded(123, 30, "Likes stocks").text(185, "271231");
    }
    file += r.b;
  }
  return file;
}

// PCBOARD.DAT: 95 lines, line 29 naming the users file.
std::string PcboardDat(const DoorSession& door) {
  std::vector<std::string> lines;
  for (int i = 1; i <= 95; ++i)
    lines.push_back(i == 29 ? door.path("USERS") : "setting " + std::to_string(i));
  return DosText(lines);
}

// USERS.SYS with 30 minutes used today and 65537 messages left (four bytes;
// the door keeps the low 16 bits).
Record UsersSys(int updated, long minutesToday, long messagesLeft) {
  Record r(258);
  r.byte(39, updated);
  r.zeroEnded(40, 26, "GEORGINA ").zeroEnded(66, 25, "SHELBYVILLE").zeroEnded(91, 13, "HUSH");
  r.padded(104, 14, "217-555-0111").padded(118, 14, "217-555-0122");
  r.byte(140, 1).text(141, "G").int16(145, 90).int16(147, 7).byte(149, 23);
  r.int16(150, 5).int16(152, 6).int32(154, 123456);
  r.zeroEnded(158, 31, "Plays the market");
  r.int16(220, minutesToday).int16(226, 4).int32(228, 7654321).int32(232, 1234567).byte(236, 0);
  r.int32(250, 7).int32(254, messagesLeft);
  return r;
}

std::vector<std::string> LocalDoorSys() {
  std::vector<std::string> lines = SampleDoorSys("11:30");
  lines[0] = "COM0:";  // no port: a local session
  return lines;
}

const std::vector<std::string> kDorinfoLines = {
    "CHALKBOARD BBS",    // 1 BBS name
    "SAM",               // 2 sysop's first name
    "SYSOP",             // 3 sysop's last name
    "COM1",              // 4 port
    "38400 BAUD,N,8,1",  // 5 speed and data format
    " 0",                // 6
    "JOHN",              // 7 first name
    "SMITH",             // 8 last name
    "SPRINGFIELD, IL",   // 9 city
    "1",                 // 10 graphics
    "100",               // 11 security level
    "45",                // 12 minutes left
    "-1",                // 13
};

// The three files below stand several lines to a row, each row's comment
// numbering them.
// clang-format off
const std::vector<std::string> kCallinfoLines = {
    "JOHN SMITH",       "5",     "SPRINGFIELD, IL", "100",   "45",         "COLOR",  // 1-6: speed code 5 is local
    "SECRET",           "17",    "0",               "0",     "11:30  12-20-26",      // 7-11: logon at 11:30
    "12-20-26",         "3",     "2048",            "150.5", "0",                    // 12-16
    "217-555-0142",     "12/19/26", "N",            "Z",     "12/01/26",             // 17-21
    "42",               "24",    "0",               "12",    "34",         "1",      // 22-27
    "LOCAL",            "COM1:", "01/15/60",        "38400", "0",                    // 28-32
    "V.42BIS/MNP",      "0",     "2",               "0",                             // 33-36
};
// clang-format on

// clang-format off
const std::vector<std::string> kChainLines = {
    "5",            "Moneybags", "  JOHN SMITH  ", "KC9XYZ",         "34",           "M",      // 1-6
    "1200",         "12/19/26",  "80",             "25",             "100",          "0",      // 7-12
    "0",            "1",         "1",              "2700",           "C:\\BBS\\GFILES\\",     // 13-17
    "C:\\BBS\\DATA\\", "261220.LOG", "38400",      "1",              "Chalkboard BBS",         // 18-22
    "The Sysop",    "41400",     "0",              "1500",           "12",           "2750.5", // 23-28: logon 11:30
    "34",           "38400,N,8,1",                                                             // 29-30
};
// clang-format on

// clang-format off
const std::vector<std::string> kSfdoorsLines = {
    "17",    " JANE DOE ", "SECRET", "JANE",  "0",     "0",      "45",          "100",  // 1-8: speed 0 is local
    "C:\\BBS\\", "TRUE",   "50",     "3",     "7",     "0",      "41400",       "999",  // 9-16
    "FALSE", "FALSE",      "1",      "C:\\BBS\\FILES", "TRUE", "FALSE", "0",    "2",    // 17-24
    "1",     "60",         "0",      "150.5", "1500",  "2750.25", "217-555-0142", "Springfield, IL",  // 25-32
};
// clang-format on

// DOOR32.SYS of a local session (comm type 0) with 45 minutes left; only
// the minutes go back changed.
const std::vector<std::string> kDoor32Lines = {
    "0", "0", "38400", "Chalkboard BBS 1.0", "5", "JOHN SMITH", "Moneybags", "100", "45", "1", "1",
};

std::vector<std::string> With(std::vector<std::string> lines,
                              const std::map<int, std::string>& changes) {
  for (const auto& [line, text] : changes) lines[static_cast<size_t>(line - 1)] = text;
  return lines;
}
std::string Num(long v) { return std::to_string(v); }
std::string RawNum(long v) { return (v < 0 ? "" : " ") + std::to_string(v); }

// CHAIN.TXT's lines as the door writes them back, e minutes into the door:
// numbers as raw number lines, the proper-cased name, the seconds left and
// used.
std::vector<std::string> ChainWrittenBack(const std::vector<std::string>& lines, int e) {
  return With(lines, {{1, " 5"},
                      {3, "John Smith"},
                      {10, " 25"},
                      {11, " 100"},
                      {12, " 0"},
                      {13, " 0"},
                      {16, RawNum((45 - e) * 60)},
                      {21, " 1"},
                      {24, " 41400"},
                      {25, RawNum((30 + e) * 60)},
                      {26, " 1500"},
                      {27, " 12"},
                      {28, " 2750.5"},
                      {29, " 34"}});
}

using Files = std::map<std::string, std::string>;

struct Kind {
  const char* name;
  const char* dropFile;  // what door.cfg names
  bool remote;
  int signal;  // how a local session is cut off
  // The files in the door directory before the start.
  std::function<Files(const DoorSession&)> input;
  // Those files after the exit, e minutes into the door.
  std::function<Files(const DoorSession&, int e)> output;
};

const std::vector<Kind>& Kinds() {
  static const std::vector<Kind> kinds = {
      {"DoorSys", "DOOR.SYS", false, SIGHUP,
       [](const DoorSession&) {
         return Files{{"DOOR.SYS", DosText(LocalDoorSys())}};
       },
       [](const DoorSession&, int e) {
         return Files{{"DOOR.SYS", DosText(DoorSysWrittenBack(LocalDoorSys(), 60 - e))}};
       }},
      {"UserinfoDat", "USERINFO.DAT", false, SIGTERM,
       [](const DoorSession&) {
         return Files{{"DOOR.SYS", DosText(SampleDoorSys())},
                      {"USERINFO.DAT", DosText(SampleUserinfoDat())}};
       },
       [](const DoorSession&, int e) {
         // The DOOR.SYS beside it goes back with what USERINFO.DAT said.
         std::vector<std::string> doorSys =
             With(DoorSysWrittenBack(SampleDoorSys(), 30 - e),
                  {{10, "Mary Caller"}, {36, "Molly"}, {38, "N"}, {39, "Y"}, {44, "11:45"}});
         return Files{{"DOOR.SYS", DosText(doorSys)},
                      {"USERINFO.DAT", DosText(SampleUserinfoDat())}};
       }},
      {"PcboardSys", "PCBOARD.SYS", false, SIGHUP,
       [](const DoorSession& d) {
         return Files{{"PCBOARD.SYS", PcboardSys(0, 45).b + "TRAILER"},
                      {"PCBOARD.DAT", PcboardDat(d)},
                      {"USERS", UsersFile()}};
       },
       [](const DoorSession& d, int e) {
         return Files{{"PCBOARD.SYS", PcboardSys(30 + e, 45 - e).b + "TRAILER"},
                      {"PCBOARD.DAT", PcboardDat(d)},
                      {"USERS", UsersFile()}};
       }},
      {"UsersSys", "USERS.SYS", false, SIGTERM,
       [](const DoorSession& d) {
         return Files{{"PCBOARD.SYS", PcboardSys(0, 45).b},
                      {"PCBOARD.DAT", PcboardDat(d)},
                      {"USERS", UsersFile()},
                      {"USERS.SYS", UsersSys(0, 30, 65537).b}};
       },
       [](const DoorSession& d, int e) {
         return Files{{"PCBOARD.SYS", PcboardSys(30 + e, 45 - e).b},
                      {"PCBOARD.DAT", PcboardDat(d)},
                      {"USERS", UsersFile()},
                      {"USERS.SYS", UsersSys(1, 30 + e, 1).b}};
       }},
      {"CallinfoBbs", "CALLINFO.BBS", false, SIGHUP,
       [](const DoorSession&) {
         return Files{{"CALLINFO.BBS", DosText(kCallinfoLines)}};
       },
       [](const DoorSession&, int e) {
         return Files{{"CALLINFO.BBS",
                       DosText(With(kCallinfoLines,
                                    {{1, "John Smith"}, {5, Num(45 - e)}, {9, Num(30 + e)}}))}};
       }},
      {"DorinfoDef", "DORINFO1.DEF", true, 0,
       [](const DoorSession&) {
         return Files{{"DORINFO1.DEF", DosText(kDorinfoLines)}};
       },
       [](const DoorSession&, int e) {
         return Files{
             {"DORINFO1.DEF", DosText(With(kDorinfoLines, {{11, " 100"}, {12, RawNum(45 - e)}}))}};
       }},
      {"ChainTxt", "CHAIN.TXT", true, 0,
       [](const DoorSession&) {
         return Files{{"CHAIN.TXT", DosText(kChainLines)}};
       },
       [](const DoorSession&, int e) {
         return Files{{"CHAIN.TXT", DosText(ChainWrittenBack(kChainLines, e))}};
       }},
      {"SfdoorsDat", "SFDOORS.DAT", false, SIGHUP,
       [](const DoorSession&) {
         return Files{{"SFDOORS.DAT", DosText(kSfdoorsLines)}};
       },
       [](const DoorSession&, int e) {
         // No logon minute in the file: the minutes are counted from the
         // door's start, and none of them is written back.
         return Files{
             {"SFDOORS.DAT", DosText(With(kSfdoorsLines, {{2, "Jane Doe"}, {7, Num(45 - e)}}))}};
       }},
      {"Door32Sys", "DOOR32.SYS", false, SIGTERM,
       [](const DoorSession&) {
         return Files{{"DOOR32.SYS", DosText(kDoor32Lines)}};
       },
       [](const DoorSession&, int e) {
         // The door's start stands for the logon.
         return Files{{"DOOR32.SYS", DosText(With(kDoor32Lines, {{9, Num(45 - e)}}))}};
       }},
  };
  return kinds;
}

// The keys and the screen of whoever plays: the caller over the line, or
// the sysop at the local keyboard.
struct Player {
  DoorSession& door;
  bool remote;
  void keys(const std::string& keys) {
    remote ? door.sendToCaller(keys) : door.sendSysopKeys(keys);
  }
  // Sends the keys and waits for each text in turn to arrive after them.
  ::testing::AssertionResult keysThen(const std::string& sent,
                                      const std::vector<std::string>& texts) {
    size_t mark = door.callerMark();
    if (!sent.empty()) keys(sent);
    for (const std::string& text : texts) {
      if (!(remote ? door.waitForCallerBytes(text, 20, mark) : door.waitForSysopText(text, 20))) {
        return ::testing::AssertionFailure()
               << "no \"" << text << "\" on\n"
               << (remote ? door.callerScreenDump() : door.sysopScreenDump());
      }
    }
    return ::testing::AssertionSuccess();
  }
  // A new investor from the welcome screen's pause to the menu.
  ::testing::AssertionResult welcomeToMenu() {
    ::testing::AssertionResult result =
        keysThen("\r", {"Your goal is to reach $30,000 in cash and stocks.", "to Continue"});
    return result ? keysThen("\r", {"<Q>uit"}) : result;
  }
  // Quits at the menu and declines the list.
  ::testing::AssertionResult quit() {
    ::testing::AssertionResult result =
        keysThen("q", {"Would you like to see the Top Ten List? [Y/n] > "});
    if (result) keys("n");
    return result;
  }
};

class DropFileKinds : public ::testing::TestWithParam<std::tuple<size_t, bool>> {};

TEST_P(DropFileKinds, GameEndsAndTheDropFileGoesBack) {
  const Kind& kind = Kinds()[std::get<0>(GetParam())];
  const bool carrierLost = std::get<1>(GetParam());
  DoorSession door;
  PrepareGameFiles(door, SeedText(FixtureSeed()));
  for (const auto& [name, bytes] : kind.input(door)) door.writeFile(name, bytes);
  WriteDoorConfig(door, kind.dropFile);
  ASSERT_TRUE(StartGame(door, "0.5", true, kStart));

  Player player{door, kind.remote};
  ASSERT_TRUE(player.keysThen("", {"to Continue"}));
  ASSERT_TRUE(player.welcomeToMenu());
  if (!carrierLost) {
    ASSERT_TRUE(player.quit());
  } else if (kind.remote) {
    door.hangUpCaller();
  } else {
    door.signalDoor(kind.signal);
  }
  EXPECT_EQ(door.waitForExit(20), 0);
  if (carrierLost) {
    EXPECT_TRUE(door.waitForSysopText("Carrier lost ... Loading Test BBS", 1))
        << door.sysopScreenDump();
  } else {
    EXPECT_TRUE(door.waitForSysopText("Please wait while Test BBS reloads.", 1))
        << door.sysopScreenDump();
  }
  EXPECT_FALSE(door.fileExists("VANTORY.ERR")) << door.readFile("VANTORY.ERR");
  // The players file is written at once for the new investor; the list only
  // at a normal end.
  EXPECT_EQ(door.fileExists("Tickora.BUL"), !carrierLost);

  // Every file as expected for one and the same number of minutes.
  std::map<std::string, std::string> actual;
  for (const auto& [name, bytes] : kind.output(door, 0)) actual[name] = door.readFile(name);
  int matched = -1;
  for (int e = 0; e <= kMaxElapsed && matched < 0; ++e) {
    if (kind.output(door, e) == actual) matched = e;
  }
  if (matched < 0) {
    for (const auto& [name, bytes] : kind.output(door, 0)) {
      SCOPED_TRACE(name);
      EXPECT_EQ(Printable(actual[name]), Printable(bytes)) << "(shown for no minute passed)";
    }
  }
}

INSTANTIATE_TEST_SUITE_P(EveryKind, DropFileKinds,
                         ::testing::Combine(::testing::Range<size_t>(0, Kinds().size()),
                                            ::testing::Bool()),
                         [](const ::testing::TestParamInfo<std::tuple<size_t, bool>>& info) {
                           return std::string(Kinds()[std::get<0>(info.param)].name) +
                                  (std::get<1>(info.param) ? "CarrierLost" : "Quit");
                         });

// The local display off from the start, by the drop file's own flag (DOOR.SYS
// line 6, PCBOARD.SYS's first field) or, where the format has none, by the
// sysop's F9; the caller quits within the door's first 30 seconds, before
// any tick. The minutes handed back are those of the clock all the same.
std::string displayOffIn(const std::string& name, std::string bytes) {
  if (name == "DOOR.SYS") {
    std::vector<std::string> lines = SplitCrLf(bytes);
    lines[5] = "N";
    return DosText(lines);
  }
  if (name == "PCBOARD.SYS") return bytes.replace(0, 2, " 0");
  return bytes;
}

Files displayOff(const Files& files) {
  Files off;
  for (const auto& [name, bytes] : files) off[name] = displayOffIn(name, bytes);
  return off;
}

class DropFileKindsDisplayOff : public ::testing::TestWithParam<size_t> {};

TEST_P(DropFileKindsDisplayOff, QuitAtOnceGetsTheMinutesLeftBack) {
  const Kind& kind = Kinds()[GetParam()];
  DoorSession door;
  PrepareGameFiles(door, SeedText(FixtureSeed()));
  const Files input = kind.input(door);
  const bool flagInFile = displayOff(input) != input;
  for (const auto& [name, bytes] : displayOff(input)) door.writeFile(name, bytes);
  WriteDoorConfig(door, kind.dropFile);
  ASSERT_TRUE(StartGame(door, "0.5", true, kStart));
  if (!flagInFile) door.sendSysopKeys("\x1b[20~");  // F9

  if (kind.remote) {
    Player player{door, true};
    ASSERT_TRUE(player.keysThen("", {"to Continue"}));
    ASSERT_TRUE(player.welcomeToMenu());
    ASSERT_TRUE(player.quit());
  } else {
    // Nothing shows at the sysop's terminal: the keys go ahead of the
    // screens, each taken by the pause or prompt it is meant for.
    door.sendSysopKeys("\r\rqn");
  }
  EXPECT_EQ(door.waitForExit(20), 0);
  EXPECT_FALSE(door.fileExists("VANTORY.ERR")) << door.readFile("VANTORY.ERR");
  EXPECT_EQ(door.sysopRow(24), std::string(80, ' ')) << door.sysopScreenDump();

  std::map<std::string, std::string> actual;
  const Files expectedAtZero = displayOff(kind.output(door, 0));
  for (const auto& [name, bytes] : expectedAtZero) actual[name] = door.readFile(name);
  bool matched = false;
  for (int e = 0; e <= kMaxElapsed && !matched; ++e)
    matched = displayOff(kind.output(door, e)) == actual;
  if (!matched) {
    for (const auto& [name, bytes] : expectedAtZero) {
      SCOPED_TRACE(name);
      EXPECT_EQ(Printable(actual[name]), Printable(bytes)) << "(shown for no minute passed)";
    }
  }
}

INSTANTIATE_TEST_SUITE_P(EveryKind, DropFileKindsDisplayOff,
                         ::testing::Range<size_t>(0, Kinds().size()),
                         [](const ::testing::TestParamInfo<size_t>& info) {
                           return std::string(Kinds()[info.param].name);
                         });

// A caller handed over on the command line is remote whatever the drop file
// says. The drop file still goes back as the BBS wrote it, its local session
// included, and the sysop's status row names the line rather than "LOCAL".
struct LineOverLocalFile {
  const char* name;
  CallerLine line;
  std::vector<std::string> options;
  const char* dropFile;
  std::vector<std::string> lines;
  std::vector<std::string> (*writtenBack)(const std::vector<std::string>& lines, int e);
  const char* connection;  // on the sysop's status row; nullptr: the door has no view
};

std::vector<std::string> LocalChainLines() { return With(kChainLines, {{15, "0"}, {20, "KB"}}); }
std::vector<std::string> DoorSysBack(const std::vector<std::string>& lines, int e) {
  return DoorSysWrittenBack(lines, 60 - e);
}

const std::vector<LineOverLocalFile>& LinesOverLocalFiles() {
  static const std::vector<LineOverLocalFile> cases = {
      {"ChainTxtOnStdio",
       CallerLine::StdioPipes,
       {"--stdio"},
       "CHAIN.TXT",
       LocalChainLines(),
       ChainWrittenBack,
       nullptr},
      {"ChainTxtOnSocket",
       CallerLine::Socket,
       {"--socket", "5"},
       "CHAIN.TXT",
       LocalChainLines(),
       ChainWrittenBack,
       "1 (TELNET) John Smith"},
      {"DoorSysOnSocket",
       CallerLine::Socket,
       {"--socket=5"},
       "DOOR.SYS",
       LocalDoorSys(),
       DoorSysBack,
       "1 (TELNET) John Tester"},
  };
  return cases;
}

class LinesOverLocalDropFiles : public ::testing::TestWithParam<size_t> {};

TEST_P(LinesOverLocalDropFiles, SessionIsRemoteAndTheFileGoesBackAsRead) {
  const LineOverLocalFile& c = LinesOverLocalFiles()[GetParam()];
  DoorSession door;
  PrepareGameFiles(door, SeedText(FixtureSeed()));
  door.writeFile(c.dropFile, DosText(c.lines));
  WriteDoorConfig(door, c.dropFile);
  DoorLaunch launch;
  launch.binary = std::string(TICKORA_BINARY_DIR) + "/tickora";
  launch.args = {door.path("door.cfg")};
  launch.args.insert(launch.args.end(), c.options.begin(), c.options.end());
  launch.fakeTime = kStart;
  launch.env = {{"TICKORA_RANDOM_SEQUENCE", "0.5"}};
  launch.line = c.line;
  ASSERT_TRUE(door.start(launch));

  Player player{door, true};
  ASSERT_TRUE(player.keysThen("", {"to Continue"}));
  if (c.connection != nullptr) {
    EXPECT_TRUE(door.waitForSysopText("HOME=Help", 5)) << door.sysopScreenDump();
    EXPECT_EQ(door.sysopRow(24).substr(0, std::string(c.connection).size()), c.connection)
        << door.sysopScreenDump();
  }
  ASSERT_TRUE(player.welcomeToMenu());
  ASSERT_TRUE(player.quit());
  EXPECT_EQ(door.waitForExit(20), 0);
  EXPECT_FALSE(door.fileExists("VANTORY.ERR")) << door.readFile("VANTORY.ERR");

  const std::string written = door.readFile(c.dropFile);
  bool matched = false;
  for (int e = 0; e <= kMaxElapsed && !matched; ++e)
    matched = written == DosText(c.writtenBack(c.lines, e));
  EXPECT_TRUE(matched) << Printable(written) << "\nexpected, for no minute passed:\n"
                       << Printable(DosText(c.writtenBack(c.lines, 0)));
}

INSTANTIATE_TEST_SUITE_P(EveryCase, LinesOverLocalDropFiles,
                         ::testing::Range<size_t>(0, LinesOverLocalFiles().size()),
                         [](const ::testing::TestParamInfo<size_t>& info) {
                           return std::string(LinesOverLocalFiles()[info.param].name);
                         });

}  // namespace
