// The journal of the shared files as the next node finds it: read, checked
// and, when it passes, applied by RecoverJournal in a door directory of the
// game's files. The first byte's low bit seals the rest with a checksum
// that holds, so that the checks behind it are reached too.
//
// What must hold: a journal that passes names only the game's own files, by
// bare name, each at most once, within what each can hold, and is written
// back as the very text that was read; one that fails says why in one line.
// After the recovery there is no journal left, the directory holds nothing
// but the game's files, the lock file and the journals set aside, and
// Users.Dat is at most one record longer than it was.
#include <dirent.h>
#include <strings.h>

#include <cctype>
#include <cstdint>
#include <cstdio>
#include <set>
#include <string>

#include "door/state.h"
#include "fuzz/fuzz_support.h"
#include "game/accounts.h"
#include "game/file_market.h"
#include "platform/files.h"
#include "platform/journal.h"
#include "tests/unit/support/journal_seal.h"

namespace {

constexpr int kRecords = 3;

std::string seal(const std::string& text) {
  size_t entries = 0;
  for (size_t at = text.find("\r\n"); at != std::string::npos; at = text.find("\r\n", at + 2)) {
    if (text.compare(at + 2, 2, "F ") == 0 || text.compare(at + 2, 2, "R ") == 0) ++entries;
  }
  return SealedJournal(text, entries);
}

// Lays the door directory afresh: the game's files and three records.
void layDirectory() {
  DIR* listing = opendir(".");
  std::set<std::string> names;
  while (dirent* entry = readdir(listing)) names.insert(entry->d_name);
  closedir(listing);
  for (const std::string& name : names) {
    if (name != "." && name != "..") fuzz::RemoveFile(fuzz::Path(name));
  }
  fuzz::WriteFile(fuzz::Path("Users.Dat"), std::string(kRecords * kPlayerRecordSize, 'u'));
  fuzz::WriteFile(fuzz::Path("stock.dat"), "market\r\n");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  static const bool ready = [] {
    (void)fuzz::ScratchDir();
    BulletinBaseName = "Tickora";
    UseGameJournalRules();
    return true;
  }();
  (void)ready;
  const std::string rest(reinterpret_cast<const char*>(data) + 1, size - 1);
  const std::string text = (data[0] & 1) != 0 ? seal(rest) : rest;
  layDirectory();
  JournalCleanupReset();

  const JournalRules& rules = CurrentJournalRules();
  Journal journal;
  const std::string why = CheckJournalText(text, rules, journal);
  if (why.empty()) {
    std::set<std::string> named;
    for (const JournalEntry& entry : journal) {
      fuzz::Check(RefuseJournalEntry(entry, rules).error == 0,
                  "every entry of a journal that passed is allowed");
      fuzz::Check(entry.path.find('/') == std::string::npos && entry.path != "..",
                  "only bare names pass");
      std::string key = entry.path;
      for (char& c : key) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
      fuzz::Check(named.insert(key).second, "each file at most once");
    }
    fuzz::Check(JournalText(journal) == text, "a journal that passed is the text that was read");
  } else {
    fuzz::Check(why.find('\r') == std::string::npos && why.find('\n') == std::string::npos,
                "the why is one line");
  }

  fuzz::WriteFile(fuzz::Path(kSharedJournalFile), text);
  (void)RecoverJournal();
  std::set<std::string> allowed = {"VANTORY.LCK", "VANTORY.JNL.refused.1"};
  for (const JournalFileRule& rule : rules.files) allowed.insert(rule.name);
  DIR* listing = opendir(".");
  while (dirent* entry = readdir(listing)) {
    const std::string name = entry->d_name;
    if (name == "." || name == "..") continue;
    bool known = allowed.count(name) != 0;
    for (const std::string& a : allowed) known = known || strcasecmp(a.c_str(), name.c_str()) == 0;
    fuzz::Check(known, "nothing but the game's files is left in the directory");
  }
  closedir(listing);
  fuzz::Check(DosFileLength(kSharedJournalFile) < 0, "no journal is left");
  fuzz::Check(DosFileLength("Users.Dat") <= (kRecords + 1) * kPlayerRecordSize,
              "Users.Dat grows by a record at most");
  return 0;
}
