// The door's one record of the current caller and connection, filled by
// exactly one drop-file reader at start-up and written back by the writer of
// the same kind at exit.
#pragma once

#include <array>
#include <cstdint>
#include <string>

enum class DropKind {
  None,
  DoorSys,
  UserinfoDat,
  PcboardSys,
  UsersSys,
  CallinfoBbs,
  ChainTxt,
  DorinfoDef,
  SfdoorsDat,
  Door32Sys,
};

// Flags: "flag (-1)" fields are -1 for on and 0 for off; "flag (1)" fields
// are 1 for on.
struct CallerInfoRecord {
  // The caller.
  std::string FullName;
  std::string FirstName;
  std::string LastName;
  std::string Alias;
  std::string City;
  std::string HomePhone;
  std::string DataPhone;
  std::string Password;
  std::string BirthDate;
  int16_t UserRecord = 0;
  int16_t IsSysop = 0;  // flag (1)
  int32_t SecurityLevel = 0;
  int16_t TimesOn = 0;
  std::string LastCallDate;
  std::string ExpertMode;
  std::string Protocol;
  std::string Comment;
  std::string ExpirationDate;
  std::string LastScanDate;
  int16_t Uploads = 0;
  int16_t Downloads = 0;
  double UploadK = 0;
  double DownloadK = 0;
  double DailyDownloadK = 0;
  double DailyDownloadLimitK = 0;
  int16_t FilesToday = 0;
  int16_t MessagesLeft = 0;
  int16_t PageLength = 0;

  // The connection.
  std::string ComPortText;
  int16_t ComPort = 0;
  std::string ConnectSpeed;
  std::string PortSpeed;
  int16_t ErrorCorrected = 0;
  int16_t Node = 0;
  int16_t LocalMode = 0;  // flag (1): the drop file describes a session at the local keyboard
  std::string LineSettings;
  std::string SystemName;

  // Time.
  int16_t TimeLimit = 0;
  std::string LogonTimeText;
  int16_t LogonMinute = 0;
  int32_t LogonSeconds = 0;

  // Terminal and the sysop's toggles.
  int16_t LocalDisplay = 0;    // flag (-1)
  int16_t AnsiTerminal = 0;    // flag (-1)
  int16_t ColourGraphics = 0;  // flag (-1)
  std::string GraphicsText;
  int16_t PrinterOn = 0;    // flag (-1)
  int16_t PageBell = 0;     // flag (-1)
  int16_t CallerAlarm = 0;  // flag (-1)
  std::string PcbSysopFlag;

  // The session.
  DropKind DropFileKind = DropKind::None;
  std::string DoorName;
  std::string DoorVersion;

  // DOOR.SYS only, kept for its writer.
  std::string DoorSysSpeedText;   // line 2
  int16_t DataBits = 0;           // line 3
  std::string SecondsLeftText;    // line 18
  std::string ConferencesJoined;  // line 23
  std::string CurrentConference;  // line 24
  std::string MainDirectory;      // line 33
  std::string GenDirectory;       // line 34
  std::string SysopNameText;      // line 35
  std::string EventTime;          // line 37
  std::string AnsiNgText;         // line 39
  std::string RecordLockingText;  // line 40
  int16_t DefaultColour = 0;      // line 41
  int16_t TimeCredits = 0;        // line 42
  std::string LastCallTimeText;   // line 45
  int16_t MaxDailyFiles = 0;      // line 46
  int16_t DoorsOpened = 0;        // line 51

  // Fields of the other formats follow here (each format keeps what its
  // writer needs).

  // PCBOARD.SYS and USERS.SYS only, kept for their writers.
  std::array<unsigned char, 128> PcbSysRecord{};    // PCBOARD.SYS as read
  std::array<unsigned char, 258> UsersSysRecord{};  // USERS.SYS as read
  std::string PcbSysTail;           // the bytes after the PCBOARD.SYS record, as read
  std::string UsersSysTail;         // the bytes after the USERS.SYS record, as read
  std::string NodeChatText;         // PCBOARD.SYS byte 12
  double DownloadBytesAllowed = 0;  // PCBOARD.SYS int16 at 63, in bytes
  std::string UsersFilePath;        // PCBOARD.DAT line 29
  int32_t DailyDownloadBytes = 0;   // USERS.SYS int32 at 154
  int16_t ElapsedTimeOn = 0;        // USERS.SYS int16 at 220
  int16_t LastConference = 0;       // USERS.SYS int16 at 226
  int32_t TotalDownloadBytes = 0;   // USERS.SYS int32 at 228
  int32_t TotalUploadBytes = 0;     // USERS.SYS int32 at 232
  int16_t DeleteFlag = 0;           // USERS.SYS byte at 236
  int16_t MessagesRead = 0;         // USERS.SYS int16 at 250

  // DORINFOx.DEF only.
  std::string SysopFirstName;  // line 2
  std::string SysopLastName;   // line 3
  std::string BaudLine;        // line 5
  std::string DorinfoLine6;    // line 6
  std::string DorinfoLine13;   // line 13, empty when the file has 12 lines

  // CALLINFO.BBS only.
  std::string CallinfoLine10;
  std::string CallinfoLogonLine;  // line 11
  std::string CallinfoLine12;
  double CallinfoLine16 = 0;
  std::string CallinfoDateLine;  // line 18
  std::string CallinfoLine24;
  std::string CallinfoLine27;
  std::string CallinfoLine28;
  std::string CallinfoLine32;
  std::string CallinfoLine33;
  std::string CallinfoLine34;
  std::string CallinfoLine36;

  // CHAIN.TXT only.
  std::string ChainCallsign;     // line 4
  std::string ChainAge;          // line 5
  std::string ChainSex;          // line 6
  std::string ChainGold;         // line 7
  std::string ChainScreenWidth;  // line 9
  std::string ChainSysopText;    // line 23, or line 13 without it
  std::string ChainGfilesDir;    // line 17
  std::string ChainDataDir;      // line 18
  std::string ChainLogName;      // line 19
  std::string ChainSpeedLine;    // line 20 as read, written back unchanged

  // SFDOORS.DAT only.
  int32_t SfdoorsLine8 = 0;
  std::string SfdoorsLine9;
  std::string SfdoorsAnsiLine;  // line 10
  int16_t SfdoorsLine14 = 0;
  int32_t SfdoorsLine16 = 0;
  std::string SfdoorsLine17;
  std::string SfdoorsLine18;
  std::string SfdoorsLine19;
  std::string SfdoorsLine20;
  std::string SfdoorsLine22;
  std::string SfdoorsLine23;
  int16_t SfdoorsLine25 = 0;
  int16_t SfdoorsLine26 = 0;

  // DOOR32.SYS only.
  int16_t Door32CommType = 0;               // line 1: 0 local, 1 serial, 2 telnet
  int32_t Door32Handle = 0;                 // line 2: the port (COMn) or the socket descriptor
  std::array<std::string, 11> Door32Lines;  // as read; written back, line 9 aside
};

extern CallerInfoRecord CallerInfo;

// The session came from PCBOARD.SYS or USERS.SYS.
bool PcbSession();
