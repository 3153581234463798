// PCBoard's binary drop files: PCBOARD.SYS (a 128-byte record) and USERS.SYS
// (the caller's 258-byte account record), with PCBoard's text configuration
// PCBOARD.DAT and its users file (400-byte records), which are only read.
//
// Each record is a packed layout of byte fields whose offsets are checked at
// compile time, and one table per record lists every field the door reads
// and what the writer patches into it. A writer replaces its file whole and
// atomically with the record as it was read, patched, followed by the bytes
// that followed the record when it was read: every byte the door does not
// name survives, and a write that stops half way leaves the BBS's file as it
// was. Integers in these files are little-endian and signed.
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "dropfiles/drop_files.h"
#include "dropfiles/line_table.h"
#include "platform/files.h"
#include "records/caller_info.h"
#include "records/conversions.h"
#include "records/positions.h"
#include "records/session_times.h"

namespace {

using drop_lines::kPlainMessage;
using drop_lines::leftOf;
using drop_lines::midOf;
using drop_lines::rightOf;

using byte = unsigned char;
using Record = CallerInfoRecord;

// PCBOARD.SYS, written by PCBoard for every door it opens.
struct PcbSysLayout {
  byte display[2];         // 0 screen display, "-1" on, " 0" off
  byte printer[2];         // 2 printer, same coding
  byte pageBell[2];        // 4 page bell, same coding
  byte callerAlarm[2];     // 6 caller alarm, same coding
  byte sysopFlag[1];       // 8 blank, "N" or "X"
  byte errorCorrected[2];  // 9 "-1" on
  byte graphics[1];        // 11 "Y" for yes
  byte nodeChat[1];        // 12 node chat status
  byte portSpeed[5];       // 13 locked port speed
  byte connectSpeed[5];    // 18 connect speed, or "Local"
  byte userRecord[2];      // 23 int16
  byte firstName[15];      // 25
  byte password[12];       // 40
  byte logonMinute[2];     // 52 int16, minute of the day
  byte minutesUsed[2];     // 54 int16
  byte logonTime[5];       // 56 hh:mm
  byte unnamed61[2];       // 61
  byte downloadK[2];       // 63 int16, download allowance in kilobytes
  byte unnamed65[19];      // 65
  byte fullName[25];       // 84
  byte minutesLeft[2];     // 109 int16
  byte node[1];            // 111
  byte unnamed112[13];     // 112
  byte comPort[1];         // 125 serial port digit
  byte unnamed126[2];      // 126
};
static_assert(sizeof(PcbSysLayout) == 128, "PCBOARD.SYS is a 128-byte record");
static_assert(offsetof(PcbSysLayout, userRecord) == 23);
static_assert(offsetof(PcbSysLayout, logonMinute) == 52);
static_assert(offsetof(PcbSysLayout, downloadK) == 63);
static_assert(offsetof(PcbSysLayout, fullName) == 84);
static_assert(offsetof(PcbSysLayout, minutesLeft) == 109);
static_assert(offsetof(PcbSysLayout, comPort) == 125);

// One record of PCBoard's users file.
struct UsersFileLayout {
  byte unnamed0[25];     // 0
  byte city[24];         // 25
  byte unnamed49[12];    // 49
  byte dataPhone[13];    // 61 business or data phone
  byte homePhone[13];    // 74
  byte lastOn[6];        // 87 yymmdd
  byte unnamed93[5];     // 93
  byte expertMode[1];    // 98
  byte protocol[1];      // 99
  byte unnamed100[1];    // 100
  byte lastScan[6];      // 101 date of the last file scan
  byte security[1];      // 107
  byte timesOn[2];       // 108 int16
  byte pageLength[1];    // 110
  byte uploads[2];       // 111 int16
  byte downloads[2];     // 113 int16
  byte unnamed115[8];    // 115
  byte comment[30];      // 123
  byte unnamed153[32];   // 153
  byte expiration[6];    // 185
  byte unnamed191[209];  // 191
};
static_assert(sizeof(UsersFileLayout) == 400, "the users file has 400-byte records");
static_assert(offsetof(UsersFileLayout, lastOn) == 87);
static_assert(offsetof(UsersFileLayout, security) == 107);
static_assert(offsetof(UsersFileLayout, comment) == 123);
static_assert(offsetof(UsersFileLayout, expiration) == 185);

// USERS.SYS, the caller's account as PCBoard hands it to the door.
struct UsersSysLayout {
  byte unnamed0[39];           // 0
  byte updated[1];             // 39 set to 1 when the door has written the record
  byte name[26];               // 40 zero-ended
  byte city[25];               // 66 zero-ended
  byte password[13];           // 91 zero-ended
  byte dataPhone[14];          // 104 business or data phone
  byte homePhone[14];          // 118
  byte unnamed132[8];          // 132
  byte expertMode[1];          // 140 1 = on
  byte protocol[1];            // 141
  byte unnamed142[3];          // 142
  byte security[2];            // 145 int16
  byte timesOn[2];             // 147 int16
  byte pageLength[1];          // 149
  byte uploads[2];             // 150 int16
  byte downloads[2];           // 152 int16
  byte dailyDownloadBytes[4];  // 154 int32
  byte comment[31];            // 158 zero-ended
  byte unnamed189[31];         // 189
  byte elapsedTimeOn[2];       // 220 int16, minutes used today
  byte unnamed222[4];          // 222
  byte lastConference[2];      // 226 int16
  byte totalDownloadBytes[4];  // 228 int32
  byte totalUploadBytes[4];    // 232 int32
  byte deleteFlag[1];          // 236
  byte unnamed237[13];         // 237
  byte messagesRead[4];        // 250 int32, the door keeps the low half
  byte messagesLeft[4];        // 254 int32, likewise
};
static_assert(sizeof(UsersSysLayout) == 258, "USERS.SYS is a 258-byte record");
static_assert(offsetof(UsersSysLayout, comment) == 158);
static_assert(offsetof(UsersSysLayout, elapsedTimeOn) == 220);
static_assert(offsetof(UsersSysLayout, deleteFlag) == 236);
static_assert(offsetof(UsersSysLayout, messagesLeft) == 254);

static_assert(sizeof(CallerInfoRecord::PcbSysRecord) == sizeof(PcbSysLayout));
static_assert(sizeof(CallerInfoRecord::UsersSysRecord) == sizeof(UsersSysLayout));

// Field access.
template <size_t N>
std::string textOf(const byte (&field)[N]) {
  return std::string(reinterpret_cast<const char*>(field), N);
}
template <size_t N>
std::string trimmedOf(const byte (&field)[N]) {
  return TrimBlanks(textOf(field));
}
// All the bytes with every 0 made a blank, trimmed.
template <size_t N>
std::string zeroEndedOf(const byte (&field)[N]) {
  std::string text = textOf(field);
  for (char& c : text) {
    if (c == '\0') c = ' ';
  }
  return TrimBlanks(text);
}
int16_t int16Of(const byte (&field)[2]) {
  return static_cast<int16_t>(static_cast<uint16_t>(field[0] | field[1] << 8));
}
template <size_t N>
int32_t int32Of(const byte (&field)[N]) {
  static_assert(N == 4);
  return static_cast<int32_t>(
      static_cast<uint32_t>(field[0]) | static_cast<uint32_t>(field[1]) << 8 |
      static_cast<uint32_t>(field[2]) << 16 | static_cast<uint32_t>(field[3]) << 24);
}
template <size_t N>
void putInt(byte (&field)[N], int32_t value) {
  const auto bits = static_cast<uint32_t>(value);
  for (size_t i = 0; i < N; ++i) field[i] = static_cast<byte>(bits >> (8 * i));
}
// The text left in the field, blank-padded or cut to its width.
template <size_t N>
void putText(byte (&field)[N], const std::string& text) {
  for (size_t i = 0; i < N; ++i) field[i] = static_cast<byte>(i < text.size() ? text[i] : ' ');
}

int16_t toggleOf(const byte (&field)[2]) { return textOf(field) == "-1" ? -1 : 0; }
void putToggle(byte (&field)[2], int16_t value) { putText(field, NumberText(value)); }

// What the writers patch the records from: the caller record and the
// caller's minutes.
struct WriteBack {
  const Record& caller;
  const SessionTimes& times;
};

// PCBOARD.SYS: the reader takes every field (a USERS.SYS session only those
// marked for it); the writer patches those that have a patch.
struct PcbSysField {
  bool usersSysToo;
  void (*read)(Record&, const PcbSysLayout&);      // nullptr: only written
  void (*patch)(PcbSysLayout&, const WriteBack&);  // nullptr: written back unchanged
};

constexpr PcbSysField kPcbSys[] = {
    {true,  // 0 screen display
     [](Record& c, const PcbSysLayout& r) { c.LocalDisplay = toggleOf(r.display); },
     [](PcbSysLayout& r, const WriteBack& w) { putToggle(r.display, w.caller.LocalDisplay); }},
    {true,  // 2 printer
     [](Record& c, const PcbSysLayout& r) { c.PrinterOn = toggleOf(r.printer); },
     [](PcbSysLayout& r, const WriteBack& w) { putToggle(r.printer, w.caller.PrinterOn); }},
    {true,  // 4 page bell
     [](Record& c, const PcbSysLayout& r) { c.PageBell = toggleOf(r.pageBell); },
     [](PcbSysLayout& r, const WriteBack& w) { putToggle(r.pageBell, w.caller.PageBell); }},
    {true,  // 6 caller alarm
     [](Record& c, const PcbSysLayout& r) { c.CallerAlarm = toggleOf(r.callerAlarm); },
     [](PcbSysLayout& r, const WriteBack& w) { putToggle(r.callerAlarm, w.caller.CallerAlarm); }},
    {true,  // 8 sysop flag: a blank is no request
     [](Record& c, const PcbSysLayout& r) { c.PcbSysopFlag = trimmedOf(r.sysopFlag); },
     [](PcbSysLayout& r, const WriteBack& w) { putText(r.sysopFlag, w.caller.PcbSysopFlag); }},
    {true,  // 9 error-corrected
     [](Record& c, const PcbSysLayout& r) {
       c.ErrorCorrected = textOf(r.errorCorrected) == "-1" ? 1 : 0;
     },
     nullptr},
    {true,  // 11 graphics
     [](Record& c, const PcbSysLayout& r) {
       const bool colour = textOf(r.graphics) == "Y";
       c.GraphicsText = colour ? "Y" : "N";
       c.ColourGraphics = colour ? -1 : 0;
     },
     [](PcbSysLayout& r, const WriteBack& w) { putText(r.graphics, w.caller.GraphicsText); }},
    {true,  // 12 node chat status
     [](Record& c, const PcbSysLayout& r) { c.NodeChatText = textOf(r.nodeChat); },
     [](PcbSysLayout& r, const WriteBack& w) { putText(r.nodeChat, w.caller.NodeChatText); }},
    {true,  // 13 locked port speed
     [](Record& c, const PcbSysLayout& r) { c.PortSpeed = trimmedOf(r.portSpeed); }, nullptr},
    {true,  // 18 connect speed; "Local" is the sysop's own keyboard
     [](Record& c, const PcbSysLayout& r) {
       c.ConnectSpeed = UpperCase(trimmedOf(r.connectSpeed));
     },
     nullptr},
    {true,  // 23 user record number; record 1 is the sysop
     [](Record& c, const PcbSysLayout& r) {
       c.UserRecord = int16Of(r.userRecord);
       c.IsSysop = c.UserRecord == 1 ? 1 : 0;
     },
     nullptr},
    {true,  // 25 first name
     [](Record& c, const PcbSysLayout& r) { c.FirstName = trimmedOf(r.firstName); }, nullptr},
    {false,  // 40 password
     [](Record& c, const PcbSysLayout& r) { c.Password = trimmedOf(r.password); }, nullptr},
    {true,  // 52 logon minute of the day
     [](Record& c, const PcbSysLayout& r) { c.LogonMinute = int16Of(r.logonMinute); }, nullptr},
    {true,  // 54 minutes used: only written
     nullptr,
     [](PcbSysLayout& r, const WriteBack& w) { putInt(r.minutesUsed, w.times.minutesUsed); }},
    {true,  // 56 logon time hh:mm
     [](Record& c, const PcbSysLayout& r) { c.LogonTimeText = textOf(r.logonTime); }, nullptr},
    {true,  // 63 download allowance, kept in bytes
     [](Record& c, const PcbSysLayout& r) {
       c.DownloadBytesAllowed = int16Of(r.downloadK) * 1024.0;
     },
     [](PcbSysLayout& r, const WriteBack& w) {
       putInt(r.downloadK,
              static_cast<int16_t>(RoundToInt32(w.caller.DownloadBytesAllowed) / 1024));
     }},
    {false,  // 84 full name
     [](Record& c, const PcbSysLayout& r) { c.FullName = trimmedOf(r.fullName); }, nullptr},
    {true,  // 109 minutes left
     [](Record& c, const PcbSysLayout& r) { c.TimeLimit = int16Of(r.minutesLeft); },
     [](PcbSysLayout& r, const WriteBack& w) { putInt(r.minutesLeft, w.times.timeLeft); }},
    {true,  // 111 node number
     [](Record& c, const PcbSysLayout& r) { c.Node = r.node[0]; }, nullptr},
    {true,  // 125 serial port digit
     [](Record& c, const PcbSysLayout& r) {
       c.ComPort = RoundToInt16(NumberValue(textOf(r.comPort)));
     },
     nullptr},
};

// The users file: the PCBOARD.SYS session takes every field, the USERS.SYS
// session only the dates (USERS.SYS has the rest).
struct UsersFileField {
  bool usersSysToo;
  void (*read)(Record&, const UsersFileLayout&);
};

constexpr UsersFileField kUsersFile[] = {
    {false, [](Record& c, const UsersFileLayout& r) { c.City = trimmedOf(r.city); }},  // 25
    {false,
     [](Record& c, const UsersFileLayout& r) { c.DataPhone = trimmedOf(r.dataPhone); }},  // 61
    {false,
     [](Record& c, const UsersFileLayout& r) { c.HomePhone = trimmedOf(r.homePhone); }},  // 74
    {true,  // 87 yymmdd kept as mm-dd-yy
     [](Record& c, const UsersFileLayout& r) {
       const std::string d = trimmedOf(r.lastOn);
       c.LastCallDate = midOf(d, 3, 2) + "-" + midOf(d, 5, 2) + "-" + leftOf(d, 2);
     }},
    {false,
     [](Record& c, const UsersFileLayout& r) { c.ExpertMode = textOf(r.expertMode); }},     // 98
    {false, [](Record& c, const UsersFileLayout& r) { c.Protocol = textOf(r.protocol); }},  // 99
    {true,
     [](Record& c, const UsersFileLayout& r) { c.LastScanDate = textOf(r.lastScan); }},     // 101
    {false, [](Record& c, const UsersFileLayout& r) { c.SecurityLevel = r.security[0]; }},  // 107
    {false, [](Record& c, const UsersFileLayout& r) { c.TimesOn = int16Of(r.timesOn); }},   // 108
    {false, [](Record& c, const UsersFileLayout& r) { c.PageLength = r.pageLength[0]; }},   // 110
    {false, [](Record& c, const UsersFileLayout& r) { c.Uploads = int16Of(r.uploads); }},   // 111
    {false,
     [](Record& c, const UsersFileLayout& r) { c.Downloads = int16Of(r.downloads); }},    // 113
    {false, [](Record& c, const UsersFileLayout& r) { c.Comment = textOf(r.comment); }},  // 123
    {true,                                                                                // 185
     [](Record& c, const UsersFileLayout& r) { c.ExpirationDate = textOf(r.expiration); }},
};

// USERS.SYS: every field the reader takes and what the writer patches back.
struct UsersSysField {
  void (*read)(Record&, const UsersSysLayout&);      // nullptr: only written
  void (*patch)(UsersSysLayout&, const WriteBack&);  // nullptr: written back unchanged
};

constexpr UsersSysField kUsersSys[] = {
    {nullptr, [](UsersSysLayout& r, const WriteBack&) { r.updated[0] = 1; }},  // 39 updated mark
    {[](Record& c, const UsersSysLayout& r) { c.FullName = zeroEndedOf(r.name); }, nullptr},  // 40
    {[](Record& c, const UsersSysLayout& r) { c.City = zeroEndedOf(r.city); }, nullptr},      // 66
    {[](Record& c, const UsersSysLayout& r) { c.Password = zeroEndedOf(r.password); },
     nullptr},  // 91
    {[](Record& c, const UsersSysLayout& r) { c.DataPhone = trimmedOf(r.dataPhone); },
     nullptr},  // 104
    {[](Record& c, const UsersSysLayout& r) { c.HomePhone = trimmedOf(r.homePhone); },
     nullptr},  // 118
    {[](Record& c, const UsersSysLayout& r) { c.ExpertMode = r.expertMode[0] == 1 ? "Y" : "N"; },
     nullptr},                                                                     // 140
    {[](Record& c, const UsersSysLayout& r) { c.Protocol = textOf(r.protocol); },  // 141
     [](UsersSysLayout& r, const WriteBack& w) { putText(r.protocol, w.caller.Protocol); }},
    {[](Record& c, const UsersSysLayout& r) { c.SecurityLevel = int16Of(r.security); },  // 145
     [](UsersSysLayout& r, const WriteBack& w) { putInt(r.security, w.caller.SecurityLevel); }},
    {[](Record& c, const UsersSysLayout& r) { c.TimesOn = int16Of(r.timesOn); }, nullptr},  // 147
    {[](Record& c, const UsersSysLayout& r) { c.PageLength = r.pageLength[0]; },            // 149
     [](UsersSysLayout& r, const WriteBack& w) { putInt(r.pageLength, w.caller.PageLength); }},
    {[](Record& c, const UsersSysLayout& r) { c.Uploads = int16Of(r.uploads); },  // 150
     [](UsersSysLayout& r, const WriteBack& w) { putInt(r.uploads, w.caller.Uploads); }},
    {[](Record& c, const UsersSysLayout& r) { c.Downloads = int16Of(r.downloads); },  // 152
     [](UsersSysLayout& r, const WriteBack& w) { putInt(r.downloads, w.caller.Downloads); }},
    {[](Record& c, const UsersSysLayout& r) {  // 154
       c.DailyDownloadBytes = int32Of(r.dailyDownloadBytes);
     },
     [](UsersSysLayout& r, const WriteBack& w) {
       putInt(r.dailyDownloadBytes, w.caller.DailyDownloadBytes);
     }},
    {[](Record& c, const UsersSysLayout& r) { c.Comment = zeroEndedOf(r.comment); },
     nullptr},                                                                                // 158
    {[](Record& c, const UsersSysLayout& r) { c.ElapsedTimeOn = int16Of(r.elapsedTimeOn); },  // 220
     // Today's minutes: those before the door, those in it, and the sysop's
     // adjustment (minutes taken count as used).
     [](UsersSysLayout& r, const WriteBack& w) {
       putInt(r.elapsedTimeOn,
              w.caller.ElapsedTimeOn + w.times.elapsedMinutes + w.times.timeAdjustment);
     }},
    {[](Record& c, const UsersSysLayout& r) {
       c.LastConference = int16Of(r.lastConference);
     },  // 226
     [](UsersSysLayout& r, const WriteBack& w) {
       putInt(r.lastConference, w.caller.LastConference);
     }},
    {[](Record& c, const UsersSysLayout& r) {  // 228
       c.TotalDownloadBytes = int32Of(r.totalDownloadBytes);
     },
     [](UsersSysLayout& r, const WriteBack& w) {
       putInt(r.totalDownloadBytes, w.caller.TotalDownloadBytes);
     }},
    {[](Record& c, const UsersSysLayout& r) {  // 232
       c.TotalUploadBytes = int32Of(r.totalUploadBytes);
     },
     [](UsersSysLayout& r, const WriteBack& w) {
       putInt(r.totalUploadBytes, w.caller.TotalUploadBytes);
     }},
    {[](Record& c, const UsersSysLayout& r) { c.DeleteFlag = r.deleteFlag[0]; },  // 236
     [](UsersSysLayout& r, const WriteBack& w) { putInt(r.deleteFlag, w.caller.DeleteFlag); }},
    {[](Record& c, const UsersSysLayout& r) {  // 250 the low half of four bytes
       c.MessagesRead = int16Of({r.messagesRead[0], r.messagesRead[1]});
     },
     [](UsersSysLayout& r, const WriteBack& w) { putInt(r.messagesRead, w.caller.MessagesRead); }},
    {[](Record& c, const UsersSysLayout& r) {  // 254 likewise
       c.MessagesLeft = int16Of({r.messagesLeft[0], r.messagesLeft[1]});
     },
     [](UsersSysLayout& r, const WriteBack& w) { putInt(r.messagesLeft, w.caller.MessagesLeft); }},
};

template <typename Layout, size_t N>
Layout layoutOf(const std::array<byte, N>& record) {
  static_assert(sizeof(Layout) == N);
  Layout layout;
  std::memcpy(&layout, record.data(), N);
  return layout;
}

// A binary drop file as read: the record the door knows, and the bytes that
// followed it, kept so the writer can put them back.
template <size_t N>
void keepRecord(const std::string& bytes, std::array<byte, N>& record, std::string& tail) {
  std::memcpy(record.data(), bytes.data(), N);
  tail = bytes.substr(N);
}

// Reads PCBOARD.SYS into the record and the caller's fields. A file too short
// to hold the record is told to the sysop; a blank connect speed means PCBoard
// has no caller for the door, and the program ends without a word.
DropFileResult readPcbSys(const std::string& path, int position, bool usersSysSession,
                          const std::string& shortMessage, int shortWait, Record& caller) {
  std::string bytes;
  if (const int error = ReadWholeFile(ResolveDosPath(path), bytes); error != 0) {
    return DropFileResult::Failed(error, position);
  }
  if (bytes.size() < sizeof(PcbSysLayout)) {
    return DropFileResult::TooShort(shortMessage, shortWait, kPlainMessage);
  }
  keepRecord(bytes, caller.PcbSysRecord, caller.PcbSysTail);

  const auto record = layoutOf<PcbSysLayout>(caller.PcbSysRecord);
  if (TrimBlanks(textOf(record.connectSpeed)).empty()) return DropFileResult::NoCaller();
  for (const PcbSysField& field : kPcbSys) {
    if (field.read != nullptr && (field.usersSysToo || !usersSysSession)) {
      field.read(caller, record);
    }
  }
  return {};
}

// PCBOARD.DAT names the users file on line 29; PCBoard writes at least 90.
DropFileResult readPcboardDat(const std::string& pcbSysPath, int position, Record& caller) {
  constexpr size_t kRequiredLines = 90;
  const std::string trimmed = TrimBlanks(pcbSysPath);
  const std::string datPath =
      trimmed.substr(0, trimmed.size() >= 3 ? trimmed.size() - 3 : 0) + "DAT";
  std::vector<std::string> lines;
  if (const int error = ReadDosTextLines(datPath, lines, kRequiredLines); error != 0) {
    return DropFileResult::Failed(error, position);
  }
  if (lines.size() < kRequiredLines) return DropFileResult::Failed(62, position);
  caller.UsersFilePath = lines[28];
  return {};
}

// A record file open for one operation.
struct OpenRecord {
  RecordFile file;
  ~OpenRecord() { CloseRecordFile(file); }
};

// The caller's record of the users file. PCBoard always names an existing
// record; a record number of 0 or past the end leaves the fields empty, so
// the door still runs.
DropFileResult readUsersFile(bool usersSysSession, int position, Record& caller) {
  OpenRecord users;
  const int opened = OpenRecordFile(ResolveDosPath(caller.UsersFilePath), users.file, false);
  if (opened != 0) return DropFileResult::Failed(opened, position);
  const long long recordSize = sizeof(UsersFileLayout);
  const long long number = caller.UserRecord;
  if (number < 1 || number * recordSize > RecordFileLength(users.file)) return {};
  std::array<byte, sizeof(UsersFileLayout)> bytes{};
  const int error = ReadRecordAt(users.file, (number - 1) * recordSize, bytes.data(), bytes.size());
  if (error != 0) return DropFileResult::Failed(error, position);
  const auto record = layoutOf<UsersFileLayout>(bytes);
  for (const UsersFileField& field : kUsersFile) {
    if (field.usersSysToo || !usersSysSession) field.read(caller, record);
  }
  return {};
}

// USERS.SYS: the caller's account, 258 bytes at least.
DropFileResult readUsersSysRecord(const std::string& path, int position, Record& caller) {
  std::string bytes;
  if (const int error = ReadWholeFile(ResolveDosPath(path), bytes); error != 0) {
    return DropFileResult::Failed(error, position);
  }
  if (bytes.size() < sizeof(UsersSysLayout)) return DropFileResult::Failed(62, position);
  keepRecord(bytes, caller.UsersSysRecord, caller.UsersSysTail);
  const auto record = layoutOf<UsersSysLayout>(caller.UsersSysRecord);
  for (const UsersSysField& field : kUsersSys) {
    if (field.read != nullptr) field.read(caller, record);
  }
  return {};
}

// Replaces the file whole with the patched record and the bytes that followed
// the record when it was read. A writer's failures are reported at position 0.
template <typename Layout>
DropFileResult writeRecordFile(const std::string& path, const Layout& record,
                               const std::string& tail) {
  std::string bytes(reinterpret_cast<const char*>(&record), sizeof(Layout));
  bytes += tail;
  return DropFileResult::Failed(WriteFileAtomically(ResolveDosPath(path), bytes), 0);
}

DropFileResult writePcbSys(const std::string& path, const WriteBack& from) {
  auto record = layoutOf<PcbSysLayout>(from.caller.PcbSysRecord);
  for (const PcbSysField& field : kPcbSys) {
    if (field.patch != nullptr) field.patch(record, from);
  }
  return writeRecordFile(path, record, from.caller.PcbSysTail);
}

// The position numbers of the readers' steps, one for each file opened.
constexpr int kPcbSysPositions[] = {positions::kPcboardSys, positions::kPcboardDat,
                                    positions::kPcbUsersFile};
constexpr int kUsersSysPositions[] = {positions::kUsersSysPcboardSys,
                                      positions::kUsersSysPcboardDat, positions::kUsersSysUsersFile,
                                      positions::kUsersSys};

}  // namespace

