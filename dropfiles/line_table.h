// The pieces the line-based drop files (DORINFOx.DEF, CALLINFO.BBS, CHAIN.TXT,
// SFDOORS.DAT) are built from: a table entry per line that says how the line
// is read into CallerInfo and how it is written back, the common read and
// write forms of a CallerInfo field, and the end after a file too short to
// read. Each format keeps one table that its reader and its writer both walk.
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "door/error_report.h"
#include "door/events.h"
#include "door/state.h"
#include "dropfiles/caller_info.h"
#include "dropfiles/conversions.h"
#include "platform/console.h"

namespace drop_lines {

using Record = CallerInfoRecord;
using ReadFn = void (*)(const std::string& line);
using WriteFn = std::string (*)();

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
void readLines(const std::array<Line, N>& table, const std::vector<std::string>& lines) {
  for (const Line& entry : table) {
    if (static_cast<size_t>(entry.line) > lines.size()) break;
    if (entry.read != nullptr) entry.read(lines[static_cast<size_t>(entry.line) - 1]);
  }
}

template <size_t N>
std::vector<std::string> writeLines(const std::array<Line, N>& table) {
  std::vector<std::string> lines;
  lines.reserve(N);
  for (const Line& entry : table) lines.push_back(entry.write());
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

// Reading a field.
template <std::string Record::*F>
void readText(const std::string& line) { CallerInfo.*F = line; }
template <std::string Record::*F>
void readTrimmed(const std::string& line) { CallerInfo.*F = TrimBlanks(line); }
template <int16_t Record::*F>
void readInt16(const std::string& line) { CallerInfo.*F = int16Of(line); }
template <int32_t Record::*F>
void readInt32(const std::string& line) { CallerInfo.*F = int32Of(line); }
template <double Record::*F>
void readReal(const std::string& line) { CallerInfo.*F = NumberValue(line); }

// Writing a field back: text as kept, number lines (no leading blank) and raw
// number lines (the leading blank of a non-negative number stays).
template <std::string Record::*F>
std::string writeText() { return CallerInfo.*F; }
template <auto F>
std::string writeNumber() { return NumberLine(CallerInfo.*F); }
template <auto F>
std::string writeRawNumber() { return NumberText(CallerInfo.*F); }
template <double Record::*F>
std::string writeReal() { return NumberLineDouble(CallerInfo.*F); }
template <double Record::*F>
std::string writeRawReal() { return NumberTextDouble(CallerInfo.*F); }

template <std::string Record::*F>
constexpr Line textLine(int n) { return {n, readText<F>, writeText<F>}; }
template <int16_t Record::*F>
constexpr Line int16Line(int n) { return {n, readInt16<F>, writeNumber<F>}; }
template <int32_t Record::*F>
constexpr Line int32Line(int n) { return {n, readInt32<F>, writeNumber<F>}; }
template <double Record::*F>
constexpr Line realLine(int n) { return {n, readReal<F>, writeReal<F>}; }

// Today's date as mm-dd-yy from the clock's mm-dd-yyyy.
inline std::string shortDate(const std::string& mmddyyyy) {
  return leftOf(mmddyyyy, 6) + rightOf(mmddyyyy, 2);
}

// A drop file too short to hold a caller: the sysop is told on the local
// screen and the program ends without writing anything back.
[[noreturn]] inline void endAfterReadError(const std::string& shown, int waitSeconds) {
  ConsoleBeep();
  ConsolePrint(shown);
  ConsoleNewLine();
  WaitSecondsOrKey(waitSeconds);
  EndProgram();
}

}  // namespace drop_lines
