// A league of boards with the real tickora binary: real nats-servers on
// loopback ports (one, or a cluster of three), each board a door directory
// of its own with its LEAGUE.CFG, and callers on every board playing the
// game on its screens. After each test every board's fold (LEAGUE.DAT) is
// read back by the test's own reader and the league's invariant checked:
// for every stock, the shares available plus every player's holdings on
// every board are the shares issued.
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <iostream>
#include <map>
#include <memory>
#include <regex>
#include <string>
#include <vector>

#include "game/league_events.h"
#include "league/league_config.h"
#include "league/league_session.h"
#include "nodes_support.h"
#include "tests/unit/support/league_events.h"
#include "tests/unit/support/nats_servers.h"

namespace {

using namespace game_e2e;
using nats_test::LeagueUsers;
using nats_test::Servers;

constexpr const char* kLeague = "Lg";
constexpr const char* kCreditLine = "Stock Market Trading For Your Board";

// The league's fold as LEAGUE.DAT keeps it, read by the test on its own: the
// players' holdings and the market's issued and available shares.
struct FoldRead {
  bool ok = false;
  std::string text;  // from the fold's first line on
  std::string game;
  unsigned long long sequence = 0;
  std::map<std::string, std::vector<long>> holdings;  // "BOARD name" -> 24 share counts
  std::vector<long> issued, available;
};

std::string unescape(const std::string& value) {
  std::string out;
  for (size_t i = 0; i < value.size(); ++i) {
    if (value[i] == '%' && i + 2 < value.size()) {
      out.push_back(static_cast<char>(std::stoi(value.substr(i + 1, 2), nullptr, 16)));
      i += 2;
    } else {
      out.push_back(value[i]);
    }
  }
  return out;
}

FoldRead ReadFold(const std::string& bytes) {
  FoldRead fold;
  std::vector<std::string> lines;
  for (size_t start = 0; start < bytes.size();) {
    const size_t end = bytes.find('\n', start);
    if (end == std::string::npos) return fold;
    lines.push_back(bytes.substr(start, end - start));
    start = end + 1;
  }
  if (lines.size() < 9 || lines[0] != "tickora-league-board 1") return fold;
  fold.text = bytes.substr(bytes.find('\n', bytes.find('\n') + 1) + 1);
  for (const std::string& line : lines) {
    const std::string key = line.substr(0, line.find('='));
    const std::string value = line.substr(line.find('=') + 1);
    if (key == "game") fold.game = value;
    if (key == "seq") fold.sequence = std::stoull(value);
    if (key == "player") {
      std::vector<std::string> words;
      for (size_t at = 0; at <= value.size();) {
        const size_t blank = std::min(value.find(' ', at), value.size());
        words.push_back(value.substr(at, blank - at));
        at = blank + 1;
      }
      std::vector<long>& shares = fold.holdings[words[0] + " " + unescape(words[1])];
      for (size_t k = 0; k < 24; ++k) shares.push_back(std::stol(words[5 + 2 * k]));
    }
    if (key == "market") {
      const std::vector<std::string> market = SplitCrLf(unescape(value));
      if (market.size() != 198) return fold;
      for (size_t k = 0; k < 24; ++k) {
        fold.issued.push_back(std::stol(market[6 + 8 * k + 6]));
        fold.available.push_back(std::stol(market[6 + 8 * k + 7]));
      }
    }
  }
  fold.ok = fold.issued.size() == 24;
  return fold;
}

// The league's invariant on one fold.
void ExpectSharesAddUp(const FoldRead& fold, const std::string& board) {
  SCOPED_TRACE(board + "'s fold");
  ASSERT_TRUE(fold.ok);
  for (size_t k = 0; k < 24; ++k) {
    long held = 0;
    for (const auto& [player, shares] : fold.holdings) held += shares[k];
    EXPECT_EQ(fold.available[k] + held, fold.issued[k]) << "ST" << k + 1;
  }
}

struct Board {
  std::string name;
  DoorSession dir;  // the board's door directory
};

// Publishes as the board of the door directory, in a child of the test's:
// the client library's threads never run in the test's own process, which
// starts the doors. The body gets the session and the league's current
// game; its answer is the child's (0 for done).
using AsBoardBody =
    std::function<int(LeagueSession&, const LeagueConfig&, const std::string& game)>;
int AsBoard(const DoorSession& dir, const AsBoardBody& body) {
  const std::string path = dir.dir();
  return nats_test::Join(nats_test::Spawn([&] {
    if (chdir(path.c_str()) != 0) return 90;
    const LeagueConfigResult config = ReadLeagueConfig();
    if (config.state != LeagueConfigState::Valid) return 91;
    LeagueSession session(config.config);
    std::string game;
    uint64_t at = 0;
    if (!session.Connect().empty() || !session.LastGame(game, at).empty()) return 92;
    return body(session, config.config, game);
  }));
}

class League : public ::testing::Test {
 protected:
  // The servers, the operator's directory with the opening market (ST3 has
  // 20 shares), and the boards' door directories with their LEAGUE.CFG.
  void SetUpLeague(int serverCount, const std::vector<std::string>& boards) {
    servers_ = std::make_unique<Servers>(serverCount, LeagueUsers(kLeague, boards));
    for (const std::string& name : boards) {
      auto board = std::make_unique<Board>();
      board->name = name;
      // A board's market is the league's: no stock.dat of its own.
      for (const char* file : {"TICKORA.CLR", "TICKORA.BBS", "MENU.HLP", "caller.hlp"}) {
        board->dir.writeFile(file, SourceFile(std::string("demo/") + file));
      }
      Configure(*board, servers_->Urls());
      boards_.push_back(std::move(board));
    }
    game_e2e::Market seed = FixtureSeed();
    seed.stocks[2].issued = 20;
    seed.stocks[2].available = 20;
    operator_.writeFile("stock.dat", SeedText(seed));
    operator_.writeFile("LEAGUE.CFG",
                        "servers = " + servers_->Urls() + "\nleague = " + kLeague +
                            "\nboard = OPERATOR\nuser = operator\npassword = operator-pw\n");
  }
  void Configure(Board& board, const std::string& servers) {
    const std::string login = nats_test::LowerName(board.name);
    board.dir.writeFile("LEAGUE.CFG", "servers = " + servers + "\nleague = " + kLeague +
                                          "\nboard = " + board.name + "\nuser = " + login +
                                          "\npassword = " + login + "-pw\n");
  }
  // The operator's tool, the real binary in the operator's directory; a
  // cluster's JetStream takes a moment to elect its leaders, so it is tried
  // again for a while. Its output.
  std::string Tool(const std::string& words) { return ToolIn(operator_, words); }
  std::string ToolIn(DoorSession& dir, const std::string& words) {
    const std::string command = "cd '" + dir.dir() + "' && '" + std::string(TICKORA_BINARY_DIR) +
                                "/tickora' " + words + " >tool.txt 2>&1";
    for (int attempt = 0; attempt < 60; ++attempt) {
      if (std::system(command.c_str()) == 0) return dir.readFile("tool.txt");
      dir.pump(0.5);
    }
    ADD_FAILURE() << words << ": " << dir.readFile("tool.txt");
    return dir.readFile("tool.txt");
  }
  Board& board(size_t i) { return *boards_[i]; }

