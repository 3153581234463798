// Trading: reading the answers, the checks of each trade in their order, the
// trades themselves, and the dialogues as the caller receives them, on the
// market as the door directory's files hold it.
#include "game/trading.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <functional>
#include <memory>
#include <string>

#include "caller_line.h"
#include "game/accounts.h"
#include "game/file_market.h"
#include "game/market.h"
#include "game/market_store.h"
#include "game/numbers.h"
#include "game/session.h"
#include "game_fixture.h"
#include "platform/system_calls.h"

namespace {

TEST(TradeAnswers, NumbersAreReadFromTheStartMadePositiveAndRounded) {
  struct Case {
    const char* answer;
    int stock;
    int32_t shares;
  } cases[] = {
      {"5x", 5, 5},        {"x5", 0, 0},
      {"-3", 3, 3},        {"-1", 1, 1},
      {"", 0, 0},          {" 7", 7, 7},
      {"2.5", 2, 2},       {"3.5", 4, 4},
      {"1E3", 1000, 1000}, {"1e6", 32767, 1000000},
      {"9D2", 900, 900},   {"INFO", 0, 0},
      {".5", 0, 0},        {"12", 12, 12},
      {"+4", 4, 4},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.answer);
    EXPECT_EQ(AnswerStockNumber(c.answer), c.stock);
    EXPECT_EQ(AnswerShareCount(c.answer), c.shares);
  }
}

TEST(TradeAnswers, ZeroAnswersLeaveTheDialogue) {
  for (const char* zero : {"0", "00", "000", "0000"}) EXPECT_TRUE(IsZeroAnswer(zero, 4)) << zero;
  for (const char* other : {"", "-0", "0.", " 0", "00000", "-1"})
    EXPECT_FALSE(IsZeroAnswer(other, 4)) << other;
}

TEST(TradeMessages, CentreMessagePadsBothSides) {
  struct Case {
    std::string text;
    size_t pad;
  } cases[] = {{"", 34},
               {"x", 34},
               {"ab", 34},
               {"abc", 33},
               {std::string(48, ' '), 11},
               {std::string(42, ' '), 14},
               {std::string(69, 'a'), 0},
               {std::string(70, 'a'), 0},
               {std::string(71, 'a'), 0},
               {std::string(90, 'a'), 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text.size());
    std::string text = c.text;
    CentreMessage(text);
    EXPECT_EQ(text, std::string(c.pad, ' ') + c.text + std::string(c.pad, ' '));
  }
}

class TradeTest : public GameDirTest {
 protected:
  void SetUp() override {
    GameDirTest::SetUp();
    MakeMarket();
    MakeAccount();
  }
  static void BuyShares(int16_t n, int32_t count) {
    ASSERT_EQ(BuySharesOn(StockTable, PlayerAccount, n, count), 0);
  }
  static void SellShares(int16_t n, int32_t count) {
    ASSERT_EQ(SellSharesOn(StockTable, PlayerAccount, n, count), 0);
  }
  // The caller holds `shares` of each of the first `companies` stocks.
  void Hold(int companies, int shares) {
    for (int k = 1; k <= companies; ++k) {
      PlayerAccount.holdings[k].shares = static_cast<int16_t>(shares);
      StockTable[k].available -= shares;
      StockTable[k].owners = 1;
    }
    PlayerAccount.companyCount = static_cast<int16_t>(companies);
  }
};

