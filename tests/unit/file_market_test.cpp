// The market of the door directory's files: every trade checked and made on
// stock.dat and the player's record as they are at that moment (another node
// may just have changed them), refused with the game's messages and the
// figures as they are now, made at the quote its caller accepted or not at
// all; a failed commit changes nothing; the end of a visit saves the list,
// the last player and the record's date and stock value together; a node
// killed at every step of a commit leaves, once the next node has started,
// the commit made once or not at all and every stock's shares conserved.
#include "game/file_market.h"

#include <dirent.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "bulletin/top_ten.h"
#include "caller_line.h"
#include "door/door.h"
#include "game/accounts.h"
#include "game/market.h"
#include "game/market_store.h"
#include "game/session.h"
#include "game_fixture.h"
#include "kill_point.h"
#include "platform/console.h"
#include "platform/journal.h"
#include "platform/system_calls.h"

namespace {

std::string Record(const std::string& name, int16_t skill, int32_t cash,
                   std::vector<std::pair<int, int>> held) {
  PlayerRecord record = NewPlayerRecord(name, "01-01-2026");
  record.skillLevel = skill;
  record.cash = cash;
  for (auto [k, shares] : held) record.holdings[k - 1] = Holding{static_cast<int16_t>(shares), 0};
  return std::string(reinterpret_cast<const char*>(&record), sizeof record);
}

// What one visit holds of the game's state, so that two visits can take
// turns in one process as two nodes would.
struct VisitState {
  std::string name;
  MarketHeaderRecord header;
  StockTableRecord table;
  PlayerAccountRecord account;
};

class FileMarketTest : public GameDirTest {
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
    WriteFile("Users.Dat",
              Record("Ed", 120, 8000, {{1, 100}}) + Record("Flo", 110, 9000, {{2, 50}}));
    std::string list = "Tickora.BLT\r\n 110 ,Flo\r\n";
    for (int i = 0; i < 9; ++i) list += " 0 ,NO NAME\r\n";
    WriteFile("Tickora.BUL", list);
    start_ = Snapshot();
  }

  // A node's start up to its menu: the market opened, the player's record
  // found.
  static void Visit(const std::string& name, int16_t record) {
    CallerInfo.FullName = name;
    CloseUserFile();
    OpenUserFile();
    PlayerAccount = PlayerAccountRecord{};
    LoadMarket();
    PlayerAccount.recordNumber = record;
    ASSERT_TRUE(Market().Refresh().Made());
  }
  static VisitState Keep() {
    return {CallerInfo.FullName, MarketHeader, StockTable, PlayerAccount};
  }
  static void Resume(const VisitState& visit) {
    CallerInfo.FullName = visit.name;
    MarketHeader = visit.header;
    StockTable = visit.table;
    PlayerAccount = visit.account;
  }

