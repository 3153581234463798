// DoorPrint, DoorNewLine and DoorClearScreen: the bytes the caller receives
// and what the local console shows.
#include <gtest/gtest.h>

#include <string>

#include "caller_line.h"
#include "door/door.h"
#include "platform/console.h"
#include "platform/keyboard.h"

namespace {

class OutputTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetDoorTerminal();
    ASSERT_TRUE(line.Opened());
  }
  CallerLine line;
};

struct PrintCase {
  const char* name;
  int ansi, colour, noMarkers;
  std::string text;
  int fg, bg, blink, beep, row, col, newline, centre, textCase;
  std::string expected;  // what the caller receives
  int rowAfter, colAfter;
};

TEST_F(OutputTest, CallerReceivesPositionColourAndHighlight) {
  const std::string e = "\x1b";
  const PrintCase cases[] = {
      {"marker pair mid-text", -1, -1, 0, "Total @5@ shares", 7, 0, 0, 0, 5, 1, 0, 0, 0,
       e + "[5;1f" + e + "[0;37;40mTotal " + e + "[1;36;40m5" + e + "[0m" + e + "[0;37;40m shares",
       5, 17},
      {"star selects the normal colour, empty prefix sends no prefix part", -1, -1, 0, "*@x@", 7, 0,
       0, 0, 2, 3, 0, 0, 0, e + "[2;3f" + e + "[0;36;40mx" + e + "[0m" + e + "[0;37;40m", 2, 7},
      {"first marker in search order wins", -1, -1, 0, "a^b^c@d@", 7, 0, 0, 0, 1, 1, 0, 0, 0,
       e + "[1;1f" + e + "[0;37;40ma^b^c" + e + "[1;36;40md" + e + "[0m" + e + "[0;37;40m", 1, 9},
      {"single marker stays literal", -1, -1, 0, "a}b", 14, 1, 0, 0, 1, 1, 0, 0, 0,
       e + "[1;1f" + e + "[1;33;44ma}b", 1, 4},
      {"no markers when NoMarkers is set", -1, -1, -1, "@x@", 7, 0, 0, 0, 1, 1, 0, 0, 0,
       e + "[1;1f" + e + "[0;37;40m@x@", 1, 4},
      {"row and column clamped", -1, -1, 0, "x", 2, 0, 0, 0, 40, 95, 0, 0, 0,
       e + "[23;80f" + e + "[0;32;40mx", 23, 80},
      {"zero keeps the position", -1, -1, 0, "x", 2, 0, 0, 0, 0, 0, 0, 0, 0,
       e + "[1;1f" + e + "[0;32;40mx", 1, 2},
      {"centred text", -1, -1, 0, "abcd", 2, 0, 0, 0, 3, 9, 0, 1, 0,
       e + "[3;38f" + e + "[0;32;40mabcd", 3, 42},
      {"centre counts markers", -1, -1, 0, "@ab@", 2, 0, 0, 0, 3, 9, 0, 1, 0,
       e + "[3;38f" + e + "[1;36;40mab" + e + "[0m" + e + "[0;32;40m", 3, 42},
      {"out-of-range colours", -1, -1, 0, "x", 20, 9, 0, 0, 1, 1, 0, 0, 0,
       e + "[1;1f" + e + "[1;37;40mx", 1, 2},
      {"without colour: position and plain text", -1, 0, 0, "a@b@c", 4, 2, 0, 0, 4, 4, 0, 0, 0,
       e + "[4;4fabc", 4, 9},
      {"without ANSI: plain text, the blink's reset still sent", 0, -1, 0,
       "Press <}ENTER}> to Continue", 12, 0, 1, 0, 23, 1, 0, 0, 0,
       "Press <ENTER> to Continue" + e + "[0m", 23, 28},
      {"blink without a pair", -1, -1, 0, "Go", 14, 0, 1, 0, 1, 1, 0, 0, 0,
       e + "[1;1f" + e + "[5;33;40mGo" + e + "[0m", 1, 3},
      {"blink after the line end", -1, -1, 0, "Go", 14, 0, 1, 0, 1, 1, 1, 0, 0,
       e + "[1;1f" + e + "[5;33;40mGo\r\n" + e + "[0m", 2, 1},
      {"blink with a pair blinks only the middle", -1, -1, 0, "a}b}c", 12, 0, 1, 0, 1, 1, 0, 0, 0,
       e + "[1;1f" + e + "[1;31;40ma" + e + "[5;37;40mb" + e + "[0m" + e + "[1;31;40mc" + e + "[0m",
       1, 6},
      {"beep follows the text", 0, 0, 0, "hi", 7, 0, 0, 1, 1, 1, 1, 0, 0, "hi\x07\r\n", 2, 1},
      {"upper case", 0, 0, 0, "Ab1z", 7, 0, 0, 0, 1, 1, 0, 0, 1, "AB1Z", 1, 5},
      {"lower case", 0, 0, 0, "Ab1Z", 7, 0, 0, 0, 1, 1, 0, 0, -1, "ab1z", 1, 5},
      {"other case values keep the text", 0, 0, 0, "Ab", 7, 0, 0, 0, 1, 1, 0, 0, 2, "Ab", 1, 3},
      {"column capped at 80", 0, 0, 0, "abcdef", 7, 0, 0, 0, 1, 78, 0, 0, 0, "abcdef", 1, 80},
  };
  for (const PrintCase& c : cases) {
    SCOPED_TRACE(c.name);
    ResetDoorTerminal();
    CallerInfo.AnsiTerminal = static_cast<int16_t>(c.ansi);
    CallerInfo.ColourGraphics = static_cast<int16_t>(c.colour);
    if (c.noMarkers != 0) {
      DoorPrint(c.text, {.fg = c.fg,
                         .bg = c.bg,
                         .blink = c.blink != 0,
                         .beep = c.beep != 0,
                         .row = c.row,
                         .col = c.col,
                         .newline = c.newline != 0,
                         .centre = c.centre == 1,
                         .textCase = c.textCase,
                         .markers = false});
    } else {
      DoorPrint(c.text, c.fg, c.bg, c.blink, c.beep, c.row, c.col, c.newline, c.centre, c.textCase);
    }
    EXPECT_EQ(line.Received(), c.expected);
    EXPECT_EQ(CursorRow, c.rowAfter);
    EXPECT_EQ(CursorCol, c.colAfter);
    EXPECT_EQ(ConsoleAttribute(), ConsoleMakeAttribute(15, 0));
  }
}

