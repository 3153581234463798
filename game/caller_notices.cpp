// The game's notice lines.
#include "game/caller_notices.h"

#include "door/exit.h"
#include "door/failure_notice.h"
#include "door/output.h"
#include "door/sysop_log.h"
#include "platform/file_lock.h"

const char* const kMarketBusyLine =
    "Sorry, the market is busy just now; please try again in a few minutes.";
const char* const kMarketUnreadableLine = "Sorry, the market cannot be read just now.";
const char* const kPlayerFileUnreadableLine = "Sorry, the player file cannot be read just now.";
const char* const kPlayerFileFullLine =
    "Sorry, the player file is full: no new account can be opened.";

std::string MarketUnreadableNotice(int errorNumber) {
  return errorNumber == kLockBusy ? kMarketBusyLine : kMarketUnreadableLine;
}

std::string PlayerFileNotice(int errorNumber) {
  return errorNumber == kLockBusy ? kMarketBusyLine : kPlayerFileUnreadableLine;
}

std::string VisitNotSavedNotice(int errorNumber) {
  const std::string why = errorNumber == kLockBusy ? "the market is busy" : FailureWhy(errorNumber);
  return "Sorry, your visit could not be saved: " + why + ".";
}

void EndVisitTelling(std::string_view note, const std::string& line) {
  if (!note.empty()) LogSysopNote(note);
  DoorPrint(line, {.fg = 12, .newline = true});
  DoorExit("Y");
}

std::string LeagueConfigLine(const std::string& problem) {
  return "Sorry, the league is not set up right: " + problem + ".";
}