  // A trade at the quote the visit shows.
  static CommitResult Trade(TradeSide side, int16_t stock, int32_t count) {
    return Market().CommitTrade({side, stock, count, StockTable[stock].quote});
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

  // Every stock's available shares plus every record's shares are its issue,
  // and no account holds less than nothing.
  void ExpectSharesConserved() {
    const StockTableRecord stored = StoredTable();
    const std::string users = ReadFile("Users.Dat");
    for (int k = 1; k <= kStockCount; ++k) {
      long long held = 0;
      for (size_t at = 0; at + 141 <= users.size(); at += 141) {
        PlayerRecord record;
        std::memcpy(&record, users.data() + at, sizeof record);
        const int16_t shares = record.holdings[k - 1].shares;
        EXPECT_GE(shares, 0) << "stock " << k;
        held += shares;
      }
      EXPECT_GE(stored[k].available, 0) << "stock " << k;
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

// Each trade is in the files the moment it is made; the ending adds what is
// left (the list, the last player, the record's name, date and stock value)
// as one.
TEST_F(FileMarketTest, TradesAreKeptWhenMadeAndTheEndingSavesWhatIsLeft) {
  Visit("Ed", 1);
  EXPECT_TRUE(Trade(TradeSide::Buy, 1, 50).Made());
  EXPECT_EQ(StoredTable()[1].available, 850);
  const int16_t held = StoredRecord(1).holdings[0].shares;
  EXPECT_EQ(held, 150);
  EXPECT_TRUE(Trade(TradeSide::Sell, 1, 30).Made());
  EXPECT_TRUE(Trade(TradeSide::Buy, 3, 10).Made());
  ExpectSharesConserved();
  EXPECT_EQ(StoredTable()[1].trades, 2);
  EXPECT_EQ(StoredTable()[1].available, 880);
  const int32_t cash = StoredRecord(1).cash;
  EXPECT_EQ(cash, 8000 - 500 + 300 - 300);
  EXPECT_EQ(PlayerAccount.cash, cash);
  EXPECT_EQ(PlayerAccount.companyCount, 2);
  // Nothing of the ending yet: a hang-up here keeps all of it.
  EXPECT_EQ(Lines(ReadFile("stock.dat"))[3], "Somebody Else");
  EXPECT_EQ(std::string(StoredRecord(1).lastVisit, 10), "01-01-2026");
  EXPECT_EQ(ReadFile("Tickora.BUL"), start_[2]);

  SaveEnding(true);
  EXPECT_EQ(Names(), (std::vector<std::string>{"Tickora.BLT", "Tickora.BUL", "TickoraG.BLT",
                                               "Users.Dat", "VANTORY.LCK", "stock.dat"}));
  ExpectSharesConserved();
  EXPECT_EQ(Lines(ReadFile("stock.dat"))[3], "Ed");
  EXPECT_EQ(Lines(ReadFile("Tickora.BUL"))[1], " 120 ,Ed");
  const PlayerRecord saved = StoredRecord(1);
  EXPECT_EQ(std::string(saved.lastVisit, 10), ReadClock().date);
  const int32_t value = saved.stockValue;
  EXPECT_EQ(value, 120 * 10 + 10 * 30);
  ExpectBulletinsAgreeWithTheList();
}

// Another node changed the market or the account after this visit's screen
// was drawn: each check runs on the files as they are now, in its order, and
// refuses with the game's message; the refusal changes nothing, and the visit
// then shows the market and the account as they are now.
TEST_F(FileMarketTest, TradesAreCheckedOnTheFilesAsTheyAreNow) {
  struct Case {
    const char* what;
    TradeOrder order;
    std::function<void(StockTableRecord&, PlayerRecord&)> otherNode;
    TradeRefusal refusal;
  } cases[] = {
      {"the last shares bought",
       {TradeSide::Buy, 3, 10, 30},
       [](StockTableRecord& t, PlayerRecord&) { t[3].available = 0; },
       {"S3 Has No Shares Available!", 13}},
      {"fewer shares left",
       {TradeSide::Buy, 3, 10, 30},
       [](StockTableRecord& t, PlayerRecord&) { t[3].available = 9; },
       {"You Requested More Shares Than Are Available!", 15}},
      {"the quote moved up",
       {TradeSide::Buy, 3, 10, 30},
       [](StockTableRecord& t, PlayerRecord&) { t[3].quote = 32; },
       {"The Quote Of S3 Has Moved To 32!", 15}},
      {"the quote moved under 5",
       {TradeSide::Buy, 3, 10, 30},
       [](StockTableRecord& t, PlayerRecord&) { t[3].quote = 4; },
       {"Purchases Are Temporarily Suspended For S3", 13}},
      {"the cash spent on another line",
       {TradeSide::Buy, 3, 10, 30},
       [](StockTableRecord&, PlayerRecord& r) { r.cash = 299; },
       {"You Don't Have Enough Cash For This Purchase!", 15}},
      {"a tenth company bought on another line",
       {TradeSide::Buy, 3, 10, 30},
       [](StockTableRecord&, PlayerRecord& r) {
         for (int k = 5; k <= 13; ++k) r.holdings[k - 1].shares = 1;
       },
       {"You Own Stock In 10 Companies and Must Sell One or More Before Adding", 13}},
      {"sold on another line",
       {TradeSide::Sell, 1, 100, 10},
       [](StockTableRecord&, PlayerRecord& r) { r.holdings[0].shares = 0; },
       {"You Don't Own Any of That Stock!", 13}},
      {"part sold on another line",
       {TradeSide::Sell, 1, 100, 10},
       [](StockTableRecord&, PlayerRecord& r) { r.holdings[0].shares = 60; },
       {"That's More Than You Own!", 15}},
      {"a sale whose quote moved down",
       {TradeSide::Sell, 1, 100, 10},
       [](StockTableRecord& t, PlayerRecord&) { t[1].quote = 9; },
       {"The Quote Of S1 Has Moved To 9!", 15}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    WriteFile("stock.dat", start_[0]);
    WriteFile("Users.Dat", start_[1]);
    Visit("Ed", 1);
    // The other node's change, as its commit leaves the files.
    MarketHeaderRecord header;
    StockTableRecord table;
    ASSERT_EQ(ParseMarketInto(start_[0], header, table), 0);
    PlayerRecord record = StoredRecord(1);
    c.otherNode(table, record);
    WriteFile("stock.dat", MarketFileTextOf(header, table));
    WriteFile("Users.Dat", std::string(reinterpret_cast<const char*>(&record), sizeof record) +
                               start_[1].substr(141));
    const std::vector<std::string> before = Snapshot();

    const CommitResult result = Market().CommitTrade(c.order);
    EXPECT_EQ(result.outcome, CommitOutcome::Refused);
    EXPECT_EQ(result.refusal.message, c.refusal.message);
    EXPECT_EQ(result.refusal.colour, c.refusal.colour);
    EXPECT_LE(result.refusal.message.size(), 70u);
    EXPECT_EQ(Snapshot(), before);
    EXPECT_EQ(StockTable[c.order.stock].quote, table[c.order.stock].quote);
    EXPECT_EQ(StockTable[c.order.stock].available, table[c.order.stock].available);
    const int32_t cash = record.cash;
    EXPECT_EQ(PlayerAccount.cash, cash);
    EXPECT_EQ(PlayerAccount.companyCount, CompaniesHeldOn(AccountOfRecord(record, 1)));
  }
}

// Two players trading the same stocks in turns, as two nodes do: every
// trade checks the other's, none is lost, and each visit's screens show the
// other's trades while its price changes count from its own opening quotes.
TEST_F(FileMarketTest, TwoVisitsTradingInTurnsEachSeeTheOthersTrades) {
  // S4 has 30 shares in all.
  MarketHeaderRecord header;
  StockTableRecord table;
  ASSERT_EQ(ParseMarketInto(start_[0], header, table), 0);
  table[4].issued = 30;
  table[4].available = 30;
  WriteFile("stock.dat", MarketFileTextOf(header, table));
  Visit("Ed", 1);
  StockTable[5].openingQuote = 45;  // as Ed's visit opened the market
  const VisitState ed = Keep();
  Visit("Flo", 2);
  VisitState flo = Keep();

  // Both want all 30: the first wins, the second is refused.
  Resume(ed);
  EXPECT_TRUE(Trade(TradeSide::Buy, 4, 30).Made());
  Resume(flo);
  EXPECT_EQ(Trade(TradeSide::Buy, 4, 30).refusal.message, "S4 Has No Shares Available!");
  flo = Keep();
  // Ed sells them back; Flo's next screen shows them, and she buys 20.
  Resume(ed);
  EXPECT_TRUE(Trade(TradeSide::Sell, 4, 30).Made());
  EXPECT_EQ(StockTable[5].openingQuote, 45);
  Resume(flo);
  ASSERT_TRUE(Market().Refresh().Made());
  EXPECT_EQ(StockTable[4].available, 30);
  EXPECT_EQ(StockTable[4].trades, 2);
  EXPECT_TRUE(Trade(TradeSide::Buy, 4, 20).Made());
  for (int i = 0; i < 5; ++i) {
    Resume(ed);
    EXPECT_TRUE(Trade(TradeSide::Buy, 1, 10).Made());
    Resume(flo);
    EXPECT_TRUE(Trade(TradeSide::Sell, 2, 10).Made());
  }
  ExpectSharesConserved();
  const StockTableRecord stored = StoredTable();
  EXPECT_EQ(stored[4].trades, 3);
  EXPECT_EQ(stored[4].owners, 1);
  EXPECT_EQ(stored[1].trades, 5);
  EXPECT_EQ(stored[2].available, 1000);
  EXPECT_EQ(stored[2].owners, 0);
  const int32_t edCash = StoredRecord(1).cash;
  const int32_t floCash = StoredRecord(2).cash;
  EXPECT_EQ(edCash, 8000 - 50 * 10);
  EXPECT_EQ(floCash, 9000 - 20 * 40 + 50 * 20);
}

// A turn moves the market as it is now: another node's purchase stays, and
// the turn runs on this visit's news and averages.
TEST_F(FileMarketTest, ATurnMovesTheMarketAsItIsNow) {
  Visit("Ed", 1);
  const VisitState ed = Keep();
  Visit("Flo", 2);
  EXPECT_TRUE(Trade(TradeSide::Buy, 5, 100).Made());
  Resume(ed);
  TurnInput turn;
  turn.favorableStock = 6;
  // One random move of stock 1 by +2; S1 has owners, so the averages decide
  // on a scarcity draw: none here, as Ed's averages are above S1's trades.
  turn.averageOwners = 0;
  turn.averageTrades = 5;
  std::vector<float> draws = {0.0f, 0.8f};
  size_t next = 0;
  turn.draw = [&] { return draws[next++]; };
  ASSERT_TRUE(Market().CommitTurn(turn).Made());
  EXPECT_EQ(next, 2u);
  const StockTableRecord stored = StoredTable();
  EXPECT_EQ(stored[5].available, 900);
  EXPECT_EQ(stored[1].quote, 12);
  EXPECT_EQ(stored[6].quote, 61);
  EXPECT_EQ(StockTable[5].available, 900);
  EXPECT_EQ(StockTable[6].quote, 61);
}

ssize_t noSpaceWrite(int, const void*, size_t) {
  errno = ENOSPC;
  return -1;
}
int lockFails(int, int) {
  errno = EIO;
  return -1;
}
int renameOfStockFails(const char* from, const char* to) {
  if (std::string(to).find("stock.dat") != std::string::npos) {
    errno = EIO;
    return -1;
  }
  return RealSystemCalls().rename(from, to);
}

// A commit that cannot be made changes nothing and says why in one line; a
// fault after its journal is in place cannot stop it: the next holder of the
// lock completes it, and it counts as made.
TEST_F(FileMarketTest, AFailedCommitChangesNothingAndSaysWhy) {
  struct Case {
    const char* what;
    std::function<void()> fault;
    CommitOutcome outcome;
    int error;
    const char* failure;
  } cases[] = {
      {"a full disk", [] { Sys().write = noSpaceWrite; }, CommitOutcome::Failed, 61,
       "The Market Could Not Be Saved (Disk Full)"},
      {"the lock", [] { Sys().flock = lockFails; }, CommitOutcome::Failed, 57,
       "The Market Could Not Be Read (Device I/O Error)"},
      {"the market's replacement once the journal is in place",
       [] { Sys().rename = renameOfStockFails; }, CommitOutcome::Made, 57, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    WriteFile("stock.dat", start_[0]);
    WriteFile("Users.Dat", start_[1]);
    // Ed's cash so near the top of its field that a sale leaves it.
    const bool cashNearTheTop = c.error == 6;
    if (cashNearTheTop) {
      WriteFile("Users.Dat",
                Record("Ed", 120, 2147483600, {{1, 100}, {3, 10}}) + start_[1].substr(141));
    }
    Visit("Ed", 1);
    c.fault();
    const CommitResult result =
        cashNearTheTop ? Trade(TradeSide::Sell, 3, 10) : Trade(TradeSide::Buy, 3, 10);
    SystemCallsRestore();
    EXPECT_EQ(result.outcome, c.outcome);
    EXPECT_EQ(result.error, c.error);
    EXPECT_EQ(result.failure, c.failure);
    const bool made = c.outcome == CommitOutcome::Made;
    EXPECT_EQ(PlayerAccount.holdings[3].shares, made || cashNearTheTop ? 10 : 0);
    // The next node's start.
    Visit("Flo", 2);
    if (!cashNearTheTop) ExpectSharesConserved();
    EXPECT_EQ(StoredTable()[3].available, made ? 990 : 1000);
    const int32_t cash = StoredRecord(1).cash;
    EXPECT_EQ(cash, made ? 7700 : cashNearTheTop ? 2147483600 : 8000);
    for (const std::string& name : Names()) EXPECT_NE(name[0], '.') << name;
  }
}

// A node killed at every step of a commit: once the next node has started,
// the commit is made once (its journal was in place) or not at all, nothing
// is left over, and the next commits count on from there.
TEST_F(FileMarketTest, KilledAtEveryStepOfACommitTheNextStartLeavesItMadeOnceOrNotAtAll) {
  struct Case {
    const char* what;
    void (*commit)();
    bool ending;
    int16_t edHolds;  // of S1, when made
    int16_t trades;   // of S1, when made
    std::set<std::string> states;
  } cases[] = {
      {"a purchase",
       [] { (void)Trade(TradeSide::Buy, 1, 50); },
       false,
       150,
       1,
       {"no journal", "journal", "journal, market", "journal, market, record"}},
      {"a sale",
       [] { (void)Trade(TradeSide::Sell, 1, 30); },
       false,
       70,
       1,
       {"no journal", "journal", "journal, market", "journal, market, record"}},
      {"the ending",
       [] { SaveEnding(true); },
       true,
       100,
       0,
       {"no journal", "journal", "journal, list", "journal, market, list",
        "journal, market, record, list"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::set<std::string> states;
    int kills = 0;
    for (int k = 1; k < 100; ++k) {
      SCOPED_TRACE(k);
      WriteFile("stock.dat", start_[0]);
      WriteFile("Users.Dat", start_[1]);
      WriteFile("Tickora.BUL", start_[2]);
      std::remove("Tickora.BLT");
      std::remove("TickoraG.BLT");
      Visit("Ed", 1);
      if (!RunKilledAt(k, c.commit)) break;
      ++kills;
      const std::vector<std::string> names = Names();
      const bool journalLeft = std::count(names.begin(), names.end(), "VANTORY.JNL") == 1;
      const std::vector<std::string> now = Snapshot();
      states.insert(std::string(journalLeft ? "journal" : "no journal") +
                    (now[0] != start_[0] ? ", market" : "") +
                    (now[1] != start_[1] ? ", record" : "") +
                    (now[2] != start_[2] ? ", list" : ""));

      // The next node starts (a run of its own, which looks for temporaries
      // at its first taking of the lock), and another player trades.
      JournalCleanupReset();
      Visit("Flo", 2);
      const bool made = journalLeft;
      std::vector<std::string> expected = {"Tickora.BUL", "Users.Dat", "VANTORY.LCK", "stock.dat"};
      if (made && c.ending) {
        expected = {"Tickora.BLT", "Tickora.BUL", "TickoraG.BLT",
                    "Users.Dat",   "VANTORY.LCK", "stock.dat"};
      }
      EXPECT_EQ(Names(), expected);
      ExpectSharesConserved();
      if (!made) {
        EXPECT_EQ(Snapshot(), start_);
      }
      const int16_t edHolds = StoredRecord(1).holdings[0].shares;
      EXPECT_EQ(edHolds, made ? c.edHolds : 100);
      EXPECT_EQ(StoredTable()[1].trades, made ? c.trades : 0);
      EXPECT_EQ(Lines(ReadFile("stock.dat"))[3], made && c.ending ? "Ed" : "Somebody Else");

      EXPECT_TRUE(Trade(TradeSide::Buy, 1, 20).Made());
      ExpectSharesConserved();
      EXPECT_EQ(StoredTable()[1].trades, (made ? c.trades : 0) + 1);
    }
    EXPECT_GE(kills, 7);
    // The kills fell before the journal and after each of its steps.
    EXPECT_EQ(states, c.states);
  }
}

// A target that can never be written fails the ending before anything is
// saved, reported where the step that failed reports it.
TEST_F(FileMarketTest, AnUnwritableTargetSavesNothingOfTheEnding) {
  struct Case {
    const char* what;
    std::string list;
    const char* logged;
  } cases[] = {
      {"bulletin in a missing directory",
       "NO_SUCH_DIR/T.BLT\r\n" + std::string(" 0 ,X\r\n") +
           " 0 ,X\r\n 0 ,X\r\n"
           " 0 ,X\r\n 0 ,X\r\n 0 ,X\r\n 0 ,X\r\n 0 ,X\r\n 0 ,X\r\n 0 ,X\r\n",
       "ERROR #  76  in Line 9910  ON "},
      {"list of ten lines",
       "Tickora.BLT\r\n 0 ,X\r\n 0 ,X\r\n 0 ,X\r\n 0 ,X\r\n 0 ,X\r\n 0 ,X\r\n 0 ,X\r\n 0 ,X\r\n 0 "
       ",X\r\n",
       "ERROR #  62  in Line 1000  ON "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::remove("VANTORY.ERR");
    WriteFile("Tickora.BUL", c.list);
    Visit("Ed", 1);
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
