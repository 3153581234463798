// The ending's saves as one: the top-ten files, stock.dat and the player's
// record are saved together; a node killed at every step of the ending's
// saves leaves, once the next node has started, the market and the records
// agreeing (every stock's shares conserved), the bulletins agreeing with the
// data file, no temporaries, and the session saved once or not at all; a
// target that cannot be written saves nothing.
#include "game/ending_journal.h"

#include <dirent.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "bulletin/top_ten.h"
#include "caller_line.h"
#include "door/door.h"
#include "game/accounts.h"
#include "game/goal.h"
#include "game/market.h"
#include "game/trading.h"
#include "game_fixture.h"
#include "kill_point.h"
#include "platform/console.h"

namespace {

std::string Record(const std::string& name, int16_t skill, int32_t cash, std::vector<std::pair<int, int>> held) {
  PlayerRecord record = NewPlayerRecord(name, "01-01-2026");
  record.skillLevel = skill;
  record.cash = cash;
  for (auto [k, shares] : held) record.holdings[k - 1] = Holding{static_cast<int16_t>(shares), 0};
  return std::string(reinterpret_cast<const char*>(&record), sizeof record);
}

class EndingTest : public GameDirTest {
 protected:
  void SetUp() override {
    GameDirTest::SetUp();
    ResetDoorTerminal();
    BulletinBaseName = "Tickora";
    CallerInfo.DoorName = "Tickora";
    UseGameJournalRules();
    // Ed holds 100 of S1, Flo 50 of S2; the list has Flo on it.
    MakeMarket();
    StockTable[1].available = 900;
    StockTable[1].owners = 1;
    StockTable[2].available = 950;
    StockTable[2].owners = 1;
    WriteFile("stock.dat", MarketFileText());
    WriteFile("Users.Dat", Record("Ed", 104, 8000, {{1, 100}}) + Record("Flo", 110, 9000, {{2, 50}}));
    std::string list = "Tickora.BLT\r\n 110 ,Flo\r\n";
    for (int i = 0; i < 9; ++i) list += " 0 ,NO NAME\r\n";
    WriteFile("Tickora.BUL", list);
    start_ = Snapshot();
  }

  // One visit up to its ending: the player's trades, then CheckGoal.
  void Visit(const std::string& name, int16_t record, void (*trades)()) {
    CallerInfo.FullName = name;
    CloseUserFile();
    OpenUserFile();
    LoadMarket();
    ReadPlayerRecord(record);
    LoadAccountFields();
    PlayerAccount.recordNumber = record;
    trades();
    CheckGoal();
  }

  std::vector<std::string> Names() {
    std::vector<std::string> names;
    DIR* listing = opendir(".");
    while (dirent* entry = readdir(listing)) {
      std::string n = entry->d_name;
      if (n != "." && n != "..") names.push_back(n);
    }
    closedir(listing);
    std::sort(names.begin(), names.end());
    return names;
  }

  std::vector<std::string> Snapshot() {
    return {ReadFile("stock.dat"), ReadFile("Users.Dat"), ReadFile("Tickora.BUL")};
  }

  // The market as stock.dat holds it, read without touching the session's.
  static StockTableRecord Stored() {
    MarketHeaderRecord header;
    StockTableRecord table;
    EXPECT_EQ(ParseMarketInto(ReadFile("stock.dat"), header, table), 0);
    return table;
  }

  // Every stock's available shares plus every record's shares are its issue.
  void ExpectSharesConserved() {
    const StockTableRecord stored = Stored();
    const std::string users = ReadFile("Users.Dat");
    for (int k = 1; k <= kStockCount; ++k) {
      long long held = 0;
      for (size_t at = 0; at + 141 <= users.size(); at += 141) {
        PlayerRecord record;
        std::memcpy(&record, users.data() + at, sizeof record);
        held += record.holdings[k - 1].shares;
      }
      EXPECT_EQ(stored[k].available + held, stored[k].issued) << "stock " << k;
    }
  }

  // Both bulletins are what the data file's list gives, with their own stamp.
  void ExpectBulletinsAgreeWithTheList() {
    std::vector<std::string> data = Lines(ReadFile("Tickora.BUL"));
    ASSERT_EQ(data.size(), 11u);
    TopTenList list;
    for (size_t i = 0; i < 10; ++i) {
      const std::string& line = data[i + 1];
      list[i] = {std::stod(line.substr(0, line.find(','))), line.substr(line.find(',') + 1)};
    }
    const std::string plain = ReadFile(data[0]);
    const size_t at = plain.find("Last updated on ");
    ASSERT_NE(at, std::string::npos);
    ClockReading stamp;
    stamp.date = plain.substr(at + 16, 10);
    stamp.hhmm = plain.substr(at + 30, 5);
    EXPECT_EQ(plain, PlainTopTenBulletin(list, stamp));
    EXPECT_EQ(ReadFile(AnsiBulletinName(data[0])), AnsiTopTenBulletin(list, stamp));
  }

