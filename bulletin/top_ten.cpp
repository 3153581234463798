// The top-ten list builder: merges the caller's score into the list kept in
// the data file and rewrites the data file and both bulletins.
//
// Data file: line 1 names the plain bulletin, lines 2 to 11 hold one entry
// each, best first, as "score ,name" (the score's number text and a blank).
// An entry is read back by splitting at its first comma, so a name may itself
// hold commas. The update runs under the lock of the shared files: the list
// is read as another node may just have left it, and the three files are
// saved as one through the journal, so a full disk or a kill never leaves the
// bulletins disagreeing with the data file.
#include "bulletin/top_ten.h"

#include <charconv>
#include <cmath>
#include <vector>

#include "door/door.h"
#include "platform/files.h"
#include "records/conversions.h"
#include "records/positions.h"

std::string TopTenBulletinName;

namespace {

constexpr size_t kDamagedBelow = 10;  // a shorter data file is started afresh
constexpr int kRuleLength = 79;
constexpr int kScoreColumn = 57;  // plain bulletin
constexpr int kAnsiScoreColumn = 61;

std::string titleText() { return CallerInfo.DoorName + " Top Ten Scores"; }
std::string stampText(const ClockReading& now) {
  return "Last updated on " + now.date + " at " + now.hhmm;
}
int indentOf(const std::string& text) { return (80 - static_cast<int>(text.size())) / 2; }
std::string blanks(int n) { return std::string(static_cast<size_t>(std::max(0, n)), ' '); }

std::string placeText(int place, const TopTenEntry& entry) {
  return NumberText(static_cast<int16_t>(place)) + ". " + entry.name;
}
// Places 1 to 9 start one column further right than place 10, so that the
// points of the place numbers line up.
int placeColumn(int place) { return place < 10 ? 11 : 10; }

// The score right-aligned in 10 columns as a whole number; one that does not
// fit is written in full after a "%".
std::string scoreText(double score) {
  double whole = std::round(score);
  if (whole == 0) whole = 0;  // no "-0"
  char buf[400];
  auto [end, err] = std::to_chars(buf, buf + sizeof buf, whole, std::chars_format::fixed, 0);
  std::string digits = err == std::errc() ? std::string(buf, end) : std::string("0");
  if (digits.size() > 10) return "%" + digits;
  return blanks(10 - static_cast<int>(digits.size())) + digits;
}

TopTenEntry entryOf(const std::string& line) {
  size_t comma = line.find(',');
  if (comma == std::string::npos) return {};
  return {NumberValue(line.substr(0, comma)), line.substr(comma + 1)};
}
std::string entryLine(const TopTenEntry& entry) {
  return NumberTextDouble(entry.score) + " ," + entry.name;
}

void mergePlayer(TopTenList& list, double score) {
  // A line end or a Ctrl-Z in the name (possible in a name from a binary drop
  // file) would split the entry or end the file early on reading, and every
  // later update would then fail; they become blanks, for matching too.
  const std::string name = DosLineSafe(CallerInfo.FullName);
  const std::string player = UpperCase(name);
  for (TopTenEntry& entry : list) {
    if (UpperCase(entry.name) == player) {
      entry.score = score;
      return;
    }
  }
  if (score > list[9].score) list[9] = {score, ProperCase(name)};
}

// Swaps the first pair out of order and starts again, so that equal scores
// keep their order.
void sortByScore(TopTenList& list) {
  bool swapped = true;
  while (swapped) {
    swapped = false;
    for (size_t i = 0; i + 1 < list.size(); ++i) {
      if (list[i + 1].score > list[i].score) {
        std::swap(list[i], list[i + 1]);
        swapped = true;
        break;
      }
    }
  }
}

// The list a missing or damaged data file starts from.
std::vector<std::string> freshDataLines() {
  std::vector<std::string> lines{BulletinBaseName + ".BLT"};
  lines.resize(11, "0,NO NAME");
  return lines;
}

// Only a data file that is not there, or too short to be a list, starts
// afresh: one that is there but cannot be read (a read error, no
// descriptor left, a full disk under a network file system) is a failure,
// or every entry on it would be lost with the next save.
int readDataLines(const std::string& dataName, std::vector<std::string>& lines) {
  std::string bytes;
  const int err = ReadWholeFile(dataName, bytes);
  if (err == 53 || (err == 0 && bytes.size() < kDamagedBelow)) {
    lines = freshDataLines();
    return 0;
  }
  if (err != 0) return err;
  lines = SplitDosText(bytes);
  return 0;
}

// Raised once the lock is given back: the report waits for the sysop, and no
// other node should wait with it.
[[noreturn]] void raiseAt(int position, int errorNumber) {
  PlacePosition(Module::Bltsubs, position);
  RaiseRuntimeError(errorNumber);
}

}  // namespace

std::string TopTenDataFileName() { return TrimBlanks(BulletinBaseName) + ".BUL"; }

