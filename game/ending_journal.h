// The ending's saves as one: the top-ten list, stock.dat and the player's
// record, computed together under the lock of the shared files and written
// through the journal, so a kill or a failure at any moment leaves the
// market and the record agreeing and the bulletins agreeing with the list.
#pragma once

#include <string>
#include <vector>

#include "platform/journal.h"

// The game's files in the door directory whose temporaries a killed save
// may leave: stock.dat, the top-ten data file and the bulletins it names.
std::vector<std::string> SharedGameFiles();

// What a journal of the game may hold: the game's identity, and its files of
// the door directory by their own names, stock.dat (198 values), Users.Dat
// (records of 141 bytes, at most 32767), the top-ten data file and the two
// bulletins it names when it is new, each bounded by what it can hold.
// Bulletins named elsewhere are written on their own.
JournalRules GameJournalRules();
// Makes them the journal's rules (before the game first takes the lock).
void UseGameJournalRules();

// UpdateTopTen, SaveMarket and SavePlayer of the ending as one save, under
// the lock of the shared files: the top-ten files with the player's skill
// level merged in, stock.dat with this session's changes merged in and the
// player's record, written in that order through the journal (the list and
// the record only when an account was loaded). A failure is raised once the lock is given
// back, where the step that failed reports it: the list's reading at 1000 and
// its writing at 9910 in the top-ten module, the rest in the game's. A lock
// not had in time is kLockBusy, and nothing is saved.
void SaveEnding(bool accountLoaded);
