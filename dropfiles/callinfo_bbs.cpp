// CALLINFO.BBS, the drop file of 30 to 36 lines whose connect speed is a
// one-digit code. One table gives every line with how it is read into the
// caller record and how it is written back; the writer always writes all 36
// lines, empty where the BBS left an optional line out.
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

constexpr size_t kRequiredLines = 30;

struct SpeedCode {
  std::string_view code;
  std::string_view speed;
};
constexpr SpeedCode kSpeedCodes[] = {
    {"0", "2400"}, {"1", "300"}, {"2", "1200"}, {"3", "9600"}, {"4", "19200"}, {"5", "LOCAL"},
};

void readSpeedCode(Record& caller, const std::string& line) {
  caller.ConnectSpeed = line;
  for (const SpeedCode& entry : kSpeedCodes) {
    if (line == entry.code) caller.ConnectSpeed = std::string(entry.speed);
  }
}
// A speed without a code (14400) goes back as itself.
std::string writeSpeedCode(const Record& caller, const SessionTimes&) {
  for (const SpeedCode& entry : kSpeedCodes) {
    if (caller.ConnectSpeed == entry.speed) return std::string(entry.code);
  }
  return caller.ConnectSpeed;
}

void readGraphics(Record& caller, const std::string& line) {
  caller.GraphicsText = line;
  caller.ColourGraphics = TrimBlanks(line) == "COLOR" ? -1 : 0;
}
// "hh:mm" first, anything after it kept for the writer.
void readLogonLine(Record& caller, const std::string& line) {
  caller.CallinfoLogonLine = line;
  readLeadingLogonTime(caller, line);
}
// mm/dd/yy kept as mm-dd-yy.
void readDateLine(Record& caller, const std::string& line) {
  caller.CallinfoDateLine = line;
  std::string date = leftOf(line, 8);
  for (char& c : date) {
    if (c == '/') c = '-';
  }
  caller.LastCallDate = date;
}
void readLocalLine(Record& caller, const std::string& line) {
  caller.CallinfoLine28 = line;
  if (UpperCase(TrimBlanks(line)) == "LOCAL") caller.ConnectSpeed = "LOCAL";
}
// COMn or COMn: for ports 1 to 4; anything else is the local keyboard.
void readComPort(Record& caller, const std::string& line) {
  caller.ComPortText = line;
  caller.ComPort = 0;
  const bool named = (line.size() == 4 || (line.size() == 5 && line[4] == ':')) &&
                     line.compare(0, 3, "COM") == 0 && line[3] >= '1' && line[3] <= '4';
  if (named) {
    caller.ComPort = static_cast<int16_t>(line[3] - '0');
  } else {
    caller.ConnectSpeed = "LOCAL";
  }
}
// An MNP link counts only when the BBS wrote a line after this one, so the
// reader looks at line 33 once the table is read, knowing how many lines the
// file has.
constexpr size_t kModemLinkLine = 33;
void takeModemLink(Record& caller, const std::vector<std::string>& lines) {
  if (lines.size() > kModemLinkLine && lines[kModemLinkLine - 1].find("MNP") != std::string::npos) {
    caller.ErrorCorrected = -1;
  }
}

std::string writeMinutesUsed(const Record&, const SessionTimes& times) {
  return NumberLine(times.minutesUsed);
}

constexpr std::array<Line, 36> kCallinfo = {{
    textLine<&Record::FullName>(1),                              // 1 full name
    {2, readSpeedCode, writeSpeedCode},                          // 2 speed code
    textLine<&Record::City>(3),                                  // 3 city
    int32Line<&Record::SecurityLevel>(4),                        // 4 security level
    {5, readInt16<&Record::TimeLimit>, writeTimeLeft},           // 5 minutes left
    {6, readGraphics, writeText<&Record::GraphicsText>},         // 6 "COLOR" for colour
    textLine<&Record::Password>(7),                              // 7 password
    {8, readUserRecord, writeNumber<&Record::UserRecord>},       // 8 user record number
    {9, nullptr, writeMinutesUsed},                              // 9 minutes used
    textLine<&Record::CallinfoLine10>(10),                       // 10 carried
    {11, readLogonLine, writeText<&Record::CallinfoLogonLine>},  // 11 logon time
    textLine<&Record::CallinfoLine12>(12),                       // 12 carried
    int16Line<&Record::FilesToday>(13),                          // 13 files today
    realLine<&Record::DailyDownloadLimitK>(14),                  // 14 daily limit K
    realLine<&Record::DailyDownloadK>(15),                       // 15 K downloaded today
    realLine<&Record::CallinfoLine16>(16),                       // 16 carried number
    textLine<&Record::HomePhone>(17),                            // 17 home phone
    {18, readDateLine, writeText<&Record::CallinfoDateLine>},    // 18 last call date
    textLine<&Record::ExpertMode>(19),                           // 19 expert mode
    textLine<&Record::Protocol>(20),                             // 20 protocol
    textLine<&Record::LastScanDate>(21),                         // 21 last new-files scan
    int16Line<&Record::TimesOn>(22),                             // 22 times on
    int16Line<&Record::PageLength>(23),                          // 23 page length
    textLine<&Record::CallinfoLine24>(24),                       // 24 carried
    int16Line<&Record::Uploads>(25),                             // 25 uploads
    int16Line<&Record::Downloads>(26),                           // 26 downloads
    textLine<&Record::CallinfoLine27>(27),                       // 27 carried
    {28, readLocalLine, writeText<&Record::CallinfoLine28>},     // 28 "LOCAL"
    {29, readComPort, writeText<&Record::ComPortText>},          // 29 serial port
    textLine<&Record::BirthDate>(30),                            // 30 birth date
    textLine<&Record::PortSpeed>(31),                            // 31 locked port speed
    textLine<&Record::CallinfoLine32>(32),                       // 32 carried
    textLine<&Record::CallinfoLine33>(33),                       // 33 modem link (see above)
    textLine<&Record::CallinfoLine34>(34),                       // 34 carried
    int16Line<&Record::Node>(35),                                // 35 node
    textLine<&Record::CallinfoLine36>(36),                       // 36 carried
}};
static_assert(linesInOrder(kCallinfo), "CALLINFO.BBS lines must be listed in order");

}  // namespace

DropFileResult ReadCallinfoBbs(const std::string& path, CallerInfoRecord& caller) {
  caller.DropFileKind = DropKind::CallinfoBbs;
  std::vector<std::string> lines;
  const DropFileResult result = readDropFileLines(path, positions::kCallinfoBbs, kRequiredLines,
                                                  kCallinfo.size(), kBrightRedMessage, lines);
  if (!result.ok()) return result;
  caller.Node = 1;  // line 35 is optional
  readLines(kCallinfo, lines, caller);
  takeModemLink(caller, lines);
  caller.LocalDisplay = -1;
  return {};
}

DropFileResult WriteCallinfoBbs(const std::string& path, const CallerInfoRecord& caller,
                                const SessionTimes& times) {
  return writeDropFileLines(path, writeLines(kCallinfo, caller, times));
}
