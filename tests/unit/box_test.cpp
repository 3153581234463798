// DrawBox: frames, titles, fill and the shadow read back from the local
// screen.
#include <gtest/gtest.h>

#include <string>

#include "caller_line.h"
#include "door/door.h"
#include "platform/console.h"

namespace {

const std::string e = "\x1b";

std::string times(int count, const char* piece) {
  std::string out;
  for (int i = 0; i < count; ++i) out += piece;
  return out;
}

class BoxTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetDoorTerminal();
    ASSERT_TRUE(line.Opened());
  }
  CallerLine line;
};

TEST_F(BoxTest, DoubleFrameWithoutFillLeavesTheInsideAlone) {
  for (int c = 2; c <= 9; ++c) ConsoleWriteCell(2, c, 'x', 0x02);
  DrawBox(1, 1, 3, 10, 2, 14, 1, 0, 0, '#', 0, "");
  EXPECT_EQ(ScreenText(1, 1, 10), "\xC9" + times(8, "\xCD") + "\xBB");
  EXPECT_EQ(ScreenText(2, 1, 10), "\xBAxxxxxxxx\xBA");
  EXPECT_EQ(ScreenText(3, 1, 10), "\xC8" + times(8, "\xCD") + "\xBC");
  EXPECT_EQ(ConsoleReadCell(2, 5).attr, 0x02);
  EXPECT_EQ(ConsoleReadCell(2, 10).attr, ConsoleMakeAttribute(14, 1));

  const std::string frame = e + "[1;33;44m";
  EXPECT_EQ(line.Received(), e + "[1;1f" + frame + "\xC9" + times(8, "\xCD") + "\xBB" + e +
                                 "[2;1f" + frame + "\xBA" + e + "[2;10f" + frame + "\xBA" + e +
                                 "[3;1f" + frame + "\xC8" + times(8, "\xCD") + "\xBC");
}

TEST_F(BoxTest, FrameStyles) {
  struct Case {
    int style;
    std::string top, middle, bottom;
  };
  const Case cases[] = {
      {1, "\xDA\xC4\xC4\xBF", "\xB3", "\xC0\xC4\xC4\xD9"},
      {2, "\xC9\xCD\xCD\xBB", "\xBA", "\xC8\xCD\xCD\xBC"},
      {3, "\xD6\xC4\xC4\xB7", "\xBA", "\xD3\xC4\xC4\xBD"},
      {4, "\xD5\xCD\xCD\xB8", "\xB3", "\xD4\xCD\xCD\xBE"},
      {0, "    ", " ", "    "},
      {7, "    ", " ", "    "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.style);
    ResetDoorTerminal();
    for (int col = 1; col <= 4; ++col) ConsoleWriteCell(2, col, '.', 7);
    DrawBox(1, 1, 3, 4, c.style, 7, 0, 0, 0, ' ', 0, "");
    EXPECT_EQ(ScreenText(1, 1, 4), c.top);
    EXPECT_EQ(ScreenText(2, 1, 4), c.middle + ".." + c.middle);
    EXPECT_EQ(ScreenText(3, 1, 4), c.bottom);
  }
}

TEST_F(BoxTest, TitleIsCentredInTheTopEdge) {
  struct Case {
    const char* name;
    int style, right;
    std::string title, top;
  };
  const Case cases[] = {
      {"odd spare: one more on the right", 2, 22, "ABC",
       "\xC9" + times(6, "\xCD") + "\xB5 ABC \xC6" + times(7, "\xCD") + "\xBB"},
      {"even spare", 2, 22, "AB",
       "\xC9" + times(7, "\xCD") + "\xB5 AB \xC6" + times(7, "\xCD") + "\xBB"},
      {"single-line brackets", 3, 12, "Hi", "\xD6\xC4\xC4\xB4 Hi \xC3\xC4\xC4\xB7"},
      {"title wider than the box", 2, 6, "ABCDEFGH", "\xC9\xB5 ABCDEFGH \xC6\xBB"},
      {"one too wide: the odd rule still adds one", 2, 8, "ABC", "\xC9\xB5 ABC \xC6\xCD\xBB"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ResetDoorTerminal();
    DrawBox(1, 1, 3, c.right, c.style, 15, 0, 0, 0, ' ', 0, c.title);
    EXPECT_EQ(ScreenText(1, 1, static_cast<int>(c.top.size())), c.top);
  }
}

TEST_F(BoxTest, FillColoursDecideTheFill) {
  DrawBox(1, 1, 3, 6, 1, 14, 1, 0, 1, ' ', 0, "");
  for (int col = 2; col <= 5; ++col) EXPECT_EQ(ConsoleReadCell(2, col).attr, 0x10);
  EXPECT_EQ(ConsoleAttribute(), ConsoleMakeAttribute(0, 1));

  ResetDoorTerminal();
  line.Received();
  DrawBox(1, 1, 3, 6, 1, 7, 0, 14, 4, '#', 0, "");
  EXPECT_EQ(ScreenText(2, 1, 6), "\xB3####\xB3");
  const std::string sent = line.Received();
  EXPECT_NE(sent.find(e + "[2;1f" + e + "[0;37;40m\xB3" + e + "[2;2f" + e + "[1;33;41m####" + e +
                      "[2;6f"),
            std::string::npos);

  // 0 on 0 is no fill, whatever the character.
  ResetDoorTerminal();
  for (int col = 2; col <= 5; ++col) ConsoleWriteCell(2, col, 'x', 0x21);
  DrawBox(1, 1, 3, 6, 1, 7, 0, 0, 0, '#', 0, "");
  EXPECT_EQ(ScreenText(2, 1, 6), "\xB3xxxx\xB3");
  EXPECT_EQ(ConsoleReadCell(2, 3).attr, 0x21);
  EXPECT_EQ(ConsoleAttribute(), ConsoleMakeAttribute(15, 0));
}

TEST_F(BoxTest, ShadowDarkensWhatTheScreenShows) {
  struct Case {
    int attr;
    int shadow;
  };
  const Case cases[] = {
      {14, 6},
      {7, 8},
      {0, 8},
      {8, 8},
      {9, 1},
      {15, 7},
      {0x80 | 0x40 | 14, 6},  // blink and background do not count
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.attr);
    ResetDoorTerminal();
    // The run's colour comes from its last cell: column 12 of row 2.
    ConsoleWriteCell(2, 11, 'A', 0x0F);
    ConsoleWriteCell(2, 12, 'B', static_cast<unsigned char>(c.attr));
    DrawBox(1, 1, 3, 10, 2, 14, 1, 0, 0, ' ', 1, "");
    EXPECT_EQ(ScreenText(2, 11, 2), "AB");
    EXPECT_EQ(ConsoleReadCell(2, 11).attr, ConsoleMakeAttribute(c.shadow, 0));
    EXPECT_EQ(ConsoleReadCell(2, 12).attr, ConsoleMakeAttribute(c.shadow, 0));
  }
}

