// The tools talk to the servers through the tools' session (bounded,
// blocking calls); the events they publish are built and checked by the
// same code as every board's fold.
#include "game/league_tools.h"

#include "game/league_events.h"
#include "game/league_fold.h"
#include "game/league_market.h"
#include "game/market.h"
#include "league/league_config.h"
#include "league/league_session.h"
#include "platform/files.h"
#include "platform/system_calls.h"

namespace {

// Sixteen hex digits hold the largest 64-bit value, and the seventeenth character is the
// terminator, so the text is never cut short. There is no padding: 255 gives "ff" and 0 gives "0".
std::string hex(unsigned long long value) {
  char text[17];
  std::snprintf(text, sizeof text, "%llx", value);
  return text;
}

// Joins the clock's seconds and nanoseconds and, after a dash, the process id, each in hex.
// Seconds 16, nanoseconds 2 and process 31 give "102-1f". The process id keeps apart two tools on
// one machine that read the same time.
std::string uniqueSuffix() {
  timespec now{};
  Sys().clock_gettime(CLOCK_REALTIME, &now);
  return hex(static_cast<unsigned long long>(now.tv_sec)) +
         hex(static_cast<unsigned long long>(now.tv_nsec)) + "-" +
         hex(static_cast<unsigned long long>(Sys().getpid()));
}

// Puts the operator's text into a made-up boards event and runs the event decoder on it, so a list
// is taken here exactly when the decoder takes it. The game id "x" is filler. On failure `boards`
// is left as it was and the message is added to `out`.
bool readBoards(const std::string& text, std::vector<std::string>& boards, std::string& out) {
  LeagueEvent probe;
  const std::string line = "tickora-league 1\nkind=boards\ngame=x\nboards=" + text + "\n";
  if (!DecodeLeagueEvent(line, probe).empty()) {
    out +=
        "The boards must be 1 to 64 different names of 1 to 20 letters and digits, separated by "
        "commas.\n";
    return false;
  }
  boards = probe.boards;
  return true;
}

// The check's report: each step is a line marked ok or FAIL, and any
// failure fails the check as a whole.
struct CheckReport {
  // A reference to the caller's text, so lines that are neither ok nor FAIL can be added straight
  // to it without touching the result.
  std::string& out;
  bool ok = true;

