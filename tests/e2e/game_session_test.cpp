// Whole visits of the real tickora binary over pseudo-terminals: a new
// investor who trades and quits, returning players on the same and on a new
// day, a caller without ANSI, a caller who hangs up in the middle of a trade
// (what was bought is kept), and damaged game files.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include "game_support.h"

namespace {

using namespace game_e2e;

// The market and the account after the new investor's visit below.
Market AfterFirstVisit() {
  Market m = BuiltFromSeed(FixtureSeed());
  m.sessionNumber = 1;
  m.lastPlayer = "John Tester";
  m.activity = 2;
  m.newsStrength = 2;
  m.stocks[2].owners = 1;
  m.stocks[2].trades = 2;
  m.stocks[2].available = 940;
  m.stocks[4].owners = 1;
  m.stocks[4].trades = 1;
  m.stocks[4].available = 990;
  return m;
}

Account AfterFirstVisitAccount() {
  Account a;
  a.name = "John Tester";
  a.cash = 10000 - 1900 - 250 + 760;
  a.stockValue = 60 * 19 + 10 * 25;
  a.holdings[2] = {60, 1140};
  a.holdings[4] = {10, 250};
  return a;
}

TEST(GameVisit, NewInvestorBuysSellsAndQuits) {
  DoorSession door;
  PrepareDoor(door, SeedText(FixtureSeed()));
  ASSERT_TRUE(StartGame(door, "0.5"));
  EnterAsNewInvestor(door);
  // The start, in its order: the ANSI probe, a cleared screen with the two
  // credit lines in yellow, the colour welcome screen with its pause, a
  // cleared screen, the new-investor box, the quotes and the menu.
  {
    const std::string raw = door.callerRaw();
    const std::string steps[] = {
        "\x1b[6n",
        "\x1b[1;37;40m\x1b[2J\x1b[H\x1b[21;15f\x1b[1;33;40m",
        "\x1b[22;17f\x1b[1;33;40m",
        SourceFile("demo/TICKORA.CLR").substr(0, 12),
        "to Continue",
        "\x1b[1;37;40m\x1b[2J\x1b[H",
        "\x1b[3;6f\x1b[1;33;44m\xD6",
        "* Stock Quotes Screen *",
        "\x1b[19;1f",
        "<Q>uit",
    };
    size_t at = 0;
    for (const std::string& step : steps) {
      size_t found = raw.find(step, at);
      ASSERT_NE(found, std::string::npos)
          << Printable(step) << " after " << at << ": " << Printable(raw);
      at = found + step.size();
    }
  }
  // The record is written at once, with the starting values.
  Account fresh;
  fresh.name = "John Tester";
  EXPECT_EQ(door.readFile("Users.Dat"), RecordBytes(fresh));

  ASSERT_TRUE(Send(door, "b", "Enter Stock Number To Buy (0 = Exit)"));
  ASSERT_TRUE(Send(door, "3\r", "Enter Number Shares Of ST3 To Purchase (0 = Exit) Or Type INFO"));
  ASSERT_TRUE(Send(door, "100\r", "Enter Stock Number To Buy (0 = Exit)"));
  EXPECT_TRUE(
      door.waitForCallerText("Your Cash: $ 8100    Your Stock Value: $ 1900   Companies: 1", 5))
      << door.callerScreenDump();
  ASSERT_TRUE(Send(door, "5\r", "Enter Number Shares Of ST5 To Purchase"));
  ASSERT_TRUE(Send(door, "10\r", "Enter Stock Number To Buy (0 = Exit)"));
  ASSERT_TRUE(Send(door, "0\r", "<Q>uit"));
  EXPECT_TRUE(door.waitForCallerText("* Stock Quotes Screen *", 5));

  ASSERT_TRUE(Send(door, "s", "Enter Stock Number To Sell (0 = Exit)"));
  ASSERT_TRUE(Send(door, "3\r", "Enter Number Shares Of ST3 To Sell (0 = Exit)"));
  ASSERT_TRUE(Send(door, "40\r", "Enter Stock Number To Sell (0 = Exit)"));
  ASSERT_TRUE(Send(door, "0\r", "<Q>uit"));

  ASSERT_TRUE(Send(door, "f", "From Your Goal"));
  EXPECT_TRUE(door.waitForCallerText("Value of Stocks Owned: $ 1390 for 2 stocks", 5))
      << door.callerScreenDump();
  EXPECT_TRUE(door.waitForCallerText("Your Skill Level Is 100", 5));

  // Quitting with the list wanted: the investor heads it with his skill
  // level, and Enter ends the visit.
  size_t answer = 0;
  ASSERT_TRUE(QuitAndAnswerTopTen(door, "y", answer, "Q"));
  ASSERT_TRUE(door.waitForCallerBytes("to Continue", 15, answer))
      << Printable(door.callerSince(answer));
  std::string first =
      std::string(10, ' ') + " 1. John Tester" + std::string(31, ' ') + "       100";
  EXPECT_EQ(door.screenRow(4), first + std::string(80 - first.size(), ' '))
      << door.callerScreenDump();
  door.sendToCaller("\r");
  EXPECT_EQ(door.waitForExit(15), 0);
  EXPECT_EQ(
      Printable(door.callerSince(answer)),
      Printable(TopTenAnswerEcho("y") + TopTenViewBytes(SplitCrLf(door.readFile("Tickora.BLT"))) +
                PromptCovered() + ClosingBytesAnsi(16)));
  EXPECT_EQ(door.readFile("stock.dat"), SavedText(AfterFirstVisit()));
  EXPECT_EQ(door.readFile("Users.Dat"), RecordBytes(AfterFirstVisitAccount()));
  EXPECT_TRUE(DoorSysWrittenBackLike(door.readFile("door.sys")));
  EXPECT_FALSE(door.fileExists("VANTORY.ERR"));
}

TEST(GameVisit, ReturningPlayerKeepsTheSessionOnTheSameDayOnly) {
  struct Case {
    const char* what;
    std::string lastVisit;
    long session;
    const char* volatility;
    long moves;  // random moves per turn on stock 17
  } cases[] = {
      {"same day", kToday, 1, " 6", 2},
      {"next day", "12-19-2026", 2, " 10", 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    DoorSession door;
    Account account = AfterFirstVisitAccount();
    account.date = c.lastVisit;
    PrepareDoor(door, SavedText(AfterFirstVisit()));
    door.writeFile("Users.Dat", RecordBytes(account));
    // 0.7: no news, stock 17 one point up per move; a new session draws
    // activity 3 and news strength 3.
    ASSERT_TRUE(StartGame(door, "0.7"));
    EnterAsReturningPlayer(door);
    EXPECT_TRUE(door.waitForCallerText("ST3      19     19     19     60       0", 5))
        << door.callerScreenDump();
    ASSERT_TRUE(Send(door, "w", "Volatility Rating"));
    EXPECT_TRUE(
        door.waitForCallerText("This Is Tickora Session Number   " + std::to_string(c.session), 5))
        << door.callerScreenDump();
    EXPECT_TRUE(door.waitForCallerText(
        std::string("this session's Volatility Rating is ") + c.volatility, 5));
    QuitDecliningTopTen(door);

    Market m = AfterFirstVisit();
    m.sessionNumber = c.session;
    if (c.session == 2) m.activity = m.newsStrength = 3;
    // Two menus were drawn: the first one and the one after "w".
    m.stocks[16].quote += 2 * c.moves;
    m.stocks[16].high = m.stocks[16].quote;
    EXPECT_EQ(door.readFile("stock.dat"), SavedText(m));
    account.date = kToday;
    EXPECT_EQ(door.readFile("Users.Dat"), RecordBytes(account));
  }
}

TEST(GameVisit, MenuCommandsInEitherCase) {
  DoorSession door;
  PrepareDoor(door, SavedText(AfterFirstVisit()));
  door.writeFile("Users.Dat", RecordBytes(AfterFirstVisitAccount()));
  ASSERT_TRUE(StartGame(door, "0.5"));
  EnterAsReturningPlayer(door);
  // M switches between the pages; G shows the page last chosen.
  ASSERT_TRUE(Send(door, "m", "<Q>uit"));
  EXPECT_TRUE(door.waitForCallerText("ST24", 5)) << door.callerScreenDump();
  EXPECT_EQ(door.screenRow(6).substr(0, 5), "ST13 ");
  ASSERT_TRUE(Send(door, "g", "<Q>uit"));
  EXPECT_EQ(door.screenRow(6).substr(0, 5), "ST13 ");
  ASSERT_TRUE(Send(door, "M", "<Q>uit"));
  EXPECT_EQ(door.screenRow(6).substr(0, 5), "ST1  ");
  ASSERT_TRUE(Send(door, "G", "<Q>uit"));
  EXPECT_EQ(door.screenRow(17).substr(0, 5), "ST12 ");
  // The help files, each with its pause.
  ASSERT_TRUE(Send(door, "h", "HOW TO PLAY TICKORA"));
  ASSERT_TRUE(door.waitForCallerText("Press <ENTER> to Continue", 5));
  ASSERT_TRUE(Send(door, "\r", "<Q>uit"));
  ASSERT_TRUE(Send(door, "A", "THE TICKORA MENU"));
  ASSERT_TRUE(door.waitForCallerText("Press <ENTER> to Continue", 5));
  ASSERT_TRUE(Send(door, "\r", "<Q>uit"));
  // Any other key: a cleared screen and a press-enter prompt, then the menu.
  ASSERT_TRUE(Send(door, "x", "\x1b[1;37;40m\x1b[2J\x1b[H\r\n\x1b[23;1f"));
  ASSERT_TRUE(Send(door, "\r", "<Q>uit"));
  ASSERT_TRUE(Send(door, "Y", "* Stock Report For John Tester *"));
  ASSERT_TRUE(door.waitForCallerText("ST5        25       10         250      250      0", 5))
      << door.callerScreenDump();
  QuitDecliningTopTen(door);
}

TEST(GameVisit, CallerWithoutAnsiIsSentBack) {
  DoorSession door;
  PrepareDoor(door, SeedText(FixtureSeed()));
  ASSERT_TRUE(StartGame(door, "0.5", false));
  ASSERT_TRUE(door.waitForCallerBytes("should be added to your CONFIG.SYS file.", 20))
      << Printable(door.callerRaw());
  // The list is still offered, in plain text.
  std::string question =
      "\x0c" + std::string(16, ' ') + "Would you like to see the Top Ten List? [Y/n] > ";
  ASSERT_TRUE(door.waitForCallerBytes(question, 20)) << Printable(door.callerRaw());
  size_t answer = door.callerMark();
  door.sendToCaller("n");
  EXPECT_EQ(door.waitForExit(20), 0);
  EXPECT_EQ(Printable(door.callerSince(answer)), Printable("n\r\n" + ClosingBytesPlain(12)));
  const std::string& raw = door.callerRaw();
  // After the probe nothing but plain text and form feeds.
  EXPECT_EQ(raw.find('\x1b', 5), std::string::npos) << Printable(raw);
  EXPECT_NE(raw.find("Your Computer System does not appear to have ANSI Graphics capabilities"
                     "which are employed by this game door.  You must be returned to the BBS!"),
            std::string::npos);
  EXPECT_NE(raw.find("Thank you for using Tickora"), std::string::npos);
  EXPECT_EQ(door.readFile("Users.Dat"), "");
  Market m = BuiltFromSeed(FixtureSeed());
  m.lastPlayer = "John Tester";
  EXPECT_EQ(door.readFile("stock.dat"), SavedText(m));
  EXPECT_TRUE(DoorSysWrittenBackLike(door.readFile("door.sys")));
}

// What a visit that the door layer ended leaves: every trade it made, the
// session it started; not the ending's last player.
Market AfterBuyingAndHangingUp() {
  Market m = BuiltFromSeed(FixtureSeed());
  m.sessionNumber = 1;
  m.activity = 2;
  m.newsStrength = 2;
  m.stocks[2].owners = 1;
  m.stocks[2].trades = 1;
  m.stocks[2].available = 900;
  return m;
}

Account AfterBuyingAndHangingUpAccount() {
  Account a;
  a.name = "John Tester";
  a.cash = 10000 - 1900;
  a.holdings[2] = {100, 1900};
  return a;
}

// A caller who drops carrier after a purchase keeps it: it was saved the
// moment it was made, and the next visit shows it.
TEST(GameVisit, CarrierLostInATradeKeepsWhatWasBought) {
  DoorSession door;
  PrepareDoor(door, SeedText(FixtureSeed()));
  ASSERT_TRUE(StartGame(door, "0.5"));
  EnterAsNewInvestor(door);
  ASSERT_TRUE(Send(door, "b", "Enter Stock Number To Buy (0 = Exit)"));
  ASSERT_TRUE(Send(door, "3\r", "Enter Number Shares Of ST3 To Purchase"));
  ASSERT_TRUE(Send(door, "100\r", "Enter Stock Number To Buy (0 = Exit)"));
  ASSERT_TRUE(Send(door, "5\r", "Enter Number Shares Of ST5 To Purchase"));
  door.hangUpCaller();
  EXPECT_EQ(door.waitForExit(15), 0);
  EXPECT_EQ(door.readFile("stock.dat"), SavedText(AfterBuyingAndHangingUp()));
  EXPECT_EQ(door.readFile("Users.Dat"), RecordBytes(AfterBuyingAndHangingUpAccount()));
  EXPECT_TRUE(DoorSysWrittenBackLike(door.readFile("door.sys")));
  EXPECT_FALSE(door.fileExists("VANTORY.ERR"));

  DoorSession next;
  PrepareDoor(next, door.readFile("stock.dat"));
  next.writeFile("Users.Dat", door.readFile("Users.Dat"));
  ASSERT_TRUE(StartGame(next, "0.5"));
  ASSERT_TRUE(next.waitForCallerBytes("to Continue", 15));
  ASSERT_TRUE(Send(next, "\r", "Welcome Back John Tester!"));
  EXPECT_TRUE(next.waitForCallerText("You Have $  8100 In Cash.", 5)) << next.callerScreenDump();
  ASSERT_TRUE(Send(next, "\r", "* Stock Report For John Tester *"));
  EXPECT_TRUE(next.waitForCallerText(
      "ST3        19       100        1900     1900     0        No News", 5))
      << next.callerScreenDump();
  ASSERT_TRUE(Send(next, "\r", "<Q>uit"));
  EXPECT_TRUE(
      next.waitForCallerText("ST3      19     19     19     100      0          1         900", 5))
      << next.callerScreenDump();
  QuitDecliningTopTen(next);
}

// 180 seconds without a key at the menu count as a key: the screen clears
// and the caller is asked to press Enter; that prompt waits without a limit
// of its own, and its wait starts the 240 seconds of the inactivity limit
// afresh, so the visit ends some 420 seconds after the last key, keeping the
// trade it made.
TEST(GameVisit, IdleCallerIsPromptedThenTimedOut) {
  DoorSession door;
  std::string seed = SeedText(FixtureSeed());
  PrepareDoor(door, seed);
  ASSERT_TRUE(StartGame(door, "0.5", true, "@2026-12-20 12:00:05 x20"));
  EnterAsNewInvestor(door);
  ASSERT_TRUE(Send(door, "b", "Enter Stock Number To Buy (0 = Exit)"));
  ASSERT_TRUE(Send(door, "3\r", "Enter Number Shares Of ST3 To Purchase"));
  ASSERT_TRUE(Send(door, "100\r", "Enter Stock Number To Buy (0 = Exit)"));
  ASSERT_TRUE(Send(door, "0\r", "<Q>uit"));
  size_t mark = door.callerMark();
  double start = NowSeconds();
  ASSERT_TRUE(door.waitForCallerBytes("\x1b[1;37;40m\x1b[2J\x1b[H\r\n\x1b[23;1f", 25, mark))
      << Printable(door.callerSince(mark));
  // 180 seconds at twenty times the speed.
  EXPECT_GT(NowSeconds() - start, 8.5);
  const double prompted = NowSeconds();
  mark = door.callerMark();
  ASSERT_TRUE(door.waitForCallerBytes("Keyboard timeout after 4.0 minutes . . .", 30, mark))
      << Printable(door.callerSince(mark));
  // A further 240 seconds from the prompt, not what was left of 240 from the
  // last key.
  EXPECT_GT(NowSeconds() - prompted, 11.5);
  EXPECT_EQ(door.waitForExit(30), 0);
  EXPECT_EQ(door.readFile("stock.dat"), SavedText(AfterBuyingAndHangingUp()));
  EXPECT_EQ(door.readFile("Users.Dat"), RecordBytes(AfterBuyingAndHangingUpAccount()));
  EXPECT_TRUE(DoorSysWrittenBackLike(door.readFile("door.sys")));
}

// An unanswered trade prompt answers "-1" after 180 seconds, which reads as
// 1: stock 1 at the stock prompt, one share at the share prompt.
TEST(GameVisit, UnansweredTradePromptsReadAsOne) {
  DoorSession door;
  PrepareDoor(door, SeedText(FixtureSeed()));
  ASSERT_TRUE(StartGame(door, "0.5", true, "@2026-12-20 12:00:05 x20"));
  EnterAsNewInvestor(door);
  ASSERT_TRUE(Send(door, "b", "Enter Stock Number To Buy (0 = Exit)"));
  size_t mark = door.callerMark();
  ASSERT_TRUE(door.waitForCallerBytes(
      "Enter Number Shares Of ST1 To Purchase (0 = Exit) Or Type INFO", 25, mark))
      << Printable(door.callerSince(mark));
  mark = door.callerMark();
  ASSERT_TRUE(door.waitForCallerBytes("Enter Stock Number To Buy (0 = Exit)", 25, mark));
  EXPECT_TRUE(
      door.waitForCallerText("Your Cash: $ 9987    Your Stock Value: $ 13   Companies: 1", 5))
      << door.callerScreenDump();
  ASSERT_TRUE(Send(door, "0\r", "<Q>uit"));
  QuitDecliningTopTen(door);
  Account saved;
  saved.name = "John Tester";
  saved.cash = 10000 - 13;
  saved.stockValue = 13;
  saved.holdings[0] = {1, 13};
  EXPECT_EQ(door.readFile("Users.Dat"), RecordBytes(saved));
}

TEST(GameVisit, DamagedStockFileEndsTheRunThroughTheErrorLog) {
  std::vector<std::string> shortSeed = SplitCrLf(SeedText(FixtureSeed()));
  shortSeed.pop_back();
  std::vector<std::string> letters = SplitCrLf(SeedText(FixtureSeed()));
  letters[9] = "twelve";
  std::vector<std::string> tooBig = SplitCrLf(SeedText(FixtureSeed()));
  tooBig[9] = "70000";
  // Stock 2's shares issued (line 21) and available (line 22).
  auto withStock2 = [](const char* issued, const char* available) {
    std::vector<std::string> lines = SplitCrLf(SeedText(FixtureSeed()));
    lines[20] = issued;
    lines[21] = available;
    return DosText(lines);
  };
  struct Case {
    const char* what;
    bool present;
    std::string bytes;
    const char* logged;
  } cases[] = {
      {"missing", false, "", "Vantory: ERROR #  53  in Line 0  ON 12-20-2026 AT 12:0"},
      {"short", true, DosText(shortSeed), "Vantory: ERROR #  62  in Line 0  ON 12-20-2026 AT 12:0"},
      {"not a number", true, DosText(letters),
       "Vantory: ERROR #  13  in Line 0  ON 12-20-2026 AT 12:0"},
      {"too big", true, DosText(tooBig), "Vantory: ERROR #  6  in Line 0  ON 12-20-2026 AT 12:0"},
      {"negative shares issued", true, withStock2("-1000", "-1000"),
       "Vantory: ERROR #  5  in Line 0  ON 12-20-2026 AT 12:0"},
      {"no shares issued", true, withStock2("0", "0"),
       "Vantory: ERROR #  5  in Line 0  ON 12-20-2026 AT 12:0"},
      {"more available than issued", true, withStock2("1000", "1001"),
       "Vantory: ERROR #  5  in Line 0  ON 12-20-2026 AT 12:0"},
      {"a directory", true, "", "Vantory: ERROR #  75  in Line 0  ON 12-20-2026 AT 12:0"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    DoorSession door;
    PrepareDoor(door, c.bytes);
    const bool directory = std::string(c.what) == "a directory";
    if (!c.present || directory) std::remove(door.path("stock.dat").c_str());
    if (directory) {
      ASSERT_EQ(mkdir(door.path("stock.dat").c_str(), 0755), 0);
    }
    Account other;
    other.name = "Someone Else";
    door.writeFile("Users.Dat", RecordBytes(other));
    ASSERT_TRUE(StartGame(door, "0.5"));
    // The caller's line is open: the caller is told, and goes back to the BBS
    // with his minutes.
    EXPECT_TRUE(
        door.waitForCallerBytes("\x1b[1;31;40mSorry, the market cannot be read just now.\r\n", 20))
        << Printable(door.callerRaw());
    EXPECT_EQ(door.waitForExit(20), 0);
    EXPECT_NE(door.callerRaw().find("Please wait while"), std::string::npos);
    std::string log = door.readFile("VANTORY.ERR");
    EXPECT_EQ(log.rfind(c.logged, 0), 0u) << log;
    EXPECT_EQ(SplitCrLf(log).size(), 1u);
    if (!directory) {
      EXPECT_EQ(door.readFile("stock.dat"), c.bytes);
    }
    EXPECT_EQ(door.readFile("Users.Dat"), RecordBytes(other));
    EXPECT_TRUE(DoorSysWrittenBackLike(door.readFile("door.sys")));
  }
}

}  // namespace
