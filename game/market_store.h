// The market the game plays in, behind one narrow interface: the market and
// the player's account as they are now, a trade, a turn, a session start, a
// restart, and the end of a visit. Every commit is checked against the market
// as the store holds it at that moment and is all or none with the player's
// record. It is Made, Refused (someone was first, or the figures as they are
// now do not allow it: the game's own refusal messages) or Failed (the store
// cannot be had: one line for the caller, nothing half made).
//
// Two kinds: the door directory's files (stock.dat and Users.Dat under the
// lock of the shared files, through the journal), and a league of several
// boards whose market is the fold of one ordered log of events.
//
// Nothing here draws on the screen; the game tells the caller what a result
// says. Nothing above this interface keeps a private copy of the market
// between two draws: MarketHeader, StockTable and PlayerAccount are what the
// last Refresh or commit left, and every screen starts with a Refresh.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>

#include "game/market.h"
#include "game/market_rules.h"

enum class CommitOutcome { Made, Refused, Failed };

struct CommitResult {
  CommitOutcome outcome = CommitOutcome::Made;
  // Refused: the message and its colour, with the figures as they are now.
  TradeRefusal refusal;
  // Failed: the one line the caller is told, and the run-time error number
  // behind it where there is one (0 for a market that is busy or cannot be
  // reached). A commit that is Made may carry an error too: a fault met
  // after the commit was safe (the next holder of the market completes it),
  // which is logged but changes nothing for the caller.
  std::string failure;
  int error = 0;
  // A failure of the top-ten list at the end of a visit: the list's position
  // it is reported at (0 for every other failure).
  int topTenPosition = 0;
  bool Made() const { return outcome == CommitOutcome::Made; }

  static CommitResult Refused(const TradeRefusal& refusal) {
    CommitResult result;
    result.outcome = CommitOutcome::Refused;
    result.refusal = refusal;
    return result;
  }
  static CommitResult Failed(std::string line, int error = 0) {
    CommitResult result;
    result.outcome = CommitOutcome::Failed;
    result.failure = std::move(line);
    result.error = error;
    return result;
  }
};

enum class RestartKind { Goal, Reset };

class MarketStore {
 public:
  virtual ~MarketStore() = default;

  // The start of a visit: the market is read (completing whatever a killed
  // node left), MarketHeader and StockTable filled, the opening quotes and
  // averages taken. A market that cannot be read is Failed.
  virtual CommitResult OpenVisit() = 0;
  // The market, and the account of PlayerAccount.recordNumber once one is
  // loaded, as the store holds them now, into MarketHeader, StockTable and
  // PlayerAccount (this visit's opening quotes and averages kept; the company
  // count is the account's stocks held, as trading keeps it).
  virtual CommitResult Refresh() = 0;
  // A new market session (sessionNumber + 1, activity and news strength
  // drawn from `draw`).
  virtual CommitResult CommitSessionStart(const DrawSource& draw) = 0;
  virtual CommitResult CommitTrade(const TradeOrder& order) = 0;
  // One turn's price moves on the market as it is now.
  virtual CommitResult CommitTurn(const TurnInput& turn) = 0;
  // The goal reached (skill + 1) or a confirmed reset (skill - 1): the account
  // starts again, its shares go back to the market, and every stock's high
  // and low start again from its quote. The goal is Refused (with no
  // message) when the account as it is now no longer reaches it.
  virtual CommitResult CommitRestart(RestartKind kind) = 0;
  // The ending of a visit that quits: the last player, the player's record
  // (date, stock value) and the top-ten list, as one. A visit that the door
  // layer ends has nothing left to save: every trade was committed when made.
  virtual CommitResult EndVisit(bool accountLoaded) = 0;
  // What the caller must know of the market the screens show, in one line:
  // "" when it is the market as it is now (the files' always is), else why
  // it is not and how old it is.
  virtual std::string MarketNotice() const { return ""; }
};

// The market of this run: the door directory's files unless the door
// directory holds a league's configuration (ChooseMarketStore).
MarketStore& Market();
// Reads the door directory's LEAGUE.CFG: a valid one makes the league's
// market this run's, none leaves the files'. Answers "" or the problem of a
// file that is not valid, naming its line; nothing connects then.
std::string ChooseMarketStore();
// Tests put another store in its place (nullptr returns to the default).
void SetMarketStore(std::unique_ptr<MarketStore> store);
