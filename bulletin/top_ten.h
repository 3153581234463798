// The top-ten list of skill levels: its data file (the base name with
// ".BUL"), the plain bulletin and its ANSI twin, and the offer to show the list
// to the caller before the game ends.
#pragma once

#include <array>
#include <string>
#include <string_view>

#include "platform/clock.h"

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
// rewrites the data file and both bulletins.
void UpdateTopTen(double score);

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
