// The driver: the proper case of the caller's name, and the command table
// of the menu, each command followed by exactly one market turn.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "caller_line.h"
#include "game/accounts.h"
#include "game/goal.h"
#include "game/market.h"
#include "game/market_turn.h"
#include "game/session.h"
#include "game_fixture.h"

namespace {

// A caller whose terminal did not answer the probe gets the notice as plain
// text after a form feed; the sysop sees it laid out in grey; it stays up for
// 8 seconds.
TEST(NoAnsiNotice, PlainToTheCallerLaidOutLocally) {
  CallerLine line;
  ASSERT_TRUE(line.Opened());
  ResetDoorTerminal();
  CallerInfo.AnsiTerminal = 0;
  const char* rows[] = {
      "Your Computer System does not appear to have ANSI Graphics capabilities",
      "which are employed by this game door.  You must be returned to the BBS!",
      "To add ANSI Graphics to an MS-DOS system the line DEVICE = ANSI.SYS",
      "should be added to your CONFIG.SYS file.",
  };
  auto start = std::chrono::steady_clock::now();
  ShowNoAnsiNotice();
  double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  EXPECT_GE(seconds, 7.9);
  EXPECT_LT(seconds, 9.5);
  std::string expected = "\x0c";
  for (const char* text : rows) expected += text;
  EXPECT_EQ(line.Received(), expected);
  for (int i = 0; i < 4; ++i) {
    SCOPED_TRACE(rows[i]);
    const int row = 4 + 2 * i;
    EXPECT_EQ(ScreenText(row, 1, 4), "    ");
    EXPECT_EQ(ScreenText(row, 5, static_cast<int>(std::string(rows[i]).size())), rows[i]);
    EXPECT_EQ(ConsoleReadCell(row, 5).attr, ConsoleMakeAttribute(7, 0));
  }
  EXPECT_EQ(ConsoleRowText(5), std::string(80, ' '));
}

// Draws of one quiet market turn: no news, then a move of stock 13 by 0
// (which has plenty of shares on offer, so no scarcity draw).
size_t drawsTaken = 0;
float quietDraw() {
  static const float kTurn[] = {0.1f, 0.5f, 0.5f};
  return kTurn[drawsTaken++ % 3];
}

class CommandTest : public GameDirTest {
 protected:
  void SetUp() override {
    GameDirTest::SetUp();
    MakeMarket();
    MakeAccount();
    ResetDoorTerminal();
    CallerInfo.FullName = "John Tester";
    QuotePage = {1, 12};
    WriteFile("MENU.HLP", "The menu help\r\n");
    WriteFile("caller.hlp", "The caller help\r\n");
    drawsTaken = 0;
    SetRandomSource(quietDraw);
    StoreMarket();
  }
  void TearDown() override {
    SetRandomSource(nullptr);
    GameDirTest::TearDown();
  }
};

TEST_F(CommandTest, EveryKeyRunsItsScreenThenOneMarketTurn) {
  const std::string pressEnter = "Press <" + Esc("[5;37;40m") + "ENTER";
  struct Case {
    const char* key;
    std::string typed;               // the caller's answers inside the command
    std::vector<std::string> shown;  // in this order, before the menu
  } cases[] = {
      {"A", "\r", {CallerClearScreenSeq, "The menu help", pressEnter, CallerClearScreenSeq}},
      {"R", "a", {"You Have Selected The Account Reset Feature", "* Your Finances *"}},
      {"Y", "", {"* Stock Report For John Tester *"}},
      {"M", "", {"* Stock Quotes Screen *", Esc("[6;1f") + Esc("[0;37;40m") + "S13"}},
      {"B", "0\r", {"* Stock Purchase Screen *", "To Buy (0 = Exit)", "* Stock Quotes Screen *"}},
      {"S", "0\r", {"* Sell Stocks Screen *", "To Sell (0 = Exit)", "* Stock Quotes Screen *"}},
      {"G", "", {"* Stock Quotes Screen *", Esc("[6;1f") + Esc("[0;37;40m") + "S1"}},
      {"F", "", {"* Your Finances *", "You Are $ 20000 From Your Goal"}},
      {"W", "", {"* Market Statistics Screen *", "Volatility Rating"}},
      {"H", "\r", {"The caller help", pressEnter, CallerClearScreenSeq}},
      {"X", "\r", {CallerClearScreenSeq, pressEnter}},
      {"-1", "\r", {CallerClearScreenSeq, pressEnter}},
      {"", "\r", {CallerClearScreenSeq, pressEnter}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.key);
    CallerLine line;
    ASSERT_TRUE(line.Opened());
    ResetDoorTerminal();
    QuotePage = {1, 12};
    drawsTaken = 0;
    if (!c.typed.empty()) line.Type(c.typed);
    EXPECT_TRUE(RunCommand(c.key));
    std::string sent = line.Received();
    size_t at = 0;
    for (const std::string& part : c.shown) {
      size_t found = sent.find(part, at);
      ASSERT_NE(found, std::string::npos) << "missing or out of order: " << part << "\n" << sent;
      at = found + part.size();
    }
    // The menu comes last: the news bar, then the items.
    size_t bar = sent.find(Esc("[19;1f") + Esc("[0;34;40m") + std::string(76, '\xDF'), at);
    EXPECT_NE(bar, std::string::npos);
    const std::string lastItem = Esc("[23;57f") + Esc("[1;31;40m") + "<Q>uit";
    EXPECT_EQ(sent.rfind(lastItem), sent.size() - lastItem.size());
    EXPECT_EQ(drawsTaken, 3u) << "one market turn";
  }
}

TEST_F(CommandTest, MoreQuotesSwitchesPagesAndQuitDrawsNothing) {
  CallerLine line;
  ASSERT_TRUE(line.Opened());
  const std::vector<std::pair<int, int>> pages = {{13, 24}, {1, 12}, {13, 24}};
  for (const auto& [first, last] : pages) {
    EXPECT_TRUE(RunCommand("M"));
    EXPECT_EQ(QuotePage.first, first);
    EXPECT_EQ(QuotePage.last, last);
  }
  // Any page other than 1-12 goes back to 1-12.
  QuotePage = {5, 16};
  EXPECT_TRUE(RunCommand("M"));
  EXPECT_EQ(QuotePage.first, 1);
  line.Received();

  drawsTaken = 0;
  EXPECT_FALSE(RunCommand("Q"));
  EXPECT_EQ(line.Received(), "");
  EXPECT_EQ(drawsTaken, 0u);
}

}  // namespace