TEST_F(TradeTest, PurchaseChecksInTheirOrder) {
  Hold(10, 5);
  StockTable[11].available = 0;
  StockTable[12].quote = 4;
  StockTable[13].quote = 5;
  StockTable[2].quote = 4;
  struct Case {
    int stock;
    std::string message;
  } cases[] = {
      {0, "Stock Numbers Are 1 Through 24!"},
      {25, "Stock Numbers Are 1 Through 24!"},
      {11, "S11 Has No Shares Available!"},
      {13, "You Own Stock In 10 Companies and Must Sell One or More Before Adding"},
      {3, ""},  // more of a held company is fine
      {2, "Purchases Are Temporarily Suspended For S2"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.stock);
    TradeRefusal refusal = CheckBuyStock(static_cast<int16_t>(c.stock));
    EXPECT_EQ(refusal.message, c.message);
    if (!c.message.empty()) {
      EXPECT_EQ(refusal.colour, 13);
    }
  }
  PlayerAccount.companyCount = 9;
  EXPECT_EQ(CheckBuyStock(12).message, "Purchases Are Temporarily Suspended For S12");
  EXPECT_EQ(CheckBuyStock(13).message, "");
}

TEST_F(TradeTest, ShareChecksInTheirOrder) {
  StockTable[5].quote = 50;
  StockTable[5].available = 150;
  struct Case {
    int32_t count;
    std::string message;
  } cases[] = {
      {0, "If You Want to Exit - Hit Zeros!"},
      {201, "You Don't Have Enough Cash For This Purchase!"},
      {1000000, "You Don't Have Enough Cash For This Purchase!"},
      {2147483647, "You Don't Have Enough Cash For This Purchase!"},
      {151, "You Requested More Shares Than Are Available!"},
      {150, ""},
  };
  PlayerAccount.cash = 10000;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.count);
    TradeRefusal refusal = CheckBuyShares(5, c.count);
    EXPECT_EQ(refusal.message, c.message);
    if (!c.message.empty()) {
      EXPECT_EQ(refusal.colour, 15);
    }
  }
  StockTable[5].available = 1000;
  EXPECT_EQ(CheckBuyShares(5, 200).message, "");  // exactly the cash

  PlayerAccount.holdings[5].shares = 3;
  EXPECT_EQ(CheckSellStock(5).message, "");
  EXPECT_EQ(CheckSellStock(6).message, "You Don't Own Any of That Stock!");
  EXPECT_EQ(CheckSellStock(30).message, "Stock Numbers Are 1 Through 24!");
  EXPECT_EQ(CheckSellShares(5, 0).message, "If You Want Out Hit Zeros! ");
  EXPECT_EQ(CheckSellShares(5, 4).message, "That's More Than You Own!");
  EXPECT_EQ(CheckSellShares(5, 3).message, "");
}

TEST_F(TradeTest, BuyingAndSellingMoveCashAndShares) {
  StockTable[5].quote = 50;
  BuyShares(5, 200);  // all the cash
  EXPECT_EQ(PlayerAccount.cash, 0);
  EXPECT_EQ(PlayerAccount.holdings[5].shares, 200);
  EXPECT_EQ(PlayerAccount.holdings[5].cost, 10000);
  EXPECT_EQ(PlayerAccount.companyCount, 1);
  EXPECT_EQ(StockTable[5].owners, 1);
  EXPECT_EQ(StockTable[5].available, 800);
  EXPECT_EQ(StockTable[5].trades, 1);

  StockTable[5].quote = 40;
  SellShares(5, 50);  // part: still an owner
  EXPECT_EQ(PlayerAccount.cash, 2000);
  EXPECT_EQ(PlayerAccount.holdings[5].cost, 8000);
  EXPECT_EQ(PlayerAccount.companyCount, 1);
  EXPECT_EQ(StockTable[5].owners, 1);
  SellShares(5, 150);  // the rest, at a loss: the cost remainder stays
  EXPECT_EQ(PlayerAccount.cash, 8000);
  EXPECT_EQ(PlayerAccount.holdings[5].shares, 0);
  EXPECT_EQ(PlayerAccount.holdings[5].cost, 2000);
  EXPECT_EQ(PlayerAccount.companyCount, 0);
  EXPECT_EQ(StockTable[5].owners, 0);
  EXPECT_EQ(StockTable[5].available, 1000);
  EXPECT_EQ(StockTable[5].trades, 3);

  // The remainder is carried into the next purchase; a profit clears it.
  BuyShares(5, 10);
  EXPECT_EQ(PlayerAccount.holdings[5].cost, 2400);
  StockTable[5].quote = 250;
  SellShares(5, 10);
  EXPECT_EQ(PlayerAccount.holdings[5].cost, 0);
}

