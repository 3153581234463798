// The market of the door directory's files. Every operation reads stock.dat
// (and the player's record) under the lock of the shared files as another
// node may just have left them, so the checks of a trade see the shares and
// the cash as they are at that moment and no two nodes can sell the same
// share. A commit is safe once its journal is in place: a fault after that
// point leaves the journal, which whoever takes the lock next completes
// before anything else, so the commit is made all the same.
#include "game/file_market.h"

#include <sys/stat.h>

#include <cstring>

#include "bulletin/top_ten.h"
#include "door/error_text.h"
#include "door/state.h"
#include "game/caller_notices.h"
#include "game/market.h"
#include "game/market_view.h"
#include "platform/clock.h"
#include "platform/file_lock.h"
#include "platform/files.h"
#include "platform/journal.h"
#include "platform/system_calls.h"
#include "records/caller_info.h"

namespace {

// A record that holds another player's name (the file was edited): this
// account is not there any more.
constexpr int kBadRecordNumber = 63;
constexpr int kTopTenReading = 1000;
constexpr int kTopTenWriting = 9910;

// The journal's identity: a journal another program left is not the game's
// to complete.
constexpr const char* kGameIdentity = "Tickora";
// The longest line the game's text files can have: names come from drop
// files, and no BBS gives one of this length.
constexpr long long kLongestLine = 4096;
// The top-ten files' lines: the data file's 11; a bulletin's 14, and one more
// for each place whose long name pushes its score to the next line.
constexpr long long kTopTenDataLines = 11;
constexpr long long kBulletinLines = 24;
constexpr long long kMaxPlayers = 32767;

long long textBound(long long lines) { return lines * (kLongestLine + 2); }

// The market, and the player's account when asked for, as the files hold
// them under the lock.
struct FilesNow {
  std::string marketText;  // stock.dat as read
  MarketHeaderRecord header;
  StockTableRecord table;
  bool withAccount = false;
  PlayerRecord record{};
  PlayerAccountRecord account;
};

CommitResult failed(int error, const char* what) {
  // A lock not had in time is a market busy with other nodes, not a fault.
  return CommitResult::Failed(error == kLockBusy ? std::string(kMarketBusyLine)
                                                 : std::string("The Market Could Not Be ") + what +
                                                       " (" + ErrorText(error) + ")",
                              error);
}

int readMarket(FilesNow& now) {
  int err = ReadWholeFile(kStockFileName, now.marketText);
  if (err == 0) err = ParseMarketInto(now.marketText, now.header, now.table);
  return err;
}

int readAccount(FilesNow& now) {
  const int16_t number = PlayerAccount.recordNumber;
  int err = ReadRecordAt(UserFile, PlayerRecordOffset(number), &now.record, sizeof now.record);
  if (err != 0) return err;
  const std::string_view name(now.record.name, kPlayerNameWidth);
  const std::string_view caller = std::string_view(CallerInfo.FullName).substr(0, kPlayerNameWidth);
  if (PlayerNameKey(name) != PlayerNameKey(caller)) return kBadRecordNumber;
  now.withAccount = true;
  now.account = AccountOfRecord(now.record, number);
  return 0;
}

int readAll(FilesNow& now, bool withAccount) {
  int err = readMarket(now);
  if (err == 0 && withAccount) err = readAccount(now);
  return err;
}

// What the files hold becomes what the game shows.
void adopt(const FilesNow& now, bool keepVolatility = true) {
  AdoptMarket(now.header, now.table, keepVolatility);
  if (now.withAccount) PlayerAccount = now.account;
}

std::string recordBytes(const PlayerRecord& record) {
  return std::string(reinterpret_cast<const char*>(&record), sizeof record);
}

bool journalInPlace() {
  struct stat info {};
  return Sys().lstat(ResolveDosPath(kSharedJournalFile).c_str(), &info) == 0;
}

// The outcome of writing a journal: made when it was written whole, or when
// a fault came once the journal was in place (it is completed later).
CommitResult journalOutcome(const JournalResult& written) {
  if (written.error == 0) return {};
  if (!journalInPlace()) return failed(written.error, "Saved");
  CommitResult result;
  result.error = written.error;
  return result;
}

Journal marketAndRecord(const FilesNow& now) {
  return {JournalFile(ResolveDosPath(kStockFileName), MarketFileTextOf(now.header, now.table)),
          JournalRecord(ResolveDosPath(kUserFileName), PlayerRecordOffset(now.account.recordNumber),
                        recordBytes(now.record))};
}

// What a change decides on the files as they are now: refused (with the
// message, or none), failed with a run-time error, or made.
struct Decision {
  bool refused = false;
  TradeRefusal refusal;
  int error = 0;
};

// A change of the market and the player's account, checked and made on the
// files as they are now and written as one.
template <typename Change>
CommitResult commitWithAccount(Change&& change) {
  SharedFilesLock lock;
  FilesNow now;
  int err = lock.Take();
  if (err == 0) err = readAll(now, true);
  if (err != 0) return failed(err, "Read");
  FilesNow after = now;
  const Decision decision = change(after);
  if (decision.refused || decision.error != 0) {
    adopt(now);
    return decision.refused ? CommitResult::Refused(decision.refusal)
                            : failed(decision.error, "Saved");
  }
  after.record = RecordWithAccount(after.record, after.account);
  CommitResult result = journalOutcome(CommitJournal(marketAndRecord(after)));
  adopt(result.Made() ? after : now);
  return result;
}

// A change of the market alone, replacing stock.dat whole.
template <typename Change>
CommitResult commitMarket(Change&& change, bool keepVolatility) {
  SharedFilesLock lock;
  FilesNow now;
  int err = lock.Take();
  if (err == 0) err = readMarket(now);
  if (err != 0) return failed(err, "Read");
  FilesNow after = now;
  err = change(after);
  // A turn that moved nothing leaves the file as it is.
  const std::string text = err == 0 ? MarketFileTextOf(after.header, after.table) : "";
  if (err == 0 && text != now.marketText) err = WriteFileAtomically(kStockFileName, text);
  if (err != 0) {
    adopt(now);
    return failed(err, "Saved");
  }
  adopt(after, keepVolatility);
  return {};
}

}  // namespace

