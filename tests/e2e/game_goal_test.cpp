// The goal reached through a market turn, followed by an account reset that
// is aborted and one that goes ahead; the ten-company limit and the purchase
// suspension below 5, over the real tickora binary.
#include <gtest/gtest.h>

#include "game_support.h"

namespace {

using namespace game_e2e;

TEST(GameGoal, MarketTurnReachesTheGoalThenResets) {
  DoorSession door;
  Market market = BuiltFromSeed(FixtureSeed());
  market.sessionNumber = 5;
  market.lastPlayer = "John Tester";
  market.stocks[12].owners = 1;
  market.stocks[12].available = 980;
  PrepareDoor(door, SavedText(market));
  Account account;
  account.name = "John Tester";
  account.cash = 29000;
  account.stockValue = 980;
  account.date = "12-19-2026";
  account.holdings[12] = {20, 980};
  door.writeFile("Users.Dat", RecordBytes(account));

  // A new day: activity 1, news strength 1. The first turn: no news, stock
  // 13 up by 2 (49 to 51), which lifts the net worth to 30020. Later turns
  // move nothing.
  std::string draws = "0,0,0.5,0.5,0.99";
  for (int i = 0; i < 200; ++i) draws += ",0.5";
  ASSERT_TRUE(StartGame(door, draws));
  ASSERT_TRUE(door.waitForCallerBytes("to Continue", 15));
  ASSERT_TRUE(Send(door, "\r", "Welcome Back John Tester!"));
  ASSERT_TRUE(Send(door, "\r", "* Stock Report For John Tester *"));
  // After the quotes and the first menu the goal is tested at once.
  ASSERT_TRUE(Send(door, "\r", "Congratulations!. You Have Reached $ 30,000!"))
      << door.callerScreenDump();
  EXPECT_TRUE(door.waitForCallerBytes("Your New Tickora Skill Level Is  101", 5));
  std::string raw = door.callerRaw();
  EXPECT_NE(raw.find("\x1b[15;18f\x1b[5;33;40mCongratulations!. You Have Reached $ 30,000!\x1b[0m"),
            std::string::npos);
  ASSERT_TRUE(Send(door, "\r", "<Q>uit"));
  EXPECT_TRUE(door.waitForCallerText("You Are $ 20000 From Your Goal", 5))
      << door.callerScreenDump();
  EXPECT_TRUE(door.waitForCallerText("Your Skill Level Is 101", 5));
  EXPECT_TRUE(door.waitForCallerText("Total Cash: $ 10000", 5));

  ASSERT_TRUE(Send(door, "r", "(A)bort The Reset Process or (C)ontinue With Reset?"));
  ASSERT_TRUE(Send(door, "a", "<Q>uit"));
  EXPECT_TRUE(door.waitForCallerText("Your Skill Level Is 101", 5)) << door.callerScreenDump();

  ASSERT_TRUE(Send(door, "R", "(A)bort The Reset Process or (C)ontinue With Reset?"));
  ASSERT_TRUE(Send(door, "c", "Your Tickora Mart Skill Level Is  100"));
  ASSERT_TRUE(Send(door, "\r", "<Q>uit"));
  EXPECT_TRUE(door.waitForCallerText("Your Skill Level Is 100", 5)) << door.callerScreenDump();

  QuitDecliningTopTen(door);

  Market after = market;
  after.sessionNumber = 6;
  after.stocks[12] = {"ST13", 51, 51, 51, 0, 0, 1000, 1000};
  EXPECT_EQ(door.readFile("stock.dat"), SavedText(after));
  Account saved;
  saved.name = "John Tester";
  EXPECT_EQ(door.readFile("Users.Dat"), RecordBytes(saved));
}

TEST(GameGoal, TenCompaniesAtMostAndNoPurchasesBelowFive) {
  DoorSession door;
  Market seed = FixtureSeed();
  seed.stocks[23] = {"ST24", 4, 4, 4, 0, 0, 1000, 1000};
  seed.stocks[22] = {"ST23", 5, 5, 5, 0, 0, 1000, 1000};
  PrepareDoor(door, SeedText(seed));
  ASSERT_TRUE(StartGame(door, "0.5"));
  ASSERT_TRUE(door.waitForCallerBytes("to Continue", 15));
  ASSERT_TRUE(Send(door, "\r", "Your goal is to reach"));
  ASSERT_TRUE(Send(door, "\r", "<Q>uit"));

  ASSERT_TRUE(Send(door, "b", "Enter Stock Number To Buy (0 = Exit)"));
  // Two digits end the answer without Enter.
  std::string suspended = "Purchases Are Temporarily Suspended For ST24";
  std::string padded = std::string(13, ' ') + suspended + std::string(13, ' ');
  ASSERT_TRUE(Send(door, "24", "\x1b[21;5f\x1b[5;35;40m" + padded + "\x1b[0m"))
      << Printable(door.callerRaw());
  ASSERT_TRUE(Send(door, "23", "Enter Number Shares Of ST23 To Purchase"));
  ASSERT_TRUE(Send(door, "1\r", "Enter Stock Number To Buy"));
  for (int k = 1; k <= 9; ++k) {
    SCOPED_TRACE(k);
    ASSERT_TRUE(
        Send(door, std::to_string(k) + "\r", "Enter Number Shares Of ST" + std::to_string(k)));
    ASSERT_TRUE(Send(door, "1\r", "Enter Stock Number To Buy"));
  }
  EXPECT_TRUE(door.waitForCallerText("Companies: 10", 5)) << door.callerScreenDump();
  std::string limit = "You Own Stock In 10 Companies and Must Sell One or More Before Adding";
  ASSERT_TRUE(Send(door, "11", "\x1b[21;5f\x1b[5;35;40m" + limit + "\x1b[0m"))
      << Printable(door.callerRaw());
  ASSERT_TRUE(Send(door, "1\r", "Enter Number Shares Of ST1 To Purchase"));
  ASSERT_TRUE(Send(door, "4\r", "Enter Stock Number To Buy"));
  ASSERT_TRUE(Send(door, "0\r", "<Q>uit"));
  QuitDecliningTopTen(door);

  Account saved;
  saved.name = "John Tester";
  saved.cash = 10000 - 5 - 13 * 5 - (16 + 19 + 22 + 25 + 28 + 31 + 34 + 37);
  saved.holdings[22] = {1, 5};
  saved.holdings[0] = {5, 65};
  for (int k = 2; k <= 9; ++k) saved.holdings[static_cast<size_t>(k - 1)] = {1, 10 + 3 * k};
  saved.stockValue = 0;
  for (int k = 0; k < 24; ++k)
    saved.stockValue +=
        saved.holdings[static_cast<size_t>(k)].first * seed.stocks[static_cast<size_t>(k)].quote;
  EXPECT_EQ(door.readFile("Users.Dat"), RecordBytes(saved));
}

}  // namespace