TEST_F(TradeTest, CostStopsAt32767) {
  PlayerAccount.cash = 100000;
  StockTable[5].quote = 250;
  BuyShares(5, 130);  // 32500
  EXPECT_EQ(PlayerAccount.holdings[5].cost, 32500);
  BuyShares(5, 10);  // 35000 in all
  EXPECT_EQ(PlayerAccount.holdings[5].cost, 32767);
  EXPECT_EQ(PlayerAccount.cash, 100000 - 35000);
}

TEST_F(TradeTest, AFullTradeCounterStaysFull) {
  PlayerAccount.cash = 100000;
  StockTable[5].trades = 32766;
  BuyShares(5, 10);
  EXPECT_EQ(StockTable[5].trades, 32767);
  SellShares(5, 5);
  EXPECT_EQ(StockTable[5].trades, 32767);
  EXPECT_EQ(PlayerAccount.holdings[5].shares, 5);
}

TEST_F(TradeTest, PriceChangeSinceTheSessionBegan) {
  StockTable[5].openingQuote = 50;
  StockTable[5].quote = 47;
  EXPECT_EQ(PriceChangeText(5), "Down 3");
  StockTable[5].quote = 52;
  EXPECT_EQ(PriceChangeText(5), "Up 2");
  StockTable[5].quote = 50;
  EXPECT_EQ(PriceChangeText(5), "Even");
}

// The dialogues over the caller's line, with the caller's keys typed ahead.
class DialogueTest : public TradeTest {
 protected:
  void SetUp() override {
    TradeTest::SetUp();
    ResetDoorTerminal();
    CallerInfo.FullName = "John Tester";
  }
};

TEST_F(DialogueTest, BuyWithARefusalThenAPurchase) {
  CallerLine line;
  ASSERT_TRUE(line.Opened());
  // "25" ends at two characters; then stock 3, 10 shares, and out.
  StoreMarket();
  line.Type("253\r10\r0\r");
  BuyStocks();
  std::string sent = line.Received();
  EXPECT_EQ(PlayerAccount.holdings[3].shares, 10);
  EXPECT_EQ(PlayerAccount.cash, 9700);
  EXPECT_EQ(StockTable[3].available, 990);
  EXPECT_EQ(StockTable[3].owners, 1);
  EXPECT_EQ(PlayerAccount.companyCount, 1);
  // In the files the moment it was made.
  EXPECT_EQ(StoredTable()[3].available, 990);
  const int16_t held = StoredRecord(1).holdings[2].shares;
  EXPECT_EQ(held, 10);

  const std::string refusal =
      std::string(19, ' ') + "Stock Numbers Are 1 Through 24!" + std::string(19, ' ');
  EXPECT_NE(sent.find(Esc("[21;5f") + Esc("[5;35;40m") + refusal + Esc("[0m")), std::string::npos)
      << sent;
  EXPECT_NE(sent.find(Esc("[21;5f") + Esc("[1;32;40m") + std::string(70, ' ')), std::string::npos);
  EXPECT_NE(sent.find("* Stock Purchase Screen *"), std::string::npos);
  EXPECT_NE(sent.find(Esc("[20;22f") + Esc("[1;32;40m") + "Enter Stock Number To Buy (0 = Exit)"),
            std::string::npos);
  EXPECT_NE(sent.find(Esc("[16;36f") + Esc("[1;33;40m") + "\xDA\xC4\xC4\xC4\xC4\xBF"),
            std::string::npos);
  EXPECT_NE(sent.find(Esc("[16;35f") + Esc("[1;34;40m") + "\xDA\xC4\xC4\xC4\xC4\xC4\xC4\xBF"),
            std::string::npos);
  EXPECT_NE(sent.find("Enter Number Shares Of S3 To Purchase (0 = Exit) Or Type INFO"),
            std::string::npos);
  // The cash line after the purchase.
  std::string cash = "Your Cash: $ 9700    Your Stock Value: $ 300   Companies: 1";
  std::string padded = std::string(5, ' ') + cash + std::string(5, ' ');
  EXPECT_NE(sent.find(Esc("[23;5f") + Esc("[1;33;40m") + padded), std::string::npos);
  // The trade screen's row for stock 3 after the purchase.
  EXPECT_NE(sent.find(Esc("[9;20f") + Esc("[1;31;40m") + " 10"), std::string::npos);
  EXPECT_NE(sent.find(Esc("[9;27f") + Esc("[1;31;40m") + " 990"), std::string::npos);
}

