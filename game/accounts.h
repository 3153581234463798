// Player accounts: the 141-byte records of Users.Dat and the current
// caller's account in memory.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "game/market.h"
#include "platform/files.h"

constexpr int kPlayerRecordSize = 141;
constexpr int kPlayerNameWidth = 25;
constexpr int32_t kStartingCash = 10000;
constexpr int16_t kStartingSkill = 100;
// The most records a record number (16 bits) can reach.
constexpr int32_t kMaxPlayerRecords = 32767;
// What TakePlayerRecord answers for a new player when the file holds that
// many: the number of "Overflow", which nothing else there gives.
constexpr int kPlayerFileFull = 6;

struct Holding {
  int16_t shares = 0;
  int16_t cost = 0;
};

// One record of Users.Dat, as it lies in the file (little-endian, packed).
#pragma pack(push, 1)
struct PlayerRecord {
  char name[kPlayerNameWidth];  // padded on the right with blanks
  int16_t skillLevel;
  int32_t cash;
  int32_t stockValue;
  char lastVisit[10];  // mm-dd-yyyy
  Holding holdings[kStockCount];
};
#pragma pack(pop)
static_assert(sizeof(Holding) == 4);
static_assert(sizeof(PlayerRecord) == kPlayerRecordSize);

struct HoldingTable {
  Holding entries[kStockCount];
  Holding& operator[](int k) { return entries[k - 1]; }
  const Holding& operator[](int k) const { return entries[k - 1]; }
};

struct PlayerAccountRecord {
  int16_t recordNumber = 0;
  int16_t skillLevel = 0;
  int32_t cash = 0;
  int32_t stockValue = 0;
  std::string lastVisit;
  HoldingTable holdings;
  int16_t companyCount = 0;
};
extern PlayerAccountRecord PlayerAccount;

// Users.Dat, open from the start of the game to its end, and the number of
// whole records it held when it was opened.
extern RecordFile UserFile;
// The record buffer of Users.Dat.
extern PlayerRecord UserRecordBuffer;

extern const char* const kUserFileName;

// Opens (creating when missing) Users.Dat and counts its records. The count
// is taken again, under the lock of the shared files, whenever a record is
// looked for or taken, since other nodes add records meanwhile.
void OpenUserFile();
void CloseUserFile();

// The name field for a caller's name: cut or padded with blanks to 25.
std::string PlayerNameField(std::string_view name);
// The key names are compared by: trailing blanks removed, upper case.
std::string PlayerNameKey(std::string_view name);
// The first record whose name matches, 1-based, or 0 when none does, among
// the UserRecordCount records.
int32_t FindPlayerRecord(std::string_view name);
// A new account's record: skill 100, $10,000, no stocks, dated today.
PlayerRecord NewPlayerRecord(std::string_view name, std::string_view date);

// Finds the caller's record or, for a new investor, takes the next record and
// writes the new account there, all under the lock of the shared files with
// the record count taken again; the record is left in the buffer and its
// number in PlayerAccount. Returns 0, kPlayerFileFull for a new investor
// when the file holds kMaxPlayerRecords (a larger file's players among the
// first of them are found as any), kLockBusy, or a run-time error number.
int TakePlayerRecord(std::string_view name, bool& isNew);

void ReadPlayerRecord(int32_t recordNumber);

// Copies the record buffer into PlayerAccount (company count untouched).
void LoadAccountFields();
// Finds the caller's record or takes a new one, under the lock of the shared
// files so that two nodes never take the same record; then shows the welcome
// box and starts a new market session when the caller or the day differs from
// the last one, as the market has it now. A new player the full file has no
// room for is told so in one line, and the visit ends. Every later change of
// the account is a commit of the market store; the end of the visit saves
// its date.
void LoginPlayer();

// Byte offset of a record in Users.Dat.
long long PlayerRecordOffset(int32_t recordNumber);

// shares held x quote - cost of stock k.
int32_t HoldingGain(int k);
