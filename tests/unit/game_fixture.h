// Test support for the game: a scratch working directory, a small market
// built in memory, and a fresh account.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "game/accounts.h"
#include "game/market.h"
#include "game/market_turn.h"
#include "platform/journal.h"

// Runs the test in a fresh directory of its own (the game's files are found
// in the working directory).
class GameDirTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/game_test.XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    dir_ = pattern;
    char cwd[4096];
    ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
    oldDir_ = cwd;
    ASSERT_EQ(chdir(dir_.c_str()), 0);
    SetRandomSource(nullptr);
    SetRandomSequence({});
    // Each test is a run of its own: its first taking of the lock looks for
    // temporaries again.
    JournalCleanupReset();
  }
  void TearDown() override {
    CloseUserFile();
    ASSERT_EQ(chdir(oldDir_.c_str()), 0);
    std::string command = "rm -rf '" + dir_ + "'";
    ASSERT_EQ(std::system(command.c_str()), 0);
    SetRandomSequence({});
  }

  static void WriteFile(const std::string& name, const std::string& bytes) {
    std::ofstream out(name, std::ios::binary);
    out << bytes;
  }
  static std::string ReadFile(const std::string& name) {
    std::ifstream in(name, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }

  std::string dir_;
  std::string oldDir_;
};

// A market of 24 stocks named S1..S24 at quote 10 * k (2..250 kept), 1000
// shares each, nobody holding any, as a saved market of session 3.
inline void MakeMarket() {
  MarketHeader = MarketHeaderRecord{};
  MarketHeader.sessionNumber = 3;
  MarketHeader.lastPlayer = "Somebody Else";
  MarketHeader.activity = 1;
  MarketHeader.newsStrength = 1;
  SetVolatility();
  long long base = 0;
  for (int k = 1; k <= kStockCount; ++k) {
    StockEntry& s = StockTable[k];
    s = StockEntry{};
    s.name = "S" + std::to_string(k);
    s.quote = static_cast<int16_t>(10 * k);
    s.high = s.quote;
    s.low = s.quote;
    s.issued = 1000;
    s.available = 1000;
    s.openingQuote = s.quote;
    base += static_cast<long long>(s.quote) * s.issued;
  }
  MarketHeader.baseValue = static_cast<int32_t>(base);
  MarketHeader.totalShares = 24000;
  NewsState = NewsStateRecord{};
  MarketAsLoaded = StockTable;
}

// A new investor's account: $10,000, skill 100, nothing held.
inline void MakeAccount() {
  PlayerAccount = PlayerAccountRecord{};
  PlayerAccount.recordNumber = 1;
  PlayerAccount.skillLevel = 100;
  PlayerAccount.cash = 10000;
  PlayerAccount.lastVisit = "12-20-2026";
}

// The lines of a DOS text, without their line ends.
inline std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find("\r\n", start);
    if (end == std::string::npos) end = text.size();
    lines.push_back(text.substr(start, end - start));
    start = end + 2;
  }
  return lines;
}
