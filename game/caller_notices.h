// The lines the game tells a caller when it cannot do what the visit needs:
// the market busy (the lock of the shared files not had in time), the market
// or the player file unreadable, the player file full, the visit not saved.
// Each is one line; the visit then ends through the door's exit, with the
// drop file handed back.
#pragma once

#include <string>
#include <string_view>

// An operation on the market that could not have the lock of the shared
// files in time: nothing of it was made.
extern const char* const kMarketBusyLine;
extern const char* const kMarketUnreadableLine;
extern const char* const kPlayerFileUnreadableLine;
extern const char* const kPlayerFileFullLine;

// The notice lines for a failure's error number (door/failure_notice.h):
// the busy line for a lock given up, else the line of the step that failed.
std::string MarketUnreadableNotice(int errorNumber);
std::string PlayerFileNotice(int errorNumber);
// "Sorry, your visit could not be saved: <why>."
std::string VisitNotSavedNotice(int errorNumber);

// A visit the game cannot start: the note in the sysop's log (none when
// empty), the line to the caller, and the door's exit, which hands the drop
// file back.
[[noreturn]] void EndVisitTelling(std::string_view note, const std::string& line);
// The caller's line for a LEAGUE.CFG that is not valid.
std::string LeagueConfigLine(const std::string& problem);
