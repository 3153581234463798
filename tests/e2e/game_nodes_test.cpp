// Several nodes of a BBS running the real tickora binary at once in one door
// directory, each with its own drop file: new and returning players trading
// in overlapping sessions whose endings come in lockstep lose no trade, no
// account and no top-ten entry; and a node killed at random moments of a
// trade's commit or of its ending's saves leaves, once the next node has
// started, the market, the records and the list agreeing (every trade made
// once or not at all), with nothing left over.
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <iostream>
#include <map>
#include <memory>
#include <random>
#include <thread>

#include "nodes_support.h"

namespace {

using namespace game_e2e;

TEST(GameNodes, SeventeenOverlappingSessionsLoseNothing) {
  constexpr int kReturning = 8;
  constexpr int kNew = 9;
  DoorSession shared;  // the door directory; never started itself
  Market market = BuiltFromSeed(FixtureSeed());
  market.sessionNumber = 4;
  market.lastPlayer = "Somebody";
  market.stocks[0].owners = kReturning;
  market.stocks[0].trades = kReturning;
  market.stocks[0].available = 1000 - 20 * kReturning;
  PrepareGameFiles(shared, SavedText(market));
  std::string users;
  for (int j = 1; j <= kReturning; ++j) {
    Account a;
    a.name = "Returning " + std::to_string(j);
    a.skill = 110 + j;
    a.holdings[0] = {20, 20 * QuoteOf(1)};
    users += RecordBytes(a);
  }
  shared.writeFile("Users.Dat", users);
  std::vector<std::string> list = {"Tickora.BLT"};
  for (int i = 1; i <= 10; ++i) list.push_back(" 105 ,Old Timer " + std::to_string(i));
  shared.writeFile("Tickora.BUL", DosText(list));

  std::vector<std::unique_ptr<Node>> nodes;
  for (int i = 0; i < kReturning + kNew; ++i) {
    auto node = std::make_unique<Node>();
    node->returning = i % 2 == 0 && i / 2 < kReturning;
    node->name = node->returning ? "Returning " + std::to_string(i / 2 + 1)
                                 : "Newcomer " + std::to_string(i);
    nodes.push_back(std::move(node));
  }
  const double began = NowSeconds();
  for (auto& node : nodes) ASSERT_TRUE(StartNode(*node, shared.dir()));
  WaitForAll(nodes, [](const Node&) { return std::string("to Continue"); });
  if (::testing::Test::HasFailure()) return;
  // Every node has loaded the market before any saves. The new investors
  // take their records at the same time.
  AllAtOnce(nodes, [](const Node&) { return Step{"\r", "to Continue"}; });
  AllAtOnce(nodes, [](const Node& n) {
    return n.returning ? Step{"\r", "to Continue"} : Step{"\r", "<Q>uit"};
  });
  AllAtOnce(nodes, [](const Node& n) { return n.returning ? Step{"\r", "<Q>uit"} : Step{"", ""}; });
  // Each buys and sells, the same stock for everybody and one of a few others.
  auto trades = [](const Node& n, size_t i) -> std::vector<Step> {
    std::vector<Step> steps;
    auto add = [&](std::vector<Step> more) { steps.insert(steps.end(), more.begin(), more.end()); };
    add(Trade("b", 1, 10));
    if (n.returning) {
      add(Trade("s", 1, 15));
      add(Trade("b", 7, 3));
    } else {
      add(Trade("b", 2 + static_cast<int>(i % 5), 5));
      add(Trade("s", 1, 4));
    }
    return steps;
  };
  std::map<const Node*, size_t> index;
  for (size_t i = 0; i < nodes.size(); ++i) index[nodes[i].get()] = i;
  for (size_t step = 0; step < 12; ++step) {
    AllAtOnce(nodes, [&](const Node& n) { return trades(n, index[&n])[step]; });
  }
  // The endings in lockstep: every node quits at once. Each caller gets the
  // quit key's echo and the question alone, then the answer's echo and the
  // closing messages, as ever.
  const std::string question = "\x1b[0;30;40mq\r\n\r\n" + TopTenQuestionBytes();
  AllAtOnce(nodes, [&](const Node&) { return Step{"q", question}; });
  for (auto& node : nodes) {
    const std::string since = node->door.callerSince(node->mark);
    EXPECT_TRUE(since.size() >= question.size() &&
                since.compare(since.size() - question.size(), question.size(), question) == 0)
        << node->name << ": " << Printable(since);
  }
  const std::string closing = TopTenAnswerEcho("n") + ClosingBytesAnsi(12);
  AllAtOnce(nodes, [&](const Node&) { return Step{"n", closing}; });
  for (auto& node : nodes) {
    EXPECT_EQ(node->door.waitForExit(30), 0) << node->name;
    EXPECT_EQ(Printable(node->door.callerSince(node->mark)), Printable(closing)) << node->name;
    std::vector<std::string> written = SplitCrLf(node->door.readFile("door.sys"));
    std::vector<std::string> doorSys = SampleDoorSys();
    doorSys[9] = node->name;
    if (written.size() == 52) written[18] = "0";
    EXPECT_EQ(written, DoorSysWrittenBack(doorSys, 0)) << node->name;
  }
  std::cout << "[ nodes    ] " << nodes.size() << " sessions in " << NowSeconds() - began << " s\n";

  // Every player has his own record, with every trade of his session.
  const std::vector<StoredRecord> records = ReadRecords(shared.readFile("Users.Dat"));
  ASSERT_EQ(records.size(), static_cast<size_t>(kReturning + kNew));
  std::map<std::string, StoredRecord> byName;
  for (const StoredRecord& r : records) byName[r.name] = r;
  ASSERT_EQ(byName.size(), records.size());
  long trades1 = kReturning, trades7 = 0;
  std::vector<long> tradesOf(24, 0);
  for (size_t i = 0; i < nodes.size(); ++i) {
    const Node& node = *nodes[i];
    SCOPED_TRACE(node.name);
    ASSERT_EQ(byName.count(node.name), 1u);
    const StoredRecord& r = byName[node.name];
    std::vector<long> shares(24, 0);
    if (node.returning) {
      shares[0] = 20 + 10 - 15;
      shares[6] = 3;
      EXPECT_EQ(r.cash, 10000 - 10 * QuoteOf(1) + 15 * QuoteOf(1) - 3 * QuoteOf(7));
      EXPECT_EQ(r.skill, 110 + static_cast<long>(i / 2) + 1);
      trades7 += 1;
    } else {
      const int other = 2 + static_cast<int>(i % 5);
      shares[0] = 10 - 4;
      shares[static_cast<size_t>(other - 1)] = 5;
      EXPECT_EQ(r.cash, 10000 - 10 * QuoteOf(1) - 5 * QuoteOf(other) + 4 * QuoteOf(1));
      EXPECT_EQ(r.skill, 100);
      tradesOf[static_cast<size_t>(other - 1)] += 1;
    }
    EXPECT_EQ(r.shares, shares);
    trades1 += 2;
  }
  tradesOf[0] = trades1;
  tradesOf[6] = trades7;

  // Every trade is counted, and every stock's shares add up.
  const std::vector<StoredStock> stocks = ReadStocks(shared.readFile("stock.dat"));
  ASSERT_EQ(stocks.size(), 24u);
  for (size_t k = 0; k < 24; ++k) EXPECT_EQ(stocks[k].trades, tradesOf[k]) << "ST" << k + 1;
  ExpectMarketAgreesWithRecords(stocks, records);

  // Every returning player's level entered the list, ahead of the old
  // timers; the new investors' 100 did not.
  std::vector<std::string> expected = {"Tickora.BLT"};
  for (int j = kReturning; j >= 1; --j)
    expected.push_back(" " + std::to_string(110 + j) + " ,Returning " + std::to_string(j));
  expected.push_back(" 105 ,Old Timer 1");
  expected.push_back(" 105 ,Old Timer 2");
  EXPECT_EQ(SplitCrLf(shared.readFile("Tickora.BUL")), expected);
  ExpectBulletinsAgreeWithTheList(shared);
  ExpectNothingLeftOver(shared);
  EXPECT_FALSE(shared.fileExists("VANTORY.ERR")) << shared.readFile("VANTORY.ERR");
}

// Watches the door directory for a commit's first change (a file made or
// renamed there) and for its last (the journal removed).
class DirectoryWatch {
 public:
  explicit DirectoryWatch(const std::string& dir) {
    fd_ = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (fd_ >= 0) inotify_add_watch(fd_, dir.c_str(), IN_CREATE | IN_MOVED_TO | IN_DELETE);
  }
  ~DirectoryWatch() {
    if (fd_ >= 0) close(fd_);
  }
  void drain() {
    char buf[4096];
    while (fd_ >= 0 && read(fd_, buf, sizeof buf) > 0) {
    }
  }
  bool waitForChange(double seconds) {
    pollfd p{fd_, POLLIN, 0};
    return fd_ >= 0 && poll(&p, 1, static_cast<int>(seconds * 1000)) > 0;
  }
  bool waitForRemoval(const std::string& name, double seconds) {
    const double end = NowSeconds() + seconds;
    alignas(inotify_event) char buf[4096];
    while (NowSeconds() < end) {
      if (!waitForChange(end - NowSeconds())) return false;
      const ssize_t n = read(fd_, buf, sizeof buf);
      for (ssize_t at = 0; at < n;) {
        const auto* event = reinterpret_cast<const inotify_event*>(buf + at);
        if ((event->mask & IN_DELETE) != 0 && event->len > 0 && name == event->name) return true;
        at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
      }
    }
    return false;
  }

