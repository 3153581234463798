// The league on loopback, with nats-servers the benchmark starts: a trade's
// commit through the league (published, stored, folded and decided) with
// one board alone on one server and on a cluster of three, then sixty-four
// callers over four boards trading at once, at a caller's pace and as fast
// as they can; the same race decided by JetStream's expected last sequence
// instead, for comparison; and the real tickora process idle at its menu
// with a league connection next to one without: the door thread's
// wake-ups, every thread's, and the process's resident memory.
//
//   league_bench [trades per caller] [idle seconds]   (default 400, 120)
#include <dirent.h>
#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "game/accounts.h"
#include "game/league_market.h"
#include "game/league_tools.h"
#include "game/market.h"
#include "game_support.h"
#include "league/league_session.h"
#include "nodes_support.h"
#include "support/door_session.h"
#include "tests/unit/support/nats_servers.h"

namespace {

using namespace nats_test;
using Clock = std::chrono::steady_clock;

constexpr const char* kLeague = "Bench";

double ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

std::string percentiles(std::vector<double> v) {
  if (v.empty()) return "no samples";
  std::sort(v.begin(), v.end());
  auto at = [&](double p) {
    return v[std::min(v.size() - 1, static_cast<size_t>(p * static_cast<double>(v.size())))];
  };
  char text[160];
  std::snprintf(text, sizeof text, "p50 %.2f ms, p99 %.2f ms, max %.2f ms (%zu commits)", at(0.5),
                at(0.99), v.back(), v.size());
  return text;
}

long statusField(const std::string& path, const char* field) {
  std::ifstream in(path);
  std::string line;
  while (std::getline(in, line)) {
    if (line.rfind(field, 0) == 0) return std::stol(line.substr(std::string(field).size()));
  }
  return 0;
}

struct League {
  std::string root;
  std::string servers;
  std::string dir(const std::string& board) {
    const std::string path = root + "/" + board;
    mkdir(path.c_str(), 0755);
    return path;
  }
  void configure(const std::string& board, const std::string& login) {
    std::ofstream(dir(board) + "/LEAGUE.CFG")
        << "servers = " << servers << "\nleague = " << kLeague << "\nboard = " << board
        << "\nuser = " << login << "\npassword = " << login << "-pw\n";
  }
  bool start(const std::string& boards) {
    configure("OPERATOR", "operator");
    std::ofstream(dir("OPERATOR") + "/stock.dat", std::ios::binary) << seedMarket();
    const std::string operatorDir = dir("OPERATOR");
    return Join(Spawn([&] {
             if (chdir(operatorDir.c_str()) != 0) return 2;
             for (int attempt = 0; attempt < 60; ++attempt) {
               std::string out;
               bool failed = false;
               RunLeagueTool({"--league-reset", boards}, out, failed);
               if (!failed) return 0;
               std::this_thread::sleep_for(std::chrono::milliseconds(500));
             }
             return 1;
           })) == 0;
  }
  static std::string seedMarket() {
    MarketHeader = MarketHeaderRecord{};
    MarketHeader.lastPlayer = "X";
    long long base = 0;
    for (int k = 1; k <= kStockCount; ++k) {
      StockEntry& s = StockTable[k];
      s = StockEntry{};
      s.name = "S" + std::to_string(k);
      s.quote = s.high = s.low = static_cast<int16_t>(10 + k);
      s.issued = s.available = 100000;
      base += static_cast<long long>(s.quote) * s.issued;
    }
    MarketHeader.baseValue = static_cast<int32_t>(base);
    MarketHeader.totalShares = 2400000;
    return MarketFileText();
  }
};

// In a caller's child (one node of the board, its own connection):
// `trades` commits, buying and selling one share in turn, one every
// `paceMs` (0: as fast as it can), each commit's time written out.
int tradeAsCaller(const std::string& dir, int caller, int trades, int paceMs, Gate& gate) {
  if (chdir(dir.c_str()) != 0) return 2;
  OpenUserFile();
  bool isNew = false;
  if (TakePlayerRecord("Bench Trader " + std::to_string(caller), isNew) != 0) return 3;
  LeagueMarket store(ReadLeagueConfig().config);
  if (!store.OpenVisit().Made()) return 4;
  gate.Wait();
  std::ofstream out("times-" + std::to_string(caller) + ".txt");
  const int16_t stock = static_cast<int16_t>(1 + caller % kStockCount);
  auto next = Clock::now();
  for (int i = 0; i < trades; ++i) {
    if (paceMs > 0) {
      next += std::chrono::milliseconds(paceMs);
      std::this_thread::sleep_until(next);
    }
    (void)store.Refresh();
    const TradeSide side = i % 2 == 0 ? TradeSide::Buy : TradeSide::Sell;
    const auto start = Clock::now();
    const CommitResult result = store.CommitTrade({side, stock, 1, StockTable[stock].quote});
    const double took = ms(Clock::now() - start);
    // A commit not made (refused: the quote moved, or failed) is counted,
    // not timed.
    out << (result.Made() ? took : -1) << "\n";
  }
  return 0;
}

void commitRun(const char* title, int serverCount, int boards, int callersPerBoard, int trades,
               int paceMs) {
  std::vector<std::string> names;
  std::string list;
  for (int b = 0; b < boards; ++b) {
    names.push_back("B" + std::to_string(b));
    list += (b ? "," : "") + names.back();
  }
  Servers servers(serverCount, LeagueUsers(kLeague, names));
  char pattern[] = "/tmp/league_bench.XXXXXX";
  League league{mkdtemp(pattern), servers.Urls()};
  if (!league.start(list)) {
    std::printf("%s: the game did not start\n", title);
    return;
  }
  Gate gate;
  std::vector<pid_t> children;
  for (const std::string& name : names) {
    league.configure(name, LowerName(name));
    const std::string dir = league.dir(name);
    for (int c = 0; c < callersPerBoard; ++c) {
      const int caller = static_cast<int>(children.size());
      children.push_back(
          Spawn([&, dir, caller] { return tradeAsCaller(dir, caller, trades, paceMs, gate); }));
    }
  }
  std::this_thread::sleep_for(std::chrono::seconds(2 + children.size() / 16));
  gate.Open();
  std::vector<double> times;
  long notMade = 0;
  int childrenFailed = 0;
  for (size_t i = 0; i < children.size(); ++i) childrenFailed += Join(children[i], 600) != 0;
  for (size_t i = 0; i < children.size(); ++i) {
    std::ifstream in(league.dir(names[i / static_cast<size_t>(callersPerBoard)]) + "/times-" +
                     std::to_string(i) + ".txt");
    for (double t; in >> t;) {
      if (t >= 0) times.push_back(t);
      notMade += t < 0;
    }
  }
  std::printf("%-66s %s, %ld not made, %d callers that did not end well\n", title,
              percentiles(times).c_str(), notMade, childrenFailed);
  std::system(("rm -rf '" + league.root + "'").c_str());
}

// The same four boards racing, each publish made with the last sequence the
// board knows as JetStream's expectation: a publish lands only on the log it
// was checked against, and every other board's event in between sends it
// round again.
void expectedSequenceRun(int boards, int trades) {
  std::vector<std::string> names;
  for (int b = 0; b < boards; ++b) names.push_back("B" + std::to_string(b));
  Servers servers(1, LeagueUsers(kLeague, names));
  char pattern[] = "/tmp/league_bench.XXXXXX";
  League league{mkdtemp(pattern), servers.Urls()};
  std::string list;
  for (const std::string& n : names) list += (list.empty() ? "" : ",") + n;
  if (!league.start(list)) return;
  Gate gate;
  std::vector<pid_t> children;
  for (const std::string& name : names) {
    league.configure(name, LowerName(name));
    const std::string dir = league.dir(name);
    children.push_back(Spawn([&, dir, name] {
      if (chdir(dir.c_str()) != 0) return 2;
      const LeagueConfig config = ReadLeagueConfig().config;
      LeagueSession session(config);
      LeagueStreamFacts facts;
      if (!session.Connect().empty() || !session.Stream(facts).empty()) return 3;
      uint64_t last = facts.lastSequence;
      gate.Wait();
      std::ofstream out("times.txt");
      long retries = 0;
      for (int i = 0; i < trades; ++i) {
        const auto start = Clock::now();
        for (;;) {
          uint64_t stored = 0;
          const std::string problem = session.Publish(
              config.BoardSubject(), "x\n",
              name + "-" + std::to_string(i) + "-" + std::to_string(retries), stored, last);
          if (problem.empty()) {
            last = stored;
            break;
          }
          ++retries;
          if (!session.Stream(facts).empty()) return 4;
          last = facts.lastSequence;
        }
        out << ms(Clock::now() - start) << "\n";
      }
      std::ofstream("retries.txt") << retries << "\n";
      return 0;
    }));
  }
  std::this_thread::sleep_for(std::chrono::seconds(1));
  gate.Open();
  std::vector<double> times;
  long retries = 0;
  for (size_t i = 0; i < children.size(); ++i) {
    Join(children[i], 300);
    std::ifstream in(league.dir(names[i]) + "/times.txt");
    for (double t; in >> t;) times.push_back(t);
    std::ifstream r(league.dir(names[i]) + "/retries.txt");
    long n = 0;
    r >> n;
    retries += n;
  }
  std::printf("%-58s %s, %ld retries for %zu events\n",
              "expected last sequence instead, 4 boards at once, 1 server",
              percentiles(times).c_str(), retries, times.size());
  std::system(("rm -rf '" + league.root + "'").c_str());
}

// Every thread's context switches, and the door thread's (the process's
// first), of a process.
struct Wakeups {
  long door = 0;
  long all = 0;
};
Wakeups wakeupsOf(pid_t pid) {
  Wakeups w;
  const std::string tasks = "/proc/" + std::to_string(pid) + "/task";
  DIR* dir = opendir(tasks.c_str());
  while (dir != nullptr) {
    dirent* entry = readdir(dir);
    if (entry == nullptr) break;
    if (entry->d_name[0] == '.') continue;
    const std::string path = tasks + "/" + entry->d_name + "/status";
    const long n = statusField(path, "voluntary_ctxt_switches:") +
                   statusField(path, "nonvoluntary_ctxt_switches:");
    w.all += n;
    if (std::to_string(pid) == entry->d_name) w.door = n;
  }
  if (dir != nullptr) closedir(dir);
  return w;
}

// The real tickora process of a caller who types nothing at the menu, in a
// board's door directory with LEAGUE.CFG (or without, the single-board
// game): its wake-ups over the seconds and its resident memory.
void idleDoor(const std::string& title, const std::string& leagueConfig, int seconds) {
  using namespace game_e2e;
  DoorSession board;
  for (const char* file : {"TICKORA.CLR", "TICKORA.BBS", "MENU.HLP", "caller.hlp"}) {
    board.writeFile(file, SourceFile(std::string("demo/") + file));
  }
  if (leagueConfig.empty()) board.writeFile("stock.dat", SavedText(BuiltFromSeed(FixtureSeed())));
  if (!leagueConfig.empty()) board.writeFile("LEAGUE.CFG", leagueConfig);
  Node node;
  node.name = "Idle Caller";
  // The real clock: the 30-second tick comes as it does for a caller.
  if (!StartNode(node, board.dir(), "")) return;
  EnterAsNewInvestor(node.door);
  node.door.pump(1);
  const pid_t pid = node.door.pid();
  const Wakeups before = wakeupsOf(pid);
  const auto start = Clock::now();
  while (ms(Clock::now() - start) < seconds * 1000.0) node.door.pump(0.2);
  const double took = ms(Clock::now() - start) / 1000;
  const Wakeups after = wakeupsOf(pid);
  const std::string proc = "/proc/" + std::to_string(pid);
  std::printf(
      "%-26s %.0f s: the door's thread woke %.3f/s (the tick alone %.3f/s), all its %ld threads "
      "%.2f/s;\n%-26s VmRSS %ld kB (VmHWM %ld kB), of it private %ld kB written, %ld kB read from "
      "files only it maps now; Pss %ld kB\n",
      title.c_str(), took, static_cast<double>(after.door - before.door) / took, 1.0 / 30,
      statusField(proc + "/status", "Threads:"), static_cast<double>(after.all - before.all) / took,
      "", statusField(proc + "/status", "VmRSS:"), statusField(proc + "/status", "VmHWM:"),
      statusField(proc + "/smaps_rollup", "Private_Dirty:"),
      statusField(proc + "/smaps_rollup", "Private_Clean:"),
      statusField(proc + "/smaps_rollup", "Pss:"));
  node.door.sendToCaller("q");
  node.door.waitForCallerText("Would you like to see the Top Ten List?", 10);
  node.door.sendToCaller("n");
  node.door.waitForExit(10);
}

void idleRuns(int seconds) {
  Servers servers(1, LeagueUsers(kLeague, {"IDLE"}));
  char pattern[] = "/tmp/league_bench.XXXXXX";
  League league{mkdtemp(pattern), servers.Urls()};
  if (!league.start("IDLE")) return;
  idleDoor("idle door, single board", "", seconds);
  idleDoor("idle door, in a league",
           "servers = " + servers.Urls() + "\nleague = " + kLeague +
               "\nboard = IDLE\nuser = idle\npassword = idle-pw\n",
           seconds);
  std::system(("rm -rf '" + league.root + "'").c_str());
}

}  // namespace

int main(int argc, char** argv) {
  const int trades = argc > 1 ? std::atoi(argv[1]) : 400;
  const int idleSeconds = argc > 2 ? std::atoi(argv[2]) : 120;
  std::printf(
      "A trade's commit through the league (published, stored, folded, decided), loopback:\n");
  commitRun("1 caller alone, 1 server", 1, 1, 1, trades, 0);
  commitRun("1 caller alone, 3 servers (3 copies of the log)", 3, 1, 1, trades, 0);
  commitRun("64 callers over 4 boards, a trade each every 300 ms, 1 server", 1, 4, 16, trades / 8,
            300);
  commitRun("64 callers over 4 boards, a trade each every 300 ms, 3 servers", 3, 4, 16, trades / 8,
            300);
  commitRun("64 callers over 4 boards, as fast as they can, 3 servers", 3, 4, 16, trades / 8, 0);
  expectedSequenceRun(4, trades / 2);
  idleRuns(idleSeconds);
  return 0;
}