std::vector<std::string> SharedGameFiles() {
  std::vector<std::string> names{kStockFileName};
  for (std::string& name : TopTenFileNames()) names.push_back(std::move(name));
  return names;
}

JournalRules GameJournalRules() {
  const std::string plain = BulletinBaseName + ".BLT";
  return {kGameIdentity,
          {
              {kStockFileName, JournalEntry::Kind::File, textBound(kStockFileValues), 0},
              {kUserFileName, JournalEntry::Kind::Record, kPlayerRecordSize, kMaxPlayers},
              {TopTenDataFileName(), JournalEntry::Kind::File, textBound(kTopTenDataLines), 0},
              {plain, JournalEntry::Kind::File, textBound(kBulletinLines), 0},
              {AnsiBulletinName(plain), JournalEntry::Kind::File, textBound(kBulletinLines), 0},
          }};
}

void UseGameJournalRules() { SetJournalRules(GameJournalRules()); }

PlayerAccountRecord AccountOfRecord(const PlayerRecord& record, int16_t recordNumber) {
  PlayerAccountRecord account;
  account.recordNumber = recordNumber;
  account.skillLevel = record.skillLevel;
  account.cash = record.cash;
  account.stockValue = record.stockValue;
  account.lastVisit.assign(record.lastVisit, sizeof record.lastVisit);
  // Field by field: the record's fields are packed.
  for (int k = 1; k <= kStockCount; ++k) {
    account.holdings[k].shares = record.holdings[k - 1].shares;
    account.holdings[k].cost = record.holdings[k - 1].cost;
  }
  account.companyCount = CompaniesHeldOn(account);
  return account;
}

PlayerRecord RecordWithAccount(const PlayerRecord& record, const PlayerAccountRecord& account) {
  PlayerRecord updated = record;
  updated.skillLevel = account.skillLevel;
  updated.cash = account.cash;
  for (int k = 1; k <= kStockCount; ++k) {
    updated.holdings[k - 1].shares = account.holdings[k].shares;
    updated.holdings[k - 1].cost = account.holdings[k].cost;
  }
  return updated;
}

CommitResult FileMarket::OpenVisit() {
  SharedFilesLock lock;
  std::string bytes;
  // The first take of a run also clears what killed saves left beside the
  // game's files.
  int err = lock.Take(SharedGameFiles());
  if (err == 0) err = ReadWholeFile(kStockFileName, bytes);
  lock.Release();
  if (err == 0) err = ParseMarketText(bytes);
  if (err != 0) return failed(err, "Read");
  return {};
}

CommitResult FileMarket::Refresh() {
  SharedFilesLock lock;
  FilesNow now;
  int err = lock.Take();
  if (err == 0) err = readAll(now, PlayerAccount.recordNumber > 0);
  lock.Release();
  if (err != 0) return failed(err, "Read");
  adopt(now);
  return {};
}

CommitResult FileMarket::CommitSessionStart(const DrawSource& draw) {
  return commitMarket(
      [&](FilesNow& after) {
        StartSessionOn(after.header, draw);
        return 0;
      },
      false);
}

