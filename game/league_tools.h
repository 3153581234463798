// The sysop's and the league operator's tools, run in a door directory
// that holds LEAGUE.CFG (outside any visit):
//   tickora --league-check           can this board reach the league, log
//                                    in, read the log and publish, and how
//                                    far behind its fold is
//   tickora --league-reset BOARDS    a new game: the stream made when it is
//                                    missing, the game's event with this
//                                    directory's stock.dat as the opening
//                                    market, and the old game's events purged
//   tickora --league-boards BOARDS   the current game's boards (a board
//                                    joins or leaves)
// BOARDS: board names separated by commas. The last two need the
// operator's login, whose permissions allow the game's subjects.
#pragma once

#include <string>
#include <vector>

// The program's answer for one of the options above: true when `arguments`
// asked for one; `out` is what it prints, `failed` whether it failed.
bool RunLeagueTool(const std::vector<std::string>& arguments, std::string& out, bool& failed);
