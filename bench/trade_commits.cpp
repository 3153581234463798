// How long a trade's commit takes: the market store's CommitTrade on the
// door directory's files (the lock, stock.dat and the player's record read,
// the checks, the journal written and applied, every file flushed), timed
// from the call to its return, waiting for the lock included. Each node is a
// process of its own in one door directory on the disk, doing what a caller
// does at the trade screen and the menu: the market as it is now, a trade
// (buying one share, then selling it), the market again, a market turn.
//
//   trade_commits [seconds] [nodes...] [/dir]   (default 20 s; 1 and 64 nodes;
//                                                the door directory made in
//                                                /var/tmp, on the disk)
//
// One node trades back to back. Many nodes trade at once, each at a trade
// every 300 ms (a caller typing ten keys a second makes one every 600 ms or
// so), each at its own moment of the period; then again as fast as they
// can, which no callers can, to show the lock's queue at its worst.
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "door/door.h"
#include "game/accounts.h"
#include "game/market.h"
#include "game/market_store.h"
#include "game/market_turn.h"

namespace {

double nowMicros() {
  return std::chrono::duration<double, std::micro>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

void writeMarket() {
  MarketHeader = MarketHeaderRecord{};
  MarketHeader.activity = 2;
  MarketHeader.newsStrength = 2;
  MarketHeader.lastPlayer = "Somebody";
  MarketHeader.sessionNumber = 1;
  SetVolatility();
  for (int k = 1; k <= kStockCount; ++k) {
    StockEntry& s = StockTable[k];
    s = StockEntry{};
    s.name = "STOCK" + std::to_string(k);
    s.quote = s.high = s.low = static_cast<int16_t>(40 + k);
    s.issued = 100000;
    s.available = 100000;
  }
  MarketHeader.baseValue = MarketValue();
  std::ofstream("stock.dat", std::ios::binary | std::ios::trunc) << MarketFileText();
  std::ofstream("Users.Dat", std::ios::binary | std::ios::trunc);
}

struct Samples {
  std::vector<double> trades;
  std::vector<double> turns;
  int refused = 0;
  int failed = 0;
};

// One node's run: its own player, trading its own stock and turning the
// market, until the end time.
void runNode(int node, double endMicros, double periodMicros, const std::string& out) {
  CallerInfo.FullName = "Node " + std::to_string(node);
  OpenUserFile();
  LoadMarket();
  bool isNew = false;
  if (TakePlayerRecord(CallerInfo.FullName, isNew) != 0) _exit(2);
  LoadAccountFields();
  SeedRandom(node);
  const int16_t stock = static_cast<int16_t>(node % kStockCount + 1);
  Samples samples;
  // Callers do not type in step: each node starts at its own moment of the
  // period.
  double next = nowMicros() + periodMicros * ((node * 37) % 64) / 64.0;
  for (bool buy = true; nowMicros() < endMicros; buy = !buy) {
    (void)Market().Refresh();
    const TradeOrder order{buy ? TradeSide::Buy : TradeSide::Sell, stock, 1,
                           StockTable[stock].quote};
    const double start = nowMicros();
    const CommitResult result = Market().CommitTrade(order);
    samples.trades.push_back(nowMicros() - start);
    samples.refused += result.outcome == CommitOutcome::Refused;
    samples.failed += result.outcome == CommitOutcome::Failed;
    // A refused sale (the quote moved) leaves the share held: sell again.
    if (!result.Made()) buy = !buy;
    (void)Market().Refresh();
    const double turnStart = nowMicros();
    (void)Market().CommitTurn(VisitTurn());
    samples.turns.push_back(nowMicros() - turnStart);
    next += periodMicros;
    const double wait = next - nowMicros();
    if (wait > 0) std::this_thread::sleep_for(std::chrono::duration<double, std::micro>(wait));
  }
  std::ofstream file(out);
  file << samples.refused << " " << samples.failed << "\n";
  for (double t : samples.trades) file << "T " << t << "\n";
  for (double t : samples.turns) file << "M " << t << "\n";
  CloseUserFile();
}

double percentile(std::vector<double>& values, double p) {
  if (values.empty()) return 0;
  std::sort(values.begin(), values.end());
  const size_t at =
      std::min(values.size() - 1, static_cast<size_t>(p * static_cast<double>(values.size())));
  return values[at];
}

// The nodes started together for the seconds given; prints the figures.
void runNodes(int nodes, double seconds, double periodMicros, const char* how) {
  writeMarket();
  const double end = nowMicros() + seconds * 1e6;
  std::vector<pid_t> children;
  for (int i = 0; i < nodes; ++i) {
    const pid_t child = fork();
    if (child == 0) {
      runNode(i + 1, end, periodMicros, "node" + std::to_string(i + 1) + ".out");
      _exit(0);
    }
    children.push_back(child);
  }
  for (pid_t child : children) waitpid(child, nullptr, 0);
  Samples all;
  for (int i = 0; i < nodes; ++i) {
    std::ifstream in("node" + std::to_string(i + 1) + ".out");
    int refused = 0, failed = 0;
    in >> refused >> failed;
    all.refused += refused;
    all.failed += failed;
    std::string kind;
    double t = 0;
    while (in >> kind >> t) (kind == "T" ? all.trades : all.turns).push_back(t);
  }
  const size_t trades = all.trades.size();
  std::printf("%2d node%s, %s: %zu trades in %.0f s (%d refused: the quote moved; %d failed)\n",
              nodes, nodes == 1 ? "" : "s", how, trades, seconds, all.refused, all.failed);
  std::printf("    trade commit p50 %.2f ms, p99 %.2f ms, max %.2f ms\n",
              percentile(all.trades, 0.5) / 1000, percentile(all.trades, 0.99) / 1000,
              percentile(all.trades, 1.0) / 1000);
  std::printf("    turn commit  p50 %.2f ms, p99 %.2f ms, max %.2f ms\n",
              percentile(all.turns, 0.5) / 1000, percentile(all.turns, 0.99) / 1000,
              percentile(all.turns, 1.0) / 1000);
  std::fflush(stdout);
}

}  // namespace

int main(int argc, char** argv) {
  const double seconds = argc > 1 ? std::atof(argv[1]) : 20;
  std::vector<int> counts;
  // On the disk by default, as a BBS's door directory is: every commit is
  // flushed there.
  std::string parent = "/var/tmp";
  for (int i = 2; i < argc; ++i) {
    if (argv[i][0] == '/') {
      parent = argv[i];
    } else {
      counts.push_back(std::atoi(argv[i]));
    }
  }
  if (counts.empty()) counts = {1, 64};
  std::string dir = parent + "/trade_commits.XXXXXX";
  std::vector<char> pattern(dir.begin(), dir.end());
  pattern.push_back('\0');
  if (mkdtemp(pattern.data()) == nullptr || chdir(pattern.data()) != 0) return 1;
  CallerInfo.LocalMode = 1;
  CallerInfo.LocalDisplay = 0;
  BulletinBaseName = "Tickora";
  std::printf("trade commits in %s\n", pattern.data());
  for (int nodes : counts) {
    if (nodes == 1) {
      runNodes(1, seconds, 0, "back to back");
    } else {
      runNodes(nodes, seconds, 300000, "a trade every 300 ms each");
      runNodes(nodes, seconds, 0, "as fast as they can");
    }
  }
  const std::string cleanup = std::string("rm -rf '") + pattern.data() + "'";
  return std::system(cleanup.c_str()) == 0 ? 0 : 1;
}
