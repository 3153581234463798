// The ending's saves as one. Under the lock of the shared files the complete
// new contents of every file the ending writes are computed from the files
// as they are now (another node may just have saved): the three top-ten
// files, stock.dat and the player's record. The journal then writes them as
// one; a node killed on the way leaves the journal, which the next holder of
// the lock completes before it does anything else.
#include "game/ending_journal.h"

#include "bulletin/top_ten.h"
#include "door/door.h"
#include "game/accounts.h"
#include "game/market.h"
#include "platform/clock.h"
#include "platform/files.h"
#include "platform/journal.h"

namespace {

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

// Where a failure of the ending is reported.
struct EndingResult {
  int error = 0;
  bool inTopTen = false;
  int position = 0;
};

struct EndingSave {
  Journal journal;
  // Bulletins named by a path outside the door directory, written on their
  // own before the journal.
  Journal outside;
  size_t topTenEntries = 0;  // the first entries of the journal
  MarketHeaderRecord header;
  StockTableRecord table;
  PlayerRecord record{};
};

EndingResult prepareEnding(bool accountLoaded, EndingSave& save) {
  if (accountLoaded) {
    TopTenFiles files;
    const int err = MergeTopTen(static_cast<double>(PlayerAccount.skillLevel), ReadClock(), files);
    if (err != 0) return {err, true, kTopTenReading};
    save.journal = TopTenJournal(files);
    save.outside = TakeEntriesOutsideRules(save.journal);
    save.topTenEntries = save.journal.size();
  }
  std::string market;
  if (int err = MarketSaveText(save.header, save.table, market); err != 0) return {err, false, 0};
  save.journal.push_back(JournalFile(ResolveDosPath(kStockFileName), std::move(market)));
  if (accountLoaded) {
    if (int err = PlayerSaveRecord(save.record); err != 0) return {err, false, 0};
    save.journal.push_back(JournalRecord(ResolveDosPath(kUserFileName),
                                         PlayerRecordOffset(PlayerAccount.recordNumber),
                                         std::string(reinterpret_cast<const char*>(&save.record),
                                                     sizeof save.record)));
  }
  return {};
}

EndingResult commitEnding(const EndingSave& save) {
  if (const JournalResult outside = ApplyJournal(save.outside); outside.error != 0) {
    return {outside.error, true, kTopTenWriting};
  }
  const JournalResult result = CommitJournal(save.journal);
  if (result.error == 0) return {};
  // The journal itself is the ending's first write, the list's when it has
  // one, as the list was written first before.
  const size_t entry = result.entry < 0 ? 0 : static_cast<size_t>(result.entry);
  const bool inTopTen = entry < save.topTenEntries;
  return {result.error, inTopTen, inTopTen ? kTopTenWriting : 0};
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

void SaveEnding(bool accountLoaded) {
  SharedFilesLock lock;
  EndingSave save;
  EndingResult result;
  result.error = lock.Take(SharedGameFiles());
  if (result.error == 0) result = prepareEnding(accountLoaded, save);
  if (result.error == 0) result = commitEnding(save);
  // The report waits for the sysop: no other node waits with it.
  lock.Release();
  if (result.error != 0) {
    if (result.inTopTen) {
      TrapScope trap(Module::Bltsubs, result.position);
      RaiseRuntimeError(result.error);
    }
    RaiseRuntimeError(result.error);
  }
  AdoptMarket(save.header, save.table);
  if (accountLoaded) {
    UserRecordBuffer = save.record;
    LoadAccountFields();
  }
}
