// Sixty-four nodes of the real tickora binary at once in one door directory,
// each a scripted caller on its own pseudo-terminal: new investors and
// returning players buying and selling the same stocks, step by step at the
// same moments, for minutes of the door's time (the clock runs ten times as
// fast). Every session ends with code 0 and its closing messages; nothing is
// lost: every player has his own record with every trade of his visit,
// every trade is counted, and for every stock the shares available plus the
// shares all players hold are the shares issued. One node runs the game
// under LeakSanitizer, which finds no leak; that node runs on the real
// clock, as LeakSanitizer's start under libfaketime never finishes.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <iostream>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "nodes_support.h"

namespace {

using namespace game_e2e;

// Ten times as fast: the caller's terminal still answers the ANSI probe
// within the probe's two seconds (0.2 s) while others start.
constexpr const char* kManyNodesClock = "@2026-12-20 12:00:05 x10";
constexpr int kSpeed = 10;
// Nodes start a few at a time, each group once the last has had its probe
// answered: a machine busy starting sixty-four doors at once could miss it.
constexpr size_t kStartingAtOnce = 4;
// Each node trades its visit's trades this many times over.
constexpr int kRounds = 8;
constexpr int kNodes = 64;

// The binary of the leak-checked node: the game under LeakSanitizer, or in
// the sanitizer build the game itself (AddressSanitizer checks leaks too).
std::string LeakCheckedBinary() {
  const std::string leakCheck = std::string(TICKORA_BINARY_DIR) + "/tests/tickora_leak_check";
  return access(leakCheck.c_str(), X_OK) == 0 ? leakCheck
                                              : std::string(TICKORA_BINARY_DIR) + "/tickora";
}

// A node's visit: its trades, in order.
struct Trade1 {
  const char* command;
  int stock;
  int count;
};
std::vector<Trade1> TradesOf(size_t i, bool returning) {
  const int other = 2 + static_cast<int>(i % 6);
  // What all nodes buy of a stock stays within its shares: each session
  // sees only its own trades until it saves, so more would sell shares
  // that another node has sold already (the shares still add up, the
  // available count going below 0).
  const std::vector<Trade1> round =
      returning ? std::vector<Trade1>{{"b", 1, 5},     {"s", 1, 6}, {"b", other, 4},
                                      {"s", other, 1}, {"b", 1, 1}, {"b", 7, 1}}
                : std::vector<Trade1>{{"b", 1, 3},     {"b", other, 2}, {"s", 1, 2},
                                      {"s", other, 1}, {"b", 7, 1},     {"s", 7, 1}};
  std::vector<Trade1> all;
  for (int r = 0; r < kRounds; ++r) all.insert(all.end(), round.begin(), round.end());
  return all;
}

TEST(GameManyNodes, SixtyFourSessionsAtOnceLoseNothingAndLeakNothing) {
  DoorSession shared;  // the door directory; never started itself
  Market market = BuiltFromSeed(FixtureSeed());
  market.sessionNumber = 9;
  market.lastPlayer = "Somebody";
  std::vector<std::unique_ptr<Node>> nodes;
  std::string users;
  int returningCount = 0;
  for (int i = 0; i < kNodes; ++i) {
    auto node = std::make_unique<Node>();
    node->returning = i % 3 == 0;
    if (node->returning) {
      node->name = "Returning " + std::to_string(++returningCount);
      Account a;
      a.name = node->name;
      a.skill = 100 + i;
      a.holdings[0] = {10, 10 * QuoteOf(1)};
      users += RecordBytes(a);
    } else {
      node->name = "Newcomer " + std::to_string(i);
    }
    nodes.push_back(std::move(node));
  }
  market.stocks[0].owners = returningCount;
  market.stocks[0].trades = returningCount;
  market.stocks[0].available = 1000 - 10 * returningCount;
  PrepareGameFiles(shared, SavedText(market));
  shared.writeFile("Users.Dat", users);

  const double began = NowSeconds();
  const std::string leakBinary = LeakCheckedBinary();
  const bool leakSanitizer = leakBinary.find("tickora_leak_check") != std::string::npos;
  for (size_t first = 0; first < nodes.size(); first += kStartingAtOnce) {
    const size_t last = std::min(nodes.size(), first + kStartingAtOnce);
    for (size_t i = first; i < last; ++i) {
      const bool leakChecked = i == 0;
      ASSERT_TRUE(StartNode(*nodes[i], shared.dir(),
                            leakChecked && leakSanitizer ? "" : kManyNodesClock,
                            leakChecked ? leakBinary : std::string(TICKORA_BINARY_DIR) + "/tickora",
                            {{"LSAN_OPTIONS", "exitcode=23"}}));
    }
    // The credits follow the probe's answer; the nodes started before are
    // read meanwhile.
    auto groupPastTheProbe = [&] {
      for (size_t i = first; i < last; ++i) {
        if (!nodes[i]->door.waitForCallerBytes("Tickora V1.1", 0)) return false;
      }
      return true;
    };
    const double end = NowSeconds() + 60;
    while (!groupPastTheProbe() && NowSeconds() < end) {
      for (size_t i = 0; i < last; ++i) nodes[i]->door.pump(0);
    }
    ASSERT_TRUE(groupPastTheProbe()) << "nodes " << first + 1 << " to " << last << " did not start";
  }
  WaitForAll(
      nodes, [](const Node&) { return std::string("to Continue"); }, 60);
  if (::testing::Test::HasFailure()) return;
  const double started = NowSeconds() - began;
  AllAtOnce(nodes, [](const Node&) { return Step{"\r", "to Continue"}; });
  AllAtOnce(nodes, [](const Node& n) {
    return n.returning ? Step{"\r", "to Continue"} : Step{"\r", "<Q>uit"};
  });
  AllAtOnce(nodes, [](const Node& n) { return n.returning ? Step{"\r", "<Q>uit"} : Step{"", ""}; });

  std::map<const Node*, size_t> index;
  for (size_t i = 0; i < nodes.size(); ++i) index[nodes[i].get()] = i;
  auto steps = [&](const Node& n) {
    std::vector<Step> all;
    for (const Trade1& t : TradesOf(index[&n], n.returning)) {
      std::vector<Step> more = Trade(t.command, t.stock, t.count);
      all.insert(all.end(), more.begin(), more.end());
    }
    return all;
  };
  const size_t stepCount = steps(*nodes[0]).size();
  for (size_t step = 0; step < stepCount && !::testing::Test::HasFailure(); ++step) {
    AllAtOnce(nodes, [&](const Node& n) { return steps(n)[step]; });
  }
  if (::testing::Test::HasFailure()) return;

  const std::string closing = TopTenAnswerEcho("n") + ClosingBytesAnsi(12);
  AllAtOnce(nodes, [&](const Node&) { return Step{"q", TopTenQuestionBytes()}; });
  AllAtOnce(nodes, [&](const Node&) { return Step{"n", closing}; });
  for (size_t i = 0; i < nodes.size(); ++i) {
    Node& node = *nodes[i];
    EXPECT_EQ(node.door.waitForExit(60), 0)
        << node.name << (i == 0 ? " (under LeakSanitizer)" : "") << "\n"
        << Printable(node.door.sysopRaw().substr(
               node.door.sysopRaw().size() > 2000 ? node.door.sysopRaw().size() - 2000 : 0));
    EXPECT_EQ(Printable(node.door.callerSince(node.mark)), Printable(closing)) << node.name;
  }
  const double seconds = NowSeconds() - began;
  EXPECT_EQ(nodes[0]->door.sysopRaw().find("LeakSanitizer"), std::string::npos);
  std::cout << "[ nodes    ] " << nodes.size() << " sessions in " << seconds << " s, started in "
            << started << " s (" << seconds * kSpeed / 60
            << " minutes of the door's time); node 1 under "
            << (leakSanitizer ? "LeakSanitizer" : "AddressSanitizer") << ": no leak\n";

  // Every player has his own record, with every trade of his visit.
  const std::vector<StoredRecord> records = ReadRecords(shared.readFile("Users.Dat"));
  ASSERT_EQ(records.size(), nodes.size());
  std::map<std::string, StoredRecord> byName;
  for (const StoredRecord& r : records) byName[r.name] = r;
  ASSERT_EQ(byName.size(), records.size());
  std::vector<long> trades(24, 0);
  trades[0] = returningCount;
  long tradeCount = 0;
  for (size_t i = 0; i < nodes.size(); ++i) {
    const Node& node = *nodes[i];
    SCOPED_TRACE(node.name);
    ASSERT_EQ(byName.count(node.name), 1u);
    std::vector<long> shares(24, 0);
    long cash = 10000;
    if (node.returning) shares[0] = 10;
    for (const Trade1& t : TradesOf(i, node.returning)) {
      const long sign = std::string(t.command) == "b" ? 1 : -1;
      shares[static_cast<size_t>(t.stock - 1)] += sign * t.count;
      cash -= sign * t.count * QuoteOf(t.stock);
      trades[static_cast<size_t>(t.stock - 1)] += 1;
      ++tradeCount;
    }
    const StoredRecord& r = byName[node.name];
    EXPECT_EQ(r.shares, shares);
    EXPECT_EQ(r.cash, cash);
    EXPECT_EQ(r.skill, node.returning ? 100 + static_cast<long>(i) : 100);
  }

  // Every trade is counted, and every stock's shares add up.
  const std::vector<StoredStock> stocks = ReadStocks(shared.readFile("stock.dat"));
  ASSERT_EQ(stocks.size(), 24u);
  for (size_t k = 0; k < 24; ++k) {
    EXPECT_EQ(stocks[k].trades, trades[k]) << "ST" << k + 1;
    EXPECT_GE(stocks[k].available, 0) << "ST" << k + 1;
  }
  ExpectMarketAgreesWithRecords(stocks, records);
  std::cout << "[ nodes    ] " << tradeCount << " trades, all counted; " << records.size()
            << " records, each its player's; every stock's shares add up\n";

  // The ten best returning players are on the list, best first.
  std::vector<std::string> expected = {"Tickora.BLT"};
  for (int i = kNodes - 1; expected.size() < 11; --i) {
    if (i % 3 == 0)
      expected.push_back(" " + std::to_string(100 + i) + " ,Returning " +
                         std::to_string(i / 3 + 1));
  }
  EXPECT_EQ(SplitCrLf(shared.readFile("Tickora.BUL")), expected);
  ExpectBulletinsAgreeWithTheList(shared);
  ExpectNothingLeftOver(shared);
  EXPECT_FALSE(shared.fileExists("VANTORY.ERR")) << shared.readFile("VANTORY.ERR");
}

}  // namespace
