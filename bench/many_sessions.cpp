// Many sessions of the real game at once in one door directory (sixty-four
// unless told), on the real clock, each caller typing a key every tenth of a
// second (buying and selling one share at a time) for minutes; then each
// quits. Beside every game runs a bare poll()-and-echo program whose caller
// types at the same pace, so that the games' echo is compared with the bare
// echo's under the same load in the same run. Reports the doors' CPU time,
// the key-to-echo latency while all type (p50, p99, max) of the games and of
// the bare echoes and the ratio of their medians, each door's memory (VmRSS
// after login and at the end, VmHWM) and its growth over the run.
//
// The callers are played by several driver processes, each with its share of
// the sessions: one process reading hundreds of terminals would itself be
// the slowest part, and its queue what the latency measured.
//
//   many_sessions [seconds] [sessions] [drivers] [game]
//
// (default 180 s, 64 sessions, 8 drivers, the game this build made)
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "bench_common.h"
#include "nodes_support.h"

namespace {

using namespace game_e2e;

constexpr double kThinkSeconds = 0.1;

// One action of a caller: the keys, typed one by one, then the text that
// must arrive before the next action; echoes of the keys are timed.
struct Action {
  std::string keys;
  std::string waitFor;
  bool timeEcho;
};

std::vector<Action> EntryOf(bool returning) {
  std::vector<Action> entry = {{"", "to Continue", false}, {"\r", "to Continue", false}};
  if (returning) entry.push_back({"\r", "to Continue", false});
  entry.push_back({"\r", "<Q>uit", false});
  return entry;
}

// Buys one share of a stock and sells it again: the market stays as it was.
std::vector<Action> Round(int stock) {
  const std::string k = std::to_string(stock);
  return {{"b", "Enter Stock Number To Buy (0 = Exit)", true},
          {k + "\r", "Enter Number Shares Of", true},
          {"1\r", "Enter Stock Number To Buy (0 = Exit)", true},
          {"0\r", "<Q>uit", true},
          {"s", "Enter Stock Number To Sell (0 = Exit)", true},
          {k + "\r", "Enter Number Shares Of", true},
          {"1\r", "Enter Stock Number To Sell (0 = Exit)", true},
          {"0\r", "<Q>uit", true}};
}

// The bare echo's caller types a key and takes it back, over and over.
std::vector<Action> BareRound() { return {{"1", "1", true}, {"\b", "\b", true}}; }

struct Caller {
  Node node;  // its name, and the session of the game or the bare echo
  bool bare = false;
  int stock = 1;
  std::vector<Action> actions;
  size_t action = 0;
  size_t keyIndex = 0;  // next key of the action
  size_t mark = 0;      // where the action's answer is looked for
  double nextKeyAt = 0;
  double echoFrom = -1;  // a timed key is out, since then
  size_t echoMark = 0;
  bool atMenu = false;
  bool quitting = false;
  bool done = false;
  long rssAfterLogin = -1, rssAtEnd = -1, hwmAtEnd = -1;
  double cpu = 0;
};

double Percentile(std::vector<double> values, double p) {
  if (values.empty()) return 0;
  std::sort(values.begin(), values.end());
  const size_t at =
      std::min(values.size() - 1, static_cast<size_t>(p * static_cast<double>(values.size())));
  return values[at];
}

bool StartCaller(Caller& c, const std::string& doorDir, const std::string& game) {
  if (c.bare) {
    if (!StartBareEcho(c.node.door, CallerLine::SerialPort)) return false;
    c.mark = c.node.door.callerMark();
    return true;
  }
  return StartNode(c.node, doorDir, "", game);
}

// What the caller does after the action's answer came: at the menu the next
// round, or the end of the visit once the time is up.
void NextActions(Caller& c, bool timeIsUp) {
  if (c.bare) {
    if (timeIsUp) {
      c.done = true;
    } else {
      const std::vector<Action> round = BareRound();
      c.actions.insert(c.actions.end(), round.begin(), round.end());
    }
    return;
  }
  if (timeIsUp) {
    c.rssAtEnd = ProcessStatusField(c.node.door.pid(), "VmRSS");
    c.hwmAtEnd = ProcessStatusField(c.node.door.pid(), "VmHWM");
    c.cpu = ProcessCpuSeconds(c.node.door.pid());
    c.actions.push_back({"q", "Would you like to see the Top Ten List?", false});
    c.actions.push_back({"n", "", false});
    c.quitting = true;
  } else {
    const std::vector<Action> round = Round(c.stock);
    c.actions.insert(c.actions.end(), round.begin(), round.end());
  }
}

struct DriverResult {
  std::vector<double> gameEchoes, bareEchoes;
  std::vector<Caller*> games;
};

// Plays the callers until every game has quit; false when they did not
// finish in time.
bool Drive(std::vector<std::unique_ptr<Caller>>& callers, double seconds, DriverResult& result) {
  const double began = NowSeconds();
  double allAtMenuAt = -1;
  size_t left = callers.size();
  size_t games = 0, gamesAtMenu = 0;
  for (auto& c : callers) games += !c->bare;
  std::vector<pollfd> fds;
  std::vector<Caller*> polled;
  while (left > 0) {
    const double now = NowSeconds();
    if (now - began > seconds + 90) {
      for (auto& c : callers) {
        if (c->done || c->bare) continue;
        const std::string waiting =
            c->action < c->actions.size() ? c->actions[c->action].waitFor : "the end";
        std::fprintf(stderr, "%s waits for %s (action %zu, key %zu)\n%s\n", c->node.name.c_str(),
                     waiting.c_str(), c->action, c->keyIndex,
                     c->node.door.callerScreenDump().c_str());
        break;
      }
      return false;
    }
    // Wait on every terminal at once, until the next key is due.
    double wake = now + 0.05;
    fds.clear();
    polled.clear();
    for (auto& c : callers) {
      if (c->done) continue;
      if (c->nextKeyAt > now && c->nextKeyAt < wake) wake = c->nextKeyAt;
      polled.push_back(c.get());
      fds.push_back({c->node.door.callerMasterFd(), POLLIN, 0});
      fds.push_back({c->node.door.sysopMasterFd(), POLLIN, 0});
    }
    poll(fds.data(), fds.size(), std::max(0, static_cast<int>((wake - now) * 1000)));
    // The moment the answers were seen: what is read below came by then.
    const double seen = NowSeconds();

    for (size_t i = 0; i < polled.size(); ++i) {
      Caller& c = *polled[i];
      if (fds[2 * i].revents != 0 || fds[2 * i + 1].revents != 0) c.node.door.pump(0);
      if (c.echoFrom >= 0 && c.node.door.callerMark() > c.echoMark) {
        (c.bare ? result.bareEchoes : result.gameEchoes).push_back(seen - c.echoFrom);
        c.echoFrom = -1;
      }
      if (c.action >= c.actions.size()) {
        // The visit's end: the closing messages, then the exit.
        if (c.quitting && c.node.door.waitForCallerBytes("reloads.", 0, c.mark)) {
          c.node.door.waitForExit(30);
          c.done = true;
        }
        left -= c.done;
        continue;
      }
      const double t = NowSeconds();
      const Action& a = c.actions[c.action];
      if (c.keyIndex < a.keys.size()) {
        if (t < c.nextKeyAt) continue;
        // The bare echoes type while the games do.
        if (c.bare && allAtMenuAt < 0) continue;
        if (c.keyIndex == 0) c.mark = c.node.door.callerMark();
        if (a.timeEcho && c.echoFrom < 0) {
          c.echoFrom = t;
          c.echoMark = c.node.door.callerMark();
        }
        c.node.door.sendToCaller(a.keys.substr(c.keyIndex++, 1));
        c.nextKeyAt = t + kThinkSeconds;
        continue;
      }
      if (!c.node.door.waitForCallerBytes(a.waitFor, 0, c.mark)) continue;
      c.keyIndex = 0;
      ++c.action;
      if (c.action < c.actions.size() || c.quitting) continue;
      // At the menu (or, for a bare echo, at the end of its round): after
      // login the rounds begin; once the time is up each caller stops.
      if (!c.bare && !c.atMenu) {
        c.atMenu = true;
        c.rssAfterLogin = ProcessStatusField(c.node.door.pid(), "VmRSS");
        if (++gamesAtMenu == games) allAtMenuAt = t;
      }
      NextActions(c, allAtMenuAt >= 0 && t - allAtMenuAt >= seconds);
      left -= c.done;
    }
  }
  for (auto& c : callers) {
    if (!c->bare) result.games.push_back(c.get());
  }
  return true;
}

// A driver's findings, written for the parent: one value a line.
void WriteResult(const std::string& path, const DriverResult& r) {
  std::ofstream out(path);
  for (double e : r.gameEchoes) out << "g " << e << "\n";
  for (double e : r.bareEchoes) out << "b " << e << "\n";
  for (const Caller* c : r.games) {
    out << "m " << c->rssAfterLogin << " " << c->rssAtEnd << " " << c->hwmAtEnd << " " << c->cpu
        << "\n";
  }
}

struct Totals {
  std::vector<double> gameEchoes, bareEchoes, rssStart, rssEnd, hwm, growth;
  double cpu = 0;
};

void ReadResult(const std::string& path, Totals& t) {
  std::ifstream in(path);
  std::string kind;
  while (in >> kind) {
    if (kind == "m") {
      double start, end, hwm, cpu;
      in >> start >> end >> hwm >> cpu;
      t.rssStart.push_back(start);
      t.rssEnd.push_back(end);
      t.hwm.push_back(hwm);
      t.growth.push_back(end - start);
      t.cpu += cpu;
    } else {
      double e;
      in >> e;
      (kind == "g" ? t.gameEchoes : t.bareEchoes).push_back(e);
    }
  }
}

}  // namespace

