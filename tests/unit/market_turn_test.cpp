// Market turns with fixed random draws: sessions, the news bar and its bytes,
// random moves with their scarcity rises, the news drift and the clamping.
#include "game/market_turn.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "caller_line.h"
#include "game/market.h"
#include "game_fixture.h"

namespace {

// Draws handed out in order; counts how many were taken.
std::vector<float> draws;
size_t drawsUsed = 0;
float nextDraw() {
  if (drawsUsed >= draws.size()) {
    ADD_FAILURE() << "more random draws than the test supplied";
    return 0;
  }
  return draws[drawsUsed++];
}

class MarketTurnTest : public GameDirTest {
 protected:
  void SetUp() override {
    GameDirTest::SetUp();
    MakeMarket();
    SetRandomSource(nextDraw);
  }
  void TearDown() override {
    SetRandomSource(nullptr);
    GameDirTest::TearDown();
  }
  void Draws(std::vector<float> values) {
    draws = std::move(values);
    drawsUsed = 0;
  }
};

TEST_F(MarketTurnTest, WholeNumberDraws) {
  struct Case {
    float draw;
    int n;
    int expected;
  } cases[] = {{0.0f, 24, 1}, {0.5f, 24, 13}, {0.999f, 24, 24}, {0.99999994f, 24, 24},
               {0.5f, 10, 6}, {0.8f, 10, 9},  {0.9f, 10, 10},   {0.0f, 5, 1},
               {0.8f, 5, 5},  {0.6666f, 3, 2}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.draw) + " of " + std::to_string(c.n));
    Draws({c.draw});
    EXPECT_EQ(RandomWhole(c.n), c.expected);
  }
}

TEST_F(MarketTurnTest, NewSessionDrawsActivityAndNewsStrength) {
  Draws({0.0f, 0.9f});
  StoreMarket();
  StartNewSession();
  EXPECT_EQ(MarketHeader.sessionNumber, 4);
  EXPECT_EQ(MarketHeader.activity, 1);
  EXPECT_EQ(MarketHeader.newsStrength, 3);
  EXPECT_EQ(MarketHeader.volatility, 6);
  EXPECT_EQ(MarketHeader.volatilityText, " 6");
  EXPECT_EQ(drawsUsed, 2u);
}

TEST_F(MarketTurnTest, AFullSessionCounterStaysFull) {
  MarketHeader.sessionNumber = 32767;
  Draws({0.5f, 0.5f});
  StoreMarket();
  StartNewSession();
  EXPECT_EQ(MarketHeader.sessionNumber, 32767);
  EXPECT_EQ(MarketHeader.activity, 2);
}

