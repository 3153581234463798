// Process-wide records and flags of the door: configuration, the caller's
// clock, the terminal bookkeeping, and the constant strings.
#pragma once

#include <cstdint>
#include <string>

#include "platform/connect_line.h"

struct DoorConfigRecord {
  std::string DropFilePath;  // line 1 of the configuration file, trimmed, upper case
  std::string BoardName;     // line 2, trimmed
  int16_t IrqLine = 0;       // from the command-line switch; 0 without one
};
extern DoorConfigRecord DoorConfig;

struct SessionClockRecord {
  int16_t startMinute = 0;
  int16_t timeAdjustment = 0;   // minutes taken (+) from or given (-) to the caller
  int16_t inactivityLimit = 0;  // seconds; below 60 counts as 300
  bool sysopHelpShown = false;
};
extern SessionClockRecord SessionClock;

// What the session does with the caller's line, apart from what the drop
// file said: CallerInfo keeps that, for the writer at exit. A caller handed
// over on the command line is remote over a drop file that says local.
struct SessionModeRecord {
  // flag (1): no caller on a line; nothing is sent to it or read from it.
  // Set by the start-up from the line it chose; back to remote when the
  // line's refresh finds the carrier, to local for a report of a failure
  // before the line was set up.
  int16_t LocalMode = 0;
};
extern SessionModeRecord SessionMode;

// Output bookkeeping.
extern int16_t CursorRow;  // 1..23 after every DoorPrint
extern int16_t CursorCol;  // 1..80

// Input.
extern std::string InputResult;
extern float LastActivity;  // seconds since midnight of the last accepted key
extern bool ChatActive;     // a sysop chat has the input

// Constant strings.
inline const std::string EscChar = "\x1b";
inline const std::string CrLf = "\r\n";
inline const std::string ResetColourSeq = EscChar + "[1;37;40m";
inline const std::string ClearScreenSeq = ResetColourSeq + EscChar + "[2J";
// What an ANSI caller receives for a clear screen: ClearScreenSeq and the
// cursor sent home, since the terminals of today leave it where it was.
inline const std::string CallerClearScreenSeq = ClearScreenSeq + EscChar + "[H";

// Base name of the top-ten bulletin files, set by the game before start-up.
extern std::string BulletinBaseName;

// The program's argument text (the words after the program name joined by
// blanks, the options of DoorOptions left out), set by main before
// DoorStartup.
extern std::string CommandLineText;

// Where the caller is, when the command line says so rather than the drop
// file, and how the caller's terminal takes text; set by main before
// DoorStartup.
enum class CallerLineKind { FromDropFile, Stdio, Socket, Connect };
struct DoorOptionsRecord {
  CallerLineKind line = CallerLineKind::FromDropFile;
  int socket = -1;         // the inherited descriptor of --socket N
  ConnectAddress connect;  // where --connect reaches the BBS
  std::string allowHost;   // --allow-host: a host --connect may reach off this machine
  bool utf8 = false;       // --utf8: code page 437 goes to the caller as UTF-8
};
extern DoorOptionsRecord DoorOptions;