  std::vector<std::string> start_;
};

void EdsTrades() {
  BuyShares(1, 50);
  SellShares(1, 30);
  BuyShares(3, 10);
  PlayerAccount.skillLevel = 120;
}
void FlosTrades() {
  BuyShares(1, 20);
  SellShares(2, 50);
}

TEST_F(EndingTest, SavesTheListTheMarketAndTheRecordTogether) {
  Visit("Ed", 1, EdsTrades);
  SaveEnding(true);
  EXPECT_EQ(Names(), (std::vector<std::string>{"Tickora.BLT", "Tickora.BUL", "TickoraG.BLT", "Users.Dat",
                                               "VANTORY.LCK", "stock.dat"}));
  ExpectSharesConserved();
  EXPECT_EQ(Stored()[1].trades, 2);
  EXPECT_EQ(Stored()[1].available, 880);
  EXPECT_EQ(Lines(ReadFile("stock.dat"))[3], "Ed");
  EXPECT_EQ(Lines(ReadFile("Tickora.BUL"))[1], " 120 ,Ed");
  ExpectBulletinsAgreeWithTheList();
}

TEST_F(EndingTest, KilledAtEveryStepTheNextStartLeavesItSavedOnceOrNotAtAll) {
  std::set<std::string> states;
  int kills = 0;
  for (int k = 1; k < 100; ++k) {
    SCOPED_TRACE(k);
    WriteFile("stock.dat", start_[0]);
    WriteFile("Users.Dat", start_[1]);
    WriteFile("Tickora.BUL", start_[2]);
    std::remove("Tickora.BLT");
    std::remove("TickoraG.BLT");
    Visit("Ed", 1, EdsTrades);
    if (!RunKilledAt(k, [] { SaveEnding(true); })) break;
    ++kills;
    const std::vector<std::string> names = Names();
    const bool journalLeft = std::count(names.begin(), names.end(), "VANTORY.JNL") == 1;
    const std::vector<std::string> now = Snapshot();
    states.insert(std::string(journalLeft ? "journal" : "no journal") + (now[0] != start_[0] ? ", market" : "") +
                  (now[1] != start_[1] ? ", record" : "") + (now[2] != start_[2] ? ", list" : ""));

    // The next node starts (a run of its own, which looks for temporaries
    // at its first taking of the lock), and another player's ending follows.
    JournalCleanupReset();
    Visit("Flo", 2, FlosTrades);
    // Ed's ending was saved whole when its journal was in place, else not at
    // all; no journal and no temporary is left.
    const bool edSaved = journalLeft;
    std::vector<std::string> expected = {"Tickora.BUL", "Users.Dat", "VANTORY.LCK", "stock.dat"};
    if (edSaved) expected = {"Tickora.BLT", "Tickora.BUL", "TickoraG.BLT", "Users.Dat", "VANTORY.LCK", "stock.dat"};
    EXPECT_EQ(Names(), expected);
    ExpectSharesConserved();
    EXPECT_EQ(Stored()[1].trades, edSaved ? 2 : 0);
    EXPECT_EQ(Stored()[1].available, edSaved ? 880 : 900);
    if (edSaved) {
      ExpectBulletinsAgreeWithTheList();
    } else {
      EXPECT_EQ(Snapshot(), start_);
    }

    SaveEnding(true);
    ExpectSharesConserved();
    EXPECT_EQ(Stored()[1].trades, edSaved ? 3 : 1);
    EXPECT_EQ(Stored()[1].available, edSaved ? 860 : 880);
    EXPECT_EQ(Stored()[2].available, 1000);
    const std::vector<std::string> list = Lines(ReadFile("Tickora.BUL"));
    EXPECT_EQ(list[1], edSaved ? " 120 ,Ed" : " 110 ,Flo");
    EXPECT_EQ(list[2], edSaved ? " 110 ,Flo" : " 0 ,NO NAME");
    ExpectBulletinsAgreeWithTheList();
  }
  EXPECT_GT(kills, 15);
  // The kills fell before the journal and after each of its steps: the
  // journal alone, then the bulletin and data file, the market, the record.
  EXPECT_EQ(states, (std::set<std::string>{"no journal", "journal", "journal, list", "journal, market, list",
                                           "journal, market, record, list"}));
}

// A target that can never be written fails the ending before anything is
// saved, reported where the step that failed reports it.
TEST_F(EndingTest, AnUnwritableTargetSavesNothing) {
  struct Case {
    const char* what;
    std::string list;
    const char* logged;
  } cases[] = {
      {"bulletin in a missing directory", "NO_SUCH_DIR/T.BLT\r\n" + std::string(" 0 ,X\r\n") + " 0 ,X\r\n 0 ,X\r\n"
                                           " 0 ,X\r\n 0 ,X\r\n 0 ,X\r\n 0 ,X\r\n 0 ,X\r\n 0 ,X\r\n 0 ,X\r\n",
       "ERROR #  76  in Line 9910  ON "},
      {"list of ten lines", "Tickora.BLT\r\n 0 ,X\r\n 0 ,X\r\n 0 ,X\r\n 0 ,X\r\n 0 ,X\r\n 0 ,X\r\n 0 ,X\r\n 0 ,X\r\n 0 ,X\r\n",
       "ERROR #  62  in Line 1000  ON "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::remove("VANTORY.ERR");
    WriteFile("Tickora.BUL", c.list);
    Visit("Ed", 1, EdsTrades);
    ResetDoorTerminal();
    ConsolePushKey("x");  // ends the report's pause at once
    EXPECT_TRUE(EndsProgram([] {
      TrapScope trap(Module::Tickora);
      SaveEnding(true);
    }));
    EXPECT_NE(ReadFile("VANTORY.ERR").find(c.logged), std::string::npos) << ReadFile("VANTORY.ERR");
    EXPECT_EQ(ReadFile("stock.dat"), start_[0]);
    EXPECT_EQ(ReadFile("Users.Dat"), start_[1]);
    EXPECT_EQ(ReadFile("Tickora.BUL"), c.list);
    for (const std::string& name : Names()) EXPECT_NE(name, "VANTORY.JNL");
  }
}

}  // namespace