std::string PcboardSysBesideUsersSys(std::string_view usersSysPath) {
  const size_t keep = usersSysPath.size() >= 9 ? usersSysPath.size() - 9 : 0;
  return std::string(usersSysPath.substr(0, keep)) + "PCBOARD.SYS";
}

DropFileResult ReadPcboardSys(const std::string& path, CallerInfoRecord& caller) {
  caller.DropFileKind = DropKind::PcboardSys;
  DropFileResult result =
      readPcbSys(path, kPcbSysPositions[0], false, "Error reading " + path, 2, caller);
  if (result.ok()) result = readPcboardDat(path, kPcbSysPositions[1], caller);
  if (result.ok()) result = readUsersFile(false, kPcbSysPositions[2], caller);
  return result;
}

DropFileResult ReadUsersSys(const std::string& path, CallerInfoRecord& caller) {
  caller.DropFileKind = DropKind::UsersSys;
  const std::string pcbSysPath = PcboardSysBesideUsersSys(path);
  DropFileResult result =
      readPcbSys(pcbSysPath, kUsersSysPositions[0], true, "Error reading PCBOARD.SYS", 4, caller);
  if (result.ok()) result = readPcboardDat(pcbSysPath, kUsersSysPositions[1], caller);
  if (result.ok()) result = readUsersFile(true, kUsersSysPositions[2], caller);
  if (result.ok()) result = readUsersSysRecord(path, kUsersSysPositions[3], caller);
  return result;
}

DropFileResult WritePcboardSys(const std::string& path, const CallerInfoRecord& caller,
                               const SessionTimes& times) {
  return writePcbSys(path, {caller, times});
}

DropFileResult WriteUsersSys(const std::string& path, const CallerInfoRecord& caller,
                             const SessionTimes& times) {
  const WriteBack from{caller, times};
  const DropFileResult pcbSys = writePcbSys(PcboardSysBesideUsersSys(path), from);
  if (!pcbSys.ok()) return pcbSys;
  auto record = layoutOf<UsersSysLayout>(caller.UsersSysRecord);
  for (const UsersSysField& field : kUsersSys) {
    if (field.patch != nullptr) field.patch(record, from);
  }
  return writeRecordFile(path, record, caller.UsersSysTail);
}
