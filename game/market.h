// The shared market: its header, the 24 stocks, the stock file and the
// market-wide figures of the statistics screen.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

constexpr int kStockCount = 24;
constexpr int kStockFileValues = 198;

struct MarketHeaderRecord {
  int32_t baseValue = 0;
  int32_t totalShares = 0;
  int16_t sessionNumber = 0;
  std::string lastPlayer;
  int16_t activity = 1;
  int16_t newsStrength = 1;
  // Not stored in the file.
  int16_t volatility = 2;
  std::string volatilityText;
  float averageOwners = 0;
  float averageTrades = 0;
};

struct StockEntry {
  std::string name;
  int16_t high = 0;
  int16_t low = 0;
  int16_t quote = 0;
  int16_t owners = 0;
  int16_t trades = 0;
  int32_t issued = 0;
  int32_t available = 0;
  int16_t openingQuote = 0;  // not stored
};

// The 24 stocks, numbered 1 to 24 as in every dialogue.
struct StockTableRecord {
  StockEntry entries[kStockCount];
  StockEntry& operator[](int k) { return entries[k - 1]; }
  const StockEntry& operator[](int k) const { return entries[k - 1]; }
};

// The market as the game last saw it: what the last refresh or commit of
// the market store (game/market_store.h) left.
extern MarketHeaderRecord MarketHeader;
extern StockTableRecord StockTable;

// The stock file's name in the door's working directory.
extern const char* const kStockFileName;

// Parses the text of a stock file into MarketHeader and StockTable, as
// LoadMarket does after opening it. Returns 0 or a run-time error number
// (62 too few values, 13 a value that is not a number, 6 a number too big
// for its field or a market value beyond 32 bits, 5 a stock with no shares
// issued or more available than issued).
int ParseMarketText(std::string_view bytes);
// The same into the given records.
int ParseMarketInto(std::string_view bytes, MarketHeaderRecord& header, StockTableRecord& table);
// The 198 lines of the stock file for the current market, with CR LF.
std::string MarketFileText();
std::string MarketFileTextOf(const MarketHeaderRecord& header, const StockTableRecord& table);

// The start of the visit's market: the market store's OpenVisit, raising a
// run-time failure when the market is missing or damaged.
void LoadMarket();

// Market-wide figures (32-bit sums; a sum beyond 32 bits raises Overflow).
int32_t MarketValue();
int32_t TotalIssued();
double AverageSharePrice();  // 0 when TotalIssued() is 0
int32_t TotalTrades();
// "Down $" when MarketValue() < baseValue, else "Up $".
std::string MarketDirectionText();
// |MarketValue() - baseValue|.
int32_t MarketDifference();

// Volatility from activity and news strength, with its text.
void SetVolatility();

// A 16-bit result of the game's arithmetic; raises Overflow beyond the range.
int16_t Checked16(long long value);
int32_t Checked32(long long value);