  // A caller on the board, at the menu as a new investor.
  std::unique_ptr<Node> Enter(Board& board, const std::string& name) {
    auto node = std::make_unique<Node>();
    node->name = name;
    EXPECT_TRUE(StartNode(*node, board.dir.dir()));
    EnterAsNewInvestor(node->door);
    return node;
  }

  FoldRead FoldOf(const Board& board) { return ReadFold(board.dir.readFile("LEAGUE.DAT")); }

  std::unique_ptr<Servers> servers_;
  DoorSession operator_;
  std::vector<std::unique_ptr<Board>> boards_;
};

// What a trade at the menu came to, as the trade screen drawn after it
// tells: nothing on row 21 when it was made, else the message.
struct Told {
  int made = 0, refused = 0, uncertain = 0;
};
void Tally(const DoorSession& door, Told& told, int& shares, int count) {
  const std::string row = door.screenRow(21);
  if (row == std::string(80, ' ')) {
    ++told.made;
    shares += count;
  } else if (row.find("No Answer From The League: Your Trade May Still Be Made") !=
             std::string::npos) {
    ++told.uncertain;
  } else {
    ++told.refused;
  }
}

// One caller buys on ALPHA; BETA's caller sees it on his next screen; both
// quit. The boards' records, their own top tens and the league's list.
TEST_F(League, ACallersTradeIsTheWholeLeaguesMarket) {
  SetUpLeague(1, {"ALPHA", "BETA"});
  EXPECT_NE(Tool("--league-reset ALPHA,BETA").find("started at event"), std::string::npos);
  std::unique_ptr<Node> ann = Enter(board(0), "Ann Alpha");
  std::unique_ptr<Node> bob = Enter(board(1), "Bob Beta");
  if (HasFatalFailure()) return;
  ASSERT_TRUE(Send(ann->door, "b", "Enter Stock Number To Buy (0 = Exit)"));
  ASSERT_TRUE(Send(ann->door, "1\r", "Enter Number Shares Of ST1 To Purchase"));
  ASSERT_TRUE(Send(ann->door, "10\r", "Enter Stock Number To Buy (0 = Exit)"));
  EXPECT_TRUE(ann->door.waitForCallerText(
      "Your Cash: $ " + std::to_string(10000 - 10 * QuoteOf(1)) + " ", 5));
  ASSERT_TRUE(Send(ann->door, "0\r", "<Q>uit"));
  ASSERT_TRUE(Send(bob->door, "b", "Enter Stock Number To Buy (0 = Exit)"));
  EXPECT_EQ(bob->door.screenRow(7).substr(26, 5), " 990 ") << bob->door.callerScreenDump();
  ASSERT_TRUE(Send(bob->door, "0\r", "<Q>uit"));
  QuitDecliningTopTen(ann->door);
  QuitDecliningTopTen(bob->door);

  const std::vector<StoredRecord> records = ReadRecords(board(0).dir.readFile("Users.Dat"));
  ASSERT_EQ(records.size(), 1u);
  EXPECT_EQ(records[0].shares[0], 10);
  EXPECT_EQ(records[0].cash, 10000 - 10 * QuoteOf(1));
  for (size_t b = 0; b < 2; ++b) {
    const FoldRead fold = FoldOf(board(b));
    ExpectSharesAddUp(fold, board(b).name);
    ASSERT_EQ(fold.holdings.count("ALPHA Ann Alpha"), 1u);
    EXPECT_EQ(fold.holdings.at("ALPHA Ann Alpha")[0], 10);
    EXPECT_FALSE(board(b).dir.fileExists("VANTORY.ERR")) << board(b).dir.readFile("VANTORY.ERR");
  }
  const std::vector<std::string> list = SplitCrLf(board(1).dir.readFile("LEAGUE.BLT"));
  ASSERT_EQ(list.size(), 14u);
  EXPECT_NE(list[0].find("Tickora Top Ten Of The Lg League"), std::string::npos);
  EXPECT_NE(list[3].find("1. Ann Alpha (ALPHA)"), std::string::npos) << list[3];
  EXPECT_NE(list[4].find("2. Bob Beta (BETA)"), std::string::npos) << list[4];
  EXPECT_NE(board(1)
                .dir.readFile("LEAGUEG.BLT")
                .find("\x1b[1;37;40m\x1b[24CTickora Top Ten Of The Lg League"),
            std::string::npos)
      << Printable(board(1).dir.readFile("LEAGUEG.BLT"));
  // The board's own list is the board's players alone, as ever.
  const std::vector<std::string> own = SplitCrLf(board(1).dir.readFile("Tickora.BLT"));
  ASSERT_EQ(own.size(), 14u);
  EXPECT_NE(own[3].find("1. Bob Beta"), std::string::npos) << own[3];
  EXPECT_NE(own[4].find("2. NO NAME"), std::string::npos) << own[4];
}

// A trade at the menu, made: the dialogue, the stock, the count, back at
// the menu.
void Buy(DoorSession& door, int stock, int count) {
  ASSERT_TRUE(Send(door, "b", "Enter Stock Number To Buy (0 = Exit)"));
  ASSERT_TRUE(Send(door, std::to_string(stock) + "\r",
                   "Enter Number Shares Of ST" + std::to_string(stock)));
  ASSERT_TRUE(Send(door, std::to_string(count) + "\r", "Enter Stock Number To Buy (0 = Exit)"));
  ASSERT_TRUE(Send(door, "0\r", "<Q>uit"));
}

// Presses G at the menu until the quotes' row 1 is as wanted (the
// connection's loss or return reaches the door a moment after the test
// made it); true when it was within the seconds.
bool QuotesUntil(DoorSession& door, const std::function<bool(const std::string&)>& rowOne,
                 double seconds = 30) {
  for (const double end = NowSeconds() + seconds; NowSeconds() < end;) {
    if (!Send(door, "g", "<Q>uit")) return false;
    if (rowOne(door.screenRow(1))) return true;
    door.pump(0.2);
  }
  return false;
}

constexpr const char* kCutNotice =
    "The League's Market Cannot Be Reached: Shown As Of 12-20-2026 12:";

// ALPHA reaches the league through a relay the test cuts. Its caller is
// told on every screen, with the time of the market shown, and his trade
// is not made; a caller who comes in meanwhile sees the market ALPHA kept;
// BETA trades on. Back, ALPHA folds BETA's trade and its caller trades
// again. Nothing is lost or counted twice.
TEST_F(League, ABoardCutOffIsToldAndTradesAgainWhenBack) {
  SetUpLeague(1, {"ALPHA", "BETA"});
  nats_test::Relay relay(servers_->Port(0));
  Configure(board(0), "nats://127.0.0.1:" + std::to_string(relay.Port()));
  Tool("--league-reset ALPHA,BETA");
  std::unique_ptr<Node> ann = Enter(board(0), "Ann Alpha");
  std::unique_ptr<Node> bob = Enter(board(1), "Bob Beta");
  if (HasFatalFailure()) return;
  Buy(ann->door, 1, 10);
  EXPECT_EQ(ann->door.screenRow(1), std::string(80, ' '));

  relay.Cut();
  ASSERT_TRUE(QuotesUntil(ann->door, [](const std::string& row) {
    return row.find(kCutNotice) == 0;
  })) << ann->door.callerScreenDump();
  ASSERT_TRUE(Send(ann->door, "b", "Enter Stock Number To Buy (0 = Exit)"));
  EXPECT_EQ(ann->door.screenRow(1).find(kCutNotice), 0u) << ann->door.callerScreenDump();
  ASSERT_TRUE(Send(ann->door, "1\r", "Enter Number Shares Of ST1"));
  ASSERT_TRUE(Send(ann->door, "10\r", "Enter Stock Number To Buy (0 = Exit)"));
  EXPECT_NE(ann->door.screenRow(21).find("The League's Market Cannot Be Reached Right Now"),
            std::string::npos)
      << ann->door.callerScreenDump();
  EXPECT_TRUE(ann->door.waitForCallerText(
      "Your Cash: $ " + std::to_string(10000 - 10 * QuoteOf(1)) + " ", 5));
  ASSERT_TRUE(Send(ann->door, "0\r", "<Q>uit"));
  // A caller who comes in now sees the market ALPHA folded last.
  std::unique_ptr<Node> cy = Enter(board(0), "Cy Alpha");
  if (HasFatalFailure()) return;
  ASSERT_TRUE(Send(cy->door, "b", "Enter Stock Number To Buy (0 = Exit)"));
  EXPECT_EQ(cy->door.screenRow(1).find(kCutNotice), 0u) << cy->door.callerScreenDump();
  EXPECT_EQ(cy->door.screenRow(7).substr(26, 5), " 990 ") << cy->door.callerScreenDump();
  ASSERT_TRUE(Send(cy->door, "0\r", "<Q>uit"));
  Buy(bob->door, 1, 10);

  relay.Join();
  ASSERT_TRUE(QuotesUntil(ann->door, [](const std::string& row) {
    return row == std::string(80, ' ');
  })) << ann->door.callerScreenDump();
  ASSERT_TRUE(Send(ann->door, "b", "Enter Stock Number To Buy (0 = Exit)"));
  EXPECT_EQ(ann->door.screenRow(7).substr(26, 5), " 980 ") << ann->door.callerScreenDump();
  ASSERT_TRUE(Send(ann->door, "0\r", "<Q>uit"));
  Buy(ann->door, 1, 10);
  for (Node* node : {ann.get(), bob.get(), cy.get()}) QuitDecliningTopTen(node->door);

  const std::vector<StoredRecord> alpha = ReadRecords(board(0).dir.readFile("Users.Dat"));
  ASSERT_EQ(alpha.size(), 2u);
  EXPECT_EQ(alpha[0].shares[0], 20);
  EXPECT_EQ(alpha[0].cash, 10000 - 20 * QuoteOf(1));
  EXPECT_EQ(ReadRecords(board(1).dir.readFile("Users.Dat"))[0].shares[0], 10);
  for (size_t b = 0; b < 2; ++b) {
    const FoldRead fold = FoldOf(board(b));
    ExpectSharesAddUp(fold, board(b).name);
    EXPECT_EQ(fold.available[0], 970) << board(b).name;
  }
  const std::string log = board(0).dir.readFile("VANTORY.ERR");
  EXPECT_NE(log.find("the league Lg cannot be reached"), std::string::npos) << log;
  EXPECT_NE(log.find("the league Lg is reached again"), std::string::npos) << log;
}

// Three servers, three boards, two callers on each trading at once for
// minutes of the door's time: first the last 20 shares of ST3, ten bought
// from each board at the same moment (20 sold in all, the third refused
// with the game's message); then rounds of purchases and sales in which a
// server is killed and started again. The league goes on; every board
// folds the same market, every record agrees with the league's accounts,
// and no trade told as made is lost or counted twice.
TEST_F(League, ThreeBoardsTradeAtOnceThroughAServerLost) {
  SetUpLeague(3, {"ALPHA", "BETA", "GAMMA"});
  Tool("--league-reset ALPHA,BETA,GAMMA");
  std::vector<std::unique_ptr<Node>> nodes;
  for (size_t b = 0; b < 3; ++b) {
    for (int n = 1; n <= 2; ++n) {
      auto node = std::make_unique<Node>();
      node->name = "Trader " + board(b).name.substr(0, 1) + std::to_string(n);
      ASSERT_TRUE(StartNode(*node, board(b).dir.dir()));
      nodes.push_back(std::move(node));
    }
  }
  WaitForAll(nodes, [](const Node&) { return std::string("to Continue"); });
  AllAtOnce(nodes, [](const Node&) { return Step{"\r", "to Continue"}; });
  AllAtOnce(nodes, [](const Node&) { return Step{"\r", "<Q>uit"}; });
  if (HasFailure()) return;

  std::vector<std::unique_ptr<Node>> racers;
  for (size_t i = 0; i < nodes.size(); i += 2) racers.push_back(std::move(nodes[i]));
  for (const Step& step : Trade("b", 3, 10)) {
    AllAtOnce(racers, [&](const Node&) { return step; });
    if (step.keys == "10\r") {
      int made = 0;
      for (auto& racer : racers) {
        const std::string row = racer->door.screenRow(21);
        if (row == std::string(80, ' ')) {
          ++made;
        } else {
          EXPECT_NE(row.find("ST3 Has No Shares Available!"), std::string::npos)
              << racer->door.callerScreenDump();
        }
      }
      EXPECT_EQ(made, 2);
    }
  }
  for (size_t i = 0; i < racers.size(); ++i) nodes[2 * i] = std::move(racers[i]);

  // Each caller buys five shares of a stock, which others hold too, and
  // sells them again when the purchase was made; what he holds is followed
  // from what the screens told.
  // The rounds go on for two and a half minutes of the doors' clock (five
  // times as fast as the test's); the server is down in the middle third.
  constexpr double kSeconds = 150.0 / 5;
  std::map<std::string, std::vector<int>> held;
  std::map<std::string, Told> told;
  for (auto& node : nodes) held[node->name].assign(24, 0);
  const std::vector<Step> quotes(4, Step{"g", "<Q>uit"});
  const double began = NowSeconds();
  bool killed = false;
  bool back = false;
  int rounds = 0;
  for (int round = 0; NowSeconds() - began < kSeconds; ++round, ++rounds) {
    // A caller's pace: a round every half second of the test's clock,
    // their lines read meanwhile.
    for (const double next = began + 0.5 * round; NowSeconds() < next;) {
      for (auto& node : nodes) node->door.pump(0.01);
    }
    if (!killed && NowSeconds() - began >= kSeconds / 3) {
      servers_->Kill(0);
      killed = true;
    }
    if (!back && NowSeconds() - began >= 2 * kSeconds / 3) {
      servers_->Start(0);
      back = true;
    }
    const auto stockOf = [&](size_t i) { return static_cast<int>((round + i) % 12 + 13); };
    std::vector<bool> bought(nodes.size(), false);
    for (const bool buy : {true, false}) {
      const auto steps = [&](size_t i) {
        return buy ? Trade("b", stockOf(i), 5) : bought[i] ? Trade("s", stockOf(i), 5) : quotes;
      };
      for (size_t at = 0; at < quotes.size(); ++at) {
        AllAtOnce(nodes, [&](const Node& node) {
          size_t i = 0;
          while (nodes[i].get() != &node) ++i;
          return steps(i)[at];
        });
        if (HasFailure()) return;
        for (size_t i = 0; at == 2 && i < nodes.size(); ++i) {
          if (!buy && !bought[i]) continue;
          int shares = 0;
          Tally(nodes[i]->door, told[nodes[i]->name], shares, 5);
          held[nodes[i]->name][stockOf(i) - 1] += buy ? shares : -shares;
          if (buy) bought[i] = shares > 0;
        }
      }
    }
  }
  // The league went on without the server: most trades made.
  for (auto& node : nodes) {
    EXPECT_GE(told[node->name].made, rounds) << node->name;
    std::cout << node->name << ": " << told[node->name].made << " made, "
              << told[node->name].refused << " not made, " << told[node->name].uncertain
              << " without an answer\n";
  }
  AllAtOnce(nodes, [](const Node&) {
    return Step{"q", "Would you like to see the Top Ten List?"};
  });
  AllAtOnce(nodes, [](const Node&) { return Step{"n", "reloads."}; });
  for (auto& node : nodes) EXPECT_EQ(node->door.waitForExit(30), 0) << node->name;

  const FoldRead first = FoldOf(board(0));
  for (size_t b = 0; b < 3; ++b) {
    const FoldRead fold = FoldOf(board(b));
    ExpectSharesAddUp(fold, board(b).name);
    EXPECT_EQ(fold.available, first.available) << board(b).name;
    EXPECT_EQ(fold.available[2], 0) << board(b).name;
    for (const StoredRecord& record : ReadRecords(board(b).dir.readFile("Users.Dat"))) {
      SCOPED_TRACE(record.name);
      const std::string key = board(b).name + " " + record.name;
      ASSERT_EQ(fold.holdings.count(key), 1u);
      for (size_t k = 0; k < 24; ++k) {
        EXPECT_EQ(record.shares[k], fold.holdings.at(key)[k]) << "ST" << k + 1;
        if (k >= 12) {
          // Every trade told as made is there once; one without an answer
          // may be there too.
          EXPECT_GE(record.shares[k], held[record.name][k] - 5 * told[record.name].uncertain)
              << "ST" << k + 1;
          EXPECT_LE(record.shares[k], held[record.name][k] + 5 * told[record.name].uncertain)
              << "ST" << k + 1;
        }
      }
    }
  }
  const std::string check = ToolIn(board(1).dir, "--league-check");
  EXPECT_NE(check.find("ok    read the log TICKORA_Lg"), std::string::npos) << check;
  EXPECT_NE(check.find("ok    this board is one of the game's boards"), std::string::npos) << check;
  EXPECT_NE(check.find("ok    this board's fold: every stock's shares add up to those issued"),
            std::string::npos)
      << check;
}

// ALPHA's purchase published a second time with its own id, as a retry
// after a lost answer does: the log stores it once and the caller holds his
// shares once. A hostile board's malformed events, over-sales and events in
// another board's name change nothing, and every board logs them.
TEST_F(League, ADuplicateAndAHostileBoardsEventsChangeNothing) {
  SetUpLeague(1, {"ALPHA", "EVIL"});
  Tool("--league-reset ALPHA,EVIL");
  std::unique_ptr<Node> ann = Enter(board(0), "Ann Alpha");
  if (HasFatalFailure()) return;
  Buy(ann->door, 1, 10);
  EXPECT_EQ(AsBoard(board(0).dir,
                    [](LeagueSession& session, const LeagueConfig& config, const std::string&) {
                      LeagueStreamFacts facts;
                      if (!session.Stream(facts).empty()) return 1;
                      for (uint64_t at = facts.lastSequence; at > 0; --at) {
                        std::string subject, data, id;
                        LeagueEvent event;
                        if (!session.ReadEvent(at, subject, data, &id).empty()) return 2;
                        if (!DecodeLeagueEvent(data, event).empty() ||
                            event.kind != LeagueEventKind::Trade)
                          continue;
                        uint64_t again = 0;
                        if (!session.Publish(config.BoardSubject(), data, id, again).empty())
                          return 3;
                        LeagueStreamFacts after;
                        if (!session.Stream(after).empty()) return 4;
                        return again == at && after.lastSequence == facts.lastSequence ? 0 : 5;
                      }
                      return 6;
                    }),
            0);
  const std::string evil = "tickora.Lg.board.EVIL";
  const std::vector<std::pair<std::string, std::string>> hostile = {
      {evil, "this is not an event\n"},
      {evil,
       "tickora-league "
       "1\nkind=trade\ngame=GAME\nboard=EVIL\nplayer=Eve\nside=buy\nstock=99\ncount=1\nquote=10\n"},
      {evil, TradeEventText("GAME", "ALPHA", "Ann Alpha", TradeSide::Sell, 1, 10, QuoteOf(1))},
      {evil, TradeEventText("GAME", "EVIL", "Eve", TradeSide::Sell, 1, 500, QuoteOf(1))},
      {evil, TradeEventText("GAME", "EVIL", "Eve", TradeSide::Buy, 3, 21, QuoteOf(3))},
      {"tickora.Lg.board.ALPHA",
       TradeEventText("GAME", "ALPHA", "Ann Alpha", TradeSide::Sell, 1, 10, QuoteOf(1))},
  };
  EXPECT_EQ(
      AsBoard(
          board(1).dir,
          [&](LeagueSession& session, const LeagueConfig&, const std::string& game) {
            int stored = 0;
            for (auto [subject, data] : hostile) {
              for (size_t at = data.find("GAME"); at != std::string::npos; at = data.find("GAME")) {
                data.replace(at, 4, game);
              }
              uint64_t sequence = 0;
              stored += session.Publish(subject, data, "evil-" + std::to_string(stored), sequence)
                            .empty();
            }
            // The servers turned away the one on ALPHA's subject.
            return stored == 5 ? 0 : 1;
          }),
      0);
  ASSERT_TRUE(Send(ann->door, "b", "Enter Stock Number To Buy (0 = Exit)"));
  EXPECT_EQ(ann->door.screenRow(7).substr(26, 5), " 990 ") << ann->door.callerScreenDump();
  EXPECT_EQ(ann->door.screenRow(9).substr(26, 5), " 20  ") << ann->door.callerScreenDump();
  EXPECT_EQ(ann->door.screenRow(7).substr(19, 4), " 10 ") << ann->door.callerScreenDump();
  ASSERT_TRUE(Send(ann->door, "0\r", "<Q>uit"));
  QuitDecliningTopTen(ann->door);

  const FoldRead fold = FoldOf(board(0));
  ExpectSharesAddUp(fold, "ALPHA");
  EXPECT_EQ(fold.holdings.at("ALPHA Ann Alpha")[0], 10);
  EXPECT_EQ(ReadRecords(board(0).dir.readFile("Users.Dat"))[0].shares[0], 10);
  const std::string log = board(0).dir.readFile("LEAGUE.LOG");
  for (const char* reason : {
           "refused: malformed: not a league event",
           "refused: malformed: the stock is not valid",
           "refused: board ALPHA on another's subject",
           "refused: sale of 500 of stock 1 by Eve of EVIL: You Don't Own Any of That Stock!",
           "refused: purchase of 21 of stock 3 by Eve of EVIL: You Requested More Shares Than Are "
           "Available!",
       }) {
    EXPECT_NE(log.find(reason), std::string::npos) << reason << "\n" << log;
  }
}

// The operator starts a new game while a caller is in: his next screens are
// the new game's market, his account starts afresh there and Users.Dat
// follows; an event of the old game still sent (a board that was away) is
// refused and logged.
TEST_F(League, AResetReachesACallerWhoIsIn) {
  SetUpLeague(1, {"ALPHA"});
  Tool("--league-reset ALPHA");
  std::unique_ptr<Node> ann = Enter(board(0), "Ann Alpha");
  if (HasFatalFailure()) return;
  Buy(ann->door, 1, 10);
  const std::string oldGame = FoldOf(board(0)).game;
  Tool("--league-reset ALPHA");
  ASSERT_TRUE(QuotesUntil(ann->door, [&](const std::string&) {
    return ann->door.screenRow(6).substr(29, 8) == std::string(8, ' ');
  })) << ann->door.callerScreenDump();
  EXPECT_EQ(ann->door.screenRow(6).substr(59, 5), " 1000") << ann->door.callerScreenDump();
  EXPECT_EQ(AsBoard(board(0).dir,
                    [&](LeagueSession& session, const LeagueConfig& config, const std::string&) {
                      uint64_t sequence = 0;
                      return session.Publish(config.BoardSubject(),
                                             TradeEventText(oldGame, "ALPHA", "Ann Alpha",
                                                            TradeSide::Sell, 1, 10, QuoteOf(1)),
                                             "old-1", sequence)
                                     .empty()
                                 ? 0
                                 : 1;
                    }),
            0);
  Buy(ann->door, 2, 10);
  QuitDecliningTopTen(ann->door);
  const FoldRead fold = FoldOf(board(0));
  ExpectSharesAddUp(fold, "ALPHA");
  EXPECT_NE(fold.game, oldGame);
  EXPECT_EQ(fold.available[0], 1000);
  EXPECT_EQ(fold.available[1], 990);
  const std::vector<StoredRecord> records = ReadRecords(board(0).dir.readFile("Users.Dat"));
  ASSERT_EQ(records.size(), 1u);
  EXPECT_EQ(records[0].shares[0], 0);
  EXPECT_EQ(records[0].shares[1], 10);
  EXPECT_EQ(records[0].cash, 10000 - 10 * QuoteOf(2));
  EXPECT_NE(board(0).dir.readFile("LEAGUE.LOG").find("refused: another game's event"),
            std::string::npos)
      << board(0).dir.readFile("LEAGUE.LOG");
}

// A board whose LEAGUE.CFG is not valid, or that cannot reach its league
// before it has folded any of it, starts no game: the caller is told in one
// line, the sysop's log says why, and the drop file goes back to the BBS.
TEST(LeagueStart, WithoutAMarketToShowTheCallerIsToldAndSentBack) {
  const int closed = nats_test::FreePorts(1)[0];
  const std::string login = "\nuser = alpha\npassword = alpha-pw\n";
  const struct {
    const char* what;
    std::string config;
    std::string told;
    std::string logged;
  } cases[] = {
      {"an unknown key", "servers = nats://127.0.0.1:4222\nleage = Lg\nboard = ALPHA" + login,
       "Sorry, the league is not set up right: LEAGUE.CFG line 2: unknown key \"leage\".",
       "Vantory: node 1: LEAGUE.CFG line 2: unknown key \"leage\""},
      {"no login", "servers = nats://127.0.0.1:4222\nleague = Lg\nboard = ALPHA\n",
       "Sorry, the league is not set up right: LEAGUE.CFG: no login: give \"credentials\" or "
       "\"user\" and "
       "\"password\".",
       "Vantory: node 1: LEAGUE.CFG: no login: give \"credentials\" or \"user\" and \"password\""},
      {"no server answers",
       "servers = nats://127.0.0.1:" + std::to_string(closed) + "\nleague = Lg\nboard = ALPHA" +
           login,
       "Sorry, the league's market cannot be reached just now.",
       "Vantory: node 1: the league Lg cannot be reached (the league cannot be reached: "},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    DoorSession door;
    PrepareDoor(door, SeedText(FixtureSeed()));
    door.writeFile("LEAGUE.CFG", c.config);
    ASSERT_TRUE(StartGame(door, "0.5"));
    EXPECT_TRUE(door.waitForCallerBytes("\x1b[1;31;40m" + c.told + "\r\n", 20))
        << Printable(door.callerRaw());
    EXPECT_EQ(door.waitForExit(20), 0);
    EXPECT_NE(door.callerRaw().find("Please wait while"), std::string::npos);
    EXPECT_EQ(door.callerRaw().find(kCreditLine), std::string::npos);
    EXPECT_TRUE(DoorSysWrittenBackLike(door.readFile("door.sys"))) << door.readFile("door.sys");
    EXPECT_EQ(door.readFile("VANTORY.ERR").find(c.logged), 0u) << door.readFile("VANTORY.ERR");
    EXPECT_EQ(door.readFile("Users.Dat"), "");
    EXPECT_FALSE(door.fileExists("LEAGUE.DAT"));
  }
}

}  // namespace
