// The journal of the shared files: its text, the checked commit, the
// completion of a journal a killed node left, and the lock that does that
// completion before anything else.
#include "platform/journal.h"

#include <fcntl.h>
#include <strings.h>
#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <set>
#include <string_view>

#include "platform/files.h"
#include "platform/paths.h"
#include "platform/system_calls.h"

const char* const kSharedLockFile = "VANTORY.LCK";
const char* const kSharedJournalFile = "VANTORY.JNL";

namespace {

constexpr std::string_view kHeaderStart = "VANTORY JOURNAL ";
constexpr std::string_view kVersion = "2";
constexpr std::string_view kLineEnd = "\r\n";
// Beyond the bytes of its entries, a journal holds its header, one line per
// entry and its END line: a journal longer than the entries the rules allow
// plus this is refused before it is read.
constexpr long long kOverheadPerEntry = 64;
// Refused journals kept aside at most; the last one is replaced after that.
constexpr int kRefusedKept = 100;
// The longest name of a file shown in the sysop's log.
constexpr size_t kShownName = 60;

JournalRules rules;

struct CleanupState {
  // The paths whose temporaries this run has removed already, and whether the
  // journal's own have gone.
  std::set<std::string> cleaned;
  bool journalCleaned = false;
};
CleanupState cleanup;

uint64_t checksumOf(std::string_view bytes) {
  uint64_t hash = 14695981039346656037ull;
  for (unsigned char c : bytes) {
    hash ^= c;
    hash *= 1099511628211ull;
  }
  return hash;
}

std::string hex16(uint64_t value) {
  char text[17];
  std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(value));
  return text;
}

std::string headerOf(const std::string& identity) {
  return std::string(kHeaderStart) + std::string(kVersion) + " " + identity + std::string(kLineEnd);
}

// A number of decimal digits up to the next blank (or the end of the line),
// written as the journal writes it: no leading zero.
bool takeNumber(std::string_view& line, long long& value) {
  size_t i = 0;
  value = 0;
  if (line.size() > 1 && line[0] == '0' && line[1] >= '0' && line[1] <= '9') return false;
  while (i < line.size() && line[i] >= '0' && line[i] <= '9') {
    if (value > (LLONG_MAX - 9) / 10) return false;
    value = value * 10 + (line[i] - '0');
    ++i;
  }
  if (i == 0) return false;
  line.remove_prefix(i);
  if (!line.empty()) {
    if (line[0] != ' ') return false;
    line.remove_prefix(1);
  }
  return true;
}

// A name as the sysop's log shows it: one line, not too long.
std::string shownName(std::string_view name) {
  std::string shown;
  for (char c : name.substr(0, kShownName)) {
    const auto byte = static_cast<unsigned char>(c);
    shown.push_back(byte < 32 || byte == 127 ? '?' : c);
  }
  if (name.size() > kShownName) shown += "...";
  return shown;
}

// A bare name: no directory in it, and neither "." nor "..".
bool isBareName(std::string_view name) {
  return !name.empty() && name != "." && name != ".." && name.find('/') == std::string_view::npos &&
         name.find('\\') == std::string_view::npos && name.find('\0') == std::string_view::npos;
}

const JournalFileRule* ruleFor(std::string_view name, const JournalRules& given) {
  for (const JournalFileRule& rule : given.files) {
    if (name.size() == rule.name.size() &&
        strncasecmp(name.data(), rule.name.data(), name.size()) == 0) {
      return &rule;
    }
  }
  return nullptr;
}

long long journalBound(const JournalRules& given) {
  long long bound = static_cast<long long>(headerOf(given.identity).size()) + kOverheadPerEntry;
  for (const JournalFileRule& rule : given.files) bound += rule.maxBytes + kOverheadPerEntry;
  return bound;
}

// Makes a rename or a removal in the directory survive a crash.
void syncDirectory(const std::string& dir) {
  int fd = OpenRetrying(dir, O_RDONLY | O_DIRECTORY);
  if (fd < 0) return;
  FsyncRetrying(fd);
  Sys().close(fd);
}

// The file a replacement of the path writes beside: a link's target, as
// WriteFileAtomically does.
std::string replacedFile(std::string_view path) {
  std::string target = ResolveDosPath(path);
  struct stat info {};
  if (Sys().lstat(target.c_str(), &info) == 0 && S_ISLNK(info.st_mode)) {
    char real[PATH_MAX];
    if (Sys().realpath(target.c_str(), real) != nullptr) target = real;
  }
  return target;
}

