// SFDOORS.DAT, the 32-line drop file with yes/no lines written as "TRUE" or
// "FALSE". One table gives every line with how it is read into the caller
// record and how it is written back; numbers go back as number lines.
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

constexpr size_t kRequiredLines = 32;

// A speed of 0 is the local keyboard.
void readSpeed(Record& caller, const std::string& line) {
  caller.ConnectSpeed = NumberValue(line) != 0 ? line : "LOCAL";
}
std::string writeSpeed(const Record& caller, const SessionTimes&) {
  return caller.ConnectSpeed == "LOCAL" ? "0" : caller.ConnectSpeed;
}

void readAnsi(Record& caller, const std::string& line) {
  caller.SfdoorsAnsiLine = line;
  if (UpperCase(TrimBlanks(line)) == "TRUE") {
    caller.AnsiTerminal = -1;
    caller.ColourGraphics = -1;
  }
}

// Seconds since midnight; the time is shown as hours and minutes without
// zero padding (32700 is 9:5).
void readLogonSeconds(Record& caller, const std::string& line) {
  caller.LogonSeconds = int32Of(line);
  const int32_t seconds = caller.LogonSeconds;
  caller.LogonTimeText = NumberLine(seconds / 3600) + ":" + NumberLine(seconds % 3600 / 60);
}

// Upper-cased but not trimmed: "TRUE " does not count.
void readErrorCorrected(Record& caller, const std::string& line) {
  if (UpperCase(line) == "TRUE") caller.ErrorCorrected = 1;
}
std::string writeErrorCorrected(const Record& caller, const SessionTimes&) {
  return caller.ErrorCorrected == 1 ? "TRUE" : "FALSE";
}
std::string writeZero(const Record&, const SessionTimes&) { return "0"; }

template <std::string Record::*F>
constexpr Line trimmedLine(int n) {
  return {n, readTrimmed<F>, writeText<F>};
}

constexpr std::array<Line, 32> kSfdoors = {{
    int16Line<&Record::UserRecord>(1),                           // 1 user number
    trimmedLine<&Record::FullName>(2),                           // 2 full name
    trimmedLine<&Record::Password>(3),                           // 3 password
    trimmedLine<&Record::FirstName>(4),                          // 4 first name
    {5, readSpeed, writeSpeed},                                  // 5 speed, 0 = local
    {6, readComPortNumber, writeText<&Record::ComPortText>},     // 6 serial port
    {7, readInt16<&Record::TimeLimit>, writeTimeLeft},           // 7 minutes left
    int32Line<&Record::SfdoorsLine8>(8),                         // 8 carried number
    textLine<&Record::SfdoorsLine9>(9),                          // 9 carried
    {10, readAnsi, writeText<&Record::SfdoorsAnsiLine>},         // 10 ANSI
    int32Line<&Record::SecurityLevel>(11),                       // 11 security level
    int16Line<&Record::Uploads>(12),                             // 12 uploads
    int16Line<&Record::Downloads>(13),                           // 13 downloads
    int16Line<&Record::SfdoorsLine14>(14),                       // 14 carried number
    {15, readLogonSeconds, writeNumber<&Record::LogonSeconds>},  // 15 logon, seconds
    int32Line<&Record::SfdoorsLine16>(16),                       // 16 carried number
    textLine<&Record::SfdoorsLine17>(17),                        // 17 carried
    textLine<&Record::SfdoorsLine18>(18),                        // 18 carried
    textLine<&Record::SfdoorsLine19>(19),                        // 19 carried
    textLine<&Record::SfdoorsLine20>(20),                        // 20 carried
    {21, readErrorCorrected, writeErrorCorrected},               // 21 error-correcting
    textLine<&Record::SfdoorsLine22>(22),                        // 22 carried
    textLine<&Record::SfdoorsLine23>(23),                        // 23 carried
    int16Line<&Record::Node>(24),                                // 24 node
    int16Line<&Record::SfdoorsLine25>(25),                       // 25 carried number
    int16Line<&Record::SfdoorsLine26>(26),                       // 26 carried number
    {27, nullptr, writeZero},                                    // 27 not used, "0"
    realLine<&Record::DailyDownloadK>(28),                       // 28 K downloaded today
    realLine<&Record::UploadK>(29),                              // 29 K uploaded
    realLine<&Record::DownloadK>(30),                            // 30 K downloaded
    textLine<&Record::HomePhone>(31),                            // 31 phone
    textLine<&Record::City>(32),                                 // 32 city
}};
static_assert(linesInOrder(kSfdoors), "SFDOORS.DAT lines must be listed in order");

}  // namespace

DropFileResult ReadSfdoorsDat(const std::string& path, CallerInfoRecord& caller) {
  caller.DropFileKind = DropKind::SfdoorsDat;
  // Line 15 replaces the logon time shown.
  startStandsForLogon(caller);

  std::vector<std::string> lines;
  const DropFileResult result = readDosLines(path, positions::kSfdoorsDat, kRequiredLines, lines);
  if (!result.ok()) return result;
  if (lines.size() < kRequiredLines) return DropFileResult::Failed(62, positions::kSfdoorsDat);
  readLines(kSfdoors, lines, caller);
  return {};
}

DropFileResult WriteSfdoorsDat(const std::string& path, const CallerInfoRecord& caller,
                               const SessionTimes& times) {
  return writeDropFileLines(path, writeLines(kSfdoors, caller, times));
}
