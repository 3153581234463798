// The league's store against real NATS servers started on loopback ports:
// boards in child processes of their own (each its door directory, its
// Users.Dat, its connection), trading at once, with a server killed, a
// board cut off, a duplicated publish, a reset and a hostile board. After
// each, every board's fold is the same and the league's invariant holds.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <fstream>
#include <iostream>
#include <map>
#include <sstream>
#include <thread>

#include "game/accounts.h"
#include "game/league_market.h"
#include "game/league_tools.h"
#include "game/market.h"
#include "game_fixture.h"
#include "league/league_link.h"
#include "league/league_session.h"
#include "support/league_events.h"
#include "support/nats_servers.h"

namespace {

using namespace nats_test;

constexpr const char* kLeague = "Lg";

std::string readText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

void writeText(const std::string& path, const std::string& text) {
  std::ofstream out(path, std::ios::binary | std::ios::app);
  out << text;
}

bool awaitFile(const std::string& path, double seconds = 60) {
  const auto end = std::chrono::steady_clock::now() +
                   std::chrono::milliseconds(static_cast<int>(seconds * 1000));
  struct stat info {};
  while (stat(path.c_str(), &info) != 0) {
    if (std::chrono::steady_clock::now() > end) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return true;
}

double secondsSince(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

class LeagueStore : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/league_store.XXXXXX";
    root_ = mkdtemp(pattern);
  }
  void TearDown() override {
    const std::string command = "rm -rf '" + root_ + "'";
    ASSERT_EQ(std::system(command.c_str()), 0);
  }

  std::string dir(const std::string& board) {
    const std::string path = root_ + "/" + board;
    mkdir(path.c_str(), 0755);
    return path;
  }
  void configure(const std::string& board, const std::string& servers,
                 const std::string& login = "") {
    const std::string user = login.empty() ? LowerName(board) : login;
    std::ofstream(dir(board) + "/LEAGUE.CFG")
        << "servers = " << servers << "\nleague = " << kLeague << "\nboard = " << board
        << "\nuser = " << user << "\npassword = " << user << "-pw\n"
        << (tlsCa_.empty() ? "" : "tls_ca = " + tlsCa_ + "\n");
  }
  // tickora --league-check in the board's directory: its exit code and
  // what it said.
  std::pair<int, std::string> check(const std::string& board) {
    const std::string boardDir = dir(board);
    pid_t pid = Spawn([=] {
      if (chdir(boardDir.c_str()) != 0) return 2;
      std::string out;
      bool failed = false;
      RunLeagueTool({"--league-check"}, out, failed);
      writeText("check.txt", out);
      return failed ? 1 : 0;
    });
    const int code = Join(pid);
    const std::string text = readText(boardDir + "/check.txt");
    std::remove((boardDir + "/check.txt").c_str());
    return {code, text};
  }
  // The operator starts a game with the test market (stock 3 has 20
  // shares) and these boards; a cluster's JetStream takes a moment to
  // elect its leaders, so the operator tries again for a while.
  void startGame(const std::string& servers, const std::string& boards) {
    configure("OPERATOR", servers, "operator");
    MakeMarket();
    StockTable[3].issued = 20;
    StockTable[3].available = 20;
    std::ofstream(dir("OPERATOR") + "/stock.dat", std::ios::binary) << MarketFileText();
    const std::string operatorDir = dir("OPERATOR");
    pid_t pid = Spawn([&] {
      if (chdir(operatorDir.c_str()) != 0) return 2;
      for (int attempt = 0; attempt < 60; ++attempt) {
        std::string out;
        bool failed = false;
        RunLeagueTool({"--league-reset", boards}, out, failed);
        writeText("reset.txt", out);
        if (!failed) return 0;
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
      }
      return 1;
    });
    ASSERT_EQ(Join(pid), 0) << readText(operatorDir + "/reset.txt");
  }

  // One server with these boards' logins, a game of `boards`, and the
  // first of them configured.
  std::unique_ptr<Servers> oneServer(const std::vector<std::string>& logins,
                                     const std::string& boards) {
    auto servers = std::make_unique<Servers>(1, LeagueUsers(kLeague, logins));
    startGame(servers->Urls(), boards);
    configure(logins[0], servers->Urls());
    return servers;
  }

  std::string root_;
  // The certificate the boards' LEAGUE.CFG trusts (tls_ca), if any.
  std::string tlsCa_;
};

// In a board's child: its door directory, its player's record, its store.
struct BoardVisit {
  BoardVisit(const std::string& dir, const std::string& player) {
    if (chdir(dir.c_str()) != 0) std::abort();
    OpenUserFile();
    bool isNew = false;
    if (TakePlayerRecord(player, isNew) != 0) std::abort();
    const LeagueConfigResult config = ReadLeagueConfig();
    if (config.state != LeagueConfigState::Valid) std::abort();
    store = std::make_unique<LeagueMarket>(config.config);
    this->config = config.config;
  }
  // Opens the visit as a caller who calls again would: a board that has
  // not caught up with the league in the few seconds a visit waits (a
  // machine busy with other tests, the sanitizers) opens on a later try.
  bool open() {
    const auto start = std::chrono::steady_clock::now();
    while (!store->OpenVisit().Made()) {
      if (secondsSince(start) > 30) return false;
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return true;
  }
  // Folds up to the log's last event and leaves the fold in fold.txt: 0
  // when the league's invariant holds there.
  // A commit told as failed may still land a moment later (its copy was
  // on its way when the answer was given up on): the log is taken as
  // settled once its last sequence has stood for a few seconds.
  int settle() {
    LeagueSession session(config);
    LeagueStreamFacts facts;
    if (!session.Connect().empty() || !session.Stream(facts).empty()) return 4;
    const auto start = std::chrono::steady_clock::now();
    for (auto stood = start; secondsSince(stood) < 3 && secondsSince(start) < 30;) {
      std::this_thread::sleep_for(std::chrono::milliseconds(200));
      const uint64_t last = facts.lastSequence;
      if (!session.Stream(facts).empty()) return 4;
      if (facts.lastSequence != last) stood = std::chrono::steady_clock::now();
    }
    if (!store->FoldUpTo(facts.lastSequence, 20)) return 5;
    if (store->SaveFold() != 0) return 6;
    writeText("fold.txt", store->Fold().SnapshotText());
    return store->Fold().InvariantProblem().empty() ? 0 : 3;
  }
  void note(const CommitResult& result) {
    writeText("results.txt", result.outcome == CommitOutcome::Made ? "made\n"
                             : result.outcome == CommitOutcome::Refused
                                 ? "refused " + result.refusal.message + "\n"
                                 : "failed\n");
  }
  LeagueConfig config;
  std::unique_ptr<LeagueMarket> store;
};

std::map<std::string, int> countResults(const std::string& path) {
  std::map<std::string, int> counts;
  std::istringstream in(readText(path));
  std::string line;
  while (std::getline(in, line)) ++counts[line.substr(0, line.find(' '))];
  return counts;
}

TEST_F(LeagueStore, TheLastSharesBoughtFromThreeBoardsAtOnceAreSoldOnce) {
  const std::vector<std::string> boards{"ALPHA", "BETA", "GAMMA"};
  Servers servers(3, LeagueUsers(kLeague, boards));
  startGame(servers.Urls(), "ALPHA,BETA,GAMMA");
  Gate gate;
  Gate settled;
  std::vector<pid_t> children;
  for (const std::string& board : boards) {
    configure(board, servers.Urls());
    const std::string boardDir = dir(board);
    children.push_back(Spawn([&, boardDir] {
      BoardVisit visit(boardDir,
                       "Player Of " + std::string(boardDir.substr(boardDir.rfind('/') + 1)));
      if (!visit.open()) return 2;
      writeText("ready", "");
      gate.Wait();
      visit.note(visit.store->CommitTrade({TradeSide::Buy, 3, 20, StockTable[3].quote}));
      writeText("traded", "");
      settled.Wait();
      return visit.settle();
    }));
  }
  for (const std::string& board : boards) ASSERT_TRUE(awaitFile(dir(board) + "/ready"));
  gate.Open();
  for (const std::string& board : boards) ASSERT_TRUE(awaitFile(dir(board) + "/traded"));
  settled.Open();
  for (pid_t child : children) EXPECT_EQ(Join(child), 0);
  int made = 0;
  for (const std::string& board : boards) {
    const std::string result = readText(dir(board) + "/results.txt");
    SCOPED_TRACE(board + ": " + result);
    if (result == "made\n") {
      ++made;
    } else {
      EXPECT_TRUE(result == "refused S3 Has No Shares Available!\n" ||
                  result == "refused You Requested More Shares Than Are Available!\n");
    }
    EXPECT_EQ(readText(dir(board) + "/fold.txt"), readText(dir("ALPHA") + "/fold.txt"));
  }
  EXPECT_EQ(made, 1);
  LeagueFold fold(kLeague);
  ASSERT_TRUE(fold.ReadSnapshot(readText(dir("ALPHA") + "/fold.txt")));
  EXPECT_EQ(fold.Table()[3].available, 0);
  EXPECT_EQ(fold.InvariantProblem(), "");
}

// A checker's own fold of the whole log, from the game's event, with the
// trades applied for each board counted.
struct LogFold {
  std::string snapshot;
  std::map<std::string, int> applied;
};

LogFold foldTheLog(const std::string& dir) {
  LogFold result;
  const std::string path = dir + "/logfold.txt";
  pid_t pid = Spawn([&] {
    if (chdir(dir.c_str()) != 0) return 2;
    const LeagueConfigResult config = ReadLeagueConfig();
    LeagueSession session(config.config);
    LeagueStreamFacts facts;
    std::string game;
    uint64_t first = 0;
    if (!session.Connect().empty() || !session.Stream(facts).empty() ||
        !session.LastGame(game, first).empty()) {
      return 3;
    }
    LeagueFold fold(kLeague);
    std::string counts;
    for (uint64_t seq = first; seq <= facts.lastSequence; ++seq) {
      std::string subject;
      std::string data;
      if (!session.ReadEvent(seq, subject, data).empty()) return 4;
      fold.Apply(seq, 0, subject, data);
      LeagueVerdict verdict;
      LeagueEvent event;
      if (fold.TakeVerdict(seq, verdict) && verdict.applied &&
          DecodeLeagueEvent(data, event).empty() && event.kind == LeagueEventKind::Trade) {
        counts += event.board + "\n";
      }
    }
    writeText(path, counts);
    return fold.InvariantProblem().empty() ? 0 : 5;
  });
  EXPECT_EQ(Join(pid), 0);
  std::istringstream in(readText(path));
  std::string board;
  while (std::getline(in, board)) ++result.applied[board];
  return result;
}

TEST_F(LeagueStore, AServerKilledInTheMiddleOfTradesLosesNothing) {
  const std::vector<std::string> boards{"ALPHA", "BETA", "GAMMA"};
  Servers servers(3, LeagueUsers(kLeague, boards));
  startGame(servers.Urls(), "ALPHA,BETA,GAMMA");
  constexpr int kTrades = 24;
  Gate settled;
  std::vector<pid_t> children;
  for (size_t b = 0; b < boards.size(); ++b) {
    configure(boards[b], servers.Urls());
    const std::string boardDir = dir(boards[b]);
    const int16_t stock = static_cast<int16_t>(b + 1);
    children.push_back(Spawn([&, boardDir, stock] {
      BoardVisit visit(boardDir, "Trader");
      if (!visit.open()) return 2;
      for (int i = 0; i < kTrades; ++i) {
        (void)visit.store->Refresh();
        const TradeSide side = i % 2 == 0 ? TradeSide::Buy : TradeSide::Sell;
        CommitResult result = visit.store->CommitTrade({side, stock, 5, StockTable[stock].quote});
        // A board whose server is lost tries again, as its caller would, for
        // the few seconds the client takes to find another server: without
        // the pause its trades would all fail in the moment between.
        for (int tries = 0; result.outcome == CommitOutcome::Failed && tries < 100; ++tries) {
          visit.note(result);
          std::this_thread::sleep_for(std::chrono::milliseconds(100));
          (void)visit.store->Refresh();
          result = visit.store->CommitTrade({side, stock, 5, StockTable[stock].quote});
        }
        visit.note(result);
        if (i % 4 == 3) {
          float draw = 0.1f * static_cast<float>(i % 10);
          (void)visit.store->CommitTurn({0, 0, 0, 0, [&] { return draw = draw * 0.5f + 0.25f; }});
        }
        writeText("progress", "x");
      }
      writeText("traded", "");
      settled.Wait();
      return visit.settle();
    }));
  }
  auto progress = [&](size_t at) {
    for (const std::string& board : boards) {
      if (readText(dir(board) + "/progress").size() < at) return false;
    }
    return true;
  };
  const auto start = std::chrono::steady_clock::now();
  while (!progress(6) && secondsSince(start) < 60)
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  servers.Kill(0);
  while (!progress(16) && secondsSince(start) < 120)
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  servers.Start(0);
  for (const std::string& board : boards) ASSERT_TRUE(awaitFile(dir(board) + "/traded", 150));
  settled.Open();
  for (pid_t child : children) EXPECT_EQ(Join(child, 180), 0);

  const LogFold log = foldTheLog(dir("ALPHA"));
  for (const std::string& board : boards) {
    SCOPED_TRACE(board);
    EXPECT_EQ(readText(dir(board) + "/fold.txt"), readText(dir("ALPHA") + "/fold.txt"));
    std::map<std::string, int> results = countResults(dir(board) + "/results.txt");
    // Every trade told as made is in the log once; one that failed for
    // want of an answer may be there too, never twice.
    EXPECT_GE(log.applied.count(board) ? log.applied.at(board) : 0, results["made"]);
    EXPECT_LE(log.applied.count(board) ? log.applied.at(board) : 0,
              results["made"] + results["failed"]);
    // The league went on without the server: every board's trades were
    // decided in the end, those of the board that lost its server too. A
    // trade whose answer was lost may have landed, so that trying it again
    // is refused (a sale of shares already sold): never more such than
    // failures.
    EXPECT_EQ(results["made"] + results["refused"], kTrades);
    EXPECT_LE(results["refused"], results["failed"]);
    std::cout << board << ": " << results["made"] << " made, " << results["refused"] << " refused, "
              << results["failed"] << " failed and tried again while a server was down\n";
  }
}

TEST_F(LeagueStore, ABoardCutOffIsToldAndFoldsWhatItMissedWhenBack) {
  Servers servers(1, LeagueUsers(kLeague, {"ALPHA", "BETA"}));
  startGame(servers.Urls(), "ALPHA,BETA");
  Relay relay(servers.Port(0));
  configure("ALPHA", "nats://127.0.0.1:" + std::to_string(relay.Port()));
  configure("BETA", servers.Urls());
  const std::string alpha = dir("ALPHA");
  const std::string beta = dir("BETA");
  pid_t alphaChild = Spawn([&] {
    BoardVisit visit(alpha, "Ann");
    if (!visit.open()) return 2;
    visit.note(visit.store->CommitTrade({TradeSide::Buy, 1, 10, StockTable[1].quote}));
    writeText("bought", "");
    if (!awaitFile("cut")) return 7;
    const auto start = std::chrono::steady_clock::now();
    while (visit.store->Refresh().Made() && secondsSince(start) < 10) {
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    const auto tried = std::chrono::steady_clock::now();
    const CommitResult cut = visit.store->CommitTrade({TradeSide::Buy, 1, 10, StockTable[1].quote});
    writeText("cut-result", cut.outcome == CommitOutcome::Failed &&
                                    cut.failure == kLeagueUnreachable &&
                                    secondsSince(tried) <= kLeagueCommitSeconds + 1
                                ? "told\n"
                                : "not told\n");
    writeText("told", "");
    if (!awaitFile("back")) return 8;
    const auto back = std::chrono::steady_clock::now();
    while (!visit.store->Refresh().Made() && secondsSince(back) < 30) {
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    // BETA's purchase of the time it was cut off is in its market now.
    (void)visit.store->FoldUpTo(visit.store->Fold().Sequence() + 1, 5);
    writeText("seen", std::to_string(StockTable[1].available) + "\n");
    visit.note(visit.store->CommitTrade({TradeSide::Buy, 1, 10, StockTable[1].quote}));
    writeText("done", "");
    return visit.settle();
  });
  ASSERT_TRUE(awaitFile(alpha + "/bought"));
  relay.Cut();
  writeText(alpha + "/cut", "");
  ASSERT_TRUE(awaitFile(alpha + "/told"));
  pid_t betaChild = Spawn([&] {
    BoardVisit visit(beta, "Bob");
    if (!visit.open()) return 2;
    visit.note(visit.store->CommitTrade({TradeSide::Buy, 1, 10, StockTable[1].quote}));
    writeText("bought", "");
    if (!awaitFile(alpha + "/done")) return 7;
    return visit.settle();
  });
  ASSERT_TRUE(awaitFile(beta + "/bought"));
  relay.Join();
  writeText(alpha + "/back", "");
  EXPECT_EQ(Join(alphaChild), 0);
  EXPECT_EQ(Join(betaChild), 0);
  EXPECT_EQ(readText(alpha + "/cut-result"), "told\n");
  EXPECT_EQ(readText(alpha + "/results.txt"), "made\nmade\n");
  EXPECT_EQ(readText(beta + "/results.txt"), "made\n");
  EXPECT_EQ(readText(alpha + "/seen"), "980\n");
  EXPECT_EQ(readText(alpha + "/fold.txt"), readText(beta + "/fold.txt"));
  LeagueFold fold(kLeague);
  ASSERT_TRUE(fold.ReadSnapshot(readText(alpha + "/fold.txt")));
  EXPECT_EQ(fold.Table()[1].available, 970);
  // What a caller saw while cut off: the market kept in the door directory.
  EXPECT_NE(readText(alpha + "/LEAGUE.DAT").find("game="), std::string::npos);
}

TEST_F(LeagueStore, ADuplicatedPublishIsCountedOnce) {
  const auto servers = oneServer({"ALPHA"}, "ALPHA");
  const std::string alpha = dir("ALPHA");
  pid_t child = Spawn([&] {
    BoardVisit visit(alpha, "Ann");
    if (!visit.open()) return 2;
    const std::string data = TradeEventText(visit.store->Fold().Game(), "ALPHA", "Ann",
                                            TradeSide::Buy, 2, 10, StockTable[2].quote);
    // The link's retry after a lost answer, and a second program with the
    // same event: one copy in the log.
    LeagueLink link(visit.config, {});
    std::vector<LeagueDelivery> answers;
    for (int i = 0; i < 2; ++i) {
      link.Publish(visit.config.BoardSubject(), data, "ALPHA-dup-1");
      const auto start = std::chrono::steady_clock::now();
      while (answers.size() <= static_cast<size_t>(i) && secondsSince(start) < 10) {
        for (LeagueDelivery& d : link.Take()) {
          if (d.kind == LeagueDelivery::Kind::Published) answers.push_back(d);
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
      }
    }
    if (answers.size() != 2 || !answers[0].error.empty() || answers[0].sequence == 0) return 3;
    if (answers[1].sequence != answers[0].sequence || !answers[1].duplicate) return 4;
    LeagueSession session(visit.config);
    uint64_t again = 0;
    if (!session.Connect().empty() ||
        !session.Publish(visit.config.BoardSubject(), data, "ALPHA-dup-1", again).empty() ||
        again != answers[0].sequence) {
      return 5;
    }
    (void)visit.store->Refresh();
    writeText("held", std::to_string(PlayerAccount.holdings[2].shares) + "\n");
    return visit.settle();
  });
  EXPECT_EQ(Join(child), 0);
  EXPECT_EQ(readText(alpha + "/held"), "10\n");
}

TEST_F(LeagueStore, AResetStartsANewGameAndRefusesTheOldOnesEvents) {
  const auto servers = oneServer({"ALPHA", "BETA"}, "ALPHA");
  const std::string alpha = dir("ALPHA");
  pid_t child = Spawn([&] {
    BoardVisit visit(alpha, "Ann");
    if (!visit.open()) return 2;
    visit.note(visit.store->CommitTrade({TradeSide::Buy, 2, 10, StockTable[2].quote}));
    writeText("old-game", visit.store->Fold().Game());
    writeText("bought", "");
    if (!awaitFile("reset")) return 7;
    // The new game reaches a visit that goes on.
    const auto start = std::chrono::steady_clock::now();
    while (visit.store->Fold().Game() == readText("old-game") && secondsSince(start) < 20) {
      (void)visit.store->Refresh();
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    writeText("held", std::to_string(PlayerAccount.holdings[2].shares) + " " +
                          std::to_string(StockTable[2].available) + "\n");
    // A retry of the old game's time is refused, and logged.
    LeagueSession session(visit.config);
    uint64_t sequence = 0;
    if (!session.Connect().empty() ||
        !session
             .Publish(visit.config.BoardSubject(),
                      TradeEventText(readText("old-game"), "ALPHA", "Ann", TradeSide::Sell, 2, 10,
                                     StockTable[2].quote),
                      "ALPHA-old-1", sequence)
             .empty()) {
      return 3;
    }
    return visit.settle();
  });
  ASSERT_TRUE(awaitFile(alpha + "/bought"));
  startGame(servers->Urls(), "ALPHA,BETA");
  writeText(alpha + "/reset", "");
  EXPECT_EQ(Join(child), 0);
  EXPECT_EQ(readText(alpha + "/results.txt"), "made\n");
  EXPECT_EQ(readText(alpha + "/held"), "0 1000\n");
  LeagueFold fold(kLeague);
  ASSERT_TRUE(fold.ReadSnapshot(readText(alpha + "/fold.txt")));
  EXPECT_NE(fold.Game(), readText(alpha + "/old-game"));
  EXPECT_EQ(fold.Boards(), (std::vector<std::string>{"ALPHA", "BETA"}));
  EXPECT_NE(readText(alpha + "/LEAGUE.LOG").find("refused: another game's event"),
            std::string::npos);
}

TEST_F(LeagueStore, AHostileBoardChangesNothingAndEveryRefusalIsLogged) {
  Servers servers(1, LeagueUsers(kLeague, {"ALPHA", "EVIL", "OUTSIDER"}));
  startGame(servers.Urls(), "ALPHA,EVIL");
  configure("ALPHA", servers.Urls());
  configure("EVIL", servers.Urls());
  configure("OUTSIDER", servers.Urls());
  const std::string alpha = dir("ALPHA");
  const std::string evil = dir("EVIL");
  const std::string outsider = dir("OUTSIDER");
  auto publishAll = [](const std::string& boardDir,
                       const std::vector<std::pair<std::string, std::string>>& events) {
    return Spawn([=] {
      if (chdir(boardDir.c_str()) != 0) return 2;
      const LeagueConfig config = ReadLeagueConfig().config;
      LeagueSession session(config);
      std::string game;
      uint64_t gameSequence = 0;
      if (!session.Connect().empty() || !session.LastGame(game, gameSequence).empty()) return 3;
      int n = 0;
      for (auto [subject, data] : events) {
        for (size_t at = data.find("GAME"); at != std::string::npos; at = data.find("GAME"))
          data.replace(at, 4, game);
        uint64_t sequence = 0;
        const std::string problem =
            session.Publish(subject, data, config.board + "-" + std::to_string(++n), sequence);
        writeText("published.txt", (problem.empty() ? "stored" : "not stored") + std::string("\n"));
      }
      return 0;
    });
  };
  const std::string evilSubject = "tickora.Lg.board.EVIL";
  pid_t evilChild = publishAll(
      evil,
      {
          {evilSubject, "this is not an event\n"},
          {evilSubject, TradeEventText("GAME", "ALPHA", "Ann", TradeSide::Sell, 1, 5, 10)},
          {evilSubject, TradeEventText("GAME", "EVIL", "Eve", TradeSide::Sell, 1, 500, 10)},
          {evilSubject, TradeEventText("GAME", "EVIL", "Eve", TradeSide::Buy, 3, 21, 30)},
          {evilSubject, TradeEventText("GAME", "EVIL", "Eve", TradeSide::Buy, 3, 20, 30)},
          {evilSubject, TradeEventText("GAME", "EVIL", "Eve", TradeSide::Sell, 3, 40, 30)},
          {"tickora.Lg.board.ALPHA",
           TradeEventText("GAME", "ALPHA", "Ann", TradeSide::Sell, 1, 5, 10)},
          {"tickora.Lg.game", "tickora-league 1\nkind=game\ngame=mine\nboards=EVIL\nmarket=x\n"},
      });
  EXPECT_EQ(Join(evilChild), 0);
  pid_t outsiderChild =
      publishAll(outsider, {{"tickora.Lg.board.OUTSIDER",
                             TradeEventText("GAME", "OUTSIDER", "Oz", TradeSide::Buy, 1, 5, 10)}});
  EXPECT_EQ(Join(outsiderChild), 0);
  // The servers turn away what EVIL may not publish: another board's
  // subject and the game's.
  EXPECT_EQ(readText(evil + "/published.txt"),
            "stored\nstored\nstored\nstored\nstored\nstored\nnot stored\nnot stored\n");
  EXPECT_EQ(readText(outsider + "/published.txt"), "stored\n");

  pid_t alphaChild = Spawn([&] {
    BoardVisit visit(alpha, "Ann");
    if (!visit.open()) return 2;
    return visit.settle();
  });
  EXPECT_EQ(Join(alphaChild), 0);
  LeagueFold fold(kLeague);
  ASSERT_TRUE(fold.ReadSnapshot(readText(alpha + "/fold.txt")));
  EXPECT_EQ(fold.InvariantProblem(), "");
  // The one honest purchase among them is the only change.
  EXPECT_EQ(fold.Table()[3].available, 0);
  EXPECT_EQ(fold.Table()[1].available, 1000);
  EXPECT_EQ(fold.Account("EVIL", "Eve").holdings[3].shares, 20);
  const std::string log = readText(alpha + "/LEAGUE.LOG");
  for (const char* reason : {
           "refused: malformed: not a league event",
           "refused: board ALPHA on another's subject",
           "refused: sale of 500 of stock 1 by Eve of EVIL: You Don't Own Any of That Stock!",
           "refused: purchase of 21 of stock 3 by Eve of EVIL: You Requested More Shares Than Are "
           "Available!",
           "refused: sale of 40 of stock 3 by Eve of EVIL: That's More Than You Own!",
           "refused: board OUTSIDER is not in the league",
       }) {
    EXPECT_NE(log.find(reason), std::string::npos) << reason << "\n" << log;
  }
}

TEST_F(LeagueStore, AnAcceptedTradeTheBoardDidNotWriteIsPutRightInUsersDat) {
  const auto servers = oneServer({"ALPHA"}, "ALPHA");
  const std::string alpha = dir("ALPHA");
  // The log took Ann's purchase, and the node died before Users.Dat was
  // written: the record still has the new account.
  pid_t killed = Spawn([&] {
    BoardVisit visit(alpha, "Ann");
    if (!visit.open()) return 2;
    LeagueSession session(visit.config);
    uint64_t sequence = 0;
    if (!session.Connect().empty()) return 3;
    return session.Publish(visit.config.BoardSubject(),
                           TradeEventText(visit.store->Fold().Game(), "ALPHA", "Ann",
                                          TradeSide::Buy, 2, 10, StockTable[2].quote),
                           "ALPHA-lost-1", sequence)
                   .empty()
               ? 0
               : 4;
  });
  EXPECT_EQ(Join(killed), 0);
  PlayerRecord record{};
  std::ifstream(alpha + "/Users.Dat", std::ios::binary)
      .read(reinterpret_cast<char*>(&record), sizeof record);
  // A packed record's fields are copied out before they are compared.
  int16_t shares = record.holdings[1].shares;
  EXPECT_EQ(shares, 0);
  pid_t next = Spawn([&] {
    BoardVisit visit(alpha, "Ann");
    if (!visit.open() || !visit.store->Refresh().Made()) return 2;
    return visit.settle();
  });
  EXPECT_EQ(Join(next), 0);
  std::ifstream(alpha + "/Users.Dat", std::ios::binary)
      .read(reinterpret_cast<char*>(&record), sizeof record);
  shares = record.holdings[1].shares;
  const int16_t cost = record.holdings[1].cost;
  const int32_t cash = record.cash;
  EXPECT_EQ(shares, 10);
  EXPECT_EQ(cost, 200);
  EXPECT_EQ(cash, 10000 - 200);
}

TEST_F(LeagueStore, TheCheckTellsWhereTheBoardStands) {
  Servers servers(1, LeagueUsers(kLeague, {"ALPHA"}));
  configure("ALPHA", servers.Urls());
  configure("WRONG", servers.Urls(), "nobody");
  auto [wrongCode, wrong] = check("WRONG");
  EXPECT_EQ(wrongCode, 1);
  EXPECT_NE(wrong.find("FAIL  log in: the servers refused this board's login"), std::string::npos)
      << wrong;
  startGame(servers.Urls(), "ALPHA");
  auto [code, text] = check("ALPHA");
  EXPECT_EQ(code, 0) << text;
  EXPECT_NE(text.find("ok    reach the servers and log in (" + servers.Url(0) + ", no TLS)"),
            std::string::npos)
      << text;
  EXPECT_NE(
      text.find("ok    publish on tickora.Lg.board.ALPHA (a probe the log turned away unstored)"),
      std::string::npos)
      << text;
  EXPECT_NE(text.find("this board has folded nothing yet"), std::string::npos) << text;
}

// Servers that speak TLS only: a board that trusts their certificate
// (tls_ca) reaches them, reads and publishes; one that trusts another
// certificate, or none (a nats:// URL: the client goes over to TLS as the
// servers ask, and trusts nothing then), does not get in.
TEST_F(LeagueStore, ABoardReachesServersThatSpeakTlsOnlyWithTheirCertificate) {
  Servers servers(1, LeagueUsers(kLeague, {"ALPHA"}), Tls::On);
  tlsCa_ = servers.CaFile();
  startGame(servers.Urls(), "ALPHA");
  configure("ALPHA", servers.Urls());
  auto [code, text] = check("ALPHA");
  EXPECT_EQ(code, 0) << text;
  EXPECT_NE(text.find(", TLS)\n"), std::string::npos) << text;
  EXPECT_NE(
      text.find("ok    publish on tickora.Lg.board.ALPHA (a probe the log turned away unstored)"),
      std::string::npos)
      << text;

  tlsCa_ = root_ + "/other.pem";
  ASSERT_TRUE(MakeCertificate(tlsCa_, root_ + "/other.key"));
  configure("ALPHA", servers.Urls());
  auto [untrustedCode, untrusted] = check("ALPHA");
  EXPECT_EQ(untrustedCode, 1);
  EXPECT_NE(untrusted.find("FAIL  reach the servers: "), std::string::npos) << untrusted;

  tlsCa_.clear();
  configure("ALPHA", "nats://127.0.0.1:" + std::to_string(servers.Port(0)));
  auto [plainCode, plain] = check("ALPHA");
  EXPECT_EQ(plainCode, 1);
  EXPECT_NE(plain.find("FAIL  reach the servers: "), std::string::npos) << plain;
}

}  // namespace
