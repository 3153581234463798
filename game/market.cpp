// The shared market: reading and writing stock.dat, building a new market
// from a seed file, and the market-wide figures of the statistics screen.
//
// stock.dat holds one value per line. Each value is read as a field: leading
// blanks are skipped, a field that starts with a double quote runs to the
// closing quote, any other field ends at a comma or at the end of the line,
// so a hand-made seed may put several values on one line. Numbers are
// written as NumberText followed by one blank; a name holding a comma or
// starting with a double quote or a blank is written in double quotes (an
// inner double quote becomes an apostrophe) so that it reads back whole.
//
// Several nodes share stock.dat; game/file_market.cpp reads and writes it
// under the lock of the shared files.
#include "game/market.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

#include "door/error_report.h"
#include "game/caller_notices.h"
#include "game/market_store.h"
#include "game/numbers.h"
#include "platform/files.h"
#include "records/conversions.h"

MarketHeaderRecord MarketHeader;
StockTableRecord StockTable;

const char* const kStockFileName = "stock.dat";

namespace {

constexpr int kTypeMismatch = 13;
constexpr int kOverflow = 6;
constexpr int kInputPastEnd = 62;
// "Illegal Function Call", the error of a value out of its range: a stock
// with no shares issued, or with more available than issued, is no stock
// the game can trade (a quote times nothing, shares from nowhere).
constexpr int kBadStockValue = 5;

// The stock file while it is being read.
struct FieldReader {
  std::vector<std::string> lines;
  size_t line = 0;
  size_t pos = 0;
};

bool restIsBlank(const std::string& text, size_t from) {
  for (size_t i = from; i < text.size(); ++i) {
    if (text[i] != ' ') return false;
  }
  return true;
}

// Moves past a comma that ends a field; a comma with nothing after it on
// the line ends the line as well.
void endField(FieldReader& reader, const std::string& text, size_t comma) {
  if (comma != std::string::npos && !restIsBlank(text, comma + 1)) {
    reader.pos = comma + 1;
  } else {
    ++reader.line;
    reader.pos = 0;
  }
}

bool nextField(FieldReader& reader, std::string& field) {
  if (reader.line >= reader.lines.size()) return false;
  const std::string& text = reader.lines[reader.line];
  size_t i = reader.pos;
  while (i < text.size() && text[i] == ' ') ++i;
  if (i < text.size() && text[i] == '"') {
    size_t close = text.find('"', i + 1);
    if (close == std::string::npos) {
      field = text.substr(i + 1);
      endField(reader, text, std::string::npos);
    } else {
      field = text.substr(i + 1, close - i - 1);
      endField(reader, text, text.find(',', close + 1));
    }
    return true;
  }
  size_t comma = text.find(',', i);
  field = text.substr(i, comma == std::string::npos ? std::string::npos : comma - i);
  endField(reader, text, comma);
  return true;
}

int readText(FieldReader& reader, std::string& value) {
  return nextField(reader, value) ? 0 : kInputPastEnd;
}

int readNumber(FieldReader& reader, double low, double high, double& value) {
  std::string field;
  if (!nextField(reader, field)) return kInputPastEnd;
  double number = 0;
  if (!FieldNumber(field, number)) return kTypeMismatch;
  number = std::nearbyint(number);
  if (number < low || number > high) return kOverflow;
  value = number;
  return 0;
}

int read16(FieldReader& reader, int16_t& value) {
  double number = 0;
  int err = readNumber(reader, -32768.0, 32767.0, number);
  if (err == 0) value = static_cast<int16_t>(number);
  return err;
}

int read32(FieldReader& reader, int32_t& value) {
  double number = 0;
  int err = readNumber(reader, -2147483648.0, 2147483647.0, number);
  if (err == 0) value = static_cast<int32_t>(number);
  return err;
}

int readStock(FieldReader& reader, StockEntry& stock) {
  int err = readText(reader, stock.name);
  if (err == 0) err = read16(reader, stock.high);
  if (err == 0) err = read16(reader, stock.low);
  if (err == 0) err = read16(reader, stock.quote);
  if (err == 0) err = read16(reader, stock.owners);
  if (err == 0) err = read16(reader, stock.trades);
  if (err == 0) err = read32(reader, stock.issued);
  if (err == 0) err = read32(reader, stock.available);
  if (err == 0 && (stock.issued <= 0 || stock.available > stock.issued)) err = kBadStockValue;
  stock.openingQuote = stock.quote;
  return err;
}

std::string numberLine(int32_t value) { return NumberText(value) + " "; }
std::string numberLine16(int16_t value) { return NumberText(value) + " "; }

std::string textLine(const std::string& value) {
  // A line end or a Ctrl-Z inside a name (a caller's name from a binary drop
  // file may hold any byte) would split or end the file on reading and leave
  // the market unreadable for every later caller: they are written as blanks.
  const std::string text = DosLineSafe(value);
  // The reader skips leading blanks, so a name that starts with one is
  // quoted too, or it would come back without them.
  bool needsQuotes =
      text.find(',') != std::string::npos || (!text.empty() && (text[0] == '"' || text[0] == ' '));
  if (!needsQuotes) return text;
  std::string quoted = "\"";
  for (char c : text) quoted.push_back(c == '"' ? '\'' : c);
  return quoted + "\"";
}

bool fits32(long long value) {
  return value >= std::numeric_limits<int32_t>::min() &&
         value <= std::numeric_limits<int32_t>::max();
}

}  // namespace