TEST_F(BoxTest, ShadowRunsRightAndBelow) {
  for (int col = 1; col <= 80; ++col) ConsoleWriteCell(4, col, 'r', 0x0E);
  DrawBox(1, 1, 3, 10, 2, 14, 1, 0, 0, ' ', 1, "");
  // Below: columns left + 2 to right + 2, darkened; column 2 stays as it was.
  EXPECT_EQ(ScreenText(4, 1, 13), "rrrrrrrrrrrrr");
  EXPECT_EQ(ConsoleReadCell(4, 2).attr, 0x0E);
  for (int col = 3; col <= 12; ++col) EXPECT_EQ(ConsoleReadCell(4, col).attr, 0x06);
  EXPECT_EQ(ConsoleReadCell(4, 13).attr, 0x0E);
  // Right of the bottom edge, over blanks in white: dark grey.
  EXPECT_EQ(ConsoleReadCell(3, 11).attr, 0x08);
  EXPECT_EQ(ConsoleReadCell(3, 12).attr, 0x08);
  EXPECT_EQ(ConsoleReadCell(3, 13).attr, 0x07);
}

TEST_F(BoxTest, ShadowAtTheRightEdgeOfTheScreen) {
  struct Case {
    const char* name;
    int left, right;
  };
  for (const Case& c : {Case{"right edge at 79", 69, 79}, Case{"right edge at 80", 70, 80}}) {
    SCOPED_TRACE(c.name);
    ResetDoorTerminal();
    line.Received();
    DrawBox(1, c.left, 3, c.right, 2, 14, 1, 0, 0, ' ', 1, "");
    const std::string sent = line.Received();
    // The frame's right edge is never overdrawn by a shadow.
    EXPECT_EQ(ConsoleReadCell(2, c.right).ch, 0xBA);
    EXPECT_EQ(ConsoleReadCell(2, c.right).attr, ConsoleMakeAttribute(14, 1));
    // Shadow runs sent (dark grey over the blank screen): at 79 the two
    // right-hand rows and the row below, at 80 the row below only.
    size_t runs = 0;
    for (size_t at = sent.find(e + "[1;30;40m"); at != std::string::npos;
         at = sent.find(e + "[1;30;40m", at + 1))
      ++runs;
    if (c.right == 79) {
      EXPECT_EQ(ConsoleReadCell(2, 80).attr, 0x08);
      EXPECT_NE(sent.find(e + "[2;80f" + e + "[1;30;40m "), std::string::npos);
      EXPECT_EQ(runs, 3u);
    } else {
      EXPECT_EQ(runs, 1u);
    }
    // Below: from left + 2 up to column 80 only.
    EXPECT_EQ(ConsoleReadCell(4, c.left + 1).attr, 0x07);
    for (int col = c.left + 2; col <= 80; ++col) EXPECT_EQ(ConsoleReadCell(4, col).attr, 0x08);
    const std::string below = e + "[4;" + std::to_string(c.left + 2) + "f" + e + "[1;30;40m" +
                              std::string(static_cast<size_t>(80 - c.left - 1), ' ');
    EXPECT_NE(sent.find(below), std::string::npos);
  }
}

TEST_F(BoxTest, ShadowComesFromTheLocalScreenEvenWithTheDisplayOff) {
  CallerInfo.LocalDisplay = 0;
  ConsoleWriteCell(2, 11, 'A', 0x0E);
  ConsoleWriteCell(2, 12, 'B', 0x0E);
  DrawBox(1, 1, 3, 10, 2, 14, 1, 0, 0, ' ', 1, "");
  EXPECT_NE(line.Received().find(e + "[2;11f" + e + "[0;33;40mAB"), std::string::npos);
  EXPECT_EQ(ConsoleReadCell(2, 11).attr, 0x0E);
  EXPECT_EQ(ScreenText(1, 1, 10), std::string(10, ' '));
}

}  // namespace