 private:
  int fd_ = -1;
};

// What a kill left in the door directory, before the next node starts.
std::string KillState(const DoorSession& dir, const std::vector<std::string>& before) {
  std::string state = dir.fileExists("VANTORY.JNL") ? "journal" : "no journal";
  const char* files[] = {"Tickora.BLT", "Tickora.BUL", "TickoraG.BLT", "stock.dat", "Users.Dat"};
  for (size_t i = 0; i < 5; ++i) {
    if (dir.readFile(files[i]) != before[i]) state += std::string(", ") + files[i];
  }
  for (const std::string& name : dir.listDir()) {
    if (name[0] == '.') {
      state += ", temporary";
      break;
    }
  }
  return state;
}

// One door directory whose nodes are killed, one after another, at a random
// moment of a trade's commit (the purchase or the sale) or of the ending's
// saves; the next node's start must complete or drop the killed commit,
// whole.
struct KillLane {
  int lane = 0;
  int rounds = 0;
  std::map<std::string, int> states;
  int saved = 0;
};

// What a killed node's commits left, once the next start completed them:
// the purchase of 7 and the sale of 3 of ST1 each made or not (the sale only
// after the purchase), the ending saved or not (its stock value then taken).
struct KilledVisit {
  long shares = 0;
  long trades = 0;
  bool ended = false;
};
::testing::AssertionResult ReadKilledVisit(const StoredRecord& r, KilledVisit& visit) {
  const long q = QuoteOf(1);
  const std::vector<std::pair<long, long>> made = {{0, 0}, {7, 1}, {4, 2}};  // shares, trades
  for (const auto& [shares, trades] : made) {
    if (r.shares[0] != shares) continue;
    const long cash = 10000 - (shares > 0 ? 7 * q : 0) + (shares == 4 ? 3 * q : 0);
    if (r.cash != cash)
      return ::testing::AssertionFailure() << r.name << " holds " << shares << " with " << r.cash;
    visit = {shares, trades, r.stockValue == shares * q && shares > 0};
    if (!visit.ended && r.stockValue != 0)
      return ::testing::AssertionFailure() << r.name << "'s stock value";
    for (size_t k = 1; k < 24; ++k) {
      if (r.shares[k] != 0) return ::testing::AssertionFailure() << r.name << " holds ST" << k + 1;
    }
    return ::testing::AssertionSuccess();
  }
  return ::testing::AssertionFailure() << r.name << " holds " << r.shares[0] << " of ST1";
}

// Kills the node at a random moment from the first change its keys bring
// to the door directory to the usual end of that commit (the removal of its
// journal, measured on round 0, which sees it through).
struct KillPoint {
  std::string keys;
  std::string doneWhen;
  double seconds = 0;
};
enum class Pass { Measure, Through, Kill };
bool KillInCommit(Node& node, const DoorSession& dir, KillPoint& point, std::mt19937& random,
                  Pass pass, std::map<std::string, int>& states, const std::string& what) {
  if (pass == Pass::Through) {
    EXPECT_TRUE(Send(node.door, point.keys, point.doneWhen)) << node.door.callerScreenDump();
    return false;
  }
  const bool measure = pass == Pass::Measure;
  const std::vector<std::string> before = {dir.readFile("Tickora.BLT"), dir.readFile("Tickora.BUL"),
                                           dir.readFile("TickoraG.BLT"), dir.readFile("stock.dat"),
                                           dir.readFile("Users.Dat")};
  DirectoryWatch watch(dir.dir());
  watch.drain();
  const size_t mark = node.door.callerMark();
  node.door.sendToCaller(point.keys);
  EXPECT_TRUE(watch.waitForChange(20)) << what << " changed nothing";
  const double changed = NowSeconds();
  if (measure) {
    EXPECT_TRUE(watch.waitForRemoval("VANTORY.JNL", 20)) << what << " left its journal";
    point.seconds = std::max(point.seconds, NowSeconds() - changed);
    EXPECT_TRUE(node.door.waitForCallerBytes(point.doneWhen, 20, mark))
        << node.door.callerScreenDump();
    return false;
  }
  std::uniform_real_distribution<double> delay(0, point.seconds);
  const double at = changed + delay(random);
  while (NowSeconds() < at) {
  }
  node.door.signalDoor(SIGKILL);
  EXPECT_EQ(node.door.waitForExit(20), -SIGKILL);
  ++states[what + ": " + KillState(dir, before)];
  return true;
}

void RunKillLane(KillLane& lane) {
  DoorSession dir;
  PrepareGameFiles(dir, SavedText(BuiltFromSeed(FixtureSeed())));
  std::mt19937 random(static_cast<unsigned>(1000 + lane.lane));
  KillPoint purchase{"7\r", "Enter Stock Number To Buy (0 = Exit)"};
  KillPoint sale{"3\r", "Enter Stock Number To Sell (0 = Exit)"};
  KillPoint ending{"q", "Would you like to see the Top Ten List?"};
  for (int round = 0; round <= lane.rounds; ++round) {
    SCOPED_TRACE("lane " + std::to_string(lane.lane) + " round " + std::to_string(round));
    Node node;
    node.name = "Lane" + std::to_string(lane.lane) + " Player" + std::to_string(round);
    ASSERT_TRUE(StartNode(node, dir.dir()));
    EnterAsNewInvestor(node.door);
    if (::testing::Test::HasFatalFailure()) return;

    // The start completed whatever the last node left: each earlier
    // player's commits are there once or not at all, and everything agrees.
    const std::vector<StoredRecord> records = ReadRecords(dir.readFile("Users.Dat"));
    ASSERT_EQ(records.size(), static_cast<size_t>(round + 1));
    long trades = 0;
    std::vector<std::string> endedNames;
    for (size_t i = 0; i < records.size(); ++i) {
      KilledVisit visit;
      ASSERT_TRUE(ReadKilledVisit(records[i], visit));
      trades += visit.trades;
      if (visit.ended) endedNames.push_back(records[i].name);
    }
    const std::vector<StoredStock> stocks = ReadStocks(dir.readFile("stock.dat"));
    ASSERT_EQ(stocks.size(), 24u);
    EXPECT_EQ(stocks[0].trades, trades);
    for (const StoredStock& stock : stocks) EXPECT_GE(stock.available, 0);
    ExpectMarketAgreesWithRecords(stocks, records);
    EXPECT_EQ(SplitCrLf(dir.readFile("stock.dat"))[3],
              endedNames.empty() ? "X" : endedNames.back());
    if (dir.fileExists("Tickora.BUL")) {
      ExpectBulletinsAgreeWithTheList(dir);
      // The players whose endings were saved, in the order they saved, while
      // there is room.
      std::vector<std::string> list = SplitCrLf(dir.readFile("Tickora.BUL"));
      for (size_t i = 0; i < 10 && i + 1 < list.size(); ++i) {
        EXPECT_EQ(list[i + 1], i < endedNames.size() ? " 100 ," + endedNames[i] : " 0 ,NO NAME");
      }
    } else {
      EXPECT_TRUE(endedNames.empty());
    }
    ExpectNothingLeftOver(dir);
    if (round == lane.rounds) {
      lane.saved = static_cast<int>(endedNames.size());
      node.door.signalDoor(SIGKILL);
      node.door.waitForExit(10);
      return;
    }

    // Round 0 sees every commit through and measures it; each later round
    // is killed in one of them, picked at random.
    const int killIn = round == 0 ? -1 : std::uniform_int_distribution<int>(0, 2)(random);
    auto pass = [&](int phase) {
      return killIn < 0 ? Pass::Measure : killIn == phase ? Pass::Kill : Pass::Through;
    };
    const std::vector<Step> buy = Trade("b", 1, 7);
    ASSERT_TRUE(Send(node.door, buy[0].keys, buy[0].answer));
    ASSERT_TRUE(Send(node.door, buy[1].keys, buy[1].answer));
    if (KillInCommit(node, dir, purchase, random, pass(0), lane.states, "in the purchase"))
      continue;
    ASSERT_TRUE(Send(node.door, buy[3].keys, buy[3].answer)) << node.door.callerScreenDump();
    const std::vector<Step> sell = Trade("s", 1, 3);
    ASSERT_TRUE(Send(node.door, sell[0].keys, sell[0].answer));
    ASSERT_TRUE(Send(node.door, sell[1].keys, sell[1].answer));
    if (KillInCommit(node, dir, sale, random, pass(1), lane.states, "in the sale")) continue;
    ASSERT_TRUE(Send(node.door, sell[3].keys, sell[3].answer)) << node.door.callerScreenDump();
    if (KillInCommit(node, dir, ending, random, pass(2), lane.states, "in the ending")) continue;
    ASSERT_TRUE(Send(node.door, "n", "reloads."));
    EXPECT_EQ(node.door.waitForExit(20), 0);
  }
}

TEST(GameNodes, NodesKilledInTheirTradesAndEndingsLeaveEverythingAgreeing) {
  // Five door directories at once, each with a dozen kills.
  std::vector<KillLane> lanes(5);
  std::vector<std::thread> threads;
  const double began = NowSeconds();
  for (size_t i = 0; i < lanes.size(); ++i) {
    lanes[i].lane = static_cast<int>(i);
    lanes[i].rounds = 13;
    threads.emplace_back(RunKillLane, std::ref(lanes[i]));
  }
  for (std::thread& t : threads) t.join();
  std::map<std::string, int> states;
  int kills = 0, saved = 0;
  for (const KillLane& lane : lanes) {
    for (const auto& [state, count] : lane.states) {
      states[state] += count;
      kills += count;
    }
    saved += lane.saved;
  }
  std::cout << "[ kills    ] " << kills << " kills, " << saved << " endings saved, in "
            << NowSeconds() - began << " s; what each kill left before the next start:\n";
  for (const auto& [state, count] : states)
    std::cout << "[ kills    ]   " << count << "  " << state << "\n";
  EXPECT_EQ(kills, 5 * 12);
}

}  // namespace
