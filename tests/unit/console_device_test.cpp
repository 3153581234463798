// The console device: byte strings in, screen, cursor and colours out. Every
// case is fed whole, split in two at every byte, and one byte at a time, so
// that sequences arriving in pieces are covered.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/console.h"
#include "support/console_text.h"

namespace {

struct CellText {
  int row, col;
  std::string text;
  int attr;  // -1: not checked
};

struct DeviceCase {
  const char* name;
  std::string input;
  std::vector<CellText> cells;
  int cursorRow, cursorCol;
  int beeps;
};

const std::vector<DeviceCase>& cases() {
  static const std::vector<DeviceCase> table = {
      {"plain text", "Hello", {{1, 1, "Hello ", 7}}, 1, 6, 0},
      {"position with H", "\x1b[5;10HX", {{5, 10, "X", 7}, {1, 1, " ", -1}}, 5, 11, 0},
      {"position with f", "\x1b[12;3fab", {{12, 3, "ab", 7}}, 12, 5, 0},
      {"position defaults to home", "\x1b[9;9H\x1b[HA\x1b[;5fB", {{1, 1, "A   B", -1}}, 1, 6, 0},
      {"row only", "\x1b[7HR", {{7, 1, "R", -1}}, 7, 2, 0},
      {"position clamps to the screen", "\x1b[99;99HZ", {{25, 80, "Z", 7}}, 25, 80, 0},
      {"moves", "\x1b[10;10H\x1b[2A\x1b[3C\x1b[B\x1b[DQ", {{9, 12, "Q", -1}}, 9, 13, 0},
      {"moves default to one", "\x1b[10;10H\x1b[A\x1b[C\x1b[0DQ", {{9, 10, "Q", -1}}, 9, 11, 0},
      {"moves stop at the edges",
       "\x1b[5A\x1b[5DX\x1b[99B\x1b[99CY",
       {{1, 1, "X", -1}, {25, 80, "Y", -1}},
       25,
       80,
       0},
      {"save and restore",
       "\x1b[3;4Hab\x1b[s\x1b[20;1Hzz\x1b[uc",
       {{3, 4, "abc", -1}, {20, 1, "zz", -1}},
       3,
       7,
       0},
      {"clear screen homes in the current colour",
       "junk\x1b[10;10Hmore\x1b[44m\x1b[2J",
       {{1, 1, "    ", 0x17}, {10, 10, "    ", 0x17}, {25, 80, " ", 0x17}},
       1,
       1,
       0},
      {"other clears are ignored", "abc\x1b[J\x1b[1J", {{1, 1, "abc", -1}}, 1, 4, 0},
      {"erase to the end of the line",
       "\x1b[2;1Habcdef\x1b[0;31m\x1b[2;3H\x1b[K",
       {{2, 1, "ab    ", -1}, {2, 2, "b", 7}, {2, 3, " ", 0x04}, {2, 80, " ", 0x04}},
       2,
       3,
       0},
      {"bold colour on colour", "\x1b[1;33;44mY", {{1, 1, "Y", 0x1E}}, 1, 2, 0},
      {"ANSI colour order",
       "\x1b[30;47ma\x1b[31;46mb\x1b[32;45mc\x1b[33;44md\x1b[34;43me\x1b[35;42mf\x1b[36;41mg\x1b["
       "37;40mh",
       {{1, 1, "a", 0x70},
        {1, 2, "b", 0x34},
        {1, 3, "c", 0x52},
        {1, 4, "d", 0x16},
        {1, 5, "e", 0x61},
        {1, 6, "f", 0x25},
        {1, 7, "g", 0x43},
        {1, 8, "h", 0x07}},
       1,
       9,
       0},
      {"blink sets the top bit", "\x1b[5;32mG", {{1, 1, "G", 0x82}}, 1, 2, 0},
      {"attributes switch off one by one",
       "\x1b[1;5;36;41mX\x1b[22;25mY\x1b[39;49mZ",
       {{1, 1, "X", 0xCB}, {1, 2, "Y", 0x43}, {1, 3, "Z", 0x07}},
       1,
       4,
       0},
      {"reset with 0 and with nothing",
       "\x1b[1;5;31;44mA\x1b[0mB\x1b[1;34mC\x1b[mD",
       {{1, 1, "A", 0x9C}, {1, 2, "B", 0x07}, {1, 3, "C", 0x09}, {1, 4, "D", 0x07}},
       1,
       5,
       0},
      {"reverse and back", "\x1b[31;7mX\x1b[27mY", {{1, 1, "X", 0x40}, {1, 2, "Y", 0x04}}, 1, 3, 0},
      {"concealed", "\x1b[32;44;8mH", {{1, 1, "H", 0x11}}, 1, 2, 0},
      {"unknown sequences are swallowed",
       "a\x1b[?7hb\x1b[6nc\x1b[1;2;3zd\x1b[=3he\x1b[4mf\x1b[ qg",
       {{1, 1, "abcdefg ", -1}},
       1,
       8,
       0},
      {"an ESC without [ is dropped", "a\x1bQb", {{1, 1, "aQb", -1}}, 1, 4, 0},
      {"carriage return", "abc\rX", {{1, 1, "Xbc", -1}}, 1, 2, 0},
      {"line feed keeps the column", "ab\ncd", {{1, 1, "ab  ", -1}, {2, 1, "  cd", -1}}, 2, 5, 0},
      {"backspace does not erase", "abc\b\bZ\b\b\b\bY", {{1, 1, "YZc", -1}}, 1, 2, 0},
      {"tab to the next multiple of 8", "\tX\tY", {{1, 9, "X", -1}, {1, 17, "Y", -1}}, 1, 18, 0},
      {"tab stops at column 80", "\x1b[1;79H\tX", {{1, 79, " X", -1}}, 1, 80, 0},
      {"bell beeps", "a\a\ab", {{1, 1, "ab", -1}}, 1, 3, 2},
      {"wrap at column 80", "\x1b[1;79Habc", {{1, 79, "ab", -1}, {2, 1, "c", -1}}, 2, 2, 0},
      {"full line then CR LF is one line",
       std::string(80, 'x') + "\r\ny",
       {{1, 80, "x", -1}, {2, 1, "y ", -1}},
       2,
       2,
       0},
      {"line feed on row 25 scrolls the whole screen",
       "\x1b[1;1Htop\x1b[2;1Hsecond\x1b[25;1Hbottom\n",
       {{1, 1, "second", -1}, {24, 1, "bottom", -1}, {25, 1, "      ", -1}},
       25,
       7,
       0},
      {"wrapping on the bottom-right cell scrolls",
       "\x1b[25;80HAB",
       {{24, 80, "A", -1}, {25, 1, "B", -1}},
       25,
       2,
       0},
      {"control byte breaks a sequence off", "\x1b[5\rX", {{1, 1, "X", -1}}, 1, 2, 0},
      {"huge numbers are clamped", "\x1b[99999999999999;2HQ", {{25, 2, "Q", -1}}, 25, 3, 0},
      {"other bytes are glyphs",
       std::string("\x01\xC9\xCD\xBB\x0c", 5),
       {{1, 1, "\x01\xC9\xCD\xBB\x0c", 7}},
       1,
       6,
       0},
  };
  return table;
}

void check(const DeviceCase& c) {
  for (const CellText& cell : c.cells) {
    for (size_t i = 0; i < cell.text.size(); ++i) {
      int col = cell.col + static_cast<int>(i);
      SCOPED_TRACE(testing::Message() << "row " << cell.row << " col " << col);
      ConsoleCell got = ConsoleReadCell(cell.row, col);
      EXPECT_EQ(got.ch, static_cast<unsigned char>(cell.text[i]));
      if (cell.attr >= 0) {
        EXPECT_EQ(got.attr, cell.attr);
      }
    }
  }
  EXPECT_EQ(ConsoleCursorRow(), c.cursorRow);
  EXPECT_EQ(ConsoleCursorCol(), c.cursorCol);
  EXPECT_EQ(ConsoleBeepCount(), c.beeps);
}

TEST(ConsoleDevice, WholeWrites) {
  for (const DeviceCase& c : cases()) {
    SCOPED_TRACE(c.name);
    ConsoleReset();
    ConsoleDeviceWrite(c.input);
    check(c);
  }
}

TEST(ConsoleDevice, WritesSplitAtEveryByte) {
  for (const DeviceCase& c : cases()) {
    for (size_t split = 1; split < c.input.size(); ++split) {
      SCOPED_TRACE(testing::Message() << c.name << ", split at " << split);
      ConsoleReset();
      ConsoleDeviceWrite(std::string_view(c.input).substr(0, split));
      ConsoleDeviceWrite(std::string_view(c.input).substr(split));
      check(c);
    }
  }
}

TEST(ConsoleDevice, WritesOneByteAtATime) {
  for (const DeviceCase& c : cases()) {
    SCOPED_TRACE(c.name);
    ConsoleReset();
    for (char byte : c.input) ConsoleDeviceWrite(std::string_view(&byte, 1));
    check(c);
  }
}

TEST(ConsoleDevice, IgnoresTheScrollingRegionAndKeepsItsOwnColour) {
  ConsoleReset();
  ConsoleViewPrint(1, 23);
  ConsoleColor(14, 1);
  ConsoleDeviceWrite("\x1b[24;1Hstatus\r\n\x1b[31mred");
  EXPECT_EQ(ConsoleRowText(24).substr(0, 6), "status");
  EXPECT_EQ(ConsoleReadCell(24, 1).attr, 0x07);
  EXPECT_EQ(ConsoleRowText(25).substr(0, 3), "red");
  EXPECT_EQ(ConsoleReadCell(25, 1).attr, 0x04);
  EXPECT_EQ(ConsoleAttribute(), 0x1E);
  // The device's colour lasts from one write to the next.
  ConsoleDeviceWrite("\r\n!");
  EXPECT_EQ(ConsoleReadCell(25, 1).ch, '!');
  EXPECT_EQ(ConsoleReadCell(25, 1).attr, 0x04);
  EXPECT_EQ(ConsoleRowText(24).substr(0, 3), "red");
}

TEST(ConsoleDevice, ResetDropsAHalfReadSequence) {
  ConsoleReset();
  ConsoleDeviceWrite("\x1b[3");
  ConsoleDeviceReset();
  ConsoleDeviceWrite("1mA");
  EXPECT_EQ(ConsoleRowText(1).substr(0, 4), "1mA ");
  EXPECT_EQ(ConsoleReadCell(1, 1).attr, 0x07);
}

TEST(ConsoleDevice, SharesTheCursorWithPrinting) {
  ConsoleReset();
  ConsoleLocate(4, 10);
  ConsoleDeviceWrite("ab");
  ConsolePrint("cd");
  EXPECT_EQ(ConsoleRowText(4).substr(9, 4), "abcd");
  ConsoleLocate(6, 78);
  ConsolePrint("xyz");
  // After printing into column 80 the device goes on at the next row.
  ConsoleDeviceWrite("!");
  EXPECT_EQ(ConsoleReadCell(6, 80).ch, 'z');
  EXPECT_EQ(ConsoleReadCell(7, 1).ch, '!');
}

}  // namespace
