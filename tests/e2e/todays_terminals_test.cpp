// Callers and sysops of today. A caller whose terminal leaves the cursor
// where it was on a clear screen sees the menu help from row 1; a UTF-8
// caller (--utf8) sees the game cell for cell as a code-page-437 caller on a
// DOS terminal does; the sysop's
// console fits a terminal of 80x24, fills the corner of a larger one, tells a
// smaller one which size it needs, and leaves its last screen on the
// terminal when the door ends; and a UTF-8 caller's bad input stores nothing.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game_support.h"

namespace {

using namespace game_e2e;

// One screen of the caller as text and colours, cell by cell.
struct Snapshot {
  std::string name;
  std::vector<std::string> rows;
  std::vector<std::vector<ScreenCell>> cells;
};

Snapshot snapshot(const DoorSession& door, const std::string& name) {
  Snapshot s{name, {}, {}};
  for (int row = 1; row <= 24; ++row) {
    s.rows.push_back(door.screenRow(row));
    std::vector<ScreenCell> cells;
    for (int col = 1; col <= 80; ++col) cells.push_back(door.callerCell(row, col));
    s.cells.push_back(cells);
  }
  return s;
}

std::string dump(const Snapshot& s) {
  std::string out;
  for (const std::string& row : s.rows) out += Printable(row) + "\n";
  return out;
}

// A step of the visit: keys, then the last bytes of the screen it waits
// with (the prompt and what follows it), so that the screen is complete.
struct Step {
  const char* name;
  const char* keys;
  const char* until;
};

const Step kVisit[] = {
    {"the colour welcome screen", "", "to Continue\x1b[0m"},
    {"the new investor's box", "\r", "to Continue\x1b[0m"},
    {"the quotes, the news bar and the menu", "\r", "<Q>uit"},
    {"the second page of quotes", "m", "<Q>uit"},
    {"the menu help", "a", "to Continue\x1b[0m"},
    {"the menu again", "\r", "<Q>uit"},
    {"the caller's help", "h", "to Continue\x1b[0m"},
    {"the menu after the help", "\r", "<Q>uit"},
    {"the trade screen and its box", "b", "(0 = Exit)\x1b[17;38f\x1b[1;32;40m"},
    {"the share count's box", "3\r", "Or Type INFO\x1b[17;37f\x1b[1;32;40m"},
    {"a purchase", "40\r", "(0 = Exit)\x1b[17;38f\x1b[1;32;40m"},
    {"the quotes after the purchase", "0\r", "<Q>uit"},
    {"your stocks", "y", "<Q>uit"},
    {"the finances", "f", "<Q>uit"},
    {"the market statistics", "w", "<Q>uit"},
    {"the top-ten question", "q", "[Y/n] > "},
    {"the top-ten list", "y", "to Continue\x1b[0m"},
};

// Plays the visit and takes a snapshot at each step, and one of the closing
// messages at the end.
std::vector<Snapshot> playVisit(bool utf8) {
  std::vector<Snapshot> shots;
  DoorSession door;
  PrepareDoor(door, SeedText(FixtureSeed()));
  DoorLaunch launch;
  launch.binary = std::string(TICKORA_BINARY_DIR) + "/tickora";
  launch.args = {door.path("door.cfg")};
  if (utf8) launch.args.push_back("--utf8");
  launch.fakeTime = kClock;
  launch.env = {{"TICKORA_RANDOM_SEQUENCE", "0.3, 0.95, 0.6, 0.1, 0.85, 0.45"}};
  launch.callerUtf8 = utf8;
  launch.callerHomesOnClear = !utf8;
  if (!door.start(launch)) return shots;
  for (const Step& step : kVisit) {
    const size_t mark = door.callerMark();
    door.sendToCaller(step.keys);
    if (!door.waitForCallerBytes(step.until, 15, mark)) {
      ADD_FAILURE() << (utf8 ? "UTF-8" : "code page 437") << ": no \"" << step.until << "\" for "
                    << step.name << "\n"
                    << door.callerScreenDump();
      return shots;
    }
    shots.push_back(snapshot(door, step.name));
  }
  door.sendToCaller("\r");
  EXPECT_EQ(door.waitForExit(15), 0);
  shots.push_back(snapshot(door, "the closing messages"));
  EXPECT_FALSE(door.fileExists("VANTORY.ERR"));
  return shots;
}

TEST(Utf8Caller, SeesEveryScreenAsACodePage437CallerDoes) {
  const std::vector<Snapshot> cp437 = playVisit(false);
  const std::vector<Snapshot> utf8 = playVisit(true);
  ASSERT_EQ(cp437.size(), std::size(kVisit) + 1);
  ASSERT_EQ(utf8.size(), cp437.size());
  for (size_t i = 0; i < cp437.size(); ++i) {
    SCOPED_TRACE(cp437[i].name);
    EXPECT_EQ(utf8[i].rows, cp437[i].rows) << "UTF-8:\n"
                                           << dump(utf8[i]) << "code page 437:\n"
                                           << dump(cp437[i]);
    for (size_t r = 0; r < cp437[i].cells.size(); ++r) {
      for (size_t c = 0; c < cp437[i].cells[r].size(); ++c) {
        const ScreenCell& a = cp437[i].cells[r][c];
        const ScreenCell& b = utf8[i].cells[r][c];
        EXPECT_TRUE(a.fg == b.fg && a.bg == b.bg && a.blink == b.blink)
            << "row " << r + 1 << " column " << c + 1 << ": " << a.fg << "/" << a.bg << " against "
            << b.fg << "/" << b.bg;
      }
    }
  }
  // The screens hold what went wrong before: the boxes' and the news bar's
  // drawing characters.
  std::string all;
  for (const Snapshot& s : cp437) {
    for (const std::string& row : s.rows) all += row;
  }
  for (const char* glyph : {"\xC9", "\xCD", "\xBA", "\xDA", "\xC4", "\xB3", "\xD6"}) {
    EXPECT_NE(all.find(glyph), std::string::npos) << Printable(glyph);
  }
}

// A caller's terminal of today (xterm, PuTTY, a web terminal) leaves the
// cursor where it was on ESC [ 2J, as the harness's libvterm does; the door
// sends it home after every clear screen. The menu help, a plain file sent
// line by line where the cursor stands, then starts on row 1 and ends on
// row 20, clear of the "Press <ENTER>" prompt on row 23.
TEST(TodaysTerminals, AClearScreenSendsTheCursorHomeForTheMenuHelp) {
  DoorSession door;
  PrepareDoor(door, SeedText(FixtureSeed()));
  ASSERT_TRUE(StartGame(door, "0.5"));
  EnterAsNewInvestor(door);
  ASSERT_TRUE(Send(door, "a", "to Continue")) << door.callerScreenDump();
  door.pump(0.3);
  const std::vector<std::string> help = SplitCrLf(SourceFile("demo/MENU.HLP"));
  ASSERT_EQ(help.size(), 20u);
  for (size_t i = 0; i < help.size(); ++i) {
    const std::string row = door.screenRow(static_cast<int>(i) + 1);
    EXPECT_EQ(row.substr(0, help[i].size()), help[i]) << "row " << i + 1 << "\n"
                                                      << door.callerScreenDump();
  }
  EXPECT_EQ(door.screenRow(20).substr(0, 45), "  Answer 0 at any trading prompt to leave it.");
  EXPECT_NE(door.screenRow(23).find("Press <ENTER> to Continue"), std::string::npos)
      << door.callerScreenDump();
  ASSERT_TRUE(Send(door, "\r", "<Q>uit"));
  QuitDecliningTopTen(door);
}

// The test door at its command prompt, for the sysop's terminal sizes.
bool startTestDoor(DoorSession& door, DoorLaunch launch) {
  door.writeFile("door.sys", DosText(SampleDoorSys()));
  WriteDoorConfig(door, "door.sys");
  launch.args = {door.path("door.cfg")};
  launch.fakeTime = "@2026-12-20 12:00:05";
  if (!door.start(launch)) return false;
  if (!door.waitForCallerText("Your name? ", 10)) return false;
  door.sendToCaller("Sysop Watch\r");
  return door.waitForCallerText("Command? ", 10);
}

TEST(SysopConsole, CommonTerminalSizesShowBothStatusRows) {
  struct Case {
    const char* name;
    int rows, cols;
    int firstRow;  // the console's row on the terminal's first row
  };
  const Case cases[] = {
      {"80x24, without the text area's top row", 24, 80, 2},
      {"80x25, the console whole", 25, 80, 1},
      {"120x40, the console whole at the top left", 40, 120, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    DoorSession door;
    DoorLaunch launch;
    launch.sysopRows = c.rows;
    launch.sysopCols = c.cols;
    ASSERT_TRUE(startTestDoor(door, launch)) << door.callerScreenDump();
    auto at = [&](int consoleRow) { return door.sysopRow(consoleRow - c.firstRow + 1); };
    // The menu is drawn once the cursor waits behind its prompt.
    ASSERT_TRUE(door.waitUntil(
        [&] {
          return at(12).substr(0, 9) == "Command? " &&
                 door.sysopCursor() == std::make_pair(12 - c.firstRow + 1, 10);
        },
        10))
        << door.sysopScreenDump();
    // Row 24: the caller, row 25: the minutes left and the key help.
    EXPECT_EQ(at(24).substr(0, 26), "1 (38400E) John Tester    ") << door.sysopScreenDump();
    EXPECT_NE(at(25).find("HOME=Help"), std::string::npos) << door.sysopScreenDump();
    EXPECT_EQ(at(25).substr(70, 3), " 60") << door.sysopScreenDump();
    // The text area in its place: the prompt on row 12, the box's bottom on 5.
    EXPECT_EQ(at(12).substr(0, 9), "Command? ") << door.sysopScreenDump();
    EXPECT_EQ(at(5).substr(0, 3), "\xE2\x95\x9A") << door.sysopScreenDump();
    // The cursor waits behind the prompt, where the console has it.
    EXPECT_EQ(door.sysopCursor(), std::make_pair(12 - c.firstRow + 1, 10));
    // Beside and below the console the terminal is blank.
    for (int row = 1; row <= c.rows; ++row) {
      const std::string text = door.sysopRow(row);
      if (row > 25 - c.firstRow + 1) {
        EXPECT_EQ(text, std::string(static_cast<size_t>(c.cols), ' ')) << row;
      }
      if (c.cols > 80) {
        EXPECT_EQ(door.sysopCell(row, 81).text, " ") << row;
        EXPECT_EQ(door.sysopCell(row, c.cols).text, " ") << row;
      }
    }
    door.sendToCaller("q");
    EXPECT_EQ(door.waitForExit(10), 0);
  }
}

TEST(SysopConsole, ATerminalTooSmallSaysWhichSizeItNeedsAndTheDoorRunsOn) {
  DoorSession door;
  DoorLaunch launch;
  launch.sysopRows = 20;
  launch.sysopCols = 60;
  ASSERT_TRUE(startTestDoor(door, launch)) << door.callerScreenDump();
  ASSERT_TRUE(door.waitForSysopText("The sysop's console needs a terminal of at least 80", 5))
      << door.sysopScreenDump();
  EXPECT_TRUE(door.waitForSysopText("rows; this one has 60 columns and 20 rows.", 1))
      << door.sysopScreenDump();
  // Nothing of the console is drawn, and the caller plays on.
  EXPECT_FALSE(door.waitForSysopText("Command?", 0)) << door.sysopScreenDump();
  ASSERT_TRUE(Send(door, "l", "Say something: ")) << door.callerScreenDump();
  ASSERT_TRUE(Send(door, "still here\r", "[still here]")) << door.callerScreenDump();
  ASSERT_TRUE(Send(door, "\r", "Command? ")) << door.callerScreenDump();
  door.sendToCaller("q");
  EXPECT_EQ(door.waitForExit(10), 0);
  EXPECT_EQ(SplitCrLf(door.readFile("door.sys")), DoorSysWrittenBack(SampleDoorSys(), 60));
}

// A terminal with an alternate screen, as xterm's: when the door ends the
// shell's screen comes back with the door's last text on it, the closing
// messages, and the cursor on the line after it; no status row is left for
// the shell's prompt to write over.
TEST(SysopConsole, TheClosingMessagesStayOnTheTerminalAfterTheDoorEnds) {
  for (const int rows : {24, 25}) {
    SCOPED_TRACE(rows);
    DoorSession door;
    DoorLaunch launch;
    launch.sysopRows = rows;
    launch.sysopAltScreen = true;
    ASSERT_TRUE(startTestDoor(door, launch)) << door.callerScreenDump();
    door.sendToCaller("q");
    EXPECT_EQ(door.waitForExit(10), 0);
    // The text area's copy starts where the shell's cursor was (the top of
    // the fresh terminal): console row r on terminal row r.
    int thanks = 0;
    for (int row = 1; row <= rows; ++row) {
      if (door.sysopRow(row).find("Thank you for using Tickora") != std::string::npos) thanks = row;
      EXPECT_EQ(door.sysopRow(row).find("HOME=Help"), std::string::npos) << door.sysopScreenDump();
      EXPECT_EQ(door.sysopRow(row).find("John Tester"), std::string::npos)
          << door.sysopScreenDump();
    }
    ASSERT_GT(thanks, 0) << door.sysopScreenDump();
    EXPECT_NE(door.sysopRow(thanks + 2).find("Please wait while Test BBS reloads."),
              std::string::npos)
        << door.sysopScreenDump();
    EXPECT_EQ(door.sysopRow(1).substr(0, 3), "\xE2\x95\x94") << door.sysopScreenDump();
    // The cursor stands at the start of the line after the last line of text.
    int last = 0;
    for (int row = 1; row <= rows; ++row) {
      if (door.sysopRow(row) != std::string(80, ' ')) last = row;
    }
    EXPECT_EQ(door.sysopCursor(), std::make_pair(last + 1, 1)) << door.sysopScreenDump();
  }
}

// A UTF-8 caller sends what is no UTF-8, overlong forms, surrogates, a flood
// of escapes and sequences, then hangs up in the middle of a sequence: the
// line holds only what he typed as text, and the session ends as a carrier
// loss does, with DOOR.SYS written back.
TEST(Utf8Caller, BadInputStoresNothingAndAHangUpMidSequenceEndsTheVisit) {
  DoorSession door;
  DoorLaunch launch;
  launch.callerUtf8 = true;
  door.writeFile("door.sys", DosText(SampleDoorSys()));
  WriteDoorConfig(door, "door.sys");
  launch.args = {door.path("door.cfg"), "--utf8"};
  launch.fakeTime = "@2026-12-20 12:00:05 x10";
  ASSERT_TRUE(door.start(launch));
  ASSERT_TRUE(door.waitForCallerText("Your name? ", 10)) << door.callerScreenDump();
  ASSERT_TRUE(Send(door, "Bad\r", "Command? ")) << door.callerScreenDump();
  ASSERT_TRUE(Send(door, "l", "Say something: ")) << door.callerScreenDump();
  std::string junk =
      "\x80\xBF\xC0\xAF\xE0\x80\xAF\xED\xA0\x80\xED\xBF\xBF\xF4\x90\x80\x80\xF8\xFF\xFE";
  junk += std::string(3000, '\x1b');
  for (int i = 0; i < 500; ++i) junk += "\x1b[1;5A\x1bOP\x1b[" + std::string(40, '9');
  junk += "~";
  door.sendToCaller("o" + junk + "k\xE2\x82\xAC\xC3\xA9\xE2\x95\x90!\r");
  // Nothing for the euro sign, which code page 437 lacks; the letter and the
  // box rule are code page 437 bytes above 127, which no line takes.
  ASSERT_TRUE(door.waitForCallerBytes("[ok!]", 20)) << door.callerScreenDump();
  EXPECT_TRUE(door.waitForCallerText("You said 3 characters.", 5)) << door.callerScreenDump();
  ASSERT_TRUE(Send(door, "\r", "Command? ")) << door.callerScreenDump();
  ASSERT_TRUE(Send(door, "l", "Say something: ")) << door.callerScreenDump();
  door.sendToCaller("\xE2\x95\x1b[1;");
  door.pump(0.3);
  door.hangUpCaller();
  EXPECT_EQ(door.waitForExit(10), 0);
  EXPECT_TRUE(door.waitForSysopText("Carrier lost ... Loading Test BBS", 1))
      << door.sysopScreenDump();
  EXPECT_EQ(SplitCrLf(door.readFile("door.sys")), DoorSysWrittenBack(SampleDoorSys(), 60));
  EXPECT_FALSE(door.fileExists("VANTORY.ERR"));
}

}  // namespace
