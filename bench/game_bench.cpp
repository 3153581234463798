// Timings of the game's own work: the login's search of a full Users.Dat
// (32,767 records, the caller's record last), one market turn's arithmetic,
// loading the stock file, and a turn committed to it. Prints the median of
// repeated runs.
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "door/door.h"
#include "game/accounts.h"
#include "game/market.h"
#include "game/market_store.h"
#include "game/market_turn.h"

namespace {

template <typename Fn>
double medianMicros(int runs, Fn fn) {
  std::vector<double> times;
  for (int i = 0; i < runs; ++i) {
    auto start = std::chrono::steady_clock::now();
    fn();
    auto end = std::chrono::steady_clock::now();
    times.push_back(std::chrono::duration<double, std::micro>(end - start).count());
  }
  std::sort(times.begin(), times.end());
  return times[times.size() / 2];
}

void writeUserFile(int records, const std::string& lastName) {
  std::string bytes;
  bytes.reserve(static_cast<size_t>(records) * kPlayerRecordSize);
  for (int i = 1; i <= records; ++i) {
    std::string name = i == records ? lastName : "Player Number " + std::to_string(i);
    PlayerRecord record = NewPlayerRecord(name, "12-20-2026");
    bytes.append(reinterpret_cast<const char*>(&record), sizeof record);
  }
  std::ofstream("Users.Dat", std::ios::binary) << bytes;
}

void makeMarket() {
  MarketHeader = MarketHeaderRecord{};
  MarketHeader.activity = 3;
  MarketHeader.newsStrength = 3;
  MarketHeader.lastPlayer = "Somebody";
  SetVolatility();
  for (int k = 1; k <= kStockCount; ++k) {
    StockEntry& s = StockTable[k];
    s.name = "STOCK" + std::to_string(k);
    s.quote = s.high = s.low = static_cast<int16_t>(10 * k);
    s.issued = 1000;
    s.available = 300 + 25 * k;
  }
  MarketHeader.baseValue = MarketValue();
}

}  // namespace

int main() {
  char pattern[] = "/tmp/game_bench.XXXXXX";
  if (mkdtemp(pattern) == nullptr || chdir(pattern) != 0) return 1;
  SessionMode.LocalMode = 1;
  CallerInfo.LocalDisplay = 0;
  CallerInfo.FullName = "The Last Caller";

  writeUserFile(32767, "The Last Caller");
  int32_t found = 0;
  double login = medianMicros(51, [&found] {
    OpenUserFile();
    found = FindPlayerRecord(CallerInfo.FullName);
    ReadPlayerRecord(found);
    LoadAccountFields();
    CloseUserFile();
  });
  std::printf("login search of 32767 records (found record %d): %.0f us\n", found, login);

  makeMarket();
  SeedRandom(1);
  double turn = medianMicros(10001, [] {
    (void)MovePricesOn(MarketHeader, StockTable, VisitTurn());
    // Keep the market in its normal range for the next run.
    if (StockTable[1].quote > 200) makeMarket();
  });
  std::printf("market turn's price moves (activity 3): %.2f us\n", turn);

  makeMarket();
  std::ofstream("stock.dat", std::ios::binary) << MarketFileText();
  double load = medianMicros(1001, [] { LoadMarket(); });
  std::printf("LoadMarket: %.1f us\n", load);
  double commit = medianMicros(101, [] {
    (void)Market().CommitTurn(VisitTurn());
    if (StockTable[1].quote > 200) {
      makeMarket();
      std::ofstream("stock.dat", std::ios::binary) << MarketFileText();
    }
  });
  std::printf("a turn's commit (stock.dat read and replaced under the lock): %.1f us\n", commit);

  std::string cleanup = std::string("rm -rf '") + pattern + "'";
  return std::system(cleanup.c_str()) == 0 ? 0 : 1;
}