// A file can be replaced when its directory exists and a new file can be
// made there. The probe is named like a temporary, ".<name>.0.0.tmp" (no
// real temporary has a 0 in it), so that one a kill leaves is cleaned up
// with the others.
int checkFileTarget(const std::string& path) {
  const std::string target = replacedFile(path);
  // A name with nothing after its last separator cannot be renamed to.
  if (NameOf(target).empty()) return 53;
  if (IsDirectory(target)) return 75;
  const std::string dir = DirectoryOf(target);
  if (!IsDirectory(dir)) return 76;
  const std::string probe = dir + "/." + NameOf(target) + ".0.0.tmp";
  Sys().unlink(probe.c_str());
  int fd = OpenRetrying(probe, O_WRONLY | O_CREAT | O_EXCL, 0666);
  if (fd < 0) return DosErrorFromErrno(errno);
  Sys().close(fd);
  Sys().unlink(probe.c_str());
  return 0;
}

int checkRecordTarget(const std::string& path) {
  const std::string resolved = ResolveDosPath(path);
  if (IsDirectory(resolved)) return 75;
  int fd = OpenRetrying(resolved, O_RDWR | O_CREAT, 0666);
  if (fd < 0) return IsDirectory(DirectoryOf(resolved)) ? DosErrorFromErrno(errno) : 76;
  Sys().close(fd);
  return 0;
}

int writeRecord(const JournalEntry& entry) {
  const std::string resolved = ResolveDosPath(entry.path);
  RecordFile file;
  file.fd = OpenRetrying(resolved, O_RDWR | O_CREAT, 0666);
  if (file.fd < 0) return DosErrorFromErrno(errno);
  int result = WriteRecordWhole(file, entry.offset, entry.bytes.data(), entry.bytes.size());
  if (result == 0 && FsyncRetrying(file.fd) != 0) result = DosErrorFromErrno(errno);
  Sys().close(file.fd);
  return result;
}

int removeJournal() {
  if (Sys().unlink(kSharedJournalFile) != 0 && errno != ENOENT) return DosErrorFromErrno(errno);
  syncDirectory(".");
  return 0;
}

// The stale temporaries of a file, once in a run. Leftovers are removed
// where they can be; one that cannot (a directory the door may not write)
// harms nothing and must not stop the game.
void cleanOnce(const std::string& path) {
  if (!cleanup.cleaned.insert(path).second) return;
  (void)RemoveStaleTemporaries(path);
}

void cleanJournalOnce() {
  if (cleanup.journalCleaned) return;
  cleanup.journalCleaned = true;
  (void)RemoveStaleTemporaries(kSharedJournalFile);
}

bool exists(const std::string& path) {
  struct stat info {};
  return Sys().lstat(path.c_str(), &info) == 0;
}

// The journal renamed aside, unapplied, and the sysop told why. One that
// cannot be renamed is removed; only when neither can be done does the
// failure stop the caller.
int setAside(const std::string& why) {
  std::string aside;
  for (int n = 1; n <= kRefusedKept; ++n) {
    aside = std::string(kSharedJournalFile) + ".refused." + std::to_string(n);
    if (!exists(aside)) break;
  }
  if (RenameRetrying(kSharedJournalFile, aside) == 0) {
    syncDirectory(".");
    TellSysop(std::string("set ") + kSharedJournalFile + " aside as " + aside +
              " unapplied: " + why);
    return 0;
  }
  const int err = errno;
  if (removeJournal() == 0) {
    TellSysop(std::string("removed ") + kSharedJournalFile +
              " unapplied (it could not be renamed: " + std::strerror(err) + "): " + why);
    return 0;
  }
  return DosErrorFromErrno(err);
}

}  // namespace

JournalEntry JournalFile(std::string_view path, std::string bytes) {
  return {JournalEntry::Kind::File, std::string(path), 0, std::move(bytes)};
}

JournalEntry JournalRecord(std::string_view path, long long offset, std::string bytes) {
  return {JournalEntry::Kind::Record, std::string(path), offset, std::move(bytes)};
}

void SetJournalRules(JournalRules given) { rules = std::move(given); }

const JournalRules& CurrentJournalRules() { return rules; }