  void say(bool good, const std::string& line) {
    out += std::string(good ? "ok    " : "FAIL  ") + line + "\n";
    // Once false it stays false: a later good step cannot hide an earlier failure.
    ok = ok && good;
  }
};

bool checkConnect(const LeagueConfig& config, LeagueSession& session, CheckReport& report) {
  if (std::string problem = session.Connect(); !problem.empty()) {
    // A refused login and an unreachable server need different fixes, so
    // the sysop is told which one it was.
    const bool refused = problem.find("uthoriz") != std::string::npos;
    // The word is matched without its first letter, so "Authorization" and "authorization" both
    // count as a refused login. Any other problem text is reported as not reaching the servers.
    report.say(false, refused ? "log in: the servers refused this board's login (" + problem + ")"
                              : "reach the servers: " + problem);
    return false;
  }
  report.say(true, "reach the servers and log in (" + session.ConnectedServer() +
                       (config.Secure() ? ", TLS" : ", no TLS") + ")");
  return true;
}

// On success `facts` holds the log's last sequence, which checkFold later measures this board's
// fold against. On failure the whole check stops, so the facts are not used.
bool checkStream(const LeagueConfig& config, LeagueSession& session, LeagueStreamFacts& facts,
                 CheckReport& report) {
  if (std::string problem = session.Stream(facts); !problem.empty()) {
    report.say(false, "read the log " + config.StreamName() + ": " + problem);
    return false;
  }
  report.say(true, "read the log " + config.StreamName() + ": " + std::to_string(facts.messages) +
                       " events, the last at " + std::to_string(facts.lastSequence) + ", " +
                       std::to_string(facts.current) + " of " + std::to_string(facts.replicas) +
                       " servers holding it current");
  return true;
}

// The current game's id (empty when it cannot be read or there is none);
// its starting event is read too, since a game the fold cannot decode is
// as good as none.
std::string checkGame(LeagueSession& session, CheckReport& report) {
  std::string game;
  uint64_t gameSequence = 0;
  if (std::string problem = session.LastGame(game, gameSequence); !problem.empty()) {
    report.say(false, "read the game: " + problem);
    return game;
  }
  if (game.empty()) {
    report.say(false, "the league has no game yet (the operator starts one with --league-reset)");
    return game;
  }
  std::string subject;
  std::string data;
  LeagueEvent event;
  std::string problem = session.ReadEvent(gameSequence, subject, data);
  // Decoding waits for a successful read, so the problem reported is the first one met and not a
  // complaint about empty data.
  if (problem.empty()) problem = DecodeLeagueEvent(data, event);
  if (!problem.empty()) {
    report.say(false, "read the game's event " + std::to_string(gameSequence) + ": " + problem);
  } else {
    report.say(true, "the game " + game + " started at event " + std::to_string(gameSequence));
  }
  // The id is returned even when its starting event could not be read or decoded. The failure is
  // already in the report, and checkFold can still compare the id with the board's own fold.
  return game;
}

void checkPublish(const LeagueConfig& config, LeagueSession& session, CheckReport& report) {
  if (std::string problem = session.ProbePublish(config.BoardSubject()); !problem.empty()) {
    report.say(false, "publish on " + config.BoardSubject() + ": " + problem);
  } else {
    report.say(true,
               "publish on " + config.BoardSubject() + " (a probe the log turned away unstored)");
  }
}

// This board's own fold, against the log: how far behind it is, whether it
// adds up, and whether the game counts this board among its own.
void checkFold(const LeagueConfig& config, const std::string& game, const LeagueStreamFacts& facts,
               CheckReport& report) {
  // A missing or unreadable fold file is not a failure: the note goes to the text directly and the
  // check's result stands. The file is parsed only when the read returned 0.
  std::string bytes;
  LeagueFold fold(config.league);
  std::string currentAt;
  if (ReadWholeFile(kLeagueFoldFileName, bytes) != 0 || !ReadBoardFold(bytes, fold, currentAt)) {
    report.out +=
        "      this board has folded nothing yet: its next visit reads the game from its start\n";
    return;
  }
  if (fold.Game() != game) {
    report.out +=
        "      this board's fold is of another game: its next visit reads the game from its "
        "start\n";
    return;
  }
  // The sequences are unsigned, so the larger is tested first. With the log at 120 and the fold at
  // 115 the board is 5 behind; a fold at 125, saved by a visit after the facts were read, gives 0
  // instead of wrapping to a huge number.
  const uint64_t behind =
      facts.lastSequence > fold.Sequence() ? facts.lastSequence - fold.Sequence() : 0;
  report.out += "      this board's fold is at event " + std::to_string(fold.Sequence()) + ", " +
                std::to_string(behind) + " behind the log, last caught up at " + currentAt + "\n";
  const std::string problem = fold.InvariantProblem();
  report.say(problem.empty(), problem.empty()
                                  ? "this board's fold: every stock's shares add up to those issued"
                                  : "this board's fold does not add up: " + problem);
  bool member = false;
  for (const std::string& board : fold.Boards()) member = member || board == config.board;
  report.say(member, member ? "this board is one of the game's boards"
                            : "this board is not one of the game's boards: its events are refused");
}

bool check(const LeagueConfig& config, std::string& out) {
  CheckReport report{out};
  out += "League " + config.league + ", board " + config.board + "\n";
  LeagueSession session(config);
  // Without the servers or the log nothing further can be checked.
  if (!checkConnect(config, session, report)) return false;
  LeagueStreamFacts facts;
  if (!checkStream(config, session, facts, report)) return false;
  // From here a failure does not end the check: a league without a game still has its publishing
  // and this board's fold reported.
  const std::string game = checkGame(session, report);
  checkPublish(config, session, report);
  checkFold(config, game, facts, report);
  return report.ok;
}

// Builds the game's event, tries it on a local fold, and only then connects, so an unreadable
// market or a refused event leaves the league untouched.
bool reset(const LeagueConfig& config, const std::vector<std::string>& boards, std::string& out) {
  std::string market;
  if (int err = ReadWholeFile(kStockFileName, market); err != 0) {
    out +=
        "The opening market is read from stock.dat in this directory, which cannot be read "
        "(run-time error " +
        std::to_string(err) + ").\n";
    return false;
  }
  LeagueEvent event;
  event.kind = LeagueEventKind::Game;
  // This id also goes to Publish as the message's own id, so it has to differ from one reset to
  // the next.
  event.game = "g" + uniqueSuffix();
  event.boards = boards;
  event.market = market;
  const std::string data = EncodeLeagueEvent(event);
  // The event must be one every board's fold takes.
  LeagueFold fold(config.league);
  // A throwaway fold takes the event as if it were the first in the log. If it accepts, its game
  // becomes the new id; otherwise its first refusal tells the operator why.
  fold.Apply(1, 0, config.GameSubject(), data);
  if (fold.Game() != event.game) {
    std::vector<LeagueRefusal> refusals = fold.TakeRefusals();
    out +=
        "The game cannot start: " + (refusals.empty() ? std::string("?") : refusals[0].line) + "\n";
    return false;
  }
  LeagueSession session(config);
  std::string problem = session.Connect();
  // Three or more configured servers give three copies of the log; one or two give a single copy.
  const int replicas = config.servers.size() >= 3 ? 3 : 1;
  if (problem.empty()) problem = session.EnsureStream(replicas);
  uint64_t sequence = 0;
  if (problem.empty()) problem = session.Publish(config.GameSubject(), data, event.game, sequence);
  // The purge comes after the new game's event is stored, so a failed publish leaves the old
  // game's events in place. At sequence 1 there is nothing earlier to purge.
  if (problem.empty() && sequence > 1) problem = session.PurgeBefore(sequence);
  if (!problem.empty()) {
    out += "The game cannot start: " + problem + "\n";
    return false;
  }
  out += "Game " + event.game + " started at event " + std::to_string(sequence) + " of " +
         config.StreamName() + " with the boards ";
  for (size_t i = 0; i < boards.size(); ++i) out += (i == 0 ? "" : ", ") + boards[i];
  out += ".\n";
  return true;
}

// The current game's id is read from the log first, because the boards event must name the game it
// changes. Each step runs only while `problem` is empty, so the first failure skips the rest and
// is the one printed.
bool setBoards(const LeagueConfig& config, const std::vector<std::string>& boards,
               std::string& out) {
  LeagueSession session(config);
  std::string problem = session.Connect();
  std::string game;
  uint64_t gameSequence = 0;
  if (problem.empty()) problem = session.LastGame(game, gameSequence);
  if (problem.empty() && game.empty()) problem = "the league has no game yet";
  LeagueEvent event;
  event.kind = LeagueEventKind::Boards;
  event.game = game;
  event.boards = boards;
  uint64_t sequence = 0;
  if (problem.empty()) {
    // The "b" prefix keeps these message ids apart from the game ids, which begin with "g".
    problem = session.Publish(config.BoardsSubject(), EncodeLeagueEvent(event),
                              "b" + uniqueSuffix(), sequence);
  }
  if (!problem.empty()) {
    out += "The boards cannot be changed: " + problem + "\n";
    return false;
  }
  out += "The boards of game " + game + " from event " + std::to_string(sequence) + ": ";
  for (size_t i = 0; i < boards.size(); ++i) out += (i == 0 ? "" : ", ") + boards[i];
  out += ".\n";
  return true;
}

}  // namespace

