// The report screens as the caller receives them: quotes, the stock report,
// finances, market statistics, and the menu with its market turn, each drawn
// from the market as the door directory's files hold it.
#include "game/screens.h"

#include <gtest/gtest.h>

#include <string>

#include "caller_line.h"
#include "game/accounts.h"
#include "game/market.h"
#include "game/market_turn.h"
#include "game/session.h"
#include "game_fixture.h"

namespace {

class ScreensTest : public GameDirTest {
 protected:
  void SetUp() override {
    GameDirTest::SetUp();
    MakeMarket();
    MakeAccount();
    ResetDoorTerminal();
    CallerInfo.FullName = "John Tester";
    QuotePage = {1, 12};
  }
};

TEST_F(ScreensTest, QuotesShowHoldingsOnlyForHeldStocks) {
  CallerLine line;
  ASSERT_TRUE(line.Opened());
  PlayerAccount.holdings[2] = Holding{15, 400};
  PlayerAccount.holdings[3] = Holding{0, 50};
  StoreMarket();
  ShowQuotes();
  std::string sent = line.Received();
  EXPECT_EQ(
      sent.rfind(CallerClearScreenSeq + Esc("[2;2f") + Esc("[1;37;40m") + "* Stock Quotes Screen *",
                 0),
      0u);
  EXPECT_NE(sent.find(Esc("[3;1f") + Esc("[1;33;40m") +
                      "                               You    Gain       Total     Shares\r\n"),
            std::string::npos);
  EXPECT_NE(sent.find(Esc("[5;1f") + Esc("[1;31;40m") + "------   -----"), std::string::npos);
  std::string row7 = Esc("[7;1f") + Esc("[0;37;40m") + "S2" + Esc("[7;9f") + Esc("[1;35;40m") +
                     " 20" + Esc("[7;16f") + Esc("[1;35;40m") + " 20" + Esc("[7;23f") +
                     Esc("[0;37;40m") + " 20" + Esc("[7;30f") + Esc("[1;33;40m") + " 15" +
                     Esc("[7;39f") + Esc("[1;33;40m") + "-100" + Esc("[7;50f") + Esc("[0;37;40m") +
                     " 0" + Esc("[7;60f") + Esc("[0;37;40m") + " 1000" + Esc("[7;72f") +
                     Esc("[0;37;40m") + "S2";
  EXPECT_NE(sent.find(row7), std::string::npos) << sent;
  std::string row8 = Esc("[8;23f") + Esc("[0;37;40m") + " 30" + Esc("[8;50f");
  EXPECT_NE(sent.find(row8), std::string::npos);

  QuotePage = {13, 24};
  StoreMarket();
  ShowQuotes();
  sent = line.Received();
  EXPECT_NE(sent.find(Esc("[6;1f") + Esc("[0;37;40m") + "S13"), std::string::npos);
  EXPECT_NE(sent.find(Esc("[17;1f") + Esc("[0;37;40m") + "S24"), std::string::npos);
}

TEST_F(ScreensTest, StockReportCountsTheCompanies) {
  CallerLine line;
  ASSERT_TRUE(line.Opened());
  PlayerAccount.companyCount = 9;
  StoreMarket();
  ShowYourStocks();
  std::string sent = line.Received();
  EXPECT_EQ(PlayerAccount.companyCount, 0);
  EXPECT_NE(sent.find("* Stock Report For John Tester *"), std::string::npos);
  EXPECT_EQ(sent.find(Esc("[6;1f")), std::string::npos);

  PlayerAccount.holdings[4] = Holding{7, 100};
  PlayerAccount.holdings[9] = Holding{2, 300};
  NewsState.negativeStock = 9;
  StoreMarket();
  ShowYourStocks();
  sent = line.Received();
  EXPECT_EQ(PlayerAccount.companyCount, 2);
  std::string row6 = Esc("[6;1f") + Esc("[1;33;40m") + "S4" + Esc("[6;11f") + Esc("[1;33;40m") +
                     " 40" + Esc("[6;20f") + Esc("[1;33;40m") + " 7" + Esc("[6;31f") +
                     Esc("[1;33;40m") + " 280" + Esc("[6;40f") + Esc("[1;33;40m") + " 100" +
                     Esc("[6;49f") + Esc("[1;33;40m") + " 180" + Esc("[6;59f") + Esc("[1;33;40m") +
                     "No News";
  EXPECT_NE(sent.find(row6), std::string::npos) << sent;
  EXPECT_NE(sent.find(Esc("[7;49f") + Esc("[1;33;40m") + "-120" + Esc("[7;59f") + Esc("[1;33;40m") +
                      "Negative"),
            std::string::npos);
}

TEST_F(ScreensTest, FinancesOfANewInvestor) {
  CallerLine line;
  ASSERT_TRUE(line.Opened());
  StoreMarket();
  ShowFinances();
  std::string sent = line.Received();
  EXPECT_NE(sent.find(Esc("[4;8f") + Esc("[1;31;40m") + "\xC9"), std::string::npos);
  EXPECT_NE(sent.find("\xB5 John Tester's Finances \xC6"), std::string::npos);
  EXPECT_NE(sent.find(Esc("[6;11f") + Esc("[1;35;40m") + "Value of Stocks Owned: $ 0 for 0 stocks"),
            std::string::npos);
  EXPECT_NE(sent.find(Esc("[7;22f") + Esc("[1;33;40m") + "Total Cash: $ 10000"), std::string::npos);
  EXPECT_NE(sent.find(Esc("[8;35f") + Esc("[0;33;40m") + "--------------------\r\n"),
            std::string::npos);
  EXPECT_NE(sent.find(Esc("[9;23f") + Esc("[1;35;40m") + "Net Worth: $ 10000"), std::string::npos);
  EXPECT_NE(sent.find(Esc("[11;22f") + Esc("[1;33;40m") + "Your Skill Level Is 100"),
            std::string::npos);
  EXPECT_NE(sent.find(Esc("[16;20f") + Esc("[1;33;40m") + "You Are $ 20000 From Your Goal"),
            std::string::npos);
}

TEST_F(ScreensTest, MarketStatistics) {
  CallerLine line;
  ASSERT_TRUE(line.Opened());
  MarketHeader.activity = 2;
  MarketHeader.newsStrength = 3;
  SetVolatility();
  StoreMarket();
  ShowMarketStatistics();
  std::string sent = line.Received();
  EXPECT_NE(sent.find(Esc("[5;27f") + Esc("[1;32;40m") + " 3000000"), std::string::npos) << sent;
  EXPECT_NE(sent.find(Esc("[7;5f") + Esc("[1;33;40m") + "The BBS Market Is Up $ 0"),
            std::string::npos);
  EXPECT_NE(sent.find(Esc("[9;31f") + Esc("[1;37;40m") + " 125"), std::string::npos);
  EXPECT_NE(sent.find(Esc("[13;37f") + Esc("[1;32;40m") + " 3"), std::string::npos);
  EXPECT_NE(sent.find(Esc("[15;5f") + Esc("[1;33;40m") + "On a scale of 1 to 10 this session's " +
                      Esc("[5;31;40m") + "Volatility Rating" + Esc("[0m") + Esc("[1;33;40m") +
                      " is  8" + Esc("[0m")),
            std::string::npos);

  StockTable[1].quote = 5;
  StockTable[1].issued = 3;  // 2990015 / 23003 does not come out even
  StoreMarket();
  ShowMarketStatistics();
  sent = line.Received();
  EXPECT_NE(sent.find("The BBS Market Is Down $ 9985"), std::string::npos);
  EXPECT_NE(sent.find(Esc("[9;31f") + Esc("[1;37;40m") + " 129.9836977785506"), std::string::npos)
      << sent;
}

TEST_F(ScreensTest, MenuRunsAMarketTurnFirst) {
  CallerLine line;
  ASSERT_TRUE(line.Opened());
  SetRandomSequence({0.1f, 0.0f, 0.8f});  // no news; stock 1 +2
  StoreMarket();
  ShowMenu();
  SetRandomSequence({});
  std::string sent = line.Received();
  EXPECT_EQ(StockTable[1].quote, 12);
  EXPECT_EQ(sent.rfind(Esc("[19;1f") + Esc("[0;34;40m") + std::string(76, '\xDF'), 0), 0u);
  std::string items = Esc("[20;30f") + Esc("[1;31;40m") + "Menu <A>ssistance" + Esc("[20;57f") +
                      Esc("[1;31;40m") + "<R>eset Account" + Esc("[21;2f") + Esc("[1;31;40m") +
                      "<G>et Quotes";
  EXPECT_NE(sent.find(items), std::string::npos);
  EXPECT_NE(sent.find(Esc("[23;57f") + Esc("[1;31;40m") + "<Q>uit"), std::string::npos);
}

}  // namespace
