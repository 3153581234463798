// Player accounts: Users.Dat as fixed 141-byte records, finding the caller's
// record by name, opening new accounts and the welcome boxes.
//
// Several nodes share Users.Dat. A record is looked for and a new one taken
// under the lock of the shared files, with the record count taken again
// there, so two nodes never take the same record; every record is written in
// place in one write of all its 141 bytes, never over another's.
#include "game/accounts.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <limits>
#include <vector>

#include "door/door.h"
#include "door/failure_notice.h"
#include "game/caller_notices.h"
#include "game/market_turn.h"
#include "game/market_view.h"
#include "game/screens.h"
#include "platform/clock.h"
#include "platform/journal.h"

static_assert(std::endian::native == std::endian::little, "Users.Dat records are little-endian");

PlayerAccountRecord PlayerAccount;
RecordFile UserFile;
PlayerRecord UserRecordBuffer;

const char* const kUserFileName = "Users.Dat";

namespace {

// Records read at once while searching for a name.
constexpr int kSearchBlock = 512;

std::string trimRight(std::string_view text) {
  size_t end = text.size();
  while (end > 0 && text[end - 1] == ' ') --end;
  return std::string(text.substr(0, end));
}

void drawWelcomeBox(int top, int bottom) {
  DrawBox(top, 6, bottom, 63, 3, 14, 1, 0, 1, 32, 1, DoorConfig.BoardName + "'s Tickora!");
}

// The records a record number can reach: a file holding more (made
// elsewhere) keeps them, and its players among the first are found.
int countRecords(int32_t& count) {
  long long length = RecordFileLength(UserFile);
  if (length < 0) return 57;
  count = static_cast<int32_t>(std::min<long long>(length / kPlayerRecordSize, kMaxPlayerRecords));
  return 0;
}

int findRecord(std::string_view name, int32_t records, int32_t& found) {
  found = 0;
  const std::string key = PlayerNameKey(name.substr(0, kPlayerNameWidth));
  std::vector<PlayerRecord> block(kSearchBlock);
  for (int32_t first = 1; first <= records; first += kSearchBlock) {
    int32_t count = std::min<int32_t>(kSearchBlock, records - first + 1);
    int err = ReadRecordAt(UserFile, PlayerRecordOffset(first), block.data(),
                           static_cast<size_t>(count) * kPlayerRecordSize);
    if (err != 0) return err;
    for (int32_t i = 0; i < count; ++i) {
      if (PlayerNameKey(std::string_view(block[i].name, kPlayerNameWidth)) == key) {
        found = first + i;
        return 0;
      }
    }
  }
  return 0;
}

int readRecord(int32_t recordNumber) {
  return ReadRecordAt(UserFile, PlayerRecordOffset(recordNumber), &UserRecordBuffer,
                      sizeof UserRecordBuffer);
}

int writeRecord(int32_t recordNumber) {
  return WriteRecordWhole(UserFile, PlayerRecordOffset(recordNumber), &UserRecordBuffer,
                          sizeof UserRecordBuffer);
}

}  // namespace

long long PlayerRecordOffset(int32_t recordNumber) {
  return static_cast<long long>(recordNumber - 1) * kPlayerRecordSize;
}

int TakePlayerRecord(std::string_view name, bool& isNew) {
  SharedFilesLock lock;
  int err = lock.Take();
  // The whole records as the file holds them now, other nodes' included; a
  // torn tail is no record and the next new one overwrites it.
  int32_t records = 0;
  int32_t found = 0;
  if (err == 0) err = countRecords(records);
  if (err == 0) err = findRecord(name, records, found);
  isNew = err == 0 && found == 0;
  if (isNew) {
    if (records >= kMaxPlayerRecords) {
      err = kPlayerFileFull;
    } else {
      found = records + 1;
      UserRecordBuffer = NewPlayerRecord(name, ReadClock().date);
      err = writeRecord(found);
      // A new record the disk took only part of is taken back: the file
      // keeps its whole records and nothing of the failed one.
      if (err != 0) (void)TruncateRecordFile(UserFile, PlayerRecordOffset(found));
    }
  }
  if (err == 0) err = readRecord(found);
  lock.Release();
  if (err == 0) PlayerAccount.recordNumber = static_cast<int16_t>(found);
  return err;
}

void OpenUserFile() {
  CheckDos(OpenRecordFile(kUserFileName, UserFile, true));
  int32_t records = 0;
  CheckDos(countRecords(records));
}

void CloseUserFile() {
  if (UserFile.fd >= 0) CloseRecordFile(UserFile);
  UserFile.fd = -1;
}

std::string PlayerNameField(std::string_view name) {
  std::string field(name.substr(0, kPlayerNameWidth));
  field.resize(kPlayerNameWidth, ' ');
  return field;
}

