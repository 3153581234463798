// CHAIN.TXT, the drop file of 21 or 30 lines that gives times in seconds and
// the user number first. One table gives every line with how it is read into
// the caller record and how it is written back; the writer always writes all 30
// lines, and most numbers go back as raw number lines (a blank before a
// non-negative number).
#include <array>
#include <cstdio>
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

constexpr size_t kShortFileLines = 21;
constexpr size_t kLongFileLines = 30;
constexpr int32_t kSecondsPerDay = 86400;

void readName(Record& caller, const std::string& line) {
  caller.FullName = TrimBlanks(line);
  const size_t blank = caller.FullName.find(' ');
  if (blank != std::string::npos) caller.FirstName = caller.FullName.substr(0, blank);
}
void readSysop(Record& caller, const std::string& line) {
  caller.ChainSysopText = line;
  caller.IsSysop = int16Of(line);
}
// Any "1" in the line means ANSI ("10" too).
void readAnsi(Record& caller, const std::string& line) {
  if (line.find('1') != std::string::npos) caller.ColourGraphics = -1;
}
std::string writeAnsi(const Record& caller, const SessionTimes&) {
  return caller.ColourGraphics == -1 ? "1" : "0";
}
// What the file said (a local speed line), whatever line the session had.
std::string writeRemote(const Record& caller, const SessionTimes&) {
  return caller.LocalMode == 1 ? "0" : "1";
}
std::string writeCoSysop(const Record&, const SessionTimes&) { return NumberText(int16_t{0}); }

void readSecondsLeft(Record& caller, const std::string& line) {
  caller.TimeLimit = RoundToInt16(static_cast<double>(int32Of(line) / 60));
}
std::string writeSecondsLeft(const Record&, const SessionTimes& times) {
  return NumberText(static_cast<int32_t>(times.timeLeft) * 60);
}
std::string writeSecondsOn(const Record&, const SessionTimes& times) {
  return NumberText(static_cast<int32_t>(times.minutesUsed) * 60);
}

// "KB" is the local keyboard. The line goes back as the BBS wrote it.
void readSpeed(Record& caller, const std::string& line) {
  caller.ChainSpeedLine = line;
  caller.ConnectSpeed = line.find("KB") != std::string::npos ? "LOCAL" : TrimBlanks(line);
}

constexpr std::array<Line, 30> kChain = {{
    {1, readInt16<&Record::UserRecord>, writeRawNumber<&Record::UserRecord>},   // 1 user number
    textLine<&Record::Alias>(2),                                                // 2 alias
    {3, readName, writeText<&Record::FullName>},                                // 3 name
    textLine<&Record::ChainCallsign>(4),                                        // 4 callsign
    textLine<&Record::ChainAge>(5),                                             // 5 age
    textLine<&Record::ChainSex>(6),                                             // 6 sex
    textLine<&Record::ChainGold>(7),                                            // 7 gold
    {8, readTrimmed<&Record::LastCallDate>, writeText<&Record::LastCallDate>},  // 8 last call
    textLine<&Record::ChainScreenWidth>(9),                                     // 9 width
    {10, readInt16<&Record::PageLength>, writeRawNumber<&Record::PageLength>},  // 10 lines
    {11, readInt32<&Record::SecurityLevel>, writeRawNumber<&Record::SecurityLevel>},  // 11 level
    {12, nullptr, writeCoSysop},                                                      // 12 co-sysop
    {13, readSysop, writeRawNumber<&Record::IsSysop>},                                // 13 sysop
    {14, readAnsi, writeAnsi},                                                        // 14 ANSI
    {15, nullptr, writeRemote},                                                       // 15 remote
    {16, readSecondsLeft, writeSecondsLeft},                    // 16 seconds left
    textLine<&Record::ChainGfilesDir>(17),                      // 17 GFILES dir
    textLine<&Record::ChainDataDir>(18),                        // 18 DATA dir
    textLine<&Record::ChainLogName>(19),                        // 19 log name
    {20, readSpeed, writeText<&Record::ChainSpeedLine>},        // 20 speed, KB
    {21, readComPortNumber, writeRawNumber<&Record::ComPort>},  // 21 port
    textLine<&Record::SystemName>(22),                          // 22 BBS name
    textLine<&Record::ChainSysopText>(23),                      // 23 sysop name
    {24, readInt32<&Record::LogonSeconds>, writeRawNumber<&Record::LogonSeconds>},  // 24 logon
    {25, nullptr, writeSecondsOn},                                                  // 25 seconds on
    {26, readReal<&Record::UploadK>, writeRawReal<&Record::UploadK>},               // 26 K up
    {27, readInt16<&Record::Uploads>, writeRawNumber<&Record::Uploads>},            // 27 uploads
    {28, readReal<&Record::DownloadK>, writeRawReal<&Record::DownloadK>},           // 28 K down
    {29, readInt16<&Record::Downloads>, writeRawNumber<&Record::Downloads>},        // 29 downloads
    textLine<&Record::LineSettings>(30),  // 30 data format
}};
static_assert(linesInOrder(kChain), "CHAIN.TXT lines must be listed in order");

// The minutes used are counted from the caller's logon at the BBS (line 24),
// as every other format does; a file without that line (or with no usable
// time in it) counts from the moment the door started.
void takeLogonTime(Record& caller) {
  const ClockReading now = ReadClock();
  int32_t seconds = caller.LogonSeconds;
  if (seconds <= 0 || seconds >= kSecondsPerDay) seconds = static_cast<int32_t>(now.seconds);
  const int minute = seconds / 60;
  caller.LogonMinute = static_cast<int16_t>(minute);
  char hhmm[16];
  std::snprintf(hhmm, sizeof hhmm, "%02d:%02d", minute / 60, minute % 60);
  caller.LogonTimeText = hhmm;
}

}  // namespace

DropFileResult ReadChainTxt(const std::string& path, CallerInfoRecord& caller) {
  caller.DropFileKind = DropKind::ChainTxt;
  caller.LocalDisplay = -1;
  caller.Node = 1;
  std::vector<std::string> lines;
  const DropFileResult result = readDosLines(path, positions::kChainTxt, kLongFileLines, lines);
  if (!result.ok()) return result;
  // 21 lines, or the nine lines after them in full.
  if (lines.size() < kShortFileLines ||
      (lines.size() > kShortFileLines && lines.size() < kLongFileLines)) {
    return DropFileResult::Failed(62, positions::kChainTxt);
  }
  // In a 21-line file the sysop's name stays the line-13 text.
  readLines(kChain, lines, caller);
  takeLogonTime(caller);
  return {};
}

DropFileResult WriteChainTxt(const std::string& path, const CallerInfoRecord& caller,
                             const SessionTimes& times) {
  return writeDropFileLines(path, writeLines(kChain, caller, times));
}
