// The top-ten list over whole visits of the real tickora binary: two players
// file their skill levels one after the other, the data file and both
// bulletins hold exactly the expected bytes, the next caller is shown the
// list in its colours, and a caller refused for want of ANSI is offered the
// list without entering a score.
#include <gtest/gtest.h>

#include <algorithm>

#include "game_support.h"

namespace {

using namespace game_e2e;

std::string B(int n) { return std::string(static_cast<size_t>(n), ' '); }

const std::string kEsc = "\x1b";
const std::string kRule(79, '=');

std::string DoubleRule() {
  std::string rule;
  for (int i = 0; i < 79; ++i) rule += "\xCD";
  return rule;
}

// The plain bulletin, line by line, with the given leading entries (place
// text at column 11, the score's ten columns from column 57) and empty places
// after them; place 10 starts one column further left.
std::vector<std::string> PlainBulletin(const std::string& stamp,
                                       const std::vector<std::string>& leading) {
  std::vector<std::string> lines = {B(29) + "Tickora Top Ten Scores",
                                    B(22) + "Last updated on " + stamp, kRule};
  for (const std::string& line : leading) lines.push_back(line);
  for (size_t place = leading.size() + 1; place <= 9; ++place) {
    lines.push_back(B(10) + " " + std::to_string(place) + ". NO NAME" + B(35) + "         0");
  }
  lines.push_back(B(9) + " 10. NO NAME" + B(35) + "         0");
  lines.push_back(kRule);
  return lines;
}

// The ANSI bulletin likewise: place 1 red, the others cyan, every score
// moved to column 61.
std::vector<std::string> AnsiBulletin(const std::string& stamp,
                                      const std::vector<std::string>& leading) {
  const std::string cyan = kEsc + "[1;36;40m";
  std::vector<std::string> lines = {
      kEsc + "[1;37;40m" + kEsc + "[29CTickora Top Ten Scores",
      kEsc + "[1;32;40m" + kEsc + "[22CLast updated on " + stamp,
      kEsc + "[1;33;40m" + DoubleRule(),
  };
  for (const std::string& line : leading) lines.push_back(line);
  for (size_t place = leading.size() + 1; place <= 9; ++place) {
    lines.push_back(cyan + kEsc + "[11C " + std::to_string(place) + ". NO NAME" + cyan + kEsc +
                    "[38C         0");
  }
  lines.push_back(cyan + kEsc + "[10C 10. NO NAME" + cyan + kEsc + "[38C         0");
  lines.push_back(kEsc + "[1;33;40m" + DoubleRule());
  return lines;
}

// After the first player: John Tester alone with 100.
std::vector<std::string> PlainAfterFirst(const std::string& stamp) {
  return PlainBulletin(stamp, {B(10) + " 1. John Tester" + B(31) + "       100"});
}
std::vector<std::string> AnsiAfterFirst(const std::string& stamp) {
  return AnsiBulletin(stamp, {kEsc + "[1;31;40m" + kEsc + "[11C 1. John Tester" + kEsc +
                              "[1;31;40m" + kEsc + "[34C       100"});
}
const char* const kDataAfterFirst =
    "Tickora.BLT\r\n 100 ,John Tester\r\n 0 ,NO NAME\r\n 0 ,NO NAME\r\n 0 ,NO NAME\r\n 0 ,NO "
    "NAME\r\n"
    " 0 ,NO NAME\r\n 0 ,NO NAME\r\n 0 ,NO NAME\r\n 0 ,NO NAME\r\n 0 ,NO NAME\r\n";

// After the second player: Mary Caller with 101 ahead of John Tester.
std::vector<std::string> PlainAfterSecond(const std::string& stamp) {
  return PlainBulletin(stamp, {B(10) + " 1. Mary Caller" + B(31) + "       101",
                               B(10) + " 2. John Tester" + B(31) + "       100"});
}
std::vector<std::string> AnsiAfterSecond(const std::string& stamp) {
  const std::string red = kEsc + "[1;31;40m";
  const std::string cyan = kEsc + "[1;36;40m";
  return AnsiBulletin(stamp,
                      {red + kEsc + "[11C 1. Mary Caller" + red + kEsc + "[34C       101",
                       cyan + kEsc + "[11C 2. John Tester" + cyan + kEsc + "[34C       100"});
}
const char* const kDataAfterSecond =
    "Tickora.BLT\r\n 101 ,Mary Caller\r\n 100 ,John Tester\r\n 0 ,NO NAME\r\n 0 ,NO NAME\r\n 0 ,NO "
    "NAME\r\n"
    " 0 ,NO NAME\r\n 0 ,NO NAME\r\n 0 ,NO NAME\r\n 0 ,NO NAME\r\n 0 ,NO NAME\r\n";

// The stamp the plain bulletin carries, which must be the visit's date at
// one of the given minutes (the clock runs on while the visit lasts).
std::string StampOf(const std::string& plain, const std::string& date,
                    const std::vector<std::string>& minutes) {
  const std::string head = "Last updated on " + date + " at ";
  const size_t at = plain.find(head);
  if (at == std::string::npos) {
    ADD_FAILURE() << "no stamp for " << date << ": " << Printable(plain);
    return {};
  }
  const std::string time = plain.substr(at + head.size(), 5);
  EXPECT_NE(std::find(minutes.begin(), minutes.end(), time), minutes.end()) << time;
  return date + " at " + time;
}

// The three list files, copied from one visit's door directory to the next.
void CarryList(const DoorSession& from, DoorSession& to) {
  for (const char* name : {"Tickora.BUL", "Tickora.BLT", "TickoraG.BLT"})
    to.writeFile(name, from.readFile(name));
}

std::vector<std::string> ListFiles(const DoorSession& door) {
  std::vector<std::string> names;
  for (const std::string& name : door.listDir()) {
    if (name.rfind("Tickora", 0) == 0) names.push_back(name);
  }
  return names;
}

// The viewer's 14 rows on the caller's screen: the plain lines as they
// stand, each cell of a line in the line's colour.
void ExpectListOnScreen(const DoorSession& door, const std::vector<std::string>& plain) {
  const int colours[14] = {15, 10, 14, 12, 11, 11, 11, 11, 11, 11, 11, 11, 11, 14};
  for (int row = 1; row <= 14; ++row) {
    SCOPED_TRACE(row);
    const std::string& line = plain[static_cast<size_t>(row - 1)];
    EXPECT_EQ(door.screenRow(row), line + B(80 - static_cast<int>(line.size())));
    for (int col = 1; col <= static_cast<int>(line.size()); ++col) {
      ScreenCell cell = door.callerCell(row, col);
      if (cell.text == " ") continue;
      EXPECT_EQ(cell.fg, colours[row - 1]) << "column " << col;
      EXPECT_EQ(cell.bg, 0) << "column " << col;
    }
  }
}

// A market in which a holder of 20 shares of ST13 with $29,000 in cash
// reaches the goal through the first market turn (see the draws below).
Market GoalMarket() {
  Market market = BuiltFromSeed(FixtureSeed());
  market.sessionNumber = 5;
  market.lastPlayer = "John Tester";
  market.stocks[12].owners = 1;
  market.stocks[12].available = 980;
  return market;
}

// No news and ST13 up by 2 on the first turn, nothing moving after it.
std::string GoalDraws() {
  std::string draws = "0,0,0.5,0.5,0.99";
  for (int i = 0; i < 200; ++i) draws += ",0.5";
  return draws;
}

TEST(GameTopTen, TwoPlayersFileTheirSkillLevelsAndTheNextCallerSeesThem) {
  // The first player: a new investor who quits at once and declines the
  // list. The list starts afresh and he takes place 1 with 100.
  DoorSession first;
  PrepareDoor(first, SeedText(FixtureSeed()));
  ASSERT_TRUE(StartGame(first, "0.5", true, "@2026-12-20 12:00:05 x10"));
  EnterAsNewInvestor(first);
  QuitDecliningTopTen(first);
  EXPECT_EQ(ListFiles(first),
            (std::vector<std::string>{"Tickora.BLT", "Tickora.BUL", "TickoraG.BLT"}));
  std::string stamp = StampOf(first.readFile("Tickora.BLT"), "12-20-2026", {"12:00", "12:01"});
  EXPECT_EQ(Printable(first.readFile("Tickora.BUL")), Printable(kDataAfterFirst));
  EXPECT_EQ(Printable(first.readFile("Tickora.BLT")), Printable(DosText(PlainAfterFirst(stamp))));
  EXPECT_EQ(Printable(first.readFile("TickoraG.BLT")), Printable(DosText(AnsiAfterFirst(stamp))));

  // The second player, the next day: she reaches the goal in play (skill
  // level 101), quits and wants the list, which now has her on top.
  DoorSession second;
  PrepareDoor(second, SavedText(GoalMarket()), "Mary Caller");
  CarryList(first, second);
  Account mary;
  mary.name = "Mary Caller";
  mary.cash = 29000;
  mary.stockValue = 980;
  mary.date = "12-20-2026";
  mary.holdings[12] = {20, 980};
  second.writeFile("Users.Dat", first.readFile("Users.Dat") + RecordBytes(mary));
  ASSERT_TRUE(StartGame(second, GoalDraws(), true, "@2026-12-21 09:30:05 x10"));
  EnterAsReturningPlayer(second, "Mary Caller");
  ASSERT_TRUE(second.waitForCallerBytes("Your New Tickora Skill Level Is  101", 15))
      << second.callerScreenDump();
  ASSERT_TRUE(Send(second, "\r", "<Q>uit"));
  size_t answer = 0;
  ASSERT_TRUE(QuitAndAnswerTopTen(second, "y", answer));
  ASSERT_TRUE(second.waitForCallerBytes("to Continue", 15, answer))
      << Printable(second.callerSince(answer));
  second.sendToCaller("\r");
  EXPECT_EQ(second.waitForExit(15), 0);
  stamp = StampOf(second.readFile("Tickora.BLT"), "12-21-2026", {"09:30", "09:31"});
  EXPECT_EQ(Printable(second.readFile("Tickora.BUL")), Printable(kDataAfterSecond));
  EXPECT_EQ(Printable(second.readFile("Tickora.BLT")), Printable(DosText(PlainAfterSecond(stamp))));
  EXPECT_EQ(Printable(second.readFile("TickoraG.BLT")), Printable(DosText(AnsiAfterSecond(stamp))));
  EXPECT_EQ(Printable(second.callerSince(answer)),
            Printable(TopTenAnswerEcho("y") + TopTenViewBytes(PlainAfterSecond(stamp)) +
                      PromptCovered() + ClosingBytesAnsi(16)));

  // The next caller: the first player again, with his skill level unchanged.
  // His entry keeps its place, the data file stays as it was, the bulletins
  // get the new stamp, and he sees the list in its colours.
  DoorSession third;
  PrepareDoor(third, SeedText(FixtureSeed()));
  CarryList(second, third);
  third.writeFile("Users.Dat", second.readFile("Users.Dat"));
  ASSERT_TRUE(StartGame(third, "0.5", true, "@2026-12-22 18:45:05 x10"));
  EnterAsReturningPlayer(third);
  ASSERT_TRUE(QuitAndAnswerTopTen(third, "Y", answer));
  ASSERT_TRUE(third.waitForCallerBytes("to Continue\x1b[0m", 15, answer))
      << Printable(third.callerSince(answer));
  stamp = StampOf(third.readFile("Tickora.BLT"), "12-22-2026", {"18:45", "18:46"});
  ExpectListOnScreen(third, PlainAfterSecond(stamp));
  third.sendToCaller("\r");
  EXPECT_EQ(third.waitForExit(15), 0);
  EXPECT_EQ(Printable(third.readFile("Tickora.BUL")), Printable(kDataAfterSecond));
  EXPECT_EQ(Printable(third.readFile("Tickora.BLT")), Printable(DosText(PlainAfterSecond(stamp))));
  EXPECT_EQ(Printable(third.readFile("TickoraG.BLT")), Printable(DosText(AnsiAfterSecond(stamp))));
  EXPECT_EQ(Printable(third.callerSince(answer)),
            Printable(TopTenAnswerEcho("Y") + TopTenViewBytes(PlainAfterSecond(stamp)) +
                      PromptCovered() + ClosingBytesAnsi(16)));
}

// A caller without ANSI has no account loaded: whatever the answer, the list
// files stay exactly as they were (a new investor would have taken place 3),
// and with no list ever built the caller is told it cannot be found.
TEST(GameTopTen, CallerWithoutAnsiIsOfferedTheListButEntersNoScore) {
  const std::string prompt = "\r\n" + B(27) + "Press <ENTER> to Continue\r\n";
  std::string shown = "y\r\n\x0c";
  for (const std::string& line : PlainAfterSecond("12-21-2026 at 09:30")) shown += line + "\r\n";
  shown += prompt;
  struct Case {
    const char* what;
    bool listBuilt;
    const char* answer;
    std::string expected;  // from the answer's echo to the end
  } cases[] = {
      {"list wanted", true, "y", shown + ClosingBytesPlain(17)},
      {"list declined", true, "n", "n\r\n" + ClosingBytesPlain(12)},
      {"no list yet", false, "y",
       "y\r\n\r\n\r\nSorry, couldn't find the Top Ten List!\x07\r\n" + prompt +
           ClosingBytesPlain(17)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    DoorSession door;
    PrepareDoor(door, SeedText(FixtureSeed()), "Sam Spade");
    if (c.listBuilt) {
      door.writeFile("Tickora.BUL", kDataAfterSecond);
      door.writeFile("Tickora.BLT", DosText(PlainAfterSecond("12-21-2026 at 09:30")));
      door.writeFile("TickoraG.BLT", DosText(AnsiAfterSecond("12-21-2026 at 09:30")));
    }
    ASSERT_TRUE(StartGame(door, "0.5", false, "@2026-12-22 18:45:05 x10"));
    const std::string question =
        "\x0c" + B(16) + "Would you like to see the Top Ten List? [Y/n] > ";
    ASSERT_TRUE(door.waitForCallerBytes(question, 20)) << Printable(door.callerRaw());
    EXPECT_EQ(door.callerRaw().rfind(question), door.callerRaw().size() - question.size());
    size_t answer = door.callerMark();
    door.sendToCaller(c.answer);
    if (std::string(c.answer) == "y") {
      ASSERT_TRUE(door.waitForCallerBytes("to Continue", 15, answer))
          << Printable(door.callerSince(answer));
      door.sendToCaller("\r");
    }
    EXPECT_EQ(door.waitForExit(15), 0);
    EXPECT_EQ(Printable(door.callerSince(answer)), Printable(c.expected));
    EXPECT_EQ(door.readFile("Users.Dat"), "");
    if (c.listBuilt) {
      EXPECT_EQ(door.readFile("Tickora.BUL"), kDataAfterSecond);
      EXPECT_EQ(door.readFile("Tickora.BLT"), DosText(PlainAfterSecond("12-21-2026 at 09:30")));
      EXPECT_EQ(door.readFile("TickoraG.BLT"), DosText(AnsiAfterSecond("12-21-2026 at 09:30")));
    } else {
      EXPECT_EQ(ListFiles(door), std::vector<std::string>{});
    }
  }
}

}  // namespace
