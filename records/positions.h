// The position numbers a run-time failure is reported at ("in Line N" in
// VANTORY.ERR). Each module places the number of the step it has reached,
// and a failure reports its module's last one, so a sysop reads from the
// log where the door stopped. The numbers are that log's vocabulary: they
// are named here once, for the door core, the drop-file readers, the top ten
// and the error report alike.
#pragma once

namespace positions {

// The door core (VANTORY): the sysop's keys and the events first.
inline constexpr int kSendBack = 0;      // F8
inline constexpr int kDisplayKey = 1;    // F9
inline constexpr int kChat = 2;          // F10
inline constexpr int kCarrierEvent = 3;  // the carrier-loss event
inline constexpr int kDoorTrap = 4;      // the door's error trap; Alt-X and Alt-N
inline constexpr int kTick = 5;          // the 30-second tick
inline constexpr int kShell = 6;         // F5
inline constexpr int kPrinter = 7;       // F3
inline constexpr int kPageBell = 8;      // F4
inline constexpr int kCallerAlarm = 9;   // F7
// The start-up: the configuration file, then the drop file's kind once its
// name matched (also the position of a failure after the reader, such as
// the caller's line), and the configuration-error message.
inline constexpr int kConfigFile = 10;
inline constexpr int kPcboardSysKind = 11;
inline constexpr int kUsersSysKind = 12;
inline constexpr int kDoorSysKind = 13;
inline constexpr int kCallinfoBbsKind = 14;
inline constexpr int kChainTxtKind = 15;
inline constexpr int kDorinfoDefKind = 16;
inline constexpr int kSfdoorsDatKind = 17;
inline constexpr int kUserinfoDatKind = 18;
inline constexpr int kConfigError = 19;
inline constexpr int kDoor32SysKind = 21;
inline constexpr int kCarrierLost = 9901;  // the carrier loss's handling
inline constexpr int kAnsiProbe = 9903;
inline constexpr int kPressEnter = 9904;
inline constexpr int kExit = 9905;
inline constexpr int kInput = 9906;
inline constexpr int kStartup = 9907;
inline constexpr int kInactivity = 9908;
inline constexpr int kPressEnterOrExit = 9911;
// Showing a text file: looking for it, reading it, telling its kind,
// sending it.
inline constexpr int kTextFile = 9914;
inline constexpr int kTextFileRead = 9916;
inline constexpr int kTextFileKind = 9917;
inline constexpr int kTextFileSend = 9918;
inline constexpr int kTopTenViewer = 9915;

// Output (DISPLAY): printing and its steps, a new line, clearing the screen,
// the error report itself, the key help and the status rows.
inline constexpr int kPrint = 4444;
inline constexpr int kPrintCase = 4445;
inline constexpr int kPrintStyle = 4447;
inline constexpr int kPrintCursor = 4460;
inline constexpr int kPrintSend = 4470;
inline constexpr int kPrintLineEnd = 4475;
inline constexpr int kPrintDone = 4481;
inline constexpr int kNewLine = 9913;
inline constexpr int kClearScreen = 9902;
inline constexpr int kErrorReport = 9916;
inline constexpr int kKeyHelp = 11111;
inline constexpr int kStatusRows = 22222;

// Boxes (BOXIT).
inline constexpr int kBox = 9900;

// The top ten (BLTSUBS): building the list, writing the bulletins.
inline constexpr int kTopTenList = 1000;
inline constexpr int kTopTenBulletins = 9910;

// The drop-file readers (GETSYS), one step for each file a reader opens.
inline constexpr int kCallinfoBbs = 20;
inline constexpr int kDoorSys = 30;
inline constexpr int kDorinfoDef = 40;
inline constexpr int kPcboardSys = 50;
inline constexpr int kPcboardDat = 60;
inline constexpr int kPcbUsersFile = 70;
inline constexpr int kUserinfoDat = 75;
inline constexpr int kUsersSysPcboardSys = 80;
inline constexpr int kUsersSysPcboardDat = 90;
inline constexpr int kUsersSysUsersFile = 100;
inline constexpr int kUsersSys = 110;
inline constexpr int kSfdoorsDat = 120;
inline constexpr int kChainTxt = 130;
inline constexpr int kDoor32Sys = 140;

// The steps that run before the caller's line is set up: the configuration
// file and the first drop-file openings. A failure reported at one of them
// keeps the session at the local keyboard.
inline constexpr int kBeforeTheLine[] = {kConfigFile, kCallinfoBbs, kDoorSys,     kDorinfoDef,
                                         kPcboardSys, kPcboardDat,  kPcbUsersFile};

}  // namespace positions
