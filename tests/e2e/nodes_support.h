// Shared pieces of the tests and benchmarks that run many nodes of the real
// tickora binary in one door directory: a node and its start, steps that
// every node takes at once, a trade at the menu, and the checks that the
// market, the players' records and the top-ten files agree.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "game_support.h"

namespace game_e2e {

// The clock runs five times as fast: the pauses of the start take little
// time, and a node that waits for its turn stays far from the inactivity
// limit.
constexpr const char* kNodeClock = "@2026-12-20 12:00:05 x5";

inline long QuoteOf(int k) { return 10 + 3 * k; }

// A node: its own directory with its drop file and configuration, the door
// running in the shared door directory.
struct Node {
  std::string name;
  bool returning = false;
  DoorSession door;
  size_t mark = 0;
};

inline bool StartNode(Node& node, const std::string& doorDir, const std::string& clock = kNodeClock,
                      const std::string& binary = std::string(TICKORA_BINARY_DIR) + "/tickora",
                      const std::vector<std::pair<std::string, std::string>>& env = {}) {
  std::vector<std::string> doorSys = SampleDoorSys();
  doorSys[9] = node.name;
  node.door.writeFile("door.sys", DosText(doorSys));
  WriteDoorConfig(node.door, "door.sys");
  DoorLaunch launch;
  launch.binary = binary;
  launch.args = {node.door.path("door.cfg")};
  launch.fakeTime = clock;
  launch.env = env;
  // No news and no price moves, unless the node is given draws of its own.
  if (std::none_of(env.begin(), env.end(),
                   [](const auto& e) { return e.first == "TICKORA_RANDOM_SEQUENCE"; })) {
    launch.env.push_back({"TICKORA_RANDOM_SEQUENCE", "0.5"});
  }
  launch.workDir = doorDir;
  return node.door.start(launch);
}

// Waits for every node's answer, reading all the nodes' lines in turn: a
// node whose line is not read soon enough would miss, for one, the caller's
// answer to its ANSI probe.
struct Step {
  std::string keys;
  std::string answer;
};
inline void WaitForAll(std::vector<std::unique_ptr<Node>>& nodes,
                       const std::function<std::string(const Node&)>& answer, double seconds = 40) {
  std::vector<bool> done(nodes.size(), false);
  const double end = NowSeconds() + seconds;
  for (size_t left = nodes.size(); left > 0 && NowSeconds() < end;) {
    for (size_t i = 0; i < nodes.size(); ++i) {
      if (done[i]) continue;
      Node& node = *nodes[i];
      node.door.pump(0);
      if (node.door.waitForCallerBytes(answer(node), 0, node.mark)) {
        done[i] = true;
        --left;
      }
    }
  }
  for (size_t i = 0; i < nodes.size(); ++i) {
    EXPECT_TRUE(done[i]) << nodes[i]->name << " waits for " << Printable(answer(*nodes[i])) << "\n"
                         << nodes[i]->door.callerScreenDump();
  }
}

// Sends the keys to every node first, then waits for each node's answer, so
// that the nodes do the step at the same time.
inline void AllAtOnce(std::vector<std::unique_ptr<Node>>& nodes,
                      const std::function<Step(const Node&)>& step) {
  for (auto& node : nodes) {
    node->mark = node->door.callerMark();
    node->door.sendToCaller(step(*node).keys);
  }
  WaitForAll(nodes, [&](const Node& node) { return step(node).answer; });
}

// A trade at the menu: the dialogue, one stock, one count, back to the menu.
inline std::vector<Step> Trade(const std::string& command, int stock, int count) {
  const bool buy = command == "b";
  const std::string stockPrompt =
      buy ? "Enter Stock Number To Buy (0 = Exit)" : "Enter Stock Number To Sell (0 = Exit)";
  return {{command, stockPrompt},
          {std::to_string(stock) + "\r", "Enter Number Shares Of ST" + std::to_string(stock)},
          {std::to_string(count) + "\r", stockPrompt},
          {"0\r", "<Q>uit"}};
}

struct StoredRecord {
  std::string name;
  long skill = 0, cash = 0, stockValue = 0;
  std::vector<long> shares = std::vector<long>(24, 0);
};

inline long Le(const std::string& bytes, size_t at, int width) {
  unsigned long v = 0;
  for (int i = width - 1; i >= 0; --i)
    v = (v << 8) | static_cast<unsigned char>(bytes[at + static_cast<size_t>(i)]);
  if (width == 2) return static_cast<int16_t>(v);
  return static_cast<int32_t>(v);
}

inline std::vector<StoredRecord> ReadRecords(const std::string& users) {
  std::vector<StoredRecord> records;
  for (size_t at = 0; at + 141 <= users.size(); at += 141) {
    StoredRecord r;
    r.name = users.substr(at, 25);
    r.name.erase(r.name.find_last_not_of(' ') + 1);
    r.skill = Le(users, at + 25, 2);
    r.cash = Le(users, at + 27, 4);
    r.stockValue = Le(users, at + 31, 4);
    for (size_t k = 0; k < 24; ++k) r.shares[k] = Le(users, at + 45 + 4 * k, 2);
    records.push_back(r);
  }
  return records;
}

// The market as stock.dat holds it: per stock owners, trades, issued and
// available (lines 7 + 8 (k - 1) on).
struct StoredStock {
  long owners, trades, issued, available;
};
inline std::vector<StoredStock> ReadStocks(const std::string& stock) {
  std::vector<std::string> lines = SplitCrLf(stock);
  std::vector<StoredStock> stocks;
  if (lines.size() != 198) {
    ADD_FAILURE() << "stock.dat of " << lines.size() << " lines";
    return stocks;
  }
  for (size_t k = 0; k < 24; ++k) {
    const size_t at = 6 + 8 * k;
    stocks.push_back({std::stol(lines[at + 4]), std::stol(lines[at + 5]), std::stol(lines[at + 6]),
                      std::stol(lines[at + 7])});
  }
  return stocks;
}

// Every stock's available shares plus the shares in all the records are the
// shares issued, and its owners are the records that hold it.
inline void ExpectMarketAgreesWithRecords(const std::vector<StoredStock>& stocks,
                                          const std::vector<StoredRecord>& records) {
  for (size_t k = 0; k < stocks.size(); ++k) {
    long held = 0, owners = 0;
    for (const StoredRecord& r : records) {
      held += r.shares[k];
      owners += r.shares[k] > 0 ? 1 : 0;
    }
    EXPECT_EQ(stocks[k].available + held, stocks[k].issued) << "ST" << k + 1;
    EXPECT_EQ(stocks[k].owners, owners) << "ST" << k + 1;
  }
}

// The plain bulletin lists the data file's entries, place by place.
inline void ExpectBulletinsAgreeWithTheList(const DoorSession& dir) {
  std::vector<std::string> data = SplitCrLf(dir.readFile("Tickora.BUL"));
  ASSERT_EQ(data.size(), 11u);
  std::vector<std::string> plain = SplitCrLf(dir.readFile(data[0]));
  std::vector<std::string> ansi = SplitCrLf(dir.readFile("TickoraG.BLT"));
  ASSERT_EQ(plain.size(), 14u);
  ASSERT_EQ(ansi.size(), 14u);
  for (size_t place = 1; place <= 10; ++place) {
    const std::string& entry = data[place];
    const std::string name = entry.substr(entry.find(',') + 1);
    const long score = std::stol(entry.substr(0, entry.find(',')));
    const std::string placeText = " " + std::to_string(place) + ". " + name;
    std::string scoreText = std::to_string(score);
    scoreText = std::string(10 - scoreText.size(), ' ') + scoreText;
    EXPECT_EQ(plain[place + 2].find(placeText), place < 10 ? 10u : 9u) << plain[place + 2];
    EXPECT_EQ(plain[place + 2].substr(56), scoreText) << plain[place + 2];
    EXPECT_NE(ansi[place + 2].find(placeText), std::string::npos) << Printable(ansi[place + 2]);
    EXPECT_EQ(ansi[place + 2].substr(ansi[place + 2].size() - 10), scoreText);
  }
  EXPECT_EQ(plain[1].substr(plain[1].find("Last updated")),
            ansi[1].substr(ansi[1].find("Last updated")));
}

// What the door directory holds besides the game's own files must be the
// list's files and the lock: no journal, no temporary.
inline void ExpectNothingLeftOver(const DoorSession& dir) {
  for (const std::string& name : dir.listDir()) {
    EXPECT_TRUE(name == "stock.dat" || name == "Users.Dat" || name == "VANTORY.LCK" ||
                name == "Tickora.BUL" || name == "Tickora.BLT" || name == "TickoraG.BLT" ||
                name == "TICKORA.CLR" || name == "TICKORA.BBS" || name == "MENU.HLP" ||
                name == "caller.hlp")
        << name;
  }
}

}  // namespace game_e2e
