// The league's top ten, beside the board's own list: the players of every
// board by skill level, each with the name of its board, as a plain
// bulletin and its ANSI twin in the door directory. Every board folds the
// same players, so every board writes the same list.
#pragma once

#include <string>

#include "bulletin/top_ten.h"
#include "game/league_fold.h"

extern const char* const kLeagueBulletinName;      // LEAGUE.BLT
extern const char* const kLeagueAnsiBulletinName;  // LEAGUEG.BLT

// Places 1 to 10: the highest skill levels of the league, ties in the
// fold's order of boards and players; places nobody holds are "NO NAME" at
// 0, as a new list of the board's starts.
TopTenList LeagueTopTen(const LeagueFold& fold);
// "<door> Top Ten Of The <league> League".
std::string LeagueTopTenTitle(const std::string& league);
// Both bulletins replaced, each as a whole; for a caller that holds the
// lock of the shared files. 0 or a run-time error number.
int WriteLeagueBulletins(const LeagueFold& fold, const ClockReading& now);
