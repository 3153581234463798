// DOOR32.SYS, the 11-line drop file of the BBSes that hand a door its caller
// on a socket: the comm type and handle first, then the caller in short.
//
// One table gives every line with how it is read into the caller record and
// how it is written back. Lines are trimmed before they are read; every line
// goes back exactly as the BBS wrote it except line 9, the minutes left.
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

constexpr size_t kLines = 11;

constexpr int16_t kSerialComm = 1;
constexpr int16_t kTelnetComm = 2;

bool onALine(const Record& caller) {
  return caller.Door32CommType == kSerialComm || caller.Door32CommType == kTelnetComm;
}

// 0 local, 1 serial, 2 telnet; any other value has no line either, so it is
// a local session too.
void readCommType(Record& caller, const std::string& line) {
  caller.Door32CommType = int16Of(line);
}
// The serial port's number (COMn), or the socket's descriptor.
void readHandle(Record& caller, const std::string& line) {
  caller.Door32Handle = int32Of(line);
  if (caller.Door32CommType == kSerialComm) {
    caller.ComPortText = line;
    caller.ComPort = int16Of(line);
  }
}
// Read after line 1: without a line the session is local whatever speed is
// given here.
void readSpeed(Record& caller, const std::string& line) {
  caller.ConnectSpeed = onALine(caller) ? line : "LOCAL";
}
// 1 ANSI, 2 Avatar, 3 RIP, 4 Max Graphics: terminals that all take ANSI
// colour. 0 (ASCII) and anything else leave it to the ANSI probe. UTF-8 is
// not part of the emulation: it comes from the command line alone.
void readEmulation(Record& caller, const std::string& line) {
  const int16_t emulation = int16Of(line);
  if (emulation >= 1 && emulation <= 4) {
    caller.AnsiTerminal = -1;
    caller.ColourGraphics = -1;
  }
}

template <size_t N>
std::string writeAsRead(const Record& caller, const SessionTimes&) {
  return caller.Door32Lines[N - 1];
}
template <size_t N>
constexpr Line keptLine(ReadFn read) {
  return {static_cast<int>(N), read, writeAsRead<N>};
}

constexpr std::array<Line, kLines> kDoor32 = {{
    keptLine<1>(readCommType),                          // 1 comm type: 0 local, 1 serial, 2 telnet
    keptLine<2>(readHandle),                            // 2 comm port or socket handle
    keptLine<3>(readSpeed),                             // 3 baud rate
    keptLine<4>(readText<&Record::SystemName>),         // 4 BBS software and version
    keptLine<5>(readUserRecord),                        // 5 user record position, 1-based
    keptLine<6>(readText<&Record::FullName>),           // 6 real name
    keptLine<7>(readText<&Record::Alias>),              // 7 handle or alias
    keptLine<8>(readInt32<&Record::SecurityLevel>),     // 8 security level
    {9, readInt16<&Record::TimeLimit>, writeTimeLeft},  // 9 minutes left
    keptLine<10>(readEmulation),                        // 10 emulation
    keptLine<11>(readInt16<&Record::Node>),             // 11 current node
}};
static_assert(linesInOrder(kDoor32), "DOOR32.SYS lines must be listed 1 to 11 in order");

}  // namespace

DropFileResult ReadDoor32Sys(const std::string& path, CallerInfoRecord& caller) {
  caller.DropFileKind = DropKind::Door32Sys;
  startStandsForLogon(caller);

  std::vector<std::string> lines;
  const DropFileResult result =
      readDropFileLines(path, positions::kDoor32Sys, kLines, kLines, kPlainMessage, lines);
  if (!result.ok()) return result;
  for (size_t i = 0; i < kLines; ++i) {
    caller.Door32Lines[i] = lines[i];
    lines[i] = TrimBlanks(lines[i]);
  }
  readLines(kDoor32, lines, caller);
  return {};
}

DropFileResult WriteDoor32Sys(const std::string& path, const CallerInfoRecord& caller,
                              const SessionTimes& times) {
  return writeDropFileLines(path, writeLines(kDoor32, caller, times));
}
