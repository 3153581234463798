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
// What WriteDoorSys gives back for SampleDoorSys-like lines: the same lines,
// with the date of line 17 written with "-", line 9 always "N", and line 19
// the minutes left.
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

// The bytes of the closing messages, starting with the exit's first line end,
// for a door named "Tickora" and the given BBS name, when the door's cursor
// was on the given row as the exit began.
std::string ClosingBytesAnsi(int row, const std::string& boardName = "Test BBS");
std::string ClosingBytesPlain(int row, const std::string& boardName = "Test BBS");

// The caller's line ends the way the door sends them: the row moves down and
// a second CR LF scrolls a 24-line terminal once the row passes 23.
std::string LineEnds(int& row, int count);
