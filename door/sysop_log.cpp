// The sysop's log and its fall-backs.
#include "door/sysop_log.h"

#include <syslog.h>
#include <unistd.h>

#include "door/error_text.h"
#include "door/state.h"
#include "platform/clock.h"
#include "platform/files.h"
#include "platform/serial.h"
#include "platform/system_calls.h"
#include "platform/view.h"
#include "records/caller_info.h"

const char* const kErrorLogName = "VANTORY.ERR";

void LogForSysop(const std::string& line) {
  const int result = AppendToFile(kErrorLogName, line + "\r\n");
  if (result == 0) return;
  const std::string text =
      line + " (not logged in " + kErrorLogName + ": " + ErrorText(result) + ")";
  Sys().syslog(LOG_ERR, text.c_str());
  // With the caller on standard input and output, standard error is taken
  // for the caller's too: it may be, before the line is open or when the BBS
  // gave the door no descriptors 0 and 1.
  if (ViewIsOpen() || SerialIsLineDevice(STDERR_FILENO) ||
      DoorOptions.line == CallerLineKind::Stdio)
    return;
  const std::string withEnd = text + "\n";
  ssize_t written = Sys().write(STDERR_FILENO, withEnd.data(), withEnd.size());
  (void)written;
}

std::string SysopNoteLine(int node, std::string_view text, const std::string& date,
                          const std::string& time) {
  return "Vantory: node " + std::to_string(node) + ": " + DosLineSafe(std::string(text)) + "  ON " +
         date + " AT " + time;
}

void LogSysopNote(std::string_view text) {
  const ClockReading now = ReadClock();
  LogForSysop(SysopNoteLine(CallerInfo.Node, text, now.date, now.time));
}