int main(int argc, char** argv) {
  const double seconds = argc > 1 ? std::atof(argv[1]) : 180;
  const int sessions = argc > 2 ? std::atoi(argv[2]) : 64;
  const int drivers = std::max(1, std::min(sessions, argc > 3 ? std::atoi(argv[3]) : 8));
  const std::string game = argc > 4 ? argv[4] : GamePath();

  DoorSession shared;  // the door directory
  Market market = BuiltFromSeed(FixtureSeed());
  std::string users;
  for (int i = 0; i < sessions; i += 3) {
    Account a;
    a.name = "Returning " + std::to_string(i);
    users += RecordBytes(a);
  }
  PrepareGameFiles(shared, SavedText(market));
  shared.writeFile("Users.Dat", users);

  const double began = NowSeconds();
  std::vector<pid_t> children;
  for (int d = 0; d < drivers; ++d) {
    const pid_t pid = fork();
    if (pid < 0) return 1;
    if (pid > 0) {
      children.push_back(pid);
      continue;
    }
    std::vector<std::unique_ptr<Caller>> callers;
    for (int i = d; i < sessions; i += drivers) {
      auto c = std::make_unique<Caller>();
      c->node.returning = i % 3 == 0;
      c->node.name = (c->node.returning ? "Returning " : "Newcomer ") + std::to_string(i);
      c->stock = 1 + i % 24;
      c->actions = EntryOf(c->node.returning);
      auto b = std::make_unique<Caller>();
      b->bare = true;
      b->node.name = "Bare " + std::to_string(i);
      b->actions = BareRound();
      callers.push_back(std::move(c));
      callers.push_back(std::move(b));
    }
    for (auto& c : callers) {
      if (!StartCaller(*c, shared.dir(), game)) {
        callers.clear();
        _exit(1);
      }
    }
    DriverResult result;
    const bool ok = Drive(callers, seconds, result);
    WriteResult(shared.path("driver-" + std::to_string(d)), result);
    callers.clear();  // the bare echoes end with their sessions
    _exit(ok ? 0 : 1);
  }
  bool ok = true;
  for (pid_t pid : children) {
    int status = 0;
    waitpid(pid, &status, 0);
    ok = ok && WIFEXITED(status) && WEXITSTATUS(status) == 0;
  }
  const double ran = NowSeconds() - began;
  if (!ok) {
    std::fprintf(stderr, "some sessions did not finish\n");
    return 1;
  }
  Totals t;
  for (int d = 0; d < drivers; ++d) ReadResult(shared.path("driver-" + std::to_string(d)), t);

  const double game50 = Percentile(t.gameEchoes, 0.5);
  const double bare50 = Percentile(t.bareEchoes, 0.5);
  std::printf(
      "%d sessions at once, each typing a key every %.0f ms for %.0f s (%.0f s in all), %d "
      "drivers\n",
      sessions, kThinkSeconds * 1000, seconds, ran, drivers);
  std::printf("  doors' CPU: %.1f s in all, %.2f s per session, %.2f%% of one core per session\n",
              t.cpu, t.cpu / sessions, 100 * t.cpu / sessions / ran);
  std::printf(
      "  key to echo while all type, game (%zu keys): p50 %.3f ms, p99 %.3f ms, max %.2f ms\n",
      t.gameEchoes.size(), game50 * 1000, Percentile(t.gameEchoes, 0.99) * 1000,
      Percentile(t.gameEchoes, 1.0) * 1000);
  std::printf(
      "  key to echo while all type, bare echo (%zu keys): p50 %.3f ms, p99 %.3f ms, max %.2f ms\n",
      t.bareEchoes.size(), bare50 * 1000, Percentile(t.bareEchoes, 0.99) * 1000,
      Percentile(t.bareEchoes, 1.0) * 1000);
  std::printf("  game / bare echo, p50: %.2f\n", game50 / bare50);
  std::printf(
      "  memory per session: VmRSS %.0f kB after login, %.0f kB at the end (max %.0f kB); VmHWM "
      "%.0f kB (max %.0f kB)\n",
      Percentile(t.rssStart, 0.5), Percentile(t.rssEnd, 0.5), Percentile(t.rssEnd, 1.0),
      Percentile(t.hwm, 0.5), Percentile(t.hwm, 1.0));
  std::printf("  growth over the run: VmRSS %+.0f kB median, %+.0f kB at most\n",
              Percentile(t.growth, 0.5), Percentile(t.growth, 1.0));
  return 0;
}
