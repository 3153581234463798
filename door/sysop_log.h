// The sysop's log: VANTORY.ERR in the door's directory, one line per event,
// and the system log for a line that cannot be written there.
#pragma once

#include <string>
#include <string_view>

// The error log's name in the door's directory.
extern const char* const kErrorLogName;

// Appends the line to VANTORY.ERR. A line that cannot be written there (a
// full disk, a read-only directory) goes to the system log, and to standard
// error where a BBS keeps a door's messages: unless that is the caller's
// line, or the sysop's view holds the terminal (the report is on the local
// screen then). It never goes to the caller.
void LogForSysop(const std::string& line);

// An event the sysop should know of that is no run-time error (a lock given
// up, a journal set aside, a full player file), with the node it happened on:
// "Vantory: node <n>: <text>  ON <date> AT <time>".
std::string SysopNoteLine(int node, std::string_view text, const std::string& date,
                          const std::string& time);
// Logs such a line for this node, now.
void LogSysopNote(std::string_view text);
