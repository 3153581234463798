// The drop-file readers and writers, and the table of the drop-file kinds.
//
// Every reader and writer works on the path and the caller record it is given
// and on nothing else: it never ends the program and shows nothing. What went
// wrong comes back as a DropFileResult, which the door's start-up and exit
// tell the sysop and end the program by.
#pragma once

#include <array>
#include <cstddef>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "records/caller_info.h"
#include "records/positions.h"
#include "records/session_times.h"

// How a read or a write ended. At most one of the three endings is set; none
// set (ok()) means the session goes on.
struct DropFileResult {
  // A run-time failure: its error number (0 = none) and the position number
  // it is reported at (the step of the reader that failed; 0 for a writer).
  int error = 0;
  int position = 0;
  // A file too short to hold a caller: the text the sysop is shown, how many
  // seconds it stays (a key ends the wait sooner) and the foreground colour
  // it is shown in on black (kConsoleColour: the console's colour as it is).
  std::string message;
  int waitSeconds = 0;
  int colour = kConsoleColour;
  // The BBS has no caller for the door: the program ends without a word.
  bool endSilently = false;

  static constexpr int kConsoleColour = -1;

  bool ok() const { return error == 0 && message.empty() && !endSilently; }

  // A failure of the step at `position`; an error of 0 is no failure.
  static DropFileResult Failed(int error, int position) {
    DropFileResult result;
    result.error = error;
    result.position = error == 0 ? 0 : position;
    return result;
  }
  static DropFileResult TooShort(std::string message, int waitSeconds, int colour) {
    DropFileResult result;
    result.message = std::move(message);
    result.waitSeconds = waitSeconds;
    result.colour = colour;
    return result;
  }
  static DropFileResult NoCaller() {
    DropFileResult result;
    result.endSilently = true;
    return result;
  }
};

// A reader fills the caller record from the drop file at `path` (and the
// files beside it that its format names); a writer puts the record and the
// caller's minutes back. A writer's result only ever carries a run-time error.
using DropFileReader = DropFileResult (*)(const std::string& path, CallerInfoRecord& caller);
using DropFileWriter = DropFileResult (*)(const std::string& path, const CallerInfoRecord& caller,
                                          const SessionTimes& times);

DropFileResult ReadDoorSys(const std::string& path, CallerInfoRecord& caller);
DropFileResult WriteDoorSys(const std::string& path, const CallerInfoRecord& caller,
                            const SessionTimes& times);
// USERINFO.DAT only adds to the DOOR.SYS beside it: the reader reads that
// DOOR.SYS first, and the writer writes that DOOR.SYS back (USERINFO.DAT
// itself is never written).
DropFileResult ReadUserinfoDat(const std::string& path, CallerInfoRecord& caller);
DropFileResult WriteUserinfoDat(const std::string& path, const CallerInfoRecord& caller,
                                const SessionTimes& times);
// The DOOR.SYS in the directory of a path ending in USERINFO.DAT.
std::string DoorSysBesideUserinfo(std::string_view userinfoPath);

DropFileResult ReadPcboardSys(const std::string& path, CallerInfoRecord& caller);
DropFileResult WritePcboardSys(const std::string& path, const CallerInfoRecord& caller,
                               const SessionTimes& times);
// USERS.SYS comes with the PCBOARD.SYS beside it, read and written back too.
DropFileResult ReadUsersSys(const std::string& path, CallerInfoRecord& caller);
DropFileResult WriteUsersSys(const std::string& path, const CallerInfoRecord& caller,
                             const SessionTimes& times);

DropFileResult ReadCallinfoBbs(const std::string& path, CallerInfoRecord& caller);
DropFileResult WriteCallinfoBbs(const std::string& path, const CallerInfoRecord& caller,
                                const SessionTimes& times);
DropFileResult ReadDorinfoDef(const std::string& path, CallerInfoRecord& caller);
DropFileResult WriteDorinfoDef(const std::string& path, const CallerInfoRecord& caller,
                               const SessionTimes& times);