std::string AnsiBulletinName(std::string_view plainName) {
  const std::string name(plainName);
  const size_t dot = name.find('.');
  if (dot == 8) return name.substr(0, 7) + "G" + name.substr(dot);
  if (dot != std::string::npos) return name.substr(0, dot) + "G" + name.substr(dot);
  if (name.size() < 8) return name + "G";
  return name.substr(0, 7) + "G";
}

std::string PlainTopTenBulletin(const TopTenList& list, const ClockReading& now) {
  return PlainTopTenBulletin(list, now, titleText());
}

std::string PlainTopTenBulletin(const TopTenList& list, const ClockReading& now,
                                const std::string& title) {
  const std::string stamp = stampText(now);
  const std::string rule(kRuleLength, '=');
  std::vector<std::string> lines{blanks(indentOf(title)) + title, blanks(indentOf(stamp)) + stamp,
                                 rule};
  for (int place = 1; place <= 10; ++place) {
    std::string line = blanks(placeColumn(place) - 1) + placeText(place, list[place - 1]);
    if (static_cast<int>(line.size()) >= kScoreColumn) {
      // Past the score's column: it goes to that column of the next line.
      lines.push_back(line);
      line.clear();
    }
    lines.push_back(line + blanks(kScoreColumn - 1 - static_cast<int>(line.size())) +
                    scoreText(list[place - 1].score));
  }
  lines.push_back(rule);
  return JoinDosLines(lines);
}

std::string AnsiTopTenBulletin(const TopTenList& list, const ClockReading& now) {
  return AnsiTopTenBulletin(list, now, titleText());
}

std::string AnsiTopTenBulletin(const TopTenList& list, const ClockReading& now,
                               const std::string& title) {
  const std::string esc = "\x1B";
  const std::string stamp = stampText(now);
  std::string rule;
  for (int i = 0; i < kRuleLength; ++i) rule += "\xCD";
  auto forward = [&](int n) { return esc + "[" + std::to_string(n) + "C"; };

  std::vector<std::string> lines{
      esc + "[1;37;40m" + forward(indentOf(title)) + title,
      esc + "[1;32;40m" + forward(indentOf(stamp)) + stamp,
      esc + "[1;33;40m" + rule,
  };
  for (int place = 1; place <= 10; ++place) {
    const std::string colour = esc + (place == 1 ? "[1;31;40m" : "[1;36;40m");
    const std::string text = placeText(place, list[place - 1]);
    const int column = placeColumn(place);
    // Written as computed even when a long name makes the move zero or
    // negative.
    const int gap = kAnsiScoreColumn - 1 - (static_cast<int>(text.size()) + column);
    lines.push_back(colour + forward(column) + text + colour + forward(gap) +
                    scoreText(list[place - 1].score));
  }
  lines.push_back(esc + "[1;33;40m" + rule);
  return JoinDosLines(lines);
}

int MergeTopTen(double score, const ClockReading& now, TopTenFiles& files) {
  files.dataName = TopTenDataFileName();
  std::vector<std::string> lines;
  if (int err = readDataLines(files.dataName, lines); err != 0) return err;
  if (lines.size() < 11) return 62;
  TopTenBulletinName = lines[0];
  TopTenList list;
  for (size_t i = 0; i < list.size(); ++i) list[i] = entryOf(lines[i + 1]);

  mergePlayer(list, score);
  sortByScore(list);

  std::vector<std::string> data{TopTenBulletinName};
  for (const TopTenEntry& entry : list) data.push_back(entryLine(entry));
  files.dataText = JoinDosLines(data);
  files.plainName = TopTenBulletinName;
  files.plainText = PlainTopTenBulletin(list, now);
  files.ansiName = AnsiBulletinName(TopTenBulletinName);
  files.ansiText = AnsiTopTenBulletin(list, now);
  return 0;
}

Journal TopTenJournal(const TopTenFiles& files) {
  return {JournalFile(files.plainName, files.plainText),
          JournalFile(files.dataName, files.dataText), JournalFile(files.ansiName, files.ansiText)};
}

std::vector<std::string> TopTenFileNames() {
  std::vector<std::string> names{TopTenDataFileName()};
  std::vector<std::string> lines;
  if (FileExists(names[0]) && ReadDosTextLines(names[0], lines, 1) == 0 && !lines.empty() &&
      !lines[0].empty()) {
    names.push_back(lines[0]);
    names.push_back(AnsiBulletinName(lines[0]));
  }
  return names;
}

void UpdateTopTen(double score) {
  TrapScope trap(Module::Bltsubs, positions::kTopTenList);
  SharedFilesLock lock;
  TopTenFiles files;
  int err = lock.Take(TopTenFileNames());
  if (err == 0) err = MergeTopTen(score, ReadClock(), files);
  if (err != 0) {
    lock.Release();
    raiseAt(positions::kTopTenList, err);
  }
  // Bulletins named by a path outside the door directory are no files of the
  // journal's: they are written first, each on its own.
  Journal journal = TopTenJournal(files);
  JournalResult saved = ApplyJournal(TakeEntriesOutsideRules(journal));
  if (saved.error == 0) saved = CommitJournal(journal);
  lock.Release();
  if (saved.error != 0) raiseAt(positions::kTopTenBulletins, saved.error);
}
