// The lines the game tells a caller when it cannot do what the visit needs:
// the market busy (the lock of the shared files not had in time), the market
// or the player file unreadable, the player file full, the visit not saved.
// Each is one line; the visit then ends through the door's exit, with the
// drop file handed back.
#pragma once

#include <string>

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
