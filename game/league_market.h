// The league's market: the MarketStore of a board in a league, the fold of
// the league's log as this board reads it.
//
// A commit publishes its event and is decided where the log puts it: the
// board waits (a few seconds at most, in the door's own waits, so a hang-up
// or the caller's limits end it like any other wait) until its fold has
// reached its own event, and tells the caller the fold's verdict, the same
// verdict every board reaches. While the league cannot be reached, every
// commit is Failed, nothing is published, and the market shown is the last
// one this board folded, kept in LEAGUE.DAT in the door directory with the
// time it is from; when the league is back the board folds what it missed.
//
// The accounts live in the log: a player's cash, shares and skill level
// follow from the board's own accepted events, and Users.Dat is the
// board's copy of them, written after each commit and put right from the
// fold whenever it differs (a node killed between its event's acceptance
// and its write leaves nothing wrong for long).
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "game/league_fold.h"
#include "game/market_store.h"
#include "league/league_config.h"
#include "league/league_link.h"

extern const char* const kLeagueFoldFileName;  // LEAGUE.DAT
extern const char* const kLeagueLogFileName;   // LEAGUE.LOG
// The line a commit is Failed with while the league cannot be reached:
// nothing was sent.
extern const char* const kLeagueUnreachable;
// A commit whose event went out and whose answer never came: the log may
// still hold it, and the caller's next screens show it if it does.
extern const char* const kLeagueNoAnswer;
// What a visit that has no market to show at all is told (the league cannot
// be reached and this board has folded none of its game yet, or the league
// has no game).
extern const char* const kLeagueNoMarketLine;
extern const char* const kLeagueNoGameLine;

// How long a visit waits for the league: to catch up at its start, for a
// commit's event to be stored and folded, and for a screen's market while a
// board that was reconnected catches up.
constexpr double kLeagueOpenSeconds = 4;
constexpr double kLeagueCommitSeconds = 5;
constexpr double kLeagueRefreshSeconds = 2;

// LEAGUE.DAT: the fold and the time the board last knew it to be the
// league's market as it was then ("mm-dd-yyyy hh:mm:ss").
std::string BoardFoldText(const LeagueFold& fold, const std::string& currentAt);
// False when the bytes are no fold of this fold's league (the fold is left
// as it was then).
bool ReadBoardFold(std::string_view bytes, LeagueFold& fold, std::string& currentAt);

class LeagueMarket final : public MarketStore {
 public:
  explicit LeagueMarket(const LeagueConfig& config);
  ~LeagueMarket() override;

  CommitResult OpenVisit() override;
  CommitResult Refresh() override;
  CommitResult CommitSessionStart(const DrawSource& draw) override;
  CommitResult CommitTrade(const TradeOrder& order) override;
  CommitResult CommitTurn(const TurnInput& turn) override;
  CommitResult CommitRestart(RestartKind kind) override;
  CommitResult EndVisit(bool accountLoaded) override;
  std::string MarketNotice() const override;

  // Folds what has arrived and waits up to `seconds` (a poll point) until
  // the fold has caught up with the log; true when it has.
  bool CatchUp(double seconds);
  // Folds until the fold has reached the sequence, waiting up to `seconds`
  // (a poll point); true when it has.
  bool FoldUpTo(uint64_t sequence, double seconds);
  // Connected, reading the log, and caught up with it at least once.
  bool Reachable() const;
  const LeagueFold& Fold() const { return fold_; }
  LeagueLinkStatus LinkStatus() const;
  // Writes LEAGUE.DAT, the league's bulletins when the fold is newer than
  // the file's, and the refused events into LEAGUE.LOG; 0 or a run-time
  // error number.
  int SaveFold();

 private:
  struct Pending;
  void take();
  // The first open of a run: the fold this board saved read back, and the
  // link started at the event after it; the locking's error, else 0.
  int startLink();
  // Until the fold is caught up or no server can be reached.
  void waitToOpen();
  // Reachable, waiting for a fold that is catching up; false at once when
  // no server is reached.
  bool readyToCommit();
  bool waitUntil(double deadline, const std::function<bool()>& done);
  CommitResult publish(LeagueEvent event, LeagueVerdict& verdict);
  // A turn or a session start: published, folded, the market filled in.
  CommitResult commitMarketEvent(const LeagueEvent& event);
  // A trade or a restart of the player's account.
  CommitResult commitAccountEvent(LeagueEvent event);
  CommitResult notReached();
  void fillGlobals(bool visitStart, bool keepVolatility = true);
  PlayerAccountRecord accountNow();
  std::string playerName();
  int putAccountRight();
  std::string newEventId();
  // The sysop's log learns when the league is lost and when it is back.
  void noteReach();

  LeagueConfig config_;
  LeagueFold fold_;
  std::unique_ptr<LeagueLink> link_;
  std::unique_ptr<Pending> pending_;
  bool readingSeen_ = false;
  uint64_t readingLast_ = 0;
  bool caughtUp_ = false;
  // The last moment the fold was the league's market as it was then.
  std::string currentAt_;
  // What the screens show: whether it was current when filled in, and as
  // of when.
  bool shownCurrent_ = false;
  std::string shownAt_;
  bool toldReachable_ = true;
  int32_t nameRecord_ = 0;
  std::string name_;
  unsigned long counter_ = 0;
  double lastSave_ = 0;
  // The sequence LEAGUE.DAT holds, as this node last saved or found it.
  uint64_t savedSequence_ = 0;
};
