// The top-ten list of skill levels: its data file (the base name with
// ".BUL"), the plain bulletin and its ANSI twin, and the offer to show the list
// to the caller before the game ends.
#pragma once

#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "platform/clock.h"
#include "platform/journal.h"

struct TopTenEntry {
  double score = 0;
  std::string name;
};
// Places 1 to 10, best first.
using TopTenList = std::array<TopTenEntry, 10>;

// The plain bulletin's file name as line 1 of the data file gives it; set by
// UpdateTopTen and ShowTopTen and kept for the rest of the run.
extern std::string TopTenBulletinName;

// Merges the caller (CallerInfo.FullName) with the score into the list and
// rewrites the data file and both bulletins, all under the lock of the shared
// files and as one save, so that another node's update is never lost and the
// bulletins always agree with the data file.
void UpdateTopTen(double score);

// The list's three files with their new contents.
struct TopTenFiles {
  std::string dataName, dataText;
  std::string plainName, plainText;
  std::string ansiName, ansiText;
};
// Reads the data file as it is now (a missing one, or one shorter than 10
// bytes, starts afresh), merges the caller with the score, sorts, and gives
// the three files as they are to be written; sets TopTenBulletinName. For a
// caller holding the lock of the shared files. Returns 0 or a run-time error
// number (62 for a data file of fewer than eleven lines).
int MergeTopTen(double score, const ClockReading& now, TopTenFiles& files);
// The entries that write them: plain bulletin, data file, ANSI bulletin.
Journal TopTenJournal(const TopTenFiles& files);
// The list's files as they stand: the data file and, when it can be read,
// the two bulletins it names.
std::vector<std::string> TopTenFileNames();

// Asks the caller first when ask is "Y" (either case), then shows the plain
// bulletin.
void ShowTopTen(std::string_view ask);

// The data file: BulletinBaseName without surrounding blanks, then ".BUL".
std::string TopTenDataFileName();
// The ANSI bulletin's name made from the plain bulletin's ("G" before the
// extension, the base kept to 8 characters).
std::string AnsiBulletinName(std::string_view plainName);
// The two bulletins as written, stamped with the clock reading's date and
// hh:mm; lines end with CR LF.
std::string PlainTopTenBulletin(const TopTenList& list, const ClockReading& now);
std::string AnsiTopTenBulletin(const TopTenList& list, const ClockReading& now);
// The same with a title of their own (the league's list).
std::string PlainTopTenBulletin(const TopTenList& list, const ClockReading& now,
                                const std::string& title);
std::string AnsiTopTenBulletin(const TopTenList& list, const ClockReading& now,
                               const std::string& title);
