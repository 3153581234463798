// DOOR.SYS, the 52-line drop file, and USERINFO.DAT, the short file that some
// BBSes leave beside it and that overrides a few of its fields.
//
// One table gives every DOOR.SYS line with how it is read into the caller
// record and how it is written back, so the reader and the writer cannot
// disagree on the layout. Every line is trimmed before it is read; numbers are
// rewritten as number lines (no leading blank).
#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "dropfiles/drop_files.h"
#include "dropfiles/line_table.h"
#include "records/caller_info.h"
#include "records/conversions.h"
#include "records/positions.h"
#include "records/session_times.h"

namespace {

using namespace drop_lines;

// A "flag (-1)" toggle kept as Y or N.
template <int16_t Record::*F>
void readToggle(Record& caller, const std::string& line) {
  caller.*F = YFlag(line) ? -1 : 0;
}
template <int16_t Record::*F>
std::string writeToggle(const Record& caller, const SessionTimes&) {
  return caller.*F == -1 ? "Y" : "N";
}

template <int16_t Record::*F>
constexpr Line toggleLine(int n) {
  return {n, readToggle<F>, writeToggle<F>};
}

// Lines with more to them than one field.

// Only exactly "COM1:" to "COM4:" name a port; anything else is a local
// session.
void readComPort(Record& caller, const std::string& line) {
  caller.ComPortText = line;
  caller.ComPort = 0;
  if (line.size() == 5 && line.compare(0, 3, "COM") == 0 && line[3] >= '1' && line[3] <= '4' &&
      line[4] == ':') {
    caller.ComPort = static_cast<int16_t>(line[3] - '0');
  } else {
    caller.ConnectSpeed = "LOCAL";
  }
}
// Read after line 1, so a local line 1 wins over the speed given here.
void readSpeed(Record& caller, const std::string& line) {
  caller.DoorSysSpeedText = line;
  if (caller.ComPort != 0) caller.ConnectSpeed = line;
}
void readDataBits(Record& caller, const std::string& line) {
  caller.LineSettings = line;
  caller.DataBits = int16Of(line);
}
// The BBS's caller alarm is read but always handed back off.
std::string writeNo(const Record&, const SessionTimes&) { return "N"; }
// mm/dd/yy (or any separators) kept as mm-dd-yy.
void readLastCallDate(Record& caller, const std::string& line) {
  caller.LastCallDate = leftOf(line, 2) + "-" + midOf(line, 4, 2) + "-" + rightOf(line, 2);
}
void readGraphics(Record& caller, const std::string& line) {
  caller.GraphicsText = line;
  caller.ColourGraphics = line == "GR" ? -1 : 0;
}
void readErrorCorrected(Record& caller, const std::string& line) {
  caller.ErrorCorrected = YFlag(line) ? 1 : 0;
}
std::string writeErrorCorrected(const Record& caller, const SessionTimes&) {
  return caller.ErrorCorrected == 1 ? "Y" : "N";
}
void readLogonTime(Record& caller, const std::string& line) {
  caller.LogonTimeText = line;
  caller.LogonMinute = minuteOf(line);
}

constexpr std::array<Line, 52> kDoorSys = {{
    {1, readComPort, writeText<&Record::ComPortText>},     // 1 COM1: .. COM4:, else local
    {2, readSpeed, writeText<&Record::DoorSysSpeedText>},  // 2 connect speed
    {3, readDataBits, writeNumber<&Record::DataBits>},     // 3 data bits
    int16Line<&Record::Node>(4),                           // 4 node
    textLine<&Record::PortSpeed>(5),                       // 5 locked port speed
    toggleLine<&Record::LocalDisplay>(6),                  // 6 local screen on
    toggleLine<&Record::PrinterOn>(7),                     // 7 printer on
    toggleLine<&Record::PageBell>(8),                      // 8 page bell on
    {9, readToggle<&Record::CallerAlarm>, writeNo},        // 9 caller alarm, back as N
    textLine<&Record::FullName>(10),                       // 10 full name
    textLine<&Record::City>(11),                           // 11 city
    textLine<&Record::HomePhone>(12),                      // 12 home phone
    textLine<&Record::DataPhone>(13),                      // 13 data phone
    textLine<&Record::Password>(14),                       // 14 password
    {15, readInt32<&Record::SecurityLevel>, writeNumber<&Record::SecurityLevel>},  // 15 level
    int16Line<&Record::TimesOn>(16),                                               // 16 times on
    {17, readLastCallDate, writeText<&Record::LastCallDate>},  // 17 last call date
    textLine<&Record::SecondsLeftText>(18),                    // 18 seconds left (unchanged)
    {19, readInt16<&Record::TimeLimit>, writeTimeLeft},        // 19 minutes left
    {20, readGraphics, writeText<&Record::GraphicsText>},      // 20 graphics mode
    int16Line<&Record::PageLength>(21),                        // 21 screen length
    textLine<&Record::ExpertMode>(22),                         // 22 expert mode
    textLine<&Record::ConferencesJoined>(23),                  // 23 conferences joined
    textLine<&Record::CurrentConference>(24),                  // 24 current conference
    textLine<&Record::ExpirationDate>(25),                     // 25 expiration date
    {26, readUserRecord, writeNumber<&Record::UserRecord>},    // 26 user record number
    textLine<&Record::Protocol>(27),                           // 27 default protocol
    int16Line<&Record::Uploads>(28),                           // 28 uploads
    int16Line<&Record::Downloads>(29),                         // 29 downloads
    realLine<&Record::DailyDownloadK>(30),                     // 30 K downloaded today
    realLine<&Record::DailyDownloadLimitK>(31),                // 31 daily download limit K
    textLine<&Record::BirthDate>(32),                          // 32 birth date
    textLine<&Record::MainDirectory>(33),                      // 33 main directory
    textLine<&Record::GenDirectory>(34),                       // 34 GEN directory
    textLine<&Record::SysopNameText>(35),                      // 35 sysop name
    textLine<&Record::Alias>(36),                              // 36 alias
    textLine<&Record::EventTime>(37),                          // 37 event time
    {38, readErrorCorrected, writeErrorCorrected},             // 38 error-correcting link
    textLine<&Record::AnsiNgText>(39),                         // 39 ANSI in NG mode
    textLine<&Record::RecordLockingText>(40),                  // 40 record locking
    int16Line<&Record::DefaultColour>(41),                     // 41 default colour
    int16Line<&Record::TimeCredits>(42),                       // 42 time credits
    textLine<&Record::LastScanDate>(43),                       // 43 last new-files scan
    {44, readLogonTime, writeText<&Record::LogonTimeText>},    // 44 time of this call
    textLine<&Record::LastCallTimeText>(45),                   // 45 time of last call
    int16Line<&Record::MaxDailyFiles>(46),                     // 46 maximum daily files
    int16Line<&Record::FilesToday>(47),                        // 47 files downloaded today
    realLine<&Record::UploadK>(48),                            // 48 K uploaded
    realLine<&Record::DownloadK>(49),                          // 49 K downloaded
    textLine<&Record::Comment>(50),                            // 50 comment
    int16Line<&Record::DoorsOpened>(51),                       // 51 doors opened
    int16Line<&Record::MessagesLeft>(52),                      // 52 messages left
}};

static_assert(linesInOrder(kDoorSys), "DOOR.SYS lines must be listed 1 to 52 in order");

// USERINFO.DAT: the lines it overrides (the others are not used).
struct UserinfoLine {
  int line;
  ReadFn read;
};

void readUserinfoErrorCorrected(Record& caller, const std::string& line) {
  caller.ErrorCorrected = TrimBlanks(line) == "Y" ? 1 : 0;
}

constexpr size_t kUserinfoLines = 18;
constexpr UserinfoLine kUserinfo[] = {
    {1, readText<&Record::FullName>},      // 1 full name
    {2, readText<&Record::ConnectSpeed>},  // 2 connect speed ("LOCAL" for a local session)
    {4, readText<&Record::AnsiNgText>},    // 4 goes to DOOR.SYS line 39 at exit
    {5, readUserinfoErrorCorrected},       // 5 error-correcting link, Y or N
    {6, readLeadingLogonTime},             // 6 logon time, hh:mm first
    {8, readInt16<&Record::TimeLimit>},    // 8 minutes left
    {15, readText<&Record::Alias>},        // 15 alias
};

}  // namespace

