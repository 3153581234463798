// The league on loopback: a trade's commit through the league (published,
// stored, folded and decided) with one server and with a cluster of three,
// one board alone and four boards trading at once; the same race decided by
// JetStream's expected last sequence instead, for comparison; and what a
// league connection adds to an idle door: its wake-ups (the door's thread
// and all the process's threads) and its resident memory.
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
#include "league/league_session.h"
#include "platform/wait.h"
#include "support/nats_servers.h"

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

// Context switches of every thread of this process.
long allSwitches() {
  long total = 0;
  DIR* tasks = opendir("/proc/self/task");
  while (dirent* entry = readdir(tasks)) {
    if (entry->d_name[0] == '.') continue;
    const std::string path = std::string("/proc/self/task/") + entry->d_name + "/status";
    total += statusField(path, "voluntary_ctxt_switches:") +
             statusField(path, "nonvoluntary_ctxt_switches:");
  }
  closedir(tasks);
  return total;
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

// In a board's child: `trades` commits, buying and selling one share in
// turn, each commit's time written to times.txt.
int tradeAsBoard(const std::string& dir, int trades, Gate& gate) {
  if (chdir(dir.c_str()) != 0) return 2;
  OpenUserFile();
  bool isNew = false;
  if (TakePlayerRecord("Bench Trader", isNew) != 0) return 3;
  LeagueMarket store(ReadLeagueConfig().config);
  if (!store.OpenVisit().Made()) return 4;
  gate.Wait();
  std::ofstream out("times.txt");
  for (int i = 0; i < trades; ++i) {
    const TradeSide side = i % 2 == 0 ? TradeSide::Buy : TradeSide::Sell;
    const auto start = Clock::now();
    const CommitResult result = store.CommitTrade({side, 1, 1, StockTable[1].quote});
    const double took = ms(Clock::now() - start);
    if (result.Made()) out << took << "\n";
  }
  return 0;
}

void commitRun(const char* title, int serverCount, int boards, int trades) {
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
    children.push_back(Spawn([&, dir] { return tradeAsBoard(dir, trades, gate); }));
  }
  std::this_thread::sleep_for(std::chrono::seconds(2));
  gate.Open();
  std::vector<double> times;
  for (size_t i = 0; i < children.size(); ++i) {
    Join(children[i], 300);
    std::ifstream in(league.dir(names[i]) + "/times.txt");
    for (double t; in >> t;) times.push_back(t);
  }
  std::printf("%-58s %s\n", title, percentiles(times).c_str());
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

// A board idle at a prompt: the door waits in poll() with the 30-second
// tick as its deadline, its league connection open and the log followed.
void idleRun(int seconds) {
  Servers servers(1, LeagueUsers(kLeague, {"IDLE"}));
  char pattern[] = "/tmp/league_bench.XXXXXX";
  League league{mkdtemp(pattern), servers.Urls()};
  if (!league.start("IDLE")) return;
  league.configure("IDLE", "idle");
  const std::string dir = league.dir("IDLE");
  Join(Spawn([&] {
         if (chdir(dir.c_str()) != 0) return 2;
         OpenUserFile();
         bool isNew = false;
         (void)TakePlayerRecord("Idle", isNew);
         const long before = statusField("/proc/self/status", "VmRSS:");
         LeagueMarket store(ReadLeagueConfig().config);
         if (!store.OpenVisit().Made()) return 3;
         std::this_thread::sleep_for(std::chrono::seconds(1));
         const long connected = statusField("/proc/self/status", "VmRSS:");
         const long switches = allSwitches();
         const auto start = Clock::now();
         long doorWakeups = 0;
         while (ms(Clock::now() - start) < seconds * 1000.0) {
           const double left = seconds - ms(Clock::now() - start) / 1000;
           WaitForActivity(std::min(30.0, left));
           ++doorWakeups;
         }
         const double took = ms(Clock::now() - start) / 1000;
         const long all = allSwitches() - switches;
         std::printf(
             "idle door with a league connection, %.0f s: the door's thread woke %ld times "
             "(%.3f/s, the tick"
             " alone: %.3f/s); all threads %ld context switches (%.2f/s)\n",
             took, doorWakeups, static_cast<double>(doorWakeups) / took, 1.0 / 30, all,
             static_cast<double>(all) / took);
         std::printf(
             "resident memory: %ld kB before the league store, %ld kB connected (+%ld kB), VmHWM "
             "%ld kB\n",
             before, connected, connected - before, statusField("/proc/self/status", "VmHWM:"));
         return 0;
       }),
       seconds + 60);
  std::system(("rm -rf '" + league.root + "'").c_str());
}

}  // namespace

int main(int argc, char** argv) {
  const int trades = argc > 1 ? std::atoi(argv[1]) : 400;
  const int idleSeconds = argc > 2 ? std::atoi(argv[2]) : 120;
  std::printf(
      "A trade's commit through the league (published, stored, folded, decided), loopback:\n");
  commitRun("1 board alone, 1 server", 1, 1, trades);
  commitRun("4 boards trading at once, 1 server", 1, 4, trades / 2);
  commitRun("1 board alone, 3 servers (3 copies of the log)", 3, 1, trades);
  commitRun("4 boards trading at once, 3 servers (3 copies)", 3, 4, trades / 2);
  expectedSequenceRun(4, trades / 2);
  idleRun(idleSeconds);
  return 0;
}
