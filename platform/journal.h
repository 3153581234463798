// Saving several shared files as one: the journal of the door directory.
//
// A save that changes more than one file (the ending writes the stock file,
// the player's record and the three top-ten files) computes the complete new
// contents of every one of them under the lock of the shared files, writes
// them into one journal beside them (flushed, renamed into place), then
// replaces each file, and removes the journal. Whoever takes the lock next,
// on this node or any other, first completes a journal that a killed node
// left. Because the journal holds whole contents, completing it again changes
// nothing, and because every writer of the shared files holds the lock,
// nobody can have changed them between the kill and the completion.
//
// The journal is a text header and length-counted entries:
//   VANTORY JOURNAL 2 <identity> CR LF
//   F <size> <name> CR LF <bytes> CR LF              a file replaced whole
//   R <offset> <size> <name> CR LF <bytes> CR LF     bytes written in place
//   END <entries> <checksum> CR LF
// The checksum (FNV-1a, 16 hexadecimal digits) covers everything before END.
//
// Nothing in a journal is trusted because it parses: before anything in it is
// applied, its version and the identity of the program that wrote it are
// checked, every entry must name a file of the program's fixed list by its
// bare name (no directory, no "..") at most once, every size must fit what
// that file can hold, and the checksum must hold. A journal that fails is
// never applied: it is renamed aside for the sysop, who is told, and the
// files stay as they are.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/file_lock.h"

// In the door directory, beside the files they guard.
extern const char* const kSharedLockFile;
extern const char* const kSharedJournalFile;

struct JournalEntry {
  enum class Kind { File, Record };
  Kind kind = Kind::File;
  std::string path;
  long long offset = 0;  // records only
  std::string bytes;
};
using Journal = std::vector<JournalEntry>;

JournalEntry JournalFile(std::string_view path, std::string bytes);
JournalEntry JournalRecord(std::string_view path, long long offset, std::string bytes);

// What the program that shares the files allows in a journal: its identity,
// and its files by bare name (found without regard to case in the door
// directory), each with what it can hold.
struct JournalFileRule {
  std::string name;
  JournalEntry::Kind kind = JournalEntry::Kind::File;
  // A file: the most bytes it can hold. Records: the size of one record.
  long long maxBytes = 0;
  // Records: how many the file can hold. An entry may write one of the
  // records the file holds now, or the one after them.
  long long maxRecords = 0;
};
struct JournalRules {
  std::string identity;
  std::vector<JournalFileRule> files;
};
// Set by the program before it takes the lock of the shared files; until
// then no journal is written and every journal found is set aside.
void SetJournalRules(JournalRules rules);
const JournalRules& CurrentJournalRules();

// Why the rules refuse the entry: a name outside the list, or a size past
// what its file can hold. An empty text when they allow it.
struct JournalRefusal {
  int error = 0;  // 64 a name outside the list, 6 a size too big for its file
  std::string why;
};
JournalRefusal RefuseJournalEntry(const JournalEntry& entry, const JournalRules& rules);
// Takes the entries the current rules refuse out of the journal, in their
// order (a bulletin that its list names by a path lies outside the door
// directory: it is written on its own, not through the journal).
Journal TakeEntriesOutsideRules(Journal& journal);

// The journal's text under the current rules' identity.
std::string JournalText(const Journal& journal);
// Reads a journal and checks it under the rules; "" when it may be applied,
// else what is wrong with it, in words for the sysop's log.
std::string CheckJournalText(std::string_view text, const JournalRules& rules, Journal& journal);
// The same under the current rules: false when the journal may not be applied.
bool ParseJournalText(std::string_view text, Journal& journal);

// The outcome of a save: 0 or a run-time error number, and the entry it
// concerns (-1 for the journal itself).
struct JournalResult {
  int error = 0;
  int entry = -1;
};

// Saves the entries as one, in their order, while the caller holds the
// shared lock. Before anything is written every entry is checked against the
// rules and every target (its directory, its kind, that a file can be
// created beside it, that a record file opens for writing), so a target that can never be written
// fails the save while nothing has changed, instead of leaving a journal nobody can complete. The
// check of a file leaves a probe named like a temporary of it when a kill comes between its
// creation and its removal; a holder of the lock that names the file removes it. A failure after
// the journal is in place leaves it for the next holder of the lock.
JournalResult CommitJournal(const Journal& journal);
// Writes every entry (no check first); used by a commit and to complete a
// journal left behind.
JournalResult ApplyJournal(const Journal& journal);
// Completes and removes a journal left by a killed save, then removes the
// temporaries of the journal and of every file it names. 0 when there was
// nothing to do. A journal that fails its checks is renamed aside unapplied
// (the first free VANTORY.JNL.refused.<n>) and the sysop told; 0 then too.
// With no journal it costs one lstat(2).
int RecoverJournal();

// The lock of the shared files for one read-modify-write. Taking it waits
// at most kLockWaitSeconds (kLockBusy after that) and completes a journal a
// killed node left. The first taking in a run that names a file also
// removes the stale temporaries of it and of the journal (a program names
// every file it shares when it starts, so that nothing a killed save left
// outlives the next start); later ones do not look again. Released by
// Release() or at the end of the scope; never held across anything the
// caller types.
class SharedFilesLock {
 public:
  SharedFilesLock() = default;
  ~SharedFilesLock() { Release(); }
  SharedFilesLock(const SharedFilesLock&) = delete;
  SharedFilesLock& operator=(const SharedFilesLock&) = delete;

  int Take(const std::vector<std::string>& alsoClean = {});
  void Release();

 private:
  FileLock lock_;
  bool taken_ = false;
};

// Forgets which temporaries this run has removed (tests: each starts as a
// new run would).
void JournalCleanupReset();