DropFileResult ReadDoorSys(const std::string& path, CallerInfoRecord& caller) {
  caller.DropFileKind = DropKind::DoorSys;
  std::vector<std::string> lines;
  const DropFileResult result = readDropFileLines(path, positions::kDoorSys, kDoorSys.size(),
                                                  kDoorSys.size(), kPlainMessage, lines);
  if (!result.ok()) return result;
  for (std::string& line : lines) line = TrimBlanks(line);
  readLines(kDoorSys, lines, caller);
  return {};
}

std::string DoorSysBesideUserinfo(std::string_view userinfoPath) {
  const size_t keep = userinfoPath.size() >= 12 ? userinfoPath.size() - 12 : 0;
  return std::string(userinfoPath.substr(0, keep)) + "DOOR.SYS";
}

DropFileResult ReadUserinfoDat(const std::string& path, CallerInfoRecord& caller) {
  const DropFileResult doorSys = ReadDoorSys(DoorSysBesideUserinfo(path), caller);
  if (!doorSys.ok()) return doorSys;
  caller.DropFileKind = DropKind::UserinfoDat;
  std::vector<std::string> lines;
  const DropFileResult result = readDosLines(path, positions::kUserinfoDat, kUserinfoLines, lines);
  if (!result.ok()) return result;
  if (lines.size() < kUserinfoLines) return DropFileResult::Failed(62, positions::kUserinfoDat);
  for (const UserinfoLine& entry : kUserinfo) entry.read(caller, lines[entry.line - 1]);
  return {};
}

DropFileResult WriteDoorSys(const std::string& path, const CallerInfoRecord& caller,
                            const SessionTimes& times) {
  return writeDropFileLines(path, writeLines(kDoorSys, caller, times));
}

DropFileResult WriteUserinfoDat(const std::string& path, const CallerInfoRecord& caller,
                                const SessionTimes& times) {
  // The BBS reads the time back from the DOOR.SYS beside USERINFO.DAT.
  return WriteDoorSys(DoorSysBesideUserinfo(path), caller, times);
}
