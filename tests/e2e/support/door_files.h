// The files a BBS prepares for a door (configuration file, DOOR.SYS,
// USERINFO.DAT), and the bytes a caller must receive at the end of a session.
#pragma once

#include <string>
#include <string_view>
#include <vector>

class DoorSession;

// The 52 lines of a DOOR.SYS for a remote caller on COM1 with 60 minutes
// left, logged on at the given time (hh:mm).
std::vector<std::string> SampleDoorSys(const std::string& logonTime = "12:00");
// What the door writes back for SampleDoorSys-like lines: the same lines,
// the sample's last-call date 07/04/93 as 07-04-93 on line 17, line 9 "N",
// and line 19 the minutes left.
std::vector<std::string> DoorSysWrittenBack(std::vector<std::string> lines, int minutesLeft);

// The 18 lines of a USERINFO.DAT.
std::vector<std::string> SampleUserinfoDat();

// DOS text: every line followed by CR LF.
std::string DosText(const std::vector<std::string>& lines);
std::vector<std::string> SplitCrLf(const std::string& text);

// Writes door.cfg in the session's directory: the drop file's path (absolute,
// in the door directory, as given), the BBS name and two unused lines.
void WriteDoorConfig(DoorSession& session, const std::string& dropFileName,
                     const std::string& boardName = "Test BBS");

// The bytes of the closing messages from "Tickora" on "Test BBS", starting
// with the exit's first line end, when the door's cursor was on the given
// row as the exit began (12, 13, 14, 16 or 23 for an ANSI caller; 12, 13 or
// 17 plain): literal bytes, one case per row a test ends on. An ANSI
// caller's end with the attributes reset.
std::string ClosingBytesAnsi(int row);
std::string ClosingBytesPlain(int row);
