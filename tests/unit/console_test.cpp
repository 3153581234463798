// The console model: printing, wrapping and scrolling inside the region,
// clearing, attributes, cell access, and the font's shapes.
#include "platform/console.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

#include "support/console_text.h"

namespace {

class ConsoleTest : public ::testing::Test {
 protected:
  void SetUp() override { ConsoleReset(); }
};

std::string padded(std::string text) {
  text.resize(kConsoleCols, ' ');
  return text;
}

// Fills the two status rows the way the door paints them, with the whole
// screen opened for output.
void paintStatusRows() {
  ConsoleViewPrint(1, 25);
  ConsoleColor(0, 7);
  ConsoleLocate(24, 1);
  ConsolePrint(std::string(80, 'S'));
  ConsoleLocate(25, 1);
  ConsolePrint(std::string(80, 'T'));
  ConsoleColor(7, 0);
  ConsoleViewPrint(1, 23);
}

TEST_F(ConsoleTest, PowerOnState) {
  EXPECT_EQ(ConsoleCursorRow(), 1);
  EXPECT_EQ(ConsoleCursorCol(), 1);
  EXPECT_TRUE(ConsoleCursorVisible());
  EXPECT_EQ(ConsoleAttribute(), 7);
  for (int r = 1; r <= kConsoleRows; ++r) EXPECT_EQ(ConsoleRowText(r), std::string(80, ' '));
  EXPECT_EQ(ConsoleReadCell(25, 80).attr, 7);
  EXPECT_TRUE(ScrollingRegionIs(1, 23));
}

TEST_F(ConsoleTest, FillingTheBottomRightCellDoesNotScroll) {
  paintStatusRows();
  EXPECT_EQ(ConsoleRowText(24), std::string(80, 'S'));
  EXPECT_EQ(ConsoleRowText(25), std::string(80, 'T'));
  EXPECT_EQ(ConsoleRowText(23), std::string(80, ' '));
  EXPECT_EQ(ConsoleReadCell(25, 80).attr, 0x70);
}

TEST_F(ConsoleTest, ScrollingStaysInsideTheRegion) {
  paintStatusRows();
  ConsoleLocate(1, 1);
  for (int i = 1; i <= 30; ++i) {
    ConsolePrint("line " + std::to_string(i));
    ConsoleNewLine();
  }
  // 30 line ends from row 1: lines 9..30 on rows 1..22, an empty row 23.
  for (int r = 1; r <= 22; ++r) {
    SCOPED_TRACE(r);
    EXPECT_EQ(ConsoleRowText(r), padded("line " + std::to_string(r + 8)));
  }
  EXPECT_EQ(ConsoleRowText(23), std::string(80, ' '));
  EXPECT_EQ(ConsoleCursorRow(), 23);
  EXPECT_EQ(ConsoleCursorCol(), 1);
  EXPECT_EQ(ConsoleRowText(24), std::string(80, 'S'));
  EXPECT_EQ(ConsoleRowText(25), std::string(80, 'T'));
  EXPECT_EQ(ConsoleReadCell(24, 1).attr, 0x70);
}

TEST_F(ConsoleTest, TextWrapsAtColumn80AndScrollsOnTheLastRow) {
  paintStatusRows();
  ConsoleLocate(22, 1);
  ConsolePrint("above");
  ConsoleLocate(23, 75);
  ConsolePrint("abcdefghij");
  EXPECT_EQ(ConsoleRowText(21), padded("above"));
  EXPECT_EQ(ConsoleRowText(22), std::string(74, ' ') + "abcdef");
  EXPECT_EQ(ConsoleRowText(23), padded("ghij"));
  EXPECT_EQ(ConsoleCursorRow(), 23);
  EXPECT_EQ(ConsoleCursorCol(), 5);
  EXPECT_EQ(ConsoleRowText(24), std::string(80, 'S'));
}

TEST_F(ConsoleTest, FullLineThenLineEndAdvancesOneRow) {
  ConsoleLocate(3, 1);
  ConsolePrint(std::string(80, 'x'));
  EXPECT_EQ(ConsoleCursorRow(), 3);
  EXPECT_EQ(ConsoleCursorCol(), 80);
  ConsoleNewLine();
  ConsolePrint("next");
  EXPECT_EQ(ConsoleRowText(4), padded("next"));
  // Without a line end the next character starts the following row.
  ConsoleLocate(10, 1);
  ConsolePrint(std::string(80, 'y') + "z");
  EXPECT_EQ(ConsoleRowText(11), padded("z"));
  EXPECT_EQ(ConsoleCursorCol(), 2);
}

TEST_F(ConsoleTest, LineEndOnAStatusRowNeverScrolls) {
  paintStatusRows();
  ConsoleLocate(1, 1);
  ConsolePrint("top");
  ConsoleLocate(25, 5);
  ConsoleNewLine();
  EXPECT_EQ(ConsoleCursorRow(), 25);
  EXPECT_EQ(ConsoleCursorCol(), 1);
  EXPECT_EQ(ConsoleRowText(1), padded("top"));
  EXPECT_EQ(ConsoleRowText(25), std::string(80, 'T'));
}

TEST_F(ConsoleTest, ControlBytes) {
  struct Case {
    const char* name;
    std::string text;
    std::string row1;
    std::string row2;
    int row, col, beeps;
  };
  const Case cases[] = {
      {"bell rings, prints nothing", "a\ab", "ab", "", 1, 3, 1},
      {"backspace moves left", "abc\b\bZ", "aZc", "", 1, 3, 0},
      {"backspace stops at column 1", "\b\bQ", "Q", "", 1, 2, 0},
      {"tab fills to the next stop", "ab\tc", "ab      c", "", 1, 10, 0},
      {"tab from a stop goes to the next", "12345678\tc", "12345678        c", "", 1, 18, 0},
      {"CR LF is one line end", "ab\r\ncd", "ab", "cd", 2, 3, 0},
      {"CR alone ends the line", "ab\rcd", "ab", "cd", 2, 3, 0},
      {"LF alone ends the line", "ab\ncd", "ab", "cd", 2, 3, 0},
      {"LF CR is two line ends", "ab\n\rcd", "ab", "", 3, 3, 0},
      {"other controls are glyphs", std::string("\x01\x1b\x7f\x00", 4),
       std::string("\x01\x1b\x7f\x00", 4), "", 1, 5, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ConsoleReset();
    ConsolePrint(c.text);
    EXPECT_EQ(ConsoleRowText(1), padded(c.row1));
    EXPECT_EQ(ConsoleRowText(2), padded(c.row2));
    EXPECT_EQ(ConsoleCursorRow(), c.row);
    EXPECT_EQ(ConsoleCursorCol(), c.col);
    EXPECT_EQ(ConsoleBeepCount(), c.beeps);
  }
}

TEST_F(ConsoleTest, CrLfSplitOverTwoPrintsIsStillOneLineEnd) {
  ConsolePrint("ab\r");
  ConsolePrint("\ncd");
  EXPECT_EQ(ConsoleRowText(2), padded("cd"));
  // A cursor move in between makes the LF a line end of its own.
  ConsolePrint("\r");
  ConsoleLocate(10, 5);
  ConsolePrint("\nx");
  EXPECT_EQ(ConsoleRowText(11), padded("x"));
}

TEST_F(ConsoleTest, TabPastTheLastStopGoesToTheNextLine) {
  ConsoleLocate(1, 75);
  ConsolePrint("\tX");
  EXPECT_EQ(ConsoleRowText(2), padded("X"));
}

TEST_F(ConsoleTest, ClsClearsTheRegionInTheCurrentColour) {
  paintStatusRows();
  ConsoleLocate(5, 5);
  ConsolePrint("text");
  ConsoleViewPrint(3, 10);
  ConsoleLocate(2, 1);
  ConsolePrint("keep");
  ConsoleColor(14, 1);
  ConsoleCls();
  EXPECT_EQ(ConsoleCursorRow(), 3);
  EXPECT_EQ(ConsoleCursorCol(), 1);
  EXPECT_EQ(ConsoleRowText(2), padded("keep"));
  EXPECT_EQ(ConsoleReadCell(2, 1).attr, 7);
  for (int r = 3; r <= 10; ++r) {
    EXPECT_EQ(ConsoleRowText(r), std::string(80, ' '));
    EXPECT_EQ(ConsoleReadCell(r, 80).attr, 0x1E);
  }
  EXPECT_EQ(ConsoleReadCell(11, 1).attr, 7);
  EXPECT_EQ(ConsoleRowText(24), std::string(80, 'S'));

  ConsoleColor(7, 0);
  ConsoleLocate(20, 20);
  ConsoleClsAll();
  EXPECT_EQ(ConsoleCursorRow(), 1);
  EXPECT_EQ(ConsoleCursorCol(), 1);
  for (int r = 1; r <= kConsoleRows; ++r) EXPECT_EQ(ConsoleRowText(r), std::string(80, ' '));
  EXPECT_EQ(ConsoleReadCell(25, 1).attr, 7);
  EXPECT_TRUE(ScrollingRegionIs(3, 10));
}

TEST_F(ConsoleTest, AttributeBytes) {
  struct Case {
    int fg, bg;
    unsigned char attr;
  };
  const Case cases[] = {
      {7, 0, 0x07},  {15, 0, 0x0F}, {14, 1, 0x1E}, {0, 7, 0x70},  {8, 0, 0x08},   {30, 0, 0x8E},
      {28, 0, 0x8C}, {16, 4, 0xC0}, {31, 7, 0xFF}, {15, 9, 0x1F}, {12, 15, 0x7C},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "fg " << c.fg << " bg " << c.bg);
    EXPECT_EQ(ConsoleMakeAttribute(c.fg, c.bg), c.attr);
    ConsoleColor(c.fg, c.bg);
    EXPECT_EQ(ConsoleAttribute(), c.attr);
    ConsoleLocate(1, 1);
    ConsolePrint("A");
    EXPECT_EQ(ConsoleReadCell(1, 1).ch, 'A');
    EXPECT_EQ(ConsoleReadCell(1, 1).attr, c.attr);
  }
}

TEST_F(ConsoleTest, CellsReadBackAsWritten) {
  ConsoleLocate(7, 7);
  ConsoleWriteCell(12, 40, '\xDB', 0x8C);
  ConsoleWriteCell(25, 80, '\xC4', 0x70);
  ConsoleCell cell = ConsoleReadCell(12, 40);
  EXPECT_EQ(cell.ch, 0xDB);
  EXPECT_EQ(cell.attr, 0x8C);
  EXPECT_EQ(ConsoleReadCell(25, 80).ch, 0xC4);
  EXPECT_EQ(ConsoleRowText(12), std::string(39, ' ') + "\xDB" + std::string(40, ' '));
  // Writing a cell leaves the cursor alone.
  EXPECT_EQ(ConsoleCursorRow(), 7);
  EXPECT_EQ(ConsoleCursorCol(), 7);
  // Outside the screen nothing is written and a blank comes back.
  ConsoleWriteCell(0, 1, 'x', 7);
  ConsoleWriteCell(26, 1, 'x', 7);
  ConsoleWriteCell(1, 81, 'x', 7);
  EXPECT_EQ(ConsoleReadCell(0, 1).ch, ' ');
  EXPECT_EQ(ConsoleRowText(1), std::string(80, ' '));
  EXPECT_EQ(ConsoleReadCell(26, 1).ch, ' ');
  EXPECT_EQ(ConsoleReadCell(1, 81).ch, ' ');
}

TEST_F(ConsoleTest, LocateClampsToTheScreen) {
  ConsoleLocate(0, 0);
  EXPECT_EQ(ConsoleCursorRow(), 1);
  EXPECT_EQ(ConsoleCursorCol(), 1);
  ConsoleLocate(40, 95);
  EXPECT_EQ(ConsoleCursorRow(), 25);
  EXPECT_EQ(ConsoleCursorCol(), 80);
}

TEST_F(ConsoleTest, GenerationMovesOnEveryVisibleChange) {
  uint64_t g = ConsoleGeneration();
  ConsoleReadCell(1, 1);
  ConsoleRowText(1);
  EXPECT_EQ(ConsoleGeneration(), g);
  ConsoleWriteCell(1, 1, 'a', 7);
  EXPECT_GT(ConsoleGeneration(), g);
  g = ConsoleGeneration();
  ConsoleLocate(5, 5);
  EXPECT_GT(ConsoleGeneration(), g);
  g = ConsoleGeneration();
  ConsoleShowCursor(false);
  EXPECT_GT(ConsoleGeneration(), g);
  EXPECT_FALSE(ConsoleCursorVisible());
  g = ConsoleGeneration();
  ConsolePrint("x");
  EXPECT_GT(ConsoleGeneration(), g);
  g = ConsoleGeneration();
  ConsoleReset();
  EXPECT_GT(ConsoleGeneration(), g);
}

TEST(ConsoleFont, PrintableAsciiHasDistinctShapesAndTheRestIsBlank) {
  auto blank = [](const unsigned char* glyph) {
    for (int r = 0; r < 8; ++r) {
      if (glyph[r] != 0) return false;
    }
    return true;
  };
  std::set<std::string> shapes;
  for (int ch = 33; ch <= 126; ++ch) {
    SCOPED_TRACE(ch);
    const unsigned char* glyph = ConsoleFontGlyph(static_cast<unsigned char>(ch));
    EXPECT_FALSE(blank(glyph));
    EXPECT_TRUE(shapes.insert(std::string(reinterpret_cast<const char*>(glyph), 8)).second);
  }
  for (int ch : {0, 1, 31, 32, 127, 128, 219, 255}) {
    SCOPED_TRACE(ch);
    EXPECT_TRUE(blank(ConsoleFontGlyph(static_cast<unsigned char>(ch))));
  }
}

TEST(ConsoleFont, BytesRunTopRowFirstWithTheLeftmostPixelHighest) {
  // The underscore is a single full bottom row; the slash leans right, so
  // its top row sits further right (lower bits) than its bottom rows.
  const unsigned char* underscore = ConsoleFontGlyph('_');
  for (int r = 0; r < 7; ++r) EXPECT_EQ(underscore[r], 0);
  EXPECT_EQ(underscore[7], 0xFF);
  const unsigned char* slash = ConsoleFontGlyph('/');
  EXPECT_LT(slash[0], slash[5]);
  const unsigned char* bar = ConsoleFontGlyph('|');
  EXPECT_EQ(bar[0], 0x18);
}

}  // namespace
