// The goal, account restarts and the reset command: what changes in the
// account and the shared market (in the door directory's files at once), and
// what the caller is shown.
#include "game/goal.h"

#include <gtest/gtest.h>

#include <string>

#include "caller_line.h"
#include "game/accounts.h"
#include "game/market.h"
#include "game/market_rules.h"
#include "game/trading.h"
#include "game_fixture.h"
#include "platform/system_calls.h"

namespace {

int failingFlock(int, int) {
  errno = EIO;
  return -1;
}

class GoalTest : public GameDirTest {
 protected:
  void SetUp() override {
    GameDirTest::SetUp();
    MakeMarket();
    MakeAccount();
    ResetDoorTerminal();
    CallerInfo.FullName = "John Tester";
  }
  // 100 shares of stock 2 (quote 20) and 10 of stock 24 (quote 240), a cost
  // remainder on stock 7 without shares.
  void HoldSome() {
    PlayerAccount.holdings[2] = Holding{100, 1500};
    PlayerAccount.holdings[24] = Holding{10, 2500};
    PlayerAccount.holdings[7] = Holding{0, 80};
    PlayerAccount.companyCount = 2;
    StockTable[2].available = 900;
    StockTable[2].owners = 3;
    StockTable[24].available = 990;
    StockTable[24].owners = 1;
  }
};

TEST_F(GoalTest, GoalIsANetWorthOf30000) {
  HoldSome();
  struct Case {
    int32_t cash;
    bool reached;
  } cases[] = {{30000 - 4400, true}, {30000 - 4401, false}, {40000, true}, {0, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.cash);
    PlayerAccount.cash = c.cash;
    PlayerAccount.stockValue = -5;
    EXPECT_EQ(CheckGoal(), c.reached);
    EXPECT_EQ(PlayerAccount.stockValue, 100 * 20 + 10 * 240);
  }
}

TEST_F(GoalTest, RestartGivesTheSharesBackForNothing) {
  HoldSome();
  PlayerAccount.cash = 123;
  ASSERT_EQ(RestartAccountOn(StockTable, PlayerAccount), 0);
  EXPECT_EQ(PlayerAccount.cash, 10000);
  EXPECT_EQ(PlayerAccount.companyCount, 0);
  EXPECT_EQ(StockTable[2].available, 1000);
  EXPECT_EQ(StockTable[2].owners, 2);
  EXPECT_EQ(StockTable[24].available, 1000);
  EXPECT_EQ(StockTable[24].owners, 0);
  EXPECT_EQ(PlayerAccount.holdings[2].shares, 0);
  EXPECT_EQ(PlayerAccount.holdings[2].cost, 0);
  EXPECT_EQ(PlayerAccount.holdings[7].cost, 80);
}

TEST_F(GoalTest, GoalReachedRaisesTheSkillAndRestartsHighsAndLows) {
  CallerLine line;
  ASSERT_TRUE(line.Opened());
  HoldSome();
  PlayerAccount.cash = 30000 - 4400;
  StockTable[2].high = 40;
  StockTable[2].low = 10;
  StoreMarket();
  line.Type("\r");
  GoalReached();
  std::string sent = line.Received();
  EXPECT_EQ(PlayerAccount.skillLevel, 101);
  EXPECT_EQ(PlayerAccount.cash, 10000);
  EXPECT_EQ(StockTable[2].available, 1000);
  EXPECT_EQ(StockTable[2].high, 20);
  EXPECT_EQ(StockTable[2].low, 20);
  // Committed at once, the skill level with the restart.
  EXPECT_EQ(StoredTable()[2].available, 1000);
  EXPECT_EQ(StoredTable()[2].high, 20);
  const PlayerRecord stored = StoredRecord(1);
  const int16_t storedSkill = stored.skillLevel;
  const int32_t storedCash = stored.cash;
  EXPECT_EQ(storedSkill, 101);
  EXPECT_EQ(storedCash, 10000);
  EXPECT_EQ(sent.rfind(CallerClearScreenSeq, 0), 0u);
  EXPECT_NE(sent.find(Esc("[15;18f") + Esc("[5;33;40m") +
                      "Congratulations!. You Have Reached $ 30,000!" + Esc("[0m")),
            std::string::npos)
      << sent;
  EXPECT_NE(sent.find(Esc("[17;22f") + Esc("[5;33;40m") + "Your New Tickora Skill Level Is  101" +
                      Esc("[0m")),
            std::string::npos);
  EXPECT_NE(sent.find(Esc("[20;10f") + Esc("[1;32;40m") +
                      "You Will Now Be Returned To Tickora At Your New Skill Level."),
            std::string::npos);
}

// The goal as the market holds it now: another node's turn took the account
// back below it after this node's menu was drawn, so no goal is reached.
TEST_F(GoalTest, NoGoalWhenTheMarketAsItIsNowNoLongerGivesIt) {
  CallerLine line;
  ASSERT_TRUE(line.Opened());
  HoldSome();
  PlayerAccount.cash = 30000 - 4400;
  StockTable[24].quote = 239;
  StoreMarket();
  StockTable[24].quote = 240;
  ASSERT_TRUE(CheckGoal());
  GoalReached();
  EXPECT_EQ(line.Received(), "");
  EXPECT_EQ(PlayerAccount.skillLevel, 100);
  EXPECT_EQ(PlayerAccount.holdings[24].shares, 10);
  EXPECT_EQ(StockTable[24].quote, 239);
  const int16_t storedSkill = StoredRecord(1).skillLevel;
  EXPECT_EQ(storedSkill, 100);
}

TEST_F(GoalTest, ResetOnlyOnC) {
  struct Case {
    const char* key;
    bool reset;
  } cases[] = {{"c", true}, {"C", true}, {"a", false}, {"A", false}, {"x", false}, {"\r", false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.key);
    CallerLine line;
    ASSERT_TRUE(line.Opened());
    ResetDoorTerminal();
    MakeMarket();
    MakeAccount();
    PlayerAccount.skillLevel = 0;
    HoldSome();
    StockTable[2].high = 40;
    StoreMarket();
    line.Type(std::string(c.key) + "\r");
    ResetAccount();
    std::string sent = line.Received();
    EXPECT_NE(
        sent.find(Esc("[8;18f") + Esc("[1;33;40m") + "You Have Selected The Account Reset Feature"),
        std::string::npos);
    EXPECT_NE(
        sent.find(Esc("[10;5f") + Esc("[1;32;40m") +
                  "Your Skill Level Will Be Reduced By 1 and Your Account Will Be Re-Started"),
        std::string::npos);
    EXPECT_NE(sent.find(Esc("[12;25f") + Esc("[1;36;40m") + "To $10,000 Cash and No Stocks"),
              std::string::npos);
    EXPECT_NE(sent.find(Esc("[14;14f") + Esc("[1;33;40m") +
                        "(A)bort The Reset Process or (C)ontinue With Reset?"),
              std::string::npos);
    EXPECT_EQ(PlayerAccount.skillLevel, c.reset ? -1 : 0);
    const int16_t storedSkill = StoredRecord(1).skillLevel;
    EXPECT_EQ(storedSkill, c.reset ? -1 : 0);
    EXPECT_EQ(PlayerAccount.holdings[2].shares, c.reset ? 0 : 100);
    EXPECT_EQ(StockTable[2].available, c.reset ? 1000 : 900);
    EXPECT_EQ(StockTable[2].high, c.reset ? 20 : 40);
    EXPECT_EQ(sent.find(Esc("[16;22f") + Esc("[1;31;40m") +
                        "Your Tickora Mart Skill Level Is -1") != std::string::npos,
              c.reset);
    EXPECT_EQ(sent.find(Esc("[18;10f") + Esc("[1;33;40m") +
                        "You Will Now Be Returned To Tickora At Your New Skill Level.") !=
                  std::string::npos,
              c.reset);
  }
}

// A reset the market cannot take changes nothing: the caller is told in one
// line and the failure is logged; the game goes on.
TEST_F(GoalTest, AResetTheMarketCannotTakeChangesNothing) {
  CallerLine line;
  ASSERT_TRUE(line.Opened());
  HoldSome();
  StoreMarket();
  const std::string users = ReadFile("Users.Dat");
  const std::string market = ReadFile("stock.dat");
  line.Type("c\r");
  Sys().flock = failingFlock;
  ResetAccount();
  SystemCallsRestore();
  const std::string sent = line.Received();
  std::string message = "The Market Could Not Be Read (Device I/O Error)";
  CentreMessage(message);
  EXPECT_NE(sent.find(Esc("[5;31;40m") + message + Esc("[0m")), std::string::npos) << sent;
  EXPECT_EQ(sent.find("Your Tickora Mart Skill Level Is"), std::string::npos);
  EXPECT_NE(sent.find("to Continue"), std::string::npos);
  EXPECT_EQ(PlayerAccount.skillLevel, 100);
  EXPECT_EQ(PlayerAccount.holdings[2].shares, 100);
  EXPECT_EQ(ReadFile("Users.Dat"), users);
  EXPECT_EQ(ReadFile("stock.dat"), market);
  EXPECT_EQ(ReadFile("VANTORY.ERR").rfind("Vantory: ERROR #  57  in Line 0  ON ", 0), 0u);
}

}  // namespace
