// DORINFOx.DEF, the 12- or 13-line drop file whose name carries the node digit
// (DORINFO1.DEF). One table gives every line with how it is read into the
// caller record and how it is written back. Lines are taken as read; "COM0" on
// line 4 is a session at the sysop's own keyboard.
#include <array>
#include <string>
#include <vector>

#include "dropfiles/drop_files.h"
#include "dropfiles/line_table.h"
#include "platform/clock.h"
#include "records/caller_info.h"
#include "records/conversions.h"
#include "records/positions.h"
#include "records/session_times.h"

namespace {

using namespace drop_lines;

constexpr size_t kRequiredLines = 12;

// Exactly COM1 to COM4 name their port; COM0 is the local keyboard; anything
// else is taken as COM1.
void readComPort(Record& caller, const std::string& line) {
  caller.ComPortText = line;
  caller.ComPort = 1;
  if (line.size() == 4 && line.compare(0, 3, "COM") == 0 && line[3] >= '0' && line[3] <= '4') {
    if (line[3] == '0') {
      caller.IsSysop = 1;
      caller.ConnectSpeed = "LOCAL";
    } else {
      caller.ComPort = static_cast<int16_t>(line[3] - '0');
    }
  }
}

// "2400 BAUD,N,8,1": the speed is what stands before the first blank. A local
// line 4 has already set "LOCAL", which wins.
void readBaudLine(Record& caller, const std::string& line) {
  caller.BaudLine = line;
  const size_t blank = line.find(' ');
  if (blank != std::string::npos && caller.ComPortText != "COM0") {
    caller.ConnectSpeed = line.substr(0, blank);
  }
}

void readLastName(Record& caller, const std::string& line) {
  caller.LastName = line;
  caller.FullName = caller.FirstName + " " + line;
}

// Only a "0" (leading blanks aside) means no colour; "0 " still has colour.
void readGraphics(Record& caller, const std::string& line) {
  caller.GraphicsText = line;
  const size_t start = line.find_first_not_of(' ');
  const std::string_view rest =
      start == std::string::npos ? std::string_view() : std::string_view(line).substr(start);
  caller.ColourGraphics = rest == "0" ? 0 : -1;
}

std::string writeSystemName(const Record& caller, const SessionTimes&) {
  return TrimBlanks(caller.SystemName);
}
// Minutes left as a raw number line (a blank before a non-negative number).
std::string writeRawTimeLeft(const Record&, const SessionTimes& times) {
  return NumberText(times.timeLeft);
}

constexpr std::array<Line, 13> kDorinfo = {{
    {1, readText<&Record::SystemName>, writeSystemName},   // 1 BBS name
    textLine<&Record::SysopFirstName>(2),                  // 2 sysop's first name
    textLine<&Record::SysopLastName>(3),                   // 3 sysop's last name
    {4, readComPort, writeText<&Record::ComPortText>},     // 4 COMn, COM0 = local
    {5, readBaudLine, writeText<&Record::BaudLine>},       // 5 speed and data format
    textLine<&Record::DorinfoLine6>(6),                    // 6 carried
    textLine<&Record::FirstName>(7),                       // 7 caller's first name
    {8, readLastName, writeText<&Record::LastName>},       // 8 caller's last name
    textLine<&Record::City>(9),                            // 9 city
    {10, readGraphics, writeText<&Record::GraphicsText>},  // 10 graphics, "0" = none
    {11, readInt32<&Record::SecurityLevel>, writeRawNumber<&Record::SecurityLevel>},  // 11 level
    {12, readInt16<&Record::TimeLimit>, writeRawTimeLeft},  // 12 minutes left
    textLine<&Record::DorinfoLine13>(13),                   // 13 optional
}};
static_assert(linesInOrder(kDorinfo), "DORINFOx.DEF lines must be listed in order");

// The node is the digit in DORINFOn.DEF: the 8th of the name's last 12
// characters (a backslash or slash stands first for DORINFO.DEF).
int16_t nodeFromPath(const std::string& path) {
  const int16_t node = int16Of(midOf(rightOf(path, 12), 8, 1));
  return node == 0 ? 1 : node;
}

}  // namespace

DropFileResult ReadDorinfoDef(const std::string& path, CallerInfoRecord& caller) {
  caller.DropFileKind = DropKind::DorinfoDef;
  std::vector<std::string> lines;
  const DropFileResult result = readDropFileLines(path, positions::kDorinfoDef, kRequiredLines,
                                                  kDorinfo.size(), kBrightRedMessage, lines);
  if (!result.ok()) return result;
  readLines(kDorinfo, lines, caller);

  caller.Node = nodeFromPath(path);
  caller.LocalDisplay = -1;
  caller.PortSpeed = caller.ConnectSpeed;
  const ClockReading now = ReadClock();
  caller.LogonTimeText = now.hhmm;
  caller.LogonMinute = static_cast<int16_t>(now.minuteOfDay);
  caller.TimesOn = 1;
  caller.LastCallDate = "01-01-80";
  return {};
}

DropFileResult WriteDorinfoDef(const std::string& path, const CallerInfoRecord& caller,
                               const SessionTimes& times) {
  std::vector<std::string> lines = writeLines(kDorinfo, caller, times);
  // Line 13 exists only when the BBS gave one.
  if (caller.DorinfoLine13.empty()) lines.pop_back();
  return writeDropFileLines(path, lines);
}
