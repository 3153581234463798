// The round trip every drop-file fuzz target makes: the input gives the drop
// file (and the files its format reads beside it) in one directory; the
// reader reads it into a record of its own; the writer writes that record
// back into a second directory holding the same companions, with minutes
// spent in the door; the written file is read and written back five times
// more, each time into a directory of its own and with no minutes spent.
//
// What must hold:
// - any input: the reader returns, a failure as a DropFileResult;
// - a file the reader took (ok()): every write succeeds and every written
//   file is read back without error; and what the door writes back settles:
//   the last two writes are the very same bytes.
// Why not at once: the writers add the minutes spent to the BBS's counters
// (a USERS.SYS's minutes today), so a write with time spent changes them;
// and the DOOR.SYS reader cuts the last-call date into mm-dd-yy by its
// characters' places (the first two, the fourth and fifth, the last two),
// so a date of another length takes a few readings to reach its eight
// characters (four from a single character). Neither loses anything the
// BBS gave: the form the door writes reads back as itself.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "dropfiles/drop_files.h"
#include "fuzz/fuzz_support.h"

namespace fuzz {

// One file of a round trip: its name in each directory, and which part of
// the input it is (-1: the same fixed text in every directory).
struct DropFilePart {
  std::string name;
  int inputPart = 0;
  std::string fixedText;
};

struct DropFileCase {
  DropKind kind;
  std::string dropFileName;  // the one the reader and writer are given
  std::vector<DropFilePart> files;
};

// The minutes the writers put back: a visit's, and the same with no time
// spent in the door.
inline SessionTimes VisitTimes() {
  SessionTimes times;
  times.elapsedMinutes = 7;
  times.minutesUsed = 19;
  times.timeLeft = 41;
  times.timeAdjustment = -3;
  return times;
}
inline SessionTimes NoTimeSpent() {
  SessionTimes times = VisitTimes();
  times.elapsedMinutes = 0;
  times.timeAdjustment = 0;
  return times;
}
constexpr int kRounds = 7;

inline std::string DirectoryFor(int round) {
  const std::string dir = Path("round" + std::to_string(round));
  static bool made[kRounds] = {};
  if (!made[round]) {
    const std::string command = "mkdir -p '" + dir + "'";
    if (std::system(command.c_str()) != 0) Fail("mkdir");
    made[round] = true;
  }
  return dir;
}

// Lays down the case's files in a round's directory: the input's parts in
// round 0, only the fixed companions in the later rounds (the writer makes
// the rest).
inline void LayDown(const DropFileCase& c, int round, const std::vector<std::string>& parts) {
  const std::string dir = DirectoryFor(round);
  for (const DropFilePart& file : c.files) {
    const std::string path = dir + "/" + file.name;
    if (file.inputPart < 0) {
      WriteFile(path, file.fixedText);
    } else if (round == 0) {
      WriteFile(path, parts[static_cast<size_t>(file.inputPart)]);
    } else {
      // What the writer does not write stays as round 0 had it (USERINFO.DAT
      // is only read; USERS.SYS's PCBOARD.SYS is written too).
      WriteFile(path, ReadFile(DirectoryFor(0) + "/" + file.name));
    }
  }
}

// The first line (or, for a binary file, byte) where two writes differ.
inline void PrintFirstDifference(const std::string& once, const std::string& twice) {
  size_t at = 0;
  while (at < once.size() && at < twice.size() && once[at] == twice[at]) ++at;
  const size_t line =
      static_cast<size_t>(std::count(once.begin(), once.begin() + static_cast<long>(at), '\n')) + 1;
  const size_t from = once.rfind('\n', at == 0 ? 0 : at - 1);
  const size_t start = from == std::string::npos ? 0 : from + 1;
  auto shown = [&](const std::string& text) {
    std::string out;
    for (size_t i = start; i < text.size() && i < start + 60 && text[i] != '\n'; ++i) {
      const unsigned char c = static_cast<unsigned char>(text[i]);
      char buf[8];
      std::snprintf(buf, sizeof buf, c >= 32 && c < 127 ? "%c" : "\\x%02X", c);
      out += buf;
    }
    return out;
  };
  std::fprintf(stderr, "byte %zu, line %zu:\n  first write:  %s\n  second write: %s\n", at, line,
               shown(once).c_str(), shown(twice).c_str());
}

inline void RoundTrip(const DropFileCase& c, const uint8_t* data, size_t size) {
  const DropFileKindEntry* entry = DropFileEntryForKind(c.kind);
  if (entry == nullptr) Fail("no such kind");
  size_t partCount = 1;
  for (const DropFilePart& file : c.files) {
    if (file.inputPart >= 0)
      partCount = std::max(partCount, static_cast<size_t>(file.inputPart) + 1);
  }
  const std::vector<std::string> parts = Parts(data, size, partCount);

  LayDown(c, 0, parts);
  CallerInfoRecord record;
  const DropFileResult first = entry->read(DirectoryFor(0) + "/" + c.dropFileName, record);
  if (!first.ok()) {
    Check(first.error == 0 || first.position != 0, "a reader's failure carries its position");
    return;
  }
  for (int round = 1; round < kRounds; ++round) {
    LayDown(c, round, parts);
    const std::string path = DirectoryFor(round) + "/" + c.dropFileName;
    const DropFileResult written =
        entry->write(path, record, round == 1 ? VisitTimes() : NoTimeSpent());
    Check(written.ok(), "a record that was read is written back");
    CallerInfoRecord again;
    Check(entry->read(path, again).ok(), "what the writer wrote is read back");
    record = std::move(again);
  }
  for (const DropFilePart& file : c.files) {
    if (file.inputPart < 0) continue;
    const std::string once = ReadFile(DirectoryFor(kRounds - 2) + "/" + file.name);
    const std::string twice = ReadFile(DirectoryFor(kRounds - 1) + "/" + file.name);
    if (once != twice) {
      std::fprintf(stderr, "%s differs after a round trip with no time spent\n", file.name.c_str());
      PrintFirstDifference(once, twice);
      Fail("what the door writes back reads back as itself");
    }
  }
}

}  // namespace fuzz
