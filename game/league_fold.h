// The league's market as the fold of its log: every board applies the same
// events in the stream's order through the market's own rules and reaches
// the same market and the same accounts.
//
// Every event is checked the same way on every board before anything is
// applied: its text, its subject (a board's events on that board's own
// subject alone), its game, its board among the league's boards, and for a
// trade the rules' own checks against the market and the player's account
// as the fold holds them at the event's place, with the quote the caller
// accepted. What fails is refused: logged, never applied. A board's events
// change only that board's accounts, so no board can change another's.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "game/accounts.h"
#include "game/league_events.h"
#include "game/market.h"
#include "game/market_rules.h"

struct LeagueVerdict {
  bool applied = false;
  // A refused trade: the rules' message, with the figures at its place.
  TradeRefusal refusal;
  // Why it was refused, for the log ("" when applied).
  std::string reason;
};

// A player of some board as the league knows it: the name its events carry
// and its account.
struct LeaguePlayer {
  std::string name;
  PlayerAccountRecord account;
};

// One refused event, for the board's log.
struct LeagueRefusal {
  uint64_t sequence = 0;
  int64_t time = 0;
  std::string line;
};

class LeagueFold {
 public:
  // The fold of the league named `league`. The verdicts of the latest
  // events are kept for the boards that published them to take.
  explicit LeagueFold(std::string league);

  // Applies the event stored at `sequence`. An event at or before the last
  // folded sequence changes nothing (read twice after a reconnection).
  void Apply(uint64_t sequence, int64_t time, std::string_view subject, std::string_view data);
  // Forgets everything folded (a new game found, or a fold read from a file
  // that does not belong to the log).
  void Reset();

  // The checks a trade meets at the market's place now; empty when it may
  // go ahead. The fold applies exactly these at the trade's place.
  TradeRefusal CheckTrade(const std::string& board, const std::string& player,
                          const TradeOrder& order) const;
  // The verdict on the event at `sequence`, once folded, taken once; false
  // when there is none (or it is long past).
  bool TakeVerdict(uint64_t sequence, LeagueVerdict& verdict);
  // Refused events folded since the last call.
  std::vector<LeagueRefusal> TakeRefusals();

  // The player's account, a new one when the player has no events yet.
  PlayerAccountRecord Account(const std::string& board, const std::string& player) const;
  // Shares available plus all holdings equal the shares issued for every
  // stock, the owners are the accounts that hold shares, and nothing is
  // below 0. "" or what is wrong.
  std::string InvariantProblem() const;

  // The fold as a text and back (the board's copy in its door directory).
  std::string SnapshotText() const;
  bool ReadSnapshot(std::string_view text);

  bool HasGame() const { return !game_.empty(); }
  const std::string& Game() const { return game_; }
  uint64_t GameSequence() const { return gameSequence_; }
  uint64_t Sequence() const { return sequence_; }
  int64_t Time() const { return time_; }
  const std::vector<std::string>& Boards() const { return boards_; }
  const MarketHeaderRecord& Header() const { return header_; }
  const StockTableRecord& Table() const { return table_; }
  const std::string& League() const { return league_; }
  // Board -> player key -> player.
  using Players = std::map<std::string, std::map<std::string, LeaguePlayer>>;
  const Players& AllPlayers() const { return players_; }

 private:
  LeagueVerdict apply(std::string_view subject, std::string_view data, std::string& board);
  // An event on one board's subject (rest is the subject after the league's
  // prefix): a trade, a turn, a session, a restart or a visit.
  LeagueVerdict boardEvent(const LeagueEvent& event, std::string_view rest, std::string& board);
  LeagueVerdict startGame(const LeagueEvent& event);
  LeagueVerdict changeBoards(const LeagueEvent& event);
  LeagueVerdict trade(const LeagueEvent& event);
  LeagueVerdict turn(const LeagueEvent& event);
  LeagueVerdict restart(const LeagueEvent& event);
  LeagueVerdict visit(const LeagueEvent& event);
  bool isBoard(const std::string& board) const;

  std::string league_;
  std::string game_;
  uint64_t gameSequence_ = 0;
  uint64_t applying_ = 0;  // the sequence of the event being applied
  uint64_t sequence_ = 0;
  int64_t time_ = 0;
  std::vector<std::string> boards_;
  MarketHeaderRecord header_;
  StockTableRecord table_;
  Players players_;
  std::map<uint64_t, LeagueVerdict> verdicts_;
  std::vector<LeagueRefusal> refusals_;
};

// The key a player's account is found by (the name compared as Users.Dat
// compares it).
std::string LeaguePlayerKey(std::string_view name);
