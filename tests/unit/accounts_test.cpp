// Player accounts: the 141-byte records as bytes on disk, finding a caller's
// record, a torn last record, saving, and the login with its welcome boxes
// and its new-session test.
#include "game/accounts.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <string>

#include "bulletin/top_ten.h"
#include "caller_line.h"
#include "door/state.h"
#include "game/market.h"
#include "game/market_store.h"
#include "game/session.h"
#include "game_fixture.h"
#include "platform/clock.h"
#include "platform/system_calls.h"

namespace {

std::string Le16(int v) {
  return std::string{static_cast<char>(v & 0xFF), static_cast<char>((v >> 8) & 0xFF)};
}
std::string Le32(long v) {
  return Le16(static_cast<int>(v & 0xFFFF)) + Le16(static_cast<int>((v >> 16) & 0xFFFF));
}

// The bytes of a record: name, skill, cash, stock value, date, holdings.
std::string RecordBytes(const std::string& name, int skill, long cash, long value,
                        const std::string& date,
                        const std::vector<std::pair<int, int>>& holdings = {}) {
  std::string bytes = name.substr(0, 25);
  bytes.resize(25, ' ');
  bytes += Le16(skill) + Le32(cash) + Le32(value) + date;
  for (int k = 0; k < 24; ++k) {
    auto h = k < static_cast<int>(holdings.size()) ? holdings[static_cast<size_t>(k)]
                                                   : std::pair<int, int>{0, 0};
    bytes += Le16(h.first) + Le16(h.second);
  }
  return bytes;
}

std::string Bytes(const PlayerRecord& record) {
  return std::string(reinterpret_cast<const char*>(&record), sizeof record);
}

TEST(PlayerRecordLayout, NewRecordIsLittleEndianAndPadded) {
  std::string expected = RecordBytes("John Tester", 100, 10000, 0, "12-20-2026");
  ASSERT_EQ(expected.size(), 141u);
  EXPECT_EQ(Bytes(NewPlayerRecord("John Tester", "12-20-2026")), expected);
  EXPECT_EQ(Bytes(NewPlayerRecord("A Name That Runs Past Twenty-Five", "12-20-2026")).substr(0, 25),
            "A Name That Runs Past Twe");
}

class AccountsTest : public GameDirTest {
 protected:
  void SetUp() override {
    GameDirTest::SetUp();
    MakeMarket();
    PlayerAccount = PlayerAccountRecord{};
  }
};

TEST_F(AccountsTest, UserFileIsCreatedAndATornTailIsNotCounted) {
  OpenUserFile();
  CloseUserFile();
  EXPECT_EQ(ReadFile("Users.Dat"), "");

  const std::string two =
      RecordBytes("One", 100, 1, 0, "01-01-2026") + RecordBytes("Two", 100, 2, 0, "01-01-2026");
  WriteFile("Users.Dat", two + std::string(50, 'x'));
  OpenUserFile();
  bool isNew = false;
  ASSERT_EQ(TakePlayerRecord("Three", isNew), 0);
  EXPECT_TRUE(isNew);
  EXPECT_EQ(PlayerAccount.recordNumber, 3);
  EXPECT_EQ(ReadFile("Users.Dat").size(), 3u * 141) << "the torn tail is overwritten";
  EXPECT_EQ(ReadFile("Users.Dat").substr(0, two.size()), two);
}

TEST_F(AccountsTest, NamesMatchWithoutCaseOrTrailingBlanks) {
  std::string file = RecordBytes("Mary Smith", 100, 1, 0, "01-01-2026") +
                     RecordBytes("JOHN TESTER", 100, 2, 0, "01-01-2026") +
                     RecordBytes("john tester", 100, 3, 0, "01-01-2026") +
                     RecordBytes("A Name That Runs Past Twe", 100, 4, 0, "01-01-2026") +
                     RecordBytes(" Leading", 100, 5, 0, "01-01-2026");
  WriteFile("USERS.DAT", file);
  OpenUserFile();
  struct Case {
    const char* name;
    int record;
  } cases[] = {
      {"John Tester", 2},  // the first of two matches
      {"mary smith", 1},
      {"Mary Smith   ", 1},
      {"A Name That Runs Past Twenty-Five Characters", 4},
      {"Leading", 0},
      {" Leading", 5},
      {"Mary", 0},
      {"", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(FindPlayerRecord(c.name), c.record);
  }
  // The existing file was used, not a new one beside it.
  EXPECT_FALSE(std::ifstream("Users.Dat").good());
}

TEST_F(AccountsTest, AccountFieldsLoadAndSaveAtTheirRecord) {
  WriteFile("Users.Dat",
            RecordBytes("One", 100, 1, 0, "01-01-2026") +
                RecordBytes("Two", 97, 1234, 5678, "11-30-2025", {{0, 0}, {3, 300}, {0, 45}}));
  OpenUserFile();
  ReadPlayerRecord(2);
  PlayerAccount.companyCount = 7;
  LoadAccountFields();
  EXPECT_EQ(PlayerAccount.skillLevel, 97);
  EXPECT_EQ(PlayerAccount.cash, 1234);
  EXPECT_EQ(PlayerAccount.stockValue, 5678);
  EXPECT_EQ(PlayerAccount.lastVisit, "11-30-2025");
  EXPECT_EQ(PlayerAccount.holdings[2].shares, 3);
  EXPECT_EQ(PlayerAccount.holdings[2].cost, 300);
  EXPECT_EQ(PlayerAccount.holdings[3].cost, 45);
  EXPECT_EQ(PlayerAccount.companyCount, 7);

  StockTable[2].quote = 120;
  EXPECT_EQ(HoldingGain(2), 3 * 120 - 300);
  EXPECT_EQ(HoldingGain(3), -45);

  // The end of the visit saves the record's name as the caller spells it,
  // today's date and the stock value at the market's quotes; the rest is as
  // the record holds it (every trade was saved when it was made).
  WriteFile("stock.dat", MarketFileText());
  PlayerAccount.recordNumber = 2;
  PlayerAccount.cash = 70000;
  CallerInfo.FullName = "TWO";
  BulletinBaseName = "Tickora";
  SaveEnding(true);
  CloseUserFile();
  std::string file = ReadFile("Users.Dat");
  ASSERT_EQ(file.size(), 282u);
  std::vector<std::pair<int, int>> holdings(24, {0, 0});
  holdings[1] = {3, 300};
  holdings[2] = {0, 45};
  EXPECT_EQ(file.substr(141), RecordBytes("TWO", 97, 1234, 3 * 120, ReadClock().date, holdings));
  EXPECT_EQ(file.substr(0, 141), RecordBytes("One", 100, 1, 0, "01-01-2026"));
}

// Several nodes take records at once. Every node opened Users.Dat (and
// counted its records) before any took one; each must still get a record of
// its own, and a player opening on two nodes at once gets one record.
TEST_F(AccountsTest, NodesTakingRecordsAtOnceEachGetTheirOwn) {
  WriteFile("Users.Dat", RecordBytes("Old Hand", 100, 1, 0, "01-01-2026"));
  OpenUserFile();

  // Another node takes a record after this one counted.
  pid_t other = fork();
  if (other == 0) {
    OpenUserFile();
    bool isNew = false;
    _exit(TakePlayerRecord("Alice", isNew) == 0 && isNew && PlayerAccount.recordNumber == 2 ? 0
                                                                                            : 1);
  }
  int status = -1;
  waitpid(other, &status, 0);
  ASSERT_EQ(status, 0);
  bool isNew = false;
  ASSERT_EQ(TakePlayerRecord("Bob", isNew), 0);
  EXPECT_TRUE(isNew);
  EXPECT_EQ(PlayerAccount.recordNumber, 3);

  // Twelve nodes at once, all released together; Carol logs in on two.
  const std::vector<std::string> names = {"N1", "N2", "N3", "N4", "N5",  "Carol",
                                          "N6", "N7", "N8", "N9", "N10", "Carol"};
  int gate[2];
  ASSERT_EQ(pipe(gate), 0);
  std::vector<pid_t> nodes;
  for (const std::string& name : names) {
    pid_t node = fork();
    if (node == 0) {
      close(gate[1]);
      OpenUserFile();
      char c;
      if (read(gate[0], &c, 1) != 0) _exit(2);
      bool fresh = false;
      _exit(TakePlayerRecord(name, fresh) == 0 ? 0 : 1);
    }
    nodes.push_back(node);
  }
  close(gate[0]);
  close(gate[1]);
  for (pid_t node : nodes) {
    waitpid(node, &status, 0);
    EXPECT_EQ(status, 0);
  }
  const std::string file = ReadFile("Users.Dat");
  ASSERT_EQ(file.size(), 14u * 141u);
  std::vector<std::string> stored;
  for (size_t at = 0; at < file.size(); at += 141) {
    std::string name = file.substr(at, 25);
    stored.push_back(name.substr(0, name.find_last_not_of(' ') + 1));
  }
  std::sort(stored.begin() + 3, stored.end());
  EXPECT_EQ(stored, (std::vector<std::string>{"Old Hand", "Alice", "Bob", "Carol", "N1", "N10",
                                              "N2", "N3", "N4", "N5", "N6", "N7", "N8", "N9"}));
}

std::vector<std::pair<off_t, size_t>> pwrites;
ssize_t recordingPwrite(int fd, const void* data, size_t size, off_t offset) {
  pwrites.emplace_back(offset, size);
  return RealSystemCalls().pwrite(fd, data, size, offset);
}

// A trade's record and a new record are each one write of the whole record
// at its place, so a write cut short cannot leave it part old.
TEST_F(AccountsTest, ARecordIsWrittenInOneWriteOfAllItsBytes) {
  WriteFile("Users.Dat", RecordBytes("One", 100, 1, 0, "01-01-2026"));
  WriteFile("stock.dat", MarketFileText());
  OpenUserFile();
  CallerInfo.FullName = "Two";
  pwrites.clear();
  Sys().pwrite = recordingPwrite;
  bool isNew = false;
  ASSERT_EQ(TakePlayerRecord("Two", isNew), 0);
  LoadAccountFields();
  EXPECT_TRUE(Market().CommitTrade({TradeSide::Buy, 1, 5, 10}).Made());
  SystemCallsRestore();
  EXPECT_EQ(pwrites, (std::vector<std::pair<off_t, size_t>>{{141, 141}, {141, 141}}));
  EXPECT_EQ(ReadFile("Users.Dat").substr(141),
            RecordBytes("Two", 100, 9950, 0, ReadClock().date, {{5, 50}}));
}

// A new record the disk takes only part of, or none of, is taken back: the
// file keeps the records it had, nothing of the new one.
TEST_F(AccountsTest, ANewRecordNotWrittenWholeIsTakenBack) {
  const std::string one = RecordBytes("One", 100, 1, 0, "01-01-2026");
  struct Case {
    const char* name;
    ssize_t (*pwrite)(int, const void*, size_t, off_t);
  } cases[] = {
      {"cut short", [](int fd, const void* data, size_t size,
                       off_t at) { return ::pwrite(fd, data, size / 2, at); }},
      {"disk full",
       [](int, const void*, size_t, off_t) -> ssize_t {
         errno = ENOSPC;
         return -1;
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    WriteFile("Users.Dat", one + "a torn tail");
    CloseUserFile();
    OpenUserFile();
    Sys().pwrite = c.pwrite;
    bool isNew = false;
    EXPECT_EQ(TakePlayerRecord("Two", isNew), 61);
    SystemCallsRestore();
    EXPECT_EQ(ReadFile("Users.Dat"), one);
  }
}

// Login over the caller's line: the caller's keys are typed in advance for
// the press-enter prompts.
class LoginTest : public AccountsTest {
 protected:
  void SetUp() override {
    AccountsTest::SetUp();
    ResetDoorTerminal();
    DoorConfig.BoardName = "Test BBS";
    CallerInfo.FullName = "John Tester";
  }
};

TEST_F(LoginTest, NewInvestorGetsARecordAtOnceAndStartsASession) {
  CallerLine line;
  ASSERT_TRUE(line.Opened());
  SetRandomSequence({0.5f});
  WriteFile("Users.Dat", RecordBytes("Other", 100, 1, 0, "01-01-2026") + std::string(20, 'z'));
  WriteFile("stock.dat", MarketFileText());
  OpenUserFile();
  line.Type("\r");
  LoginPlayer();
  std::string sent = line.Received();

  std::string file = ReadFile("Users.Dat");
  ASSERT_EQ(file.size(), 282u);  // written over the torn tail
  EXPECT_EQ(file.substr(141), RecordBytes("John Tester", 100, 10000, 0, ReadClock().date));
  EXPECT_EQ(PlayerAccount.recordNumber, 2);
  EXPECT_EQ(PlayerAccount.cash, 10000);
  EXPECT_EQ(PlayerAccount.skillLevel, 100);
  EXPECT_EQ(PlayerAccount.companyCount, 0);
  EXPECT_EQ(MarketHeader.sessionNumber, 4);
  EXPECT_EQ(MarketHeader.activity, 2);

  EXPECT_NE(sent.find(Esc("[3;6f") + Esc("[1;33;44m") + "\xD6"), std::string::npos) << sent;
  EXPECT_NE(sent.find("\xB4 Test BBS's Tickora! \xC3"), std::string::npos);
  EXPECT_NE(sent.find(Esc("[6;10f") + Esc("[1;37;44m") + "John Tester"), std::string::npos);
  EXPECT_NE(sent.find(Esc("[10;10f") + Esc("[1;37;44m") +
                      "I will open your new account immediately!\r\n"),
            std::string::npos);
  EXPECT_NE(sent.find(Esc("[12;10f") + Esc("[1;33;44m") + "Welcome to Tickora!\r\n"),
            std::string::npos);
  EXPECT_NE(sent.find(Esc("[16;10f") + Esc("[1;37;44m") +
                      "Your goal is to reach $30,000 in cash and stocks.\r\n"),
            std::string::npos);
}

TEST_F(LoginTest, ReturningPlayerIsWelcomedBackAndKeepsTheSessionOnTheSameDay) {
  struct Case {
    const char* what;
    std::string lastPlayer;
    std::string lastVisit;
    bool newSession;
  } cases[] = {
      {"same caller, same day", "John Tester", ReadClock().date, false},
      {"another caller in between", "Someone Else", ReadClock().date, true},
      {"same caller in other letter case", "JOHN TESTER", ReadClock().date, true},
      {"a new day", "John Tester", "01-01-2020", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    CallerLine line;
    ASSERT_TRUE(line.Opened());
    ResetDoorTerminal();
    MakeMarket();
    MarketHeader.lastPlayer = c.lastPlayer;
    WriteFile("stock.dat", MarketFileText());
    SetRandomSequence({0.9f});
    WriteFile("Users.Dat",
              RecordBytes("Other", 100, 1, 0, "01-01-2026") +
                  RecordBytes("john tester  ", 99, 10000, 0, c.lastVisit, {{0, 0}, {5, 100}}));
    CloseUserFile();
    OpenUserFile();
    line.Type("\r\r");
    LoginPlayer();
    std::string sent = line.Received();
    EXPECT_EQ(PlayerAccount.recordNumber, 2);
    EXPECT_EQ(PlayerAccount.skillLevel, 99);
    EXPECT_EQ(PlayerAccount.companyCount, 1);  // counted by the stock report
    EXPECT_EQ(MarketHeader.sessionNumber, c.newSession ? 4 : 3);
    EXPECT_EQ(MarketHeader.volatility, c.newSession ? 10 : 2);
    EXPECT_NE(sent.find(Esc("[5;6f") + Esc("[1;33;44m") + "\xD6"), std::string::npos);
    EXPECT_NE(sent.find(Esc("[8;9f") + Esc("[1;33;44m") + "Welcome Back John Tester!\r\n"),
              std::string::npos);
    EXPECT_NE(sent.find(Esc("[10;9f") + Esc("[1;37;44m") + "You Have $  10000 In Cash."),
              std::string::npos);
    EXPECT_NE(sent.find(Esc("[12;9f") + Esc("[1;33;44m") + "Your Last Visit Was " + c.lastVisit),
              std::string::npos);
    EXPECT_NE(sent.find(Esc("[14;9f") + Esc("[1;37;44m") + "Your Skill Level Is  99\r\n"),
              std::string::npos);
    EXPECT_NE(sent.find("* Stock Report For John Tester *"), std::string::npos);
    // Nothing is written at login for a returning player; a new session is
    // in the market's file at once.
    EXPECT_EQ(ReadFile("Users.Dat").substr(141, 25), "john tester              ");
    EXPECT_EQ(Lines(ReadFile("stock.dat"))[2], c.newSession ? " 4 " : " 3 ");
  }
}

}  // namespace