JournalRefusal RefuseJournalEntry(const JournalEntry& entry, const JournalRules& given) {
  const JournalFileRule* rule = isBareName(entry.path) ? ruleFor(entry.path, given) : nullptr;
  if (rule == nullptr || rule->kind != entry.kind) {
    return {64, "names a file that is not one of the door's: " + shownName(entry.path)};
  }
  const long long size = static_cast<long long>(entry.bytes.size());
  if (entry.kind == JournalEntry::Kind::File) {
    if (size > rule->maxBytes) return {6, "more than " + rule->name + " can hold"};
    return {};
  }
  // A record lies on a record's boundary, within the records the file holds
  // now or just after them, and within the most the file can hold.
  const long long length = std::max(0LL, DosFileLength(entry.path));
  const long long records = length / rule->maxBytes;
  if (size != rule->maxBytes || entry.offset % rule->maxBytes != 0 ||
      entry.offset / rule->maxBytes > records ||
      entry.offset / rule->maxBytes >= rule->maxRecords) {
    return {6, "a record " + rule->name + " cannot hold"};
  }
  return {};
}

Journal TakeEntriesOutsideRules(Journal& journal) {
  Journal outside;
  Journal inside;
  for (JournalEntry& entry : journal) {
    (RefuseJournalEntry(entry, rules).error == 0 ? inside : outside).push_back(std::move(entry));
  }
  journal = std::move(inside);
  return outside;
}

std::string JournalText(const Journal& journal) {
  std::string text = headerOf(rules.identity);
  for (const JournalEntry& entry : journal) {
    if (entry.kind == JournalEntry::Kind::File) {
      text += "F " + std::to_string(entry.bytes.size());
    } else {
      text += "R " + std::to_string(entry.offset) + " " + std::to_string(entry.bytes.size());
    }
    text += " " + entry.path;
    text += kLineEnd;
    text += entry.bytes;
    text += kLineEnd;
  }
  return text + "END " + std::to_string(journal.size()) + " " + hex16(checksumOf(text)) +
         std::string(kLineEnd);
}

namespace {

// Why a text that does not begin with this game's journal header is not
// one of its journals.
std::string headerProblem(std::string_view text) {
  const size_t end = text.find(kLineEnd);
  const std::string_view first = text.substr(0, std::min(end, kShownName));
  if (first.substr(0, kHeaderStart.size()) != kHeaderStart) return "not a journal";
  std::string_view rest = first.substr(kHeaderStart.size());
  if (rest.substr(0, kVersion.size() + 1) != std::string(kVersion) + " ") {
    return "a journal of another version (" + shownName(first) + ")";
  }
  return "a journal of another program (" + shownName(rest.substr(kVersion.size() + 1)) + ")";
}

// The entries of a journal known to be whole: each within the rules, and no
// file named twice.
std::string entriesProblem(const Journal& journal, const JournalRules& given) {
  std::set<std::string> named;
  for (const JournalEntry& entry : journal) {
    if (const JournalRefusal refused = RefuseJournalEntry(entry, given); refused.error != 0) {
      return refused.why;
    }
    std::string key = entry.path;
    for (char& c : key) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    if (!named.insert(key).second) return "names " + shownName(entry.path) + " twice";
  }
  return "";
}

// Reads the entry whose head line is `line` and whose bytes begin at `next`;
// on success `at` is just past the entry.
std::string readEntry(std::string_view text, std::string_view line, size_t next, size_t& at,
                      JournalEntry& entry) {
  if (line.substr(0, 2) == "F ") {
    entry.kind = JournalEntry::Kind::File;
  } else if (line.substr(0, 2) == "R ") {
    entry.kind = JournalEntry::Kind::Record;
  } else {
    return "damaged: an entry of no known kind";
  }
  line.remove_prefix(2);
  long long size = 0;
  if (entry.kind == JournalEntry::Kind::Record && !takeNumber(line, entry.offset))
    return "damaged: a bad offset";
  if (!takeNumber(line, size) || line.empty()) return "damaged: a bad size";
  if (static_cast<unsigned long long>(size) > text.size() - next) return "damaged: cut short";
  entry.path = std::string(line);
  entry.bytes = std::string(text.substr(next, static_cast<size_t>(size)));
  at = next + static_cast<size_t>(size);
  if (text.substr(at, kLineEnd.size()) != kLineEnd) return "damaged: an entry of the wrong size";
  at += kLineEnd.size();
  return "";
}

}  // namespace