CommitResult FileMarket::CommitTurn(const TurnInput& turn) {
  return commitMarket(
      [&](FilesNow& after) { return MovePricesOn(after.header, after.table, turn); }, true);
}

CommitResult FileMarket::CommitTrade(const TradeOrder& order) {
  return commitWithAccount([&](FilesNow& after) {
    Decision decision;
    decision.refusal = CheckTradeOn(after.table, after.account, order);
    decision.refused = !decision.refusal.message.empty();
    if (!decision.refused) decision.error = MakeTradeOn(after.table, after.account, order);
    return decision;
  });
}

CommitResult FileMarket::CommitRestart(RestartKind kind) {
  return commitWithAccount([&](FilesNow& after) {
    Decision decision;
    // A goal that the market as it is now no longer gives is no goal.
    decision.refused = kind == RestartKind::Goal && !GoalReachedOn(after.table, after.account);
    if (!decision.refused) {
      decision.error =
          RestartWithSkillOn(after.table, after.account, kind == RestartKind::Goal ? 1 : -1);
    }
    return decision;
  });
}

namespace {

// The player's record as the ending leaves it (the name the game played
// under, the stock value at the market's quotes, today's date), added to the
// journal; the account and the record take it too.
int journalEndingRecord(const StockTableRecord& table, PlayerAccountRecord& account,
                        PlayerRecord& record, Journal& journal) {
  int32_t value = 0;
  if (const int err = StockValueOn(table, account, value); err != 0) return err;
  PlayerRecord updated = RecordWithAccount(record, account);
  const std::string name = PlayerNameField(CallerInfo.FullName);
  std::memcpy(updated.name, name.data(), kPlayerNameWidth);
  updated.stockValue = value;
  std::string date = ReadClock().date.substr(0, sizeof updated.lastVisit);
  date.resize(sizeof updated.lastVisit, ' ');
  std::memcpy(updated.lastVisit, date.data(), sizeof updated.lastVisit);
  journal.push_back(JournalRecord(ResolveDosPath(kUserFileName),
                                  PlayerRecordOffset(account.recordNumber), recordBytes(updated)));
  record = updated;
  account.stockValue = value;
  account.lastVisit = date;
  return 0;
}

}  // namespace

CommitResult CommitEnding(PlayerAccountRecord* account, PlayerRecord& record,
                          const EndingMarket& market) {
  Journal journal;
  if (account != nullptr) {
    TopTenFiles files;
    const int err = MergeTopTen(static_cast<double>(account->skillLevel), ReadClock(), files);
    if (err != 0) {
      CommitResult result = failed(err, "Saved");
      result.topTenPosition = kTopTenReading;
      return result;
    }
    journal = TopTenJournal(files);
  }
  // Bulletins the list names by a path outside the door directory are no
  // journal's to write: they go first, on their own.
  const Journal outside = TakeEntriesOutsideRules(journal);
  const size_t topTenEntries = journal.size();
  StockTableRecord table;
  if (const int err = market(journal, table); err != 0) return failed(err, "Saved");
  if (account != nullptr) {
    if (const int err = journalEndingRecord(table, *account, record, journal); err != 0) {
      return failed(err, "Saved");
    }
  }
  if (const JournalResult written = ApplyJournal(outside); written.error != 0) {
    CommitResult result = failed(written.error, "Saved");
    result.topTenPosition = kTopTenWriting;
    return result;
  }
  const JournalResult written = CommitJournal(journal);
  CommitResult result = journalOutcome(written);
  // The journal itself is the ending's first write, the list's when it has
  // one, as the list was written first before.
  const size_t entry = written.entry < 0 ? 0 : static_cast<size_t>(written.entry);
  if (written.error != 0 && entry < topTenEntries) result.topTenPosition = kTopTenWriting;
  return result;
}

CommitResult FileMarket::EndVisit(bool accountLoaded) {
  SharedFilesLock lock;
  FilesNow now;
  int err = lock.Take();
  if (err == 0 && accountLoaded) err = readAccount(now);
  if (err != 0) return failed(err, "Saved");
  const CommitResult result =
      CommitEnding(accountLoaded ? &now.account : nullptr, now.record,
                   [&](Journal& journal, StockTableRecord& table) {
                     if (const int readErr = readMarket(now); readErr != 0) return readErr;
                     now.header.lastPlayer = CallerInfo.FullName;
                     journal.push_back(JournalFile(ResolveDosPath(kStockFileName),
                                                   MarketFileTextOf(now.header, now.table)));
                     table = now.table;
                     return 0;
                   });
  if (result.Made()) adopt(now);
  return result;
}
