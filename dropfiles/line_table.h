// The pieces the line-based drop files (DOOR.SYS, USERINFO.DAT, DORINFOx.DEF,
// CALLINFO.BBS, CHAIN.TXT, SFDOORS.DAT) are built from: a table entry per line
// that says how the line is read into the caller record and how it is written
// back, the common read and write forms of a record field, reading the drop
// file's lines and writing them back. Each format keeps one table that its
// reader and its writer both walk.
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "dropfiles/drop_files.h"
#include "platform/clock.h"
#include "platform/files.h"
#include "records/caller_info.h"
#include "records/conversions.h"
#include "records/session_times.h"

namespace drop_lines {

using Record = CallerInfoRecord;
using ReadFn = void (*)(Record& caller, const std::string& line);
using WriteFn = std::string (*)(const Record& caller, const SessionTimes& times);

struct Line {
  int line;       // 1-based line number in the file
  ReadFn read;    // nullptr: the line is not used
  WriteFn write;  // the text written back
};

template <size_t N>
constexpr bool linesInOrder(const std::array<Line, N>& table) {
  for (size_t i = 0; i < N; ++i) {
    if (table[i].line != static_cast<int>(i) + 1) return false;
  }
  return true;
}

// Reads the lines the file has through the table; lines past the file's end
// are left alone (the formats say which of them may be missing).
template <size_t N>
void readLines(const std::array<Line, N>& table, const std::vector<std::string>& lines,
               Record& caller) {
  for (const Line& entry : table) {
    if (static_cast<size_t>(entry.line) > lines.size()) break;
    if (entry.read != nullptr) entry.read(caller, lines[static_cast<size_t>(entry.line) - 1]);
  }
}

template <size_t N>
std::vector<std::string> writeLines(const std::array<Line, N>& table, const Record& caller,
                                    const SessionTimes& times) {
  std::vector<std::string> lines;
  lines.reserve(N);
  for (const Line& entry : table) lines.push_back(entry.write(caller, times));
  return lines;
}

// Substrings by position (1-based in midOf) that never read past either end.
inline std::string leftOf(std::string_view s, size_t n) {
  return std::string(s.substr(0, std::min(n, s.size())));
}
inline std::string rightOf(std::string_view s, size_t n) {
  return std::string(s.size() <= n ? s : s.substr(s.size() - n));
}
inline std::string midOf(std::string_view s, size_t from1, size_t n) {
  return from1 == 0 || from1 - 1 >= s.size() ? std::string() : std::string(s.substr(from1 - 1, n));
}

inline int16_t int16Of(std::string_view text) { return RoundToInt16(NumberValue(text)); }
inline int32_t int32Of(std::string_view text) { return RoundToInt32(NumberValue(text)); }

// "hh:mm" as a minute of the day: the first two and the last two characters.
inline int16_t minuteOf(std::string_view hhmm) {
  return static_cast<int16_t>(int16Of(leftOf(hhmm, 2)) * 60 + int16Of(rightOf(hhmm, 2)));
}

// Reading a field.
template <std::string Record::*F>
void readText(Record& caller, const std::string& line) {
  caller.*F = line;
}
template <std::string Record::*F>
void readTrimmed(Record& caller, const std::string& line) {
  caller.*F = TrimBlanks(line);
}
template <int16_t Record::*F>
void readInt16(Record& caller, const std::string& line) {
  caller.*F = int16Of(line);
}
template <int32_t Record::*F>
void readInt32(Record& caller, const std::string& line) {
  caller.*F = int32Of(line);
}
template <double Record::*F>
void readReal(Record& caller, const std::string& line) {
  caller.*F = NumberValue(line);
}

// The caller's user record number; record 1 is the sysop.
inline void readUserRecord(Record& caller, const std::string& line) {
  caller.UserRecord = int16Of(line);
  caller.IsSysop = caller.UserRecord == 1 ? 1 : 0;
}
// The serial port given as a plain number; the line is kept as given.
inline void readComPortNumber(Record& caller, const std::string& line) {
  caller.ComPortText = line;
  caller.ComPort = int16Of(line);
}
// A logon time whose "hh:mm" stands in the first five characters (blanks
// around it aside).
inline void readLeadingLogonTime(Record& caller, const std::string& line) {
  caller.LogonTimeText = TrimBlanks(leftOf(line, 5));
  caller.LogonMinute = minuteOf(caller.LogonTimeText);
}

// Writing a field back: text as kept, number lines (no leading blank) and raw
// number lines (the leading blank of a non-negative number stays).
template <std::string Record::*F>
std::string writeText(const Record& caller, const SessionTimes&) {
  return caller.*F;
}
template <auto F>
std::string writeNumber(const Record& caller, const SessionTimes&) {
  return NumberLine(caller.*F);
}
template <auto F>
std::string writeRawNumber(const Record& caller, const SessionTimes&) {
  return NumberText(caller.*F);
}
template <double Record::*F>
std::string writeReal(const Record& caller, const SessionTimes&) {
  return NumberLineDouble(caller.*F);
}
template <double Record::*F>
std::string writeRawReal(const Record& caller, const SessionTimes&) {
  return NumberTextDouble(caller.*F);
}
// The session's minutes left, as a number line.
inline std::string writeTimeLeft(const Record&, const SessionTimes& times) {
  return NumberLine(times.timeLeft);
}

template <std::string Record::*F>
constexpr Line textLine(int n) {
  return {n, readText<F>, writeText<F>};
}
template <int16_t Record::*F>
constexpr Line int16Line(int n) {
  return {n, readInt16<F>, writeNumber<F>};
}
template <int32_t Record::*F>
constexpr Line int32Line(int n) {
  return {n, readInt32<F>, writeNumber<F>};
}
template <double Record::*F>
constexpr Line realLine(int n) {
  return {n, readReal<F>, writeReal<F>};
}

// Today's date as mm-dd-yy from the clock's mm-dd-yyyy.
inline std::string shortDate(const std::string& mmddyyyy) {
  return leftOf(mmddyyyy, 6) + rightOf(mmddyyyy, 2);
}

// How the sysop is told of a drop file under 12 bytes: in the console's
// colour as it is, or in bright red.
constexpr int kPlainMessage = DropFileResult::kConsoleColour;
constexpr int kBrightRedMessage = 12;

// The lines of the drop file, which must have at least `required` of them
// (run-time error 62 otherwise); at most `kept` are split off, the lines after
// them being of no use to the format. A file under 12 bytes cannot hold a
// caller: "Error reading " and its path are shown for 3 seconds and the
// program ends. Failures are reported at `position`.
// For a file without a date, a logon time or a screen switch of its own: the
// door's start stands for the logon (a first call today), and the local
// display is on.
inline void startStandsForLogon(Record& caller) {
  const ClockReading now = ReadClock();
  caller.LocalDisplay = -1;
  caller.LastCallDate = shortDate(now.date);
  caller.LogonTimeText = now.hhmm;
  caller.LogonMinute = static_cast<int16_t>(now.minuteOfDay);
  caller.TimesOn = 1;
}

inline DropFileResult readDropFileLines(const std::string& path, int position, size_t required,
                                        size_t kept, int shortFileColour,
                                        std::vector<std::string>& lines) {
  std::string bytes;
  if (const int error = ReadWholeFile(ResolveDosPath(path), bytes); error != 0) {
    return DropFileResult::Failed(error, position);
  }
  if (bytes.size() < 12) {
    return DropFileResult::TooShort("Error reading " + path, 3, shortFileColour);
  }
  lines = SplitDosText(bytes, kept);
  if (lines.size() < required) return DropFileResult::Failed(62, position);
  return {};
}

// The lines of a drop file that has no size test of its own (at most `kept`
// of them); a failure to read it is reported at `position`.
inline DropFileResult readDosLines(const std::string& path, int position, size_t kept,
                                   std::vector<std::string>& lines) {
  return DropFileResult::Failed(ReadDosTextLines(path, lines, kept), position);
}

// Replaces the drop file with the lines. A writer's failures are reported at
// position 0.
inline DropFileResult writeDropFileLines(const std::string& path,
                                         const std::vector<std::string>& lines) {
  return DropFileResult::Failed(WriteFileAtomically(ResolveDosPath(path), JoinDosLines(lines)), 0);
}

}  // namespace drop_lines