TEST_F(DialogueTest, InfoShowsTheStockAndSalesCheckTheShares) {
  CallerLine line;
  ASSERT_TRUE(line.Opened());
  StockTable[3].openingQuote = 33;
  NewsState.favorableStock = 3;
  StoreMarket();
  line.Type("3\rinfo\r0\r");
  BuyStocks();
  std::string sent = line.Received();
  EXPECT_NE(sent.find("* Stock Information Screen *"), std::string::npos);
  EXPECT_NE(sent.find("Stock Name: S3"), std::string::npos);
  EXPECT_NE(sent.find("Current Quote: 30"), std::string::npos);
  EXPECT_NE(sent.find(Esc("[10;23f") + Esc("[1;34;40m") + "High Quote: 30"), std::string::npos);
  EXPECT_NE(sent.find("Current News: Favorable"), std::string::npos);
  EXPECT_NE(sent.find("Price Change Since The Current Session Began: Down 3"), std::string::npos);
  EXPECT_NE(sent.find("Total Number of Tickora Trades: 0"), std::string::npos);
  EXPECT_NE(sent.find("Shares Available For Purchase: 1000"), std::string::npos);
  EXPECT_EQ(PlayerAccount.holdings[3].shares, 0);

  Hold(3, 10);
  StoreMarket();
  // INFO reads as 0 at the sale prompt; 20 is too many; 10 sells all.
  line.Type("3\rinfo20\r10\r0\r");
  SellStocks();
  sent = line.Received();
  EXPECT_NE(sent.find("* Sell Stocks Screen *"), std::string::npos);
  EXPECT_NE(sent.find("Enter Stock Number To Sell (0 = Exit)"), std::string::npos);
  EXPECT_NE(sent.find("Enter Number Shares Of S3 To Sell (0 = Exit)"), std::string::npos);
  EXPECT_NE(sent.find(std::string(21, ' ') + "If You Want Out Hit Zeros! " + std::string(21, ' ')),
            std::string::npos);
  EXPECT_NE(sent.find("That's More Than You Own!"), std::string::npos);
  EXPECT_EQ(PlayerAccount.holdings[3].shares, 0);
  EXPECT_EQ(PlayerAccount.companyCount, 2);
  EXPECT_EQ(StockTable[3].owners, 0);
  EXPECT_EQ(PlayerAccount.cash, 10300);
}

// The door directory's market with another node's commit coming in just
// before this node's trade, after the caller's answers were checked against
// the screen.
class OtherNodeFirst : public FileMarket {
 public:
  explicit OtherNodeFirst(std::function<void()> other) : other_(std::move(other)) {}
  CommitResult CommitTrade(const TradeOrder& order) override {
    if (other_) {
      std::function<void()> other = std::move(other_);
      other_ = nullptr;
      other();
    }
    const CommitResult result = FileMarket::CommitTrade(order);
    SystemCallsRestore();
    return result;
  }

 private:
  std::function<void()> other_;
};