DropFileResult ReadChainTxt(const std::string& path, CallerInfoRecord& caller);
DropFileResult WriteChainTxt(const std::string& path, const CallerInfoRecord& caller,
                             const SessionTimes& times);
DropFileResult ReadSfdoorsDat(const std::string& path, CallerInfoRecord& caller);
DropFileResult WriteSfdoorsDat(const std::string& path, const CallerInfoRecord& caller,
                               const SessionTimes& times);
DropFileResult ReadDoor32Sys(const std::string& path, CallerInfoRecord& caller);
DropFileResult WriteDoor32Sys(const std::string& path, const CallerInfoRecord& caller,
                              const SessionTimes& times);

// How the start-up recognises a kind by the end of the drop file's name.
struct DropFileNameTest {
  int position;       // the door's position number while this kind is read
  size_t tailLength;  // how many characters of the name's end are looked at
  std::string_view text;
  bool containedInTail;  // the tail contains the text rather than equals it
};

struct DropFileKindEntry {
  DropKind kind;
  DropFileNameTest nameTest;
  DropFileReader read;
  DropFileWriter write;
};

// Every kind, in the order the names are tested; the first match wins.
// DOOR32.SYS goes before DOOR.SYS, so that no test of DOOR.SYS's can ever
// take it.
// clang-format off
inline constexpr std::array<DropFileKindEntry, 9> kDropFileKinds = {{
    {DropKind::PcboardSys,  {positions::kPcboardSysKind,  11, "PCBOARD.SYS",  false}, ReadPcboardSys,  WritePcboardSys},
    {DropKind::UsersSys,    {positions::kUsersSysKind,    9,  "USERS.SYS",    false}, ReadUsersSys,    WriteUsersSys},
    {DropKind::Door32Sys,   {positions::kDoor32SysKind,   10, "DOOR32.SYS",   false}, ReadDoor32Sys,   WriteDoor32Sys},
    {DropKind::DoorSys,     {positions::kDoorSysKind,     8,  "DOOR.SYS",     false}, ReadDoorSys,     WriteDoorSys},
    {DropKind::CallinfoBbs, {positions::kCallinfoBbsKind, 12, "CALLINFO.BBS", false}, ReadCallinfoBbs, WriteCallinfoBbs},
    {DropKind::ChainTxt,    {positions::kChainTxtKind,    9,  "CHAIN.TXT",    false}, ReadChainTxt,    WriteChainTxt},
    {DropKind::DorinfoDef,  {positions::kDorinfoDefKind,  12, "DORINFO",      true},  ReadDorinfoDef,  WriteDorinfoDef},
    {DropKind::SfdoorsDat,  {positions::kSfdoorsDatKind,  11, "SFDOORS.DAT",  false}, ReadSfdoorsDat,  WriteSfdoorsDat},
    {DropKind::UserinfoDat, {positions::kUserinfoDatKind, 12, "USERINFO.DAT", false}, ReadUserinfoDat, WriteUserinfoDat},
}};
// clang-format on

// The kind an (upper-case) path names by the end of its name; nullptr when
// none matches.
const DropFileKindEntry* DropFileEntryForPath(std::string_view dropFilePath);
// The table's entry of a kind; nullptr for DropKind::None.
const DropFileKindEntry* DropFileEntryForKind(DropKind kind);
// The kind an (upper-case) path names; DropKind::None when none matches.
DropKind DropFileKindForPath(std::string_view dropFilePath);

// PCBOARD.SYS beside USERS.SYS: the name replaces the last 9 characters.
std::string PcboardSysBesideUsersSys(std::string_view usersSysPath);

// The files the writer of a kind replaces at the end: the drop file, or for
// USERINFO.DAT the DOOR.SYS beside it, for USERS.SYS the PCBOARD.SYS beside
// it as well.
std::vector<std::string> DropFilesWrittenBack(DropKind kind, std::string_view dropFilePath);
// Removes what a door killed while it wrote them back left beside those
// files (their temporaries), never a temporary that a live process, another
// node's door, may still be writing.
void RemoveDropFileTemporaries(DropKind kind, std::string_view dropFilePath);
