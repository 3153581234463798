// The market as the door directory's files hold it: stock.dat and the
// players' records in Users.Dat, shared by every node of the BBS. Each
// operation takes the lock of the shared files, reads the files as they are
// at that moment, applies the market's rules and, when anything changed,
// writes what changed before it lets go: stock.dat alone replaced whole, or
// stock.dat with the player's record (and at the end of a visit the top-ten
// files) as one through the journal. The lock is held for that one operation
// and never across the caller's input.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "game/accounts.h"
#include "game/market_store.h"
#include "platform/journal.h"

class FileMarket : public MarketStore {
 public:
  CommitResult OpenVisit() override;
  CommitResult Refresh() override;
  CommitResult CommitSessionStart(const DrawSource& draw) override;
  CommitResult CommitTrade(const TradeOrder& order) override;
  CommitResult CommitTurn(const TurnInput& turn) override;
  CommitResult CommitRestart(RestartKind kind) override;
  CommitResult EndVisit(bool accountLoaded) override;
};

// The game's files in the door directory whose temporaries a killed save
// may leave: stock.dat, the top-ten data file and the bulletins it names.
std::vector<std::string> SharedGameFiles();

// What a journal of the game may hold: the game's identity, and its files of
// the door directory by their own names, stock.dat (198 values), Users.Dat
// (records of 141 bytes, at most 32767), the top-ten data file and the two
// bulletins it names when it is new, each bounded by what it can hold.
// Bulletins named elsewhere are written on their own.
JournalRules GameJournalRules();
// Makes them the journal's rules (before the game first takes the lock).
void UseGameJournalRules();

// The account fields of a record as the game holds them, for the record's
// number; the company count is the stocks it holds.
PlayerAccountRecord AccountOfRecord(const PlayerRecord& record, int16_t recordNumber);
// The record with the account's skill level, cash and holdings; its name,
// date and stock value stay as they are.
PlayerRecord RecordWithAccount(const PlayerRecord& record, const PlayerAccountRecord& account);

// What the market adds to the ending's save: its own files for the journal,
// and the table the player's stock value is counted on. 0 or a run-time
// error number.
using EndingMarket = std::function<int(Journal& journal, StockTableRecord& table)>;
// The ending's save of the door directory's files, as one through the
// journal, for a caller that holds the lock of the shared files: the top-ten
// list with the account's skill level merged in (when an account is given),
// the market's files, and the player's record (`record` as read) with the
// account, the caller's name, the stock value and today's date. On success
// `record` and the account's stock value and last visit are as saved.
CommitResult CommitEnding(PlayerAccountRecord* account, PlayerRecord& record,
                          const EndingMarket& market);