// Another node's change of stock 3, as its commit leaves stock.dat.
void ChangeStoredStock3(void (*change)(StockEntry&)) {
  std::ifstream in("stock.dat", std::ios::binary);
  const std::string text{std::istreambuf_iterator<char>(in), {}};
  MarketHeaderRecord header;
  StockTableRecord table;
  ASSERT_EQ(ParseMarketInto(text, header, table), 0);
  change(table[3]);
  std::ofstream("stock.dat", std::ios::binary | std::ios::trunc) << MarketFileTextOf(header, table);
}

int failingFlock(int, int) {
  errno = EIO;
  return -1;
}

// What the market store refuses or cannot make is told on the trade screen
// drawn again from the market as it is now, and the caller chooses again:
// here the same stock, once more, which is then bought at the quote shown.
TEST_F(DialogueTest, ATradeTheMarketRefusesIsToldOnTheScreenDrawnAgain) {
  struct Case {
    const char* what;
    std::function<void()> other;
    std::string message;
    std::string colour;
    std::string shown;      // on stock 3's row of the screen drawn again
    std::string secondTry;  // typed after the refusal
    int32_t cashAfter;
    std::string logged;
  } cases[] = {
      {"the quote moved", [] { ChangeStoredStock3([](StockEntry& s) { s.quote = 32; }); },
       "The Quote Of S3 Has Moved To 32!", "[5;37;40m", Esc("[9;13f") + Esc("[1;31;40m") + " 32",
       "3\r10\r0\r", 10000 - 320, ""},
      {"the last shares bought",
       [] {
         ChangeStoredStock3([](StockEntry& s) {
           s.available = 0;
           s.owners = 1;
         });
       },
       "S3 Has No Shares Available!", "[5;35;40m", Esc("[9;27f") + Esc("[1;31;40m") + " 0", "0\r",
       10000, ""},
      {"the market could not be had", [] { Sys().flock = failingFlock; },
       "The Market Could Not Be Read (Device I/O Error)", "[5;31;40m",
       Esc("[9;27f") + Esc("[1;31;40m") + " 1000", "3\r10\r0\r", 10000 - 300,
       "Vantory: ERROR #  57  in Line 0  ON "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    CallerLine line;
    ASSERT_TRUE(line.Opened());
    ResetDoorTerminal();
    MakeMarket();
    MakeAccount();
    StoreMarket();
    std::remove("VANTORY.ERR");
    SetMarketStore(std::make_unique<OtherNodeFirst>([&c] { c.other(); }));
    line.Type("3\r10\r" + c.secondTry);
    BuyStocks();
    std::string sent = line.Received();
    std::string padded = c.message;
    CentreMessage(padded);
    const size_t second =
        sent.find("* Stock Purchase Screen *", sent.find("* Stock Purchase Screen *") + 1);
    ASSERT_NE(second, std::string::npos) << sent;
    const size_t message = sent.find(Esc(c.colour) + padded + Esc("[0m"), second);
    EXPECT_NE(message, std::string::npos) << sent;
    EXPECT_NE(sent.find("Enter Stock Number To Buy (0 = Exit)", message), std::string::npos);
    // Nothing was made by the first try; the log has the failure alone.
    EXPECT_LT(sent.find(c.shown, second), message);
    EXPECT_LT(sent.find("Your Cash: $ 10000 ", second), message);
    EXPECT_EQ(ReadFile("VANTORY.ERR").rfind(c.logged, 0), 0u) << ReadFile("VANTORY.ERR");
    if (c.logged.empty()) {
      EXPECT_EQ(ReadFile("VANTORY.ERR"), "");
    }
    EXPECT_EQ(PlayerAccount.cash, c.cashAfter);
    const int32_t stored = StoredRecord(1).cash;
    EXPECT_EQ(stored, c.cashAfter);
    SetMarketStore(nullptr);
  }
}

}  // namespace
