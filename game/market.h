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

extern MarketHeaderRecord MarketHeader;
extern StockTableRecord StockTable;
// The stocks as this session loaded them (or last saved them): what its
// changes are counted from when the save merges them into the file.
extern StockTableRecord MarketAsLoaded;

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

// Reads stock.dat (a seed when its first value is 0) under the lock of the
// shared files, after a save a killed node left is completed. Raises a
// run-time failure when the file is missing or damaged.
void LoadMarket();
// Sets lastPlayer to the caller's name and saves this session's changes into
// stock.dat under the lock of the shared files (MarketSaveText).
void SaveMarket();

// Applies one session's changes to the market as the file holds it now
// (header and table, changed in place): available shares, owners and trades
// move by the differences between what the session loaded and what it left;
// quotes, highs, lows and the session fields (session number, last player,
// activity, news strength) are taken as the session left them, the later
// save winning there. Names, issued shares, baseValue and totalShares stay as
// the file has them. Returns 0 or 6 when available shares leave 32 bits.
int MergeMarket(const StockTableRecord& loaded, const MarketHeaderRecord& session,
                const StockTableRecord& left, MarketHeaderRecord& header, StockTableRecord& table);
// The stock file as this session's save writes it: stock.dat as it is now
// with this session's changes merged in (this session's market alone when
// there is no file), lastPlayer the caller's name. For a caller holding the
// lock of the shared files. Fills the merged market too, for AdoptMarket.
int MarketSaveText(MarketHeaderRecord& header, StockTableRecord& table, std::string& text);
// After a save: the merged market becomes the session's, and what later
// changes count from.
void AdoptMarket(const MarketHeaderRecord& header, const StockTableRecord& table);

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
