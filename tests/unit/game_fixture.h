// Test support for the game: a scratch working directory, a small market
// built in memory, and a fresh account.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "door/state.h"
#include "game/accounts.h"
#include "game/file_market.h"
#include "game/market.h"
#include "game/market_turn.h"
#include "platform/journal.h"
#include "records/caller_info.h"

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
    // temporaries again, and the game's journal rules are set as the game
    // sets them before it first takes the lock.
    JournalCleanupReset();
    BulletinBaseName = "Tickora";
    UseGameJournalRules();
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
}

// A new investor's account: $10,000, skill 100, nothing held.
inline void MakeAccount() {
  PlayerAccount = PlayerAccountRecord{};
  PlayerAccount.recordNumber = 1;
  PlayerAccount.skillLevel = 100;
  PlayerAccount.cash = 10000;
  PlayerAccount.lastVisit = "12-20-2026";
}

// Lays the market and the account in memory down as the working
// directory's files (stock.dat; Users.Dat with the account at its record,
// under the caller's name), which the game's screens and commits start from,
// and opens Users.Dat as the game does.
inline void StoreMarket() {
  std::ofstream("stock.dat", std::ios::binary | std::ios::trunc) << MarketFileText();
  PlayerRecord record = RecordWithAccount(
      NewPlayerRecord(CallerInfo.FullName, PlayerAccount.lastVisit), PlayerAccount);
  record.stockValue = PlayerAccount.stockValue;
  std::string users(static_cast<size_t>(PlayerAccount.recordNumber) * sizeof record, ' ');
  if (PlayerAccount.recordNumber > 0) {
    users.replace(static_cast<size_t>(PlayerRecordOffset(PlayerAccount.recordNumber)),
                  sizeof record, reinterpret_cast<const char*>(&record), sizeof record);
  }
  std::ofstream("Users.Dat", std::ios::binary | std::ios::trunc) << users;
  CloseUserFile();
  OpenUserFile();
}

// The market and a player's record as the files hold them now.
inline StockTableRecord StoredTable() {
  std::ifstream in("stock.dat", std::ios::binary);
  const std::string text{std::istreambuf_iterator<char>(in), {}};
  MarketHeaderRecord header;
  StockTableRecord table;
  EXPECT_EQ(ParseMarketInto(text, header, table), 0);
  return table;
}
inline PlayerRecord StoredRecord(int recordNumber) {
  std::ifstream in("Users.Dat", std::ios::binary);
  in.seekg(PlayerRecordOffset(recordNumber));
  PlayerRecord record{};
  in.read(reinterpret_cast<char*>(&record), sizeof record);
  EXPECT_TRUE(in.good()) << "record " << recordNumber;
  return record;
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