TEST_F(OutputTest, LongCentredTextStartsAtColumnOne) {
  for (int length : {80, 81, 82, 100}) {
    SCOPED_TRACE(length);
    ResetDoorTerminal();
    DoorPrint(std::string(static_cast<size_t>(length), 'x'), 7, 0, 0, 0, 2, 30, 0, 1, 0);
    EXPECT_EQ(line.Received().substr(0, 6), "\x1b[2;1f");
  }
}

TEST_F(OutputTest, LocalMirrorShowsHighlightColours) {
  DoorPrint("Total @5@ shares", 7, 0, 0, 0, 5, 1, 0, 0, 0);
  EXPECT_EQ(ScreenText(5, 1, 15), "Total 5 shares ");
  EXPECT_EQ(ConsoleReadCell(5, 1).attr, ConsoleMakeAttribute(7, 0));
  EXPECT_EQ(ConsoleReadCell(5, 7).attr, ConsoleMakeAttribute(11, 0));
  EXPECT_EQ(ConsoleReadCell(5, 8).attr, ConsoleMakeAttribute(7, 0));

  // Blinking: the highlight (and only it) gets foreground + 16.
  DoorPrint("a}b}c", 12, 1, 1, 0, 6, 1, 0, 0, 0);
  EXPECT_EQ(ScreenText(6, 1, 3), "abc");
  EXPECT_EQ(ConsoleReadCell(6, 1).attr, ConsoleMakeAttribute(12, 1));
  EXPECT_EQ(ConsoleReadCell(6, 2).attr, ConsoleMakeAttribute(31, 1));
  EXPECT_EQ(ConsoleReadCell(6, 3).attr, ConsoleMakeAttribute(12, 1));

  DoorPrint("Go", 14, 0, 1, 0, 7, 1, 0, 0, 0);
  EXPECT_EQ(ConsoleReadCell(7, 1).attr, ConsoleMakeAttribute(30, 0));

  // Printing adds no line end locally.
  EXPECT_EQ(ConsoleCursorRow(), 7);
  EXPECT_EQ(ConsoleCursorCol(), 3);
}

TEST_F(OutputTest, WithoutColourTheSysopSeesBrightWhiteOnly) {
  CallerInfo.ColourGraphics = 0;
  DoorPrint("a@b@", 4, 2, 0, 0, 1, 1, 0, 0, 0);
  EXPECT_EQ(ScreenText(1, 1, 2), "ab");
  EXPECT_EQ(ConsoleReadCell(1, 1).attr, ConsoleMakeAttribute(15, 0));
  EXPECT_EQ(ConsoleReadCell(1, 2).attr, ConsoleMakeAttribute(15, 0));
}

TEST_F(OutputTest, SingleMarkerAndNoMarkersPrintLiterallyOnTheLocalScreen) {
  DoorPrint("x}y", 7, 0, 0, 0, 1, 1, 0, 0, 0);
  DoorPrint("@x@", {.fg = 7, .row = 2, .col = 1, .markers = false});
  EXPECT_EQ(ScreenText(1, 1, 3), "x}y");
  EXPECT_EQ(ScreenText(2, 1, 3), "@x@");
}