TEST_F(MarketTurnTest, NewsBar) {
  const std::string blocks(76, '\xDF');
  StockTable[5].name = "S5";
  StockTable[24].name = std::string(60, 'L');
  struct Case {
    const char* what;
    std::vector<float> draws;
    std::string bar;
    int favorable, negative;
    bool blink;
  } cases[] = {
      {"no news", {0.7f}, blocks, 0, 0, false},
      {"negative",
       {0.8f, 4.0f / 24},
       std::string(5, '\xDF') + " @Negative Financial News On S5@ " + std::string(38, '\xDF'),
       0,
       5,
       true},
      {"favorable",
       {0.9f, 4.0f / 24},
       std::string(3, '\xDF') + " @Favorable Financial News On S5@ " + std::string(39, '\xDF'),
       5,
       0,
       true},
      {"long name cut at the bar's end",
       {0.9f, 0.99f},
       (std::string(3, '\xDF') + " @Favorable Financial News On " + std::string(60, 'L'))
           .substr(0, 76),
       24,
       0,
       true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    NewsState = NewsStateRecord{};
    Draws(c.draws);
    EXPECT_EQ(NextNewsBar(), c.bar);
    EXPECT_EQ(NewsState.favorableStock, c.favorable);
    EXPECT_EQ(NewsState.negativeStock, c.negative);
    EXPECT_EQ(NewsState.newsBlink, c.blink);
    EXPECT_EQ(drawsUsed, c.draws.size());
  }
}

TEST_F(MarketTurnTest, NewNewsReplacesTheOldAndQuietTurnsKeepIt) {
  Draws({0.9f, 0.0f, 0.8f, 0.5f, 0.1f});
  NextNewsBar();
  EXPECT_EQ(NewsState.favorableStock, 1);
  NextNewsBar();
  EXPECT_EQ(NewsState.favorableStock, 0);
  EXPECT_EQ(NewsState.negativeStock, 13);
  NextNewsBar();
  EXPECT_EQ(NewsState.negativeStock, 13);
  EXPECT_FALSE(NewsState.newsBlink);
}

TEST_F(MarketTurnTest, RandomPriceMove) {
  // Draws: stock 1 (0.0), then the step, then any scarcity draw.
  constexpr float kMinus2 = 0.0f, kZero = 0.4f, kPlus1 = 0.6f, kPlus2 = 0.8f;
  struct Case {
    const char* what;
    int quote;
    int available, issued;
    std::vector<float> draws;
    int expected;
    int owners = 0, trades = 0;
    float averageOwners = 0, averageTrades = 0;
  } cases[] = {
      {"plenty on offer", 50, 800, 1000, {0, kPlus2}, 52},
      {"exactly 0.76", 50, 760, 1000, {0, kZero}, 50},
      {"0.75 to 0.76", 50, 755, 1000, {0, kZero}, 50},
      {"half", 50, 500, 1000, {0, kZero}, 51},
      {"just below half", 50, 499, 1000, {0, kZero, 0.5f}, 53},
      {"exactly 0.33", 50, 330, 1000, {0, kZero, 0.0f}, 52},
      {"just below 0.33", 50, 329, 1000, {0, kZero, 0.99f}, 53},
      {"exactly 0.25", 50, 250, 1000, {0, kZero, 0.0f}, 51},
      {"below 0.25", 50, 100, 1000, {0, kZero, 0.99f}, 54},
      {"none left", 50, 0, 1000, {0, kMinus2, 0.0f}, 49},
      {"nothing issued", 50, 0, 0, {0, kPlus1}, 51},
      {"owners below average", 50, 0, 1000, {0, kZero}, 50, 1, 5, 1.5f, 0},
      {"trades below average", 50, 0, 1000, {0, kZero}, 50, 2, 1, 1.5f, 1.5f},
      {"average owners and trades", 50, 0, 1000, {0, kZero, 0.0f}, 51, 2, 2, 1.5f, 1.5f},
      {"above 100 loses one", 101, 800, 1000, {0, kPlus2}, 102},
      {"100 stays", 99, 800, 1000, {0, kPlus1}, 100},
      {"a rise past 100", 99, 500, 1000, {0, kPlus2}, 101},
      {"2 may fall below 2 until clamped", 2, 800, 1000, {0, kMinus2}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    MakeMarket();
    StockEntry& s = StockTable[1];
    s.quote = static_cast<int16_t>(c.quote);
    s.available = c.available;
    s.issued = c.issued;
    s.owners = static_cast<int16_t>(c.owners);
    s.trades = static_cast<int16_t>(c.trades);
    MarketHeader.averageOwners = c.averageOwners;
    MarketHeader.averageTrades = c.averageTrades;
    Draws(c.draws);
    EXPECT_EQ(RandomPriceMoveOn(StockTable, VisitTurn()), 0);
    EXPECT_EQ(s.quote, c.expected);
    EXPECT_EQ(drawsUsed, c.draws.size());
  }
}

TEST_F(MarketTurnTest, PricesStayBetween2And250WithHighsAndLows) {
  MarketHeader.activity = 3;
  MarketHeader.newsStrength = 3;
  StockTable[1].quote = 2;
  StockTable[1].low = 2;
  StockTable[1].available = 900;  // no scarcity rise
  StockTable[2].quote = 249;
  StockTable[2].high = 249;
  NewsState.favorableStock = 2;
  // Three moves, all on stock 1, each -2.
  Draws({0, 0, 0, 0, 0, 0});
  EXPECT_EQ(MovePricesOn(MarketHeader, StockTable, VisitTurn()), 0);
  EXPECT_EQ(StockTable[1].quote, 2);
  EXPECT_EQ(StockTable[1].low, 2);
  EXPECT_EQ(StockTable[2].quote, 250);
  EXPECT_EQ(StockTable[2].high, 250);

  NewsState = NewsStateRecord{};
  NewsState.negativeStock = 3;
  MarketHeader.activity = 1;
  Draws({0, 0.4f});
  EXPECT_EQ(MovePricesOn(MarketHeader, StockTable, VisitTurn()), 0);
  EXPECT_EQ(StockTable[3].quote, 27);
  EXPECT_EQ(StockTable[3].low, 27);
  EXPECT_EQ(StockTable[3].high, 30);
}

// The turn as the caller receives it: the bar at row 19, blinking only while
// it carries news, and the news stock moving on quiet turns too.
TEST_F(MarketTurnTest, TurnSendsTheNewsBar) {
  CallerLine line;
  ASSERT_TRUE(line.Opened());
  ResetDoorTerminal();
  StockTable[5].name = "S5";
  StockTable[5].quote = 50;
  MarketHeader.newsStrength = 2;
  const std::string b = "\xDF";
  auto repeat = [](const std::string& s, int n) {
    std::string out;
    for (int i = 0; i < n; ++i) out += s;
    return out;
  };

  StoreMarket();
  Draws({0.8f, 4.0f / 24, 0.5f, 0.4f});  // negative news on 5; a quiet move on 13
  MarketTurn();
  std::string expected = Esc("[19;1f") + Esc("[0;34;40m") + repeat(b, 5) + " " + Esc("[5;36;40m") +
                         "Negative Financial News On S5" + Esc("[0m") + Esc("[0;34;40m") + " " +
                         repeat(b, 38) + Esc("[0m");
  EXPECT_EQ(line.Received(), expected);
  EXPECT_EQ(StockTable[5].quote, 48);
  EXPECT_EQ(StoredTable()[5].quote, 48) << "the turn is in the market's file at once";

  Draws({0.1f, 0.5f, 0.4f});
  MarketTurn();
  EXPECT_EQ(line.Received(), Esc("[19;1f") + Esc("[0;34;40m") + repeat(b, 76));
  EXPECT_EQ(StockTable[5].quote, 46);
  EXPECT_EQ(StockTable[5].low, 46);
}

TEST(RandomSequence, ParsedFromTheEnvironmentAndRepeated) {
  EXPECT_EQ(ParseRandomSequence("0.5, 0.25,0"), (std::vector<float>{0.5f, 0.25f, 0.0f}));
  EXPECT_EQ(ParseRandomSequence("0.5,1,-0.1,x,0.75"), (std::vector<float>{0.5f, 0.75f}));
  setenv("TICKORA_RANDOM_SEQUENCE", "0.1,0.2", 1);
  InitRandomFromEnvironment(1234);
  EXPECT_EQ(Random(), 0.1f);
  EXPECT_EQ(Random(), 0.2f);
  EXPECT_EQ(Random(), 0.1f);
  unsetenv("TICKORA_RANDOM_SEQUENCE");

  // Seeded from the clock: the same seed gives the same draws, in [0, 1).
  InitRandomFromEnvironment(4321.5);
  std::vector<float> first;
  for (int i = 0; i < 100; ++i) first.push_back(Random());
  SeedRandom(4321.5);
  for (int i = 0; i < 100; ++i) {
    float r = Random();
    EXPECT_EQ(r, first[static_cast<size_t>(i)]);
    EXPECT_GE(r, 0.0f);
    EXPECT_LT(r, 1.0f);
  }
}

}  // namespace