std::string PlayerNameKey(std::string_view name) { return UpperCase(trimRight(name)); }

int32_t FindPlayerRecord(std::string_view name) {
  int32_t records = 0;
  int32_t found = 0;
  CheckDos(countRecords(records));
  CheckDos(findRecord(name, records, found));
  return found;
}

PlayerRecord NewPlayerRecord(std::string_view name, std::string_view date) {
  PlayerRecord record{};
  std::string field = PlayerNameField(name);
  std::memcpy(record.name, field.data(), kPlayerNameWidth);
  record.skillLevel = kStartingSkill;
  record.cash = kStartingCash;
  record.stockValue = 0;
  std::string dateField(date.substr(0, 10));
  dateField.resize(10, ' ');
  std::memcpy(record.lastVisit, dateField.data(), 10);
  return record;
}

void ReadPlayerRecord(int32_t recordNumber) { CheckDos(readRecord(recordNumber)); }

void LoadAccountFields() {
  const PlayerRecord& record = UserRecordBuffer;
  PlayerAccount.skillLevel = record.skillLevel;
  PlayerAccount.cash = record.cash;
  PlayerAccount.stockValue = record.stockValue;
  PlayerAccount.lastVisit.assign(record.lastVisit, 10);
  for (int k = 1; k <= kStockCount; ++k) {
    Holding holding = record.holdings[k - 1];
    PlayerAccount.holdings[k] = holding;
  }
}

namespace {

// The new investor's welcome; the account opens with the record's fields.
void welcomeNewPlayer(const std::string& name) {
  DoorClearScreen();
  drawWelcomeBox(3, 18);
  DoorPrint(name, {.fg = 15, .bg = 1, .row = 6, .col = 10});
  DoorPrint("You are a new investor!", {.fg = 15, .bg = 1, .row = 8, .col = 10});
  DoorPrint("I will open your new account immediately!",
            {.fg = 15, .bg = 1, .row = 10, .col = 10, .newline = true});
  DoorPrint("Welcome to Tickora!", {.fg = 14, .bg = 1, .row = 12, .col = 10, .newline = true});
  DoorPrint("You will begin your investing career with $10,000!",
            {.fg = 15, .bg = 1, .row = 14, .col = 10, .newline = true});
  DoorPrint("Your goal is to reach $30,000 in cash and stocks.",
            {.fg = 15, .bg = 1, .row = 16, .col = 10, .newline = true});
  LoadAccountFields();
  PlayerAccount.companyCount = 0;
  PressEnter();
}

// A returning investor's welcome, then the stocks the account holds.
void welcomeReturningPlayer(const std::string& name) {
  DoorClearScreen();
  LoadAccountFields();
  drawWelcomeBox(5, 16);
  DoorPrint("Welcome Back " + name + "!", {.fg = 14, .bg = 1, .row = 8, .col = 9, .newline = true});
  DoorPrint("You Have $ " + NumberText(PlayerAccount.cash) + " In Cash.",
            {.fg = 15, .bg = 1, .row = 10, .col = 9});
  DoorPrint("Your Last Visit Was " + PlayerAccount.lastVisit,
            {.fg = 14, .bg = 1, .row = 12, .col = 9});
  DoorPrint("Your Skill Level Is " + NumberText(PlayerAccount.skillLevel),
            {.fg = 15, .bg = 1, .row = 14, .col = 9, .newline = true});
  PressEnter();
  ShowYourStocks();
  PressEnter();
}

}  // namespace

void LoginPlayer() {
  const std::string& name = CallerInfo.FullName;
  bool isNew = false;
  int err = 0;
  {
    CallerNotice notice(PlayerFileNotice);
    err = TakePlayerRecord(name, isNew);
    if (err != kPlayerFileFull) CheckDos(err);
  }
  if (err == kPlayerFileFull) {
    EndVisitTelling(std::string(kUserFileName) + " holds " + std::to_string(kMaxPlayerRecords) +
                        " players, the most it can: a new player was turned away",
                    kPlayerFileFullLine);
  }
  if (isNew) {
    welcomeNewPlayer(name);
  } else {
    welcomeReturningPlayer(name);
  }
  DoorClearScreen();
  // Whoever played last, as the market has it now: another node may have
  // ended a visit meanwhile.
  RefreshMarket();
  if (name != MarketHeader.lastPlayer || ReadClock().date != PlayerAccount.lastVisit)
    StartNewSession();
}

int32_t HoldingGain(int k) {
  const Holding& holding = PlayerAccount.holdings[k];
  return static_cast<int32_t>(static_cast<long long>(holding.shares) * StockTable[k].quote -
                              holding.cost);
}