int16_t Checked16(long long value) {
  if (value < std::numeric_limits<int16_t>::min() || value > std::numeric_limits<int16_t>::max()) {
    RaiseRuntimeError(kOverflow);
  }
  return static_cast<int16_t>(value);
}

int32_t Checked32(long long value) {
  if (!fits32(value)) RaiseRuntimeError(kOverflow);
  return static_cast<int32_t>(value);
}

namespace {

// Reads the 24 entries of a seed (the values that follow the header) and
// computes baseValue and totalShares.
int BuildMarketFromSeed(FieldReader& reader, MarketHeaderRecord& header, StockTableRecord& table) {
  long long base = header.baseValue;
  long long shares = header.totalShares;
  for (int k = 1; k <= kStockCount; ++k) {
    StockEntry& stock = table[k];
    int err = readStock(reader, stock);
    if (err != 0) return err;
    base += static_cast<long long>(stock.quote) * stock.issued;
    shares += stock.issued;
    if (!fits32(base) || !fits32(shares)) return kOverflow;
  }
  header.baseValue = static_cast<int32_t>(base);
  header.totalShares = static_cast<int32_t>(shares);
  return 0;
}

void setVolatilityOf(MarketHeaderRecord& header) {
  header.volatility = static_cast<int16_t>((header.newsStrength + header.activity) * 2 - 2);
  header.volatilityText = NumberText(header.volatility);
}

}  // namespace

void SetVolatility() { setVolatilityOf(MarketHeader); }

int ParseMarketInto(std::string_view bytes, MarketHeaderRecord& target, StockTableRecord& table) {
  FieldReader reader;
  reader.lines = SplitDosText(bytes);
  MarketHeaderRecord header;
  int err = read32(reader, header.baseValue);
  if (err == 0) err = read32(reader, header.totalShares);
  if (err == 0) err = read16(reader, header.sessionNumber);
  if (err == 0) err = readText(reader, header.lastPlayer);
  if (err == 0) err = read16(reader, header.activity);
  if (err == 0) err = read16(reader, header.newsStrength);
  if (err != 0) return err;
  target = header;
  setVolatilityOf(target);
  if (target.baseValue != 0) {
    float ownersSum = 0;
    float tradesSum = 0;
    for (int k = 1; k <= kStockCount; ++k) {
      err = readStock(reader, table[k]);
      if (err != 0) return err;
      ownersSum += table[k].owners;
      tradesSum += table[k].trades;
    }
    target.averageOwners = ownersSum / kStockCount;
    target.averageTrades = tradesSum / kStockCount;
    return 0;
  }
  // A seed: the stored session, last player and market moods are dropped;
  // the volatility computed above from the file's values stays.
  target.totalShares = 0;
  target.sessionNumber = 0;
  target.lastPlayer = "X";
  target.activity = 1;
  target.newsStrength = 1;
  return BuildMarketFromSeed(reader, target, table);
}

int ParseMarketText(std::string_view bytes) {
  return ParseMarketInto(bytes, MarketHeader, StockTable);
}

std::string MarketFileTextOf(const MarketHeaderRecord& header, const StockTableRecord& table) {
  std::vector<std::string> lines;
  lines.reserve(kStockFileValues);
  lines.push_back(numberLine(header.baseValue));
  lines.push_back(numberLine(header.totalShares));
  lines.push_back(numberLine16(header.sessionNumber));
  lines.push_back(textLine(header.lastPlayer));
  lines.push_back(numberLine16(header.activity));
  lines.push_back(numberLine16(header.newsStrength));
  for (int k = 1; k <= kStockCount; ++k) {
    const StockEntry& stock = table[k];
    lines.push_back(textLine(stock.name));
    lines.push_back(numberLine16(stock.high));
    lines.push_back(numberLine16(stock.low));
    lines.push_back(numberLine16(stock.quote));
    lines.push_back(numberLine16(stock.owners));
    lines.push_back(numberLine16(stock.trades));
    lines.push_back(numberLine(stock.issued));
    lines.push_back(numberLine(stock.available));
  }
  return JoinDosLines(lines);
}

std::string MarketFileText() { return MarketFileTextOf(MarketHeader, StockTable); }

void LoadMarket() {
  const CommitResult result = Market().OpenVisit();
  // No market to show and no fault behind it (a league that cannot be
  // reached before this board has folded any of it): told, and the visit
  // goes back to the BBS.
  if (result.outcome == CommitOutcome::Failed && result.error == 0)
    EndVisitTelling("", result.failure);
  CheckDos(result.error);
}

int32_t MarketValue() {
  long long sum = 0;
  for (int k = 1; k <= kStockCount; ++k) {
    sum += static_cast<long long>(StockTable[k].quote) * StockTable[k].issued;
  }
  return Checked32(sum);
}

int32_t TotalIssued() {
  long long sum = 0;
  for (int k = 1; k <= kStockCount; ++k) sum += StockTable[k].issued;
  return Checked32(sum);
}

double AverageSharePrice() {
  int32_t issued = TotalIssued();
  if (issued == 0) return 0;
  return static_cast<double>(MarketValue()) / static_cast<double>(issued);
}

int32_t TotalTrades() {
  long long sum = 0;
  for (int k = 1; k <= kStockCount; ++k) sum += StockTable[k].trades;
  return Checked32(sum);
}

std::string MarketDirectionText() {
  return MarketValue() < MarketHeader.baseValue ? "Down $" : "Up $";
}

int32_t MarketDifference() {
  return Checked32(std::llabs(static_cast<long long>(MarketValue()) - MarketHeader.baseValue));
}