// False means the arguments are not for these tools, and `out` and `failed` are left alone. True
// means the request was answered, even if the answer is a usage line or an error.
bool RunLeagueTool(const std::vector<std::string>& arguments, std::string& out, bool& failed) {
  if (arguments.empty()) return false;
  const std::string& option = arguments[0];
  if (option != "--league-check" && option != "--league-reset" && option != "--league-boards") {
    return false;
  }
  // Failure is assumed up front, so each early return below counts as failed; only a tool that ran
  // to success clears it.
  failed = true;
  const bool wantsBoards = option != "--league-check";
  // The count includes the option itself: two arguments with a board list, one for the check.
  if (arguments.size() != (wantsBoards ? 2u : 1u)) {
    out += wantsBoards ? "Usage: tickora " + option + " BOARD,BOARD,...\n"
                       : "Usage: tickora --league-check\n";
    return true;
  }
  const LeagueConfigResult config = ReadLeagueConfig();
  if (config.state == LeagueConfigState::Absent) {
    out += "There is no LEAGUE.CFG in this directory: this board plays the single-board game.\n";
    return true;
  }
  if (config.state == LeagueConfigState::Invalid) {
    out += config.problem + "\n";
    return true;
  }
  std::vector<std::string> boards;
  // The list is checked before anything is sent, and readBoards has already written the reason
  // when it refuses.
  if (wantsBoards && !readBoards(arguments[1], boards, out)) return true;
  if (option == "--league-check") failed = !check(config.config, out);
  if (option == "--league-reset") failed = !reset(config.config, boards, out);
  if (option == "--league-boards") failed = !setBoards(config.config, boards, out);
  return true;
}