TEST_F(OutputTest, LocalDisplayOffLeavesTheScreenAlone) {
  CallerInfo.LocalDisplay = 0;
  DoorPrint("hello", 7, 0, 0, 0, 1, 1, 1, 0, 0);
  DoorClearScreen();
  EXPECT_EQ(ScreenText(1, 1, 5), "     ");
  EXPECT_NE(line.Received(), "");
}

TEST_F(OutputTest, NewLinePastRowTwentyThreeSendsAnExtraLineEnd) {
  CursorRow = 22;
  CursorCol = 40;
  DoorNewLine(3);
  EXPECT_EQ(line.Received(), "\r\n\r\n\r\n\r\n\r\n");
  EXPECT_EQ(CursorRow, 23);
  EXPECT_EQ(CursorCol, 1);

  CursorRow = 5;
  CursorCol = 9;
  DoorNewLine(0);
  DoorNewLine(-2);
  EXPECT_EQ(line.Received(), "");
  EXPECT_EQ(CursorRow, 5);
  EXPECT_EQ(CursorCol, 9);
}

TEST_F(OutputTest, NewLineScrollsTheLocalTextAreaOnly) {
  DoorPrint("top", 7, 0, 0, 0, 1, 1, 0, 0, 0);
  ConsoleWriteCell(24, 1, 'S', ConsoleMakeAttribute(0, 7));
  DoorPrint("bottom", 7, 0, 0, 0, 23, 1, 0, 0, 0);
  DoorNewLine(1);
  EXPECT_EQ(ScreenText(22, 1, 6), "bottom");
  EXPECT_EQ(ScreenText(1, 1, 3), "   ");
  EXPECT_EQ(ConsoleReadCell(24, 1).ch, 'S');
}

TEST_F(OutputTest, ClearScreen) {
  struct Case {
    const char* name;
    int ansi;
    bool utf8;
    std::string expected;
  };
  const Case cases[] = {
      {"ANSI caller", -1, false, "\x1b[1;37;40m\x1b[2J\x1b[H"},
      {"plain caller", 0, false, "\x0c"},
      // A terminal of today does not home the cursor on ESC [ 2J.
      {"ANSI caller with --utf8", -1, true, "\x1b[1;37;40m\x1b[2J\x1b[H"},
      {"plain caller with --utf8", 0, true, "\x0c"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ResetDoorTerminal();
    CallerInfo.AnsiTerminal = static_cast<int16_t>(c.ansi);
    DoorOptions.utf8 = c.utf8;
    DoorPrint("old text", 14, 1, 0, 0, 10, 20, 0, 0, 0);
    line.Received();
    DoorClearScreen();
    EXPECT_EQ(line.Received(), c.expected);
    EXPECT_EQ(CursorRow, 1);
    EXPECT_EQ(CursorCol, 1);
    EXPECT_EQ(ScreenText(10, 20, 8), "        ");
    EXPECT_EQ(ConsoleReadCell(10, 20).attr, ConsoleMakeAttribute(7, 0));
    // The status rows are black on white.
    EXPECT_EQ(ConsoleReadCell(24, 80).attr, ConsoleMakeAttribute(0, 7));
    EXPECT_EQ(ConsoleReadCell(25, 80).attr, ConsoleMakeAttribute(0, 7));
    EXPECT_TRUE(ConsoleCursorVisible());
    EXPECT_TRUE(ScrollingRegionIs(1, 23));
  }
  DoorOptions.utf8 = false;
}

// A sysop key handled at the start of a print that shows its markers
// literally prints with markers of its own: the dump key's closing message
// still highlights the door's name.
TEST_F(OutputTest, HandlerAtThePrintsPollPointKeepsItsMarkers) {
  CallerInfo.DoorName = "Tickora";
  HotKeyEnable(HotKey::F8, true);
  ConsolePushHotKey(HotKey::F8);
  EXPECT_TRUE(EndsProgram([] { DoorPrint("@x@", {.fg = 7, .markers = false}); }));
  HotKeyEnable(HotKey::F8, false);
  const std::string sent = line.Received();
  EXPECT_NE(sent.find("Thank you for using \x1b[1;31;40mTickora\x1b[0m"), std::string::npos)
      << sent;
  EXPECT_EQ(sent.find("^Tickora^"), std::string::npos);
}

TEST_F(OutputTest, LocalModeSendsNothing) {
  SessionMode.LocalMode = 1;
  DoorPrint("Total @5@ shares", 7, 0, 1, 1, 5, 1, 1, 0, 0);
  DoorNewLine(30);
  DoorClearScreen();
  EXPECT_EQ(line.Received(), "");
  // The local side still works.
  DoorPrint("here", 7, 0, 0, 0, 3, 3, 0, 0, 0);
  EXPECT_EQ(ScreenText(3, 3, 4), "here");
}

}  // namespace
