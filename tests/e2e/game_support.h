// Shared pieces of the game's end-to-end tests: the door directory with a
// fixture market, expected stock files and Users.Dat records built from
// plain values, starting the real tickora binary, the keys of a visit up to
// the menu, and the top-ten question and list at its end.
#pragma once

#include <gtest/gtest.h>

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
    for (std::string v :
         {s.name, std::to_string(s.high), std::to_string(s.low), std::to_string(s.quote),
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
  std::vector<std::string> lines = {n(m.baseValue), n(m.totalShares), n(m.sessionNumber),
                                    m.lastPlayer,   n(m.activity),    n(m.newsStrength)};
  for (const Stock& s : m.stocks) {
    for (std::string v : {s.name, n(s.high), n(s.low), n(s.quote), n(s.owners), n(s.trades),
                          n(s.issued), n(s.available)}) {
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

inline std::string Le16(long v) {
  return {static_cast<char>(v & 0xFF), static_cast<char>((v >> 8) & 0xFF)};
}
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

// The game's own files: the demo's screens and help files and the stock file.
inline void PrepareGameFiles(DoorSession& door, const std::string& stockFile) {
  for (const char* name : {"TICKORA.CLR", "TICKORA.BBS", "MENU.HLP", "caller.hlp"}) {
    door.writeFile(name, SourceFile(std::string("demo/") + name));
  }
  door.writeFile("stock.dat", stockFile);
}

// A door directory with the game's files and a DOOR.SYS of a remote caller
// ("John Tester" unless named).
inline void PrepareDoor(DoorSession& door, const std::string& stockFile,
                        const std::string& caller = "John Tester") {
  PrepareGameFiles(door, stockFile);
  std::vector<std::string> doorSys = SampleDoorSys();
  doorSys[9] = caller;
  door.writeFile("door.sys", DosText(doorSys));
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

// Sends keys and waits for bytes the door sends in answer.
inline bool Send(DoorSession& door, const std::string& keys, const std::string& answer,
                 double timeout = 15) {
  size_t mark = door.callerMark();
  door.sendToCaller(keys);
  return door.waitForCallerBytes(answer, timeout, mark);
}

// From the start to the menu for a new investor: the welcome screen's pause,
// the new-account box's pause.
inline void EnterAsNewInvestor(DoorSession& door) {
  ASSERT_TRUE(door.waitForCallerBytes("to Continue", 15)) << door.callerScreenDump();
  ASSERT_TRUE(Send(door, "\r", "Your goal is to reach $30,000 in cash and stocks."))
      << door.callerScreenDump();
  ASSERT_TRUE(door.waitForCallerBytes("to Continue", 15,
                                      door.callerMark() > 200 ? door.callerMark() - 200 : 0));
  ASSERT_TRUE(Send(door, "\r", "<Q>uit")) << door.callerScreenDump();
}

// From the start to the menu for a returning player.
inline void EnterAsReturningPlayer(DoorSession& door, const std::string& name = "John Tester") {
  ASSERT_TRUE(door.waitForCallerBytes("to Continue", 15)) << door.callerScreenDump();
  ASSERT_TRUE(Send(door, "\r", "Welcome Back " + name + "!")) << door.callerScreenDump();
  ASSERT_TRUE(Send(door, "\r", "* Stock Report For " + name + " *")) << door.callerScreenDump();
  ASSERT_TRUE(Send(door, "\r", "<Q>uit")) << door.callerScreenDump();
}

// The question the game ends with, as an ANSI caller receives it: the
// cleared screen, then the question in yellow on row 11.
inline std::string TopTenQuestionBytes() {
  return std::string("\x1b[1;37;40m\x1b[2J\x1b[H") + "\x1b[11;1f\x1b[1;33;40m" +
         std::string(16, ' ') + "Would you like to see the Top Ten List? [Y/n] > ";
}

// The answer's echo in bright green right after the question, and its line
// end.
inline std::string TopTenAnswerEcho(const std::string& key) {
  return "\x1b[11;65f\x1b[1;32;40m" + key + "\r\n";
}

// What an ANSI caller receives once the list is wanted: the cleared screen,
// the 14 lines of the plain bulletin from row 1 down, each in its colour
// (title white, stamp green, rules yellow, place 1 red, the others cyan) and
// with a line end, then the press-enter prompt on row 23.
inline std::string TopTenViewBytes(const std::vector<std::string>& bulletin) {
  std::string out = "\x1b[1;37;40m\x1b[2J\x1b[H";
  for (size_t i = 0; i < 14 && i < bulletin.size(); ++i) {
    const size_t line = i + 1;
    const char* colour = line == 1                 ? "\x1b[1;37;40m"
                         : line == 2               ? "\x1b[1;32;40m"
                         : line == 3 || line == 14 ? "\x1b[1;33;40m"
                         : line == 4               ? "\x1b[1;31;40m"
                                                   : "\x1b[1;36;40m";
    out += "\x1b[" + std::to_string(line) + ";1f" + colour + bulletin[i] + "\r\n";
  }
  out += "\r\n\x1b[23;1f\x1b[1;31;40m" + std::string(27, ' ') +
         "Press <\x1b[5;37;40mENTER\x1b[0m\x1b[1;31;40m> to Continue\x1b[0m";
  return out;
}

// The press-enter prompt covered again once Enter came.
inline std::string PromptCovered() { return "\x1b[23;1f\x1b[1;31;40m" + std::string(55, ' '); }

// Quits at the menu and answers the question about the list with the key.
// The bytes between the quit key's echo (on row 23, so its line end scrolls)
// and the answer are the question alone; answerMark is where the answer's
// echo starts.
inline ::testing::AssertionResult QuitAndAnswerTopTen(DoorSession& door, const std::string& key,
                                                      size_t& answerMark,
                                                      const std::string& quitKey = "q") {
  size_t mark = door.callerMark();
  door.sendToCaller(quitKey);
  const std::string question = TopTenQuestionBytes();
  if (!door.waitForCallerBytes(question, 15, mark)) {
    return ::testing::AssertionFailure() << "no question: " << Printable(door.callerSince(mark));
  }
  const std::string since = door.callerSince(mark);
  const std::string tail = "\x1b[0;30;40m" + quitKey + "\r\n\r\n" + question;
  if (since.size() < tail.size() ||
      since.compare(since.size() - tail.size(), tail.size(), tail) != 0) {
    return ::testing::AssertionFailure()
           << "not the question alone after the quit key: " << Printable(since);
  }
  answerMark = door.callerMark();
  door.sendToCaller(key);
  return ::testing::AssertionSuccess();
}

// Quits, declines the list and checks that the visit ends with the answer's
// echo and the closing messages, byte for byte, and exit code 0.
inline void QuitDecliningTopTen(DoorSession& door, const std::string& quitKey = "q") {
  size_t mark = 0;
  ASSERT_TRUE(QuitAndAnswerTopTen(door, "n", mark, quitKey));
  EXPECT_EQ(door.waitForExit(15), 0);
  EXPECT_EQ(Printable(door.callerSince(mark)),
            Printable(TopTenAnswerEcho("n") + ClosingBytesAnsi(12)));
}

}  // namespace game_e2e
