// Shared pieces of the game's end-to-end tests: the door directory with a
// fixture market, expected stock files and Users.Dat records built from
// plain values, and starting the real tickora binary.
#pragma once

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "support/door_files.h"
#include "support/door_session.h"

namespace game_e2e {

constexpr const char* kClock = "@2026-12-20 12:00:05 x10";
constexpr const char* kToday = "12-20-2026";

struct Stock {
  std::string name;
  long high, low, quote, owners, trades, issued, available;
};

struct Market {
  long baseValue = 0, totalShares = 0, sessionNumber = 0;
  std::string lastPlayer = "X";
  long activity = 1, newsStrength = 1;
  std::vector<Stock> stocks;
};

// 24 stocks ST1..ST24 at quote 10 + 3k, 1000 shares each, nobody holding any.
inline Market FixtureSeed() {
  Market m;
  for (int k = 1; k <= 24; ++k) {
    long q = 10 + 3 * k;
    m.stocks.push_back({"ST" + std::to_string(k), q, q, q, 0, 0, 1000, 1000});
  }
  return m;
}

inline long MarketValueOf(const Market& m) {
  long v = 0;
  for (const Stock& s : m.stocks) v += s.quote * s.issued;
  return v;
}

// The seed file as a sysop writes it: plain numbers, first value 0.
inline std::string SeedText(const Market& m) {
  std::vector<std::string> lines = {"0", "0", "0", "X", "1", "1"};
  for (const Stock& s : m.stocks) {
    for (std::string v : {s.name, std::to_string(s.high), std::to_string(s.low), std::to_string(s.quote),
                          std::to_string(s.owners), std::to_string(s.trades), std::to_string(s.issued),
                          std::to_string(s.available)}) {
      lines.push_back(v);
    }
  }
  return DosText(lines);
}

// The file the game writes: every number with a blank on either side.
inline std::string SavedText(const Market& m) {
  auto n = [](long v) { return (v < 0 ? "" : " ") + std::to_string(v) + " "; };
  std::vector<std::string> lines = {n(m.baseValue), n(m.totalShares), n(m.sessionNumber), m.lastPlayer,
                                    n(m.activity),  n(m.newsStrength)};
  for (const Stock& s : m.stocks) {
    for (std::string v : {s.name, n(s.high), n(s.low), n(s.quote), n(s.owners), n(s.trades), n(s.issued),
                          n(s.available)}) {
      lines.push_back(v);
    }
  }
  return DosText(lines);
}

// The seed as the game builds it.
inline Market BuiltFromSeed(Market m) {
  m.baseValue = MarketValueOf(m);
  m.totalShares = 0;
  for (const Stock& s : m.stocks) m.totalShares += s.issued;
  return m;
}

inline std::string Le16(long v) { return {static_cast<char>(v & 0xFF), static_cast<char>((v >> 8) & 0xFF)}; }
inline std::string Le32(long v) { return Le16(v & 0xFFFF) + Le16((v >> 16) & 0xFFFF); }

struct Account {
  std::string name;
  long skill = 100, cash = 10000, stockValue = 0;
  std::string date = kToday;
  std::vector<std::pair<long, long>> holdings = std::vector<std::pair<long, long>>(24, {0, 0});
};

inline std::string RecordBytes(const Account& a) {
  std::string bytes = a.name.substr(0, 25);
  bytes.resize(25, ' ');
  bytes += Le16(a.skill) + Le32(a.cash) + Le32(a.stockValue) + a.date;
  for (const auto& h : a.holdings) bytes += Le16(h.first) + Le16(h.second);
  return bytes;
}

inline std::string SourceFile(const std::string& relative) {
  std::ifstream in(std::string(TICKORA_SOURCE_DIR) + "/" + relative, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// A door directory with the demo's screens and help files, a DOOR.SYS of a
// remote caller "John Tester", and the given stock file.
inline void PrepareDoor(DoorSession& door, const std::string& stockFile) {
  for (const char* name : {"TICKORA.CLR", "TICKORA.BBS", "MENU.HLP", "caller.hlp"}) {
    door.writeFile(name, SourceFile(std::string("demo/") + name));
  }
  door.writeFile("stock.dat", stockFile);
  door.writeFile("door.sys", DosText(SampleDoorSys()));
  WriteDoorConfig(door, "door.sys");
}

// Starts tickora; random draws from the fixed sequence.
inline bool StartGame(DoorSession& door, const std::string& randomSequence, bool ansi = true,
                      const std::string& clock = kClock) {
  DoorLaunch launch;
  launch.binary = std::string(TICKORA_BINARY_DIR) + "/tickora";
  launch.args = {door.path("door.cfg")};
  launch.fakeTime = clock;
  launch.callerAnsi = ansi;
  launch.env = {{"TICKORA_RANDOM_SEQUENCE", randomSequence}};
  return door.start(launch);
}

// DOOR.SYS as written back, with whatever minutes were left.
inline bool DoorSysWrittenBackLike(const std::string& written) {
  std::vector<std::string> lines = SplitCrLf(written);
  if (lines.size() != 52) return false;
  std::vector<std::string> expected = DoorSysWrittenBack(SampleDoorSys(), 0);
  lines[18] = "0";
  return lines == expected;
}

}  // namespace game_e2e