std::string CheckJournalText(std::string_view text, const JournalRules& given, Journal& journal) {
  journal.clear();
  const std::string header = headerOf(given.identity);
  if (text.substr(0, header.size()) != header) return headerProblem(text);
  size_t at = header.size();
  for (;;) {
    const size_t end = text.find(kLineEnd, at);
    if (end == std::string_view::npos) return "damaged: cut short";
    std::string_view line = text.substr(at, end - at);
    const size_t next = end + kLineEnd.size();
    if (line.substr(0, 4) == "END ") {
      line.remove_prefix(4);
      long long count = 0;
      if (!takeNumber(line, count) || static_cast<size_t>(count) != journal.size())
        return "damaged: entries missing";
      if (line != hex16(checksumOf(text.substr(0, at))))
        return "damaged: its checksum does not match";
      if (next != text.size()) return "damaged: bytes after its end";
      // The entries are judged once the whole text is known to be what was
      // written, so that damage is told as damage.
      std::string problem = entriesProblem(journal, given);
      if (!problem.empty()) journal.clear();
      return problem;
    }
    JournalEntry entry;
    if (std::string problem = readEntry(text, line, next, at, entry); !problem.empty())
      return problem;
    journal.push_back(std::move(entry));
  }
}

bool ParseJournalText(std::string_view text, Journal& journal) {
  return CheckJournalText(text, rules, journal).empty();
}

JournalResult ApplyJournal(const Journal& journal) {
  for (size_t i = 0; i < journal.size(); ++i) {
    const JournalEntry& entry = journal[i];
    int err = entry.kind == JournalEntry::Kind::File ? WriteFileAtomically(entry.path, entry.bytes)
                                                     : writeRecord(entry);
    if (err != 0) return {err, static_cast<int>(i)};
  }
  return {};
}

JournalResult CommitJournal(const Journal& journal) {
  for (size_t i = 0; i < journal.size(); ++i) {
    if (const JournalRefusal refused = RefuseJournalEntry(journal[i], rules); refused.error != 0) {
      return {refused.error, static_cast<int>(i)};
    }
  }
  for (size_t i = 0; i < journal.size(); ++i) {
    const JournalEntry& entry = journal[i];
    int err = 0;
    if (entry.kind == JournalEntry::Kind::File) {
      cleanOnce(entry.path);
      err = checkFileTarget(entry.path);
    } else {
      err = checkRecordTarget(entry.path);
    }
    if (err != 0) return {err, static_cast<int>(i)};
  }
  if (int err = WriteFileAtomically(kSharedJournalFile, JournalText(journal), kSharedFileMode);
      err != 0) {
    return {err, -1};
  }
  JournalResult result = ApplyJournal(journal);
  if (result.error != 0) return result;
  return {removeJournal(), -1};
}

int RecoverJournal() {
  // The journal is always written under this very name, so one lstat tells
  // whether there is one.
  struct stat info {};
  if (Sys().lstat(kSharedJournalFile, &info) != 0) {
    if (errno != ENOENT) return DosErrorFromErrno(errno);
    cleanJournalOnce();
    return 0;
  }
  // Only a plain file of a size a journal can have is read at all: a pipe
  // would never end, a link could lead anywhere, a huge file would fill the
  // memory.
  if (!S_ISREG(info.st_mode)) return setAside("not a plain file");
  if (info.st_size > journalBound(rules))
    return setAside("larger than any journal of the door's files");
  std::string text;
  if (int err = ReadWholeFile(kSharedJournalFile, text); err != 0) return err;
  Journal journal;
  if (const std::string why = CheckJournalText(text, rules, journal); !why.empty())
    return setAside(why);
  if (JournalResult applied = ApplyJournal(journal); applied.error != 0) return applied.error;
  if (int removed = removeJournal(); removed != 0) return removed;
  cleanJournalOnce();
  for (const JournalEntry& entry : journal) {
    if (entry.kind == JournalEntry::Kind::File) cleanOnce(entry.path);
  }
  return 0;
}

namespace {
// Locks this process holds: a second open file description of the lock file
// would wait for the first forever, so a holder's inner Take only counts.
int locksHeld = 0;
}  // namespace

int SharedFilesLock::Take(const std::vector<std::string>& alsoClean) {
  Release();
  ++locksHeld;
  taken_ = true;
  if (locksHeld > 1) return 0;
  int err = TakeFileLock(kSharedLockFile, lock_);
  if (err == 0) err = RecoverJournal();
  if (err == 0) {
    for (const std::string& path : alsoClean) cleanOnce(path);
  }
  return err;
}

void SharedFilesLock::Release() {
  if (!taken_) return;
  taken_ = false;
  --locksHeld;
  ReleaseFileLock(lock_);
}

void JournalCleanupReset() { cleanup = CleanupState{}; }
