// DoorInput: lines and keys from the caller's line and the local keyboard,
// echo, backspace, word wrap, the sysop's keys and the time-out.
#include "door/input.h"

#include <gtest/gtest.h>

#include <chrono>
#include <ctime>
#include <string>
#include <thread>
#include <vector>

#include "caller_line.h"
#include "door/door.h"
#include "platform/console.h"
#include "platform/keyboard.h"

namespace {

class InputTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetDoorTerminal();
    CallerInfo.AnsiTerminal = 0;  // plain echo keeps the expected bytes short
    SessionClock = SessionClockRecord{};
    SessionClock.inactivityLimit = 240;
    ASSERT_TRUE(line.Opened());
  }
  void PushKeys(const std::string& keys) {
    for (char k : keys) ConsolePushKey(std::string(1, k));
  }
  CallerLine line;
};

struct LineCase {
  const char* name;
  std::string typed;  // by the caller, or by the sysop key by key
  int maxLength;
  int suppress;
  std::string result;
  std::string echoed;  // what the caller receives
};

const LineCase kLineCases[] = {
    {"backspace edits the line", "abc\bd\r", 0, 0, "abd", "abc\b \bd\r\n"},
    {"backspace on an empty line sends nothing", "\b\bx\r", 0, 0, "x", "x\r\n"},
    {"line feed and other control characters are ignored", "a\nb\t\x01\x1b\r", 0, 0, "ab",
     "ab\r\n"},
    {"enter alone", "\r", 0, 0, "", "\r\n"},
    {"single key ends with a line end", "qz", 1, 0, "q", "q\r\n"},
    {"single key without the line end", "q", 1, 1, "q", "q"},
    {"enter at a single key", "\r", 1, 0, "", "\r\n"},
    {"length limit", "12345", 4, 0, "1234", "1234\r\n"},
    {"markers are echoed literally", "@a@\r", 0, 0, "@a@", "@a@\r\n"},
};

TEST_F(InputTest, CallerTypesALine) {
  for (const LineCase& c : kLineCases) {
    SCOPED_TRACE(c.name);
    ResetDoorTerminal();
    CallerInfo.AnsiTerminal = 0;
    line.Type(c.typed);
    DoorInput(c.maxLength, 5, 15, 0, !c.suppress);
    EXPECT_EQ(InputResult, c.result);
    EXPECT_EQ(line.Received(), c.echoed);
    SerialFlush();  // what the call left unread
  }
}

TEST_F(InputTest, SysopTypesTheSameLine) {
  for (const LineCase& c : kLineCases) {
    SCOPED_TRACE(c.name);
    ResetDoorTerminal();
    CallerInfo.AnsiTerminal = 0;
    PushKeys(c.typed);
    DoorInput(c.maxLength, 5, 15, 0, !c.suppress);
    EXPECT_EQ(InputResult, c.result);
    EXPECT_EQ(line.Received(), c.echoed);
    ConsoleClearKeys();
  }
}

// The keys of today's terminal programs: DEL erases like Backspace, and a
// key's escape sequence (ESC [ parameters and a final byte, ESC O and a
// letter) is taken whole and is no text.
std::string longSequence() { return "\x1b[" + std::string(200, '1') + "A"; }

const LineCase kTodaysKeyCases[] = {
    {"DEL erases like Backspace", "abc\x7fx\r", 0, 0, "abx", "abc\b \bx\r\n"},
    {"DEL on an empty line sends nothing", "\x7f\x7fx\r", 0, 0, "x", "x\r\n"},
    {"arrow keys are no text", "5\x1b[D\x1b[C\x1b[A\x1b[B\r", 0, 0, "5", "5\r\n"},
    {"application-mode arrows and the keypad's function keys", "\x1bOA1\x1bOD\x1bOP\x1bOS\x1bOt\r",
     0, 0, "1", "1\r\n"},
    {"editing and function keys, with modifiers too",
     "\x1b[2~\x1b[3~\x1b[1~\x1b[4~\x1b[5~\x1b[6~\x1b[H\x1b[F\x1b[15~\x1b[24~\x1b[1;5C\x1b[3;2~7\r",
     0, 0, "7", "7\r\n"},
    {"the Linux console's function keys", "\x1b[[A\x1b[[E8\r", 0, 0, "8", "8\r\n"},
    {"any other sequence of that form", "\x1b[6n\x1b[?25h\x1b[0 q9\r", 0, 0, "9", "9\r\n"},
    {"a key fills no place of a field", "1\x1b[D2", 2, 0, "12", "12\r\n"},
    {"a key ends no single-key prompt", "\x1b[Cy", 1, 1, "y", "y"},
    {"an ESC that begins no sequence is dropped alone", "\x1bq\x1bz\r", 0, 0, "qz", "qz\r\n"},
    {"Enter cuts an unfinished sequence short", "\x1b[1;\r", 0, 0, "", "\r\n"},
    {"a sequence longer than any key, then text", longSequence() + "ok\r", 0, 0, "ok", "ok\r\n"},
    {"a flood of ESCs", std::string(10000, '\x1b') + "ok\r", 0, 0, "ok", "ok\r\n"},
};

TEST_F(InputTest, CallersKeysOfToday) {
  for (const LineCase& c : kTodaysKeyCases) {
    SCOPED_TRACE(c.name);
    ResetDoorTerminal();
    CallerInfo.AnsiTerminal = 0;
    line.Type(c.typed);
    DoorInput(c.maxLength, 5, 15, 0, !c.suppress);
    EXPECT_EQ(InputResult, c.result);
    EXPECT_EQ(line.Received(), c.echoed);
    SerialFlush();
  }
}

// The sysop's powers stay with the local keyboard: the caller's arrows and
// HOME adjust nothing, and the caller's function keys are no hot keys.
TEST_F(InputTest, CallersSequencesReachNoSysopKey) {
  const SessionClockRecord before = SessionClock;
  const int32_t level = CallerInfo.SecurityLevel;
  line.Type("\x1b[A\x1b[B\x1b[C\x1b[D\x1bOH\x1b[1~\x1b[21~\x1b[19~\x1bOR\r");
  DoorInput(0, 5, 15, 0);
  EXPECT_EQ(InputResult, "");
  EXPECT_EQ(SessionClock.timeAdjustment, before.timeAdjustment);
  EXPECT_EQ(SessionClock.sysopHelpShown, before.sysopHelpShown);
  EXPECT_EQ(CallerInfo.SecurityLevel, level);
  HotKey key;
  EXPECT_FALSE(TakeHotKey(key));
  EXPECT_FALSE(ConsoleKeyWaiting());
}

// Pieces of one sequence that arrive apart are still one key; an ESC alone
// for longer than the escape delay does not take the key typed after it
// (typed together, ESC x is a terminal's Alt key, and no text either).
TEST_F(InputTest, SequencesSplitAcrossReadsAndALoneEscapeBeforeAPause) {
  struct Case {
    const char* name;
    std::vector<std::string> pieces;  // typed with a pause between them
    int pauseMs;
    std::string result;
  };
  const Case cases[] = {
      {"a sequence in three pieces", {"\x1b[", "1;5", "D7\r"}, 100, "7"},
      {"ESC and O apart from the letter", {"\x1bO", "B8\r"}, 150, "8"},
      {"an ESC, a pause, a key", {"\x1b", "x\r"}, 700, "x"},
      {"an ESC, a pause, a bracket", {"\x1b", "[D\r"}, 700, "[D"},
      {"ESC x at once", {"\x1bx\r"}, 0, ""},
  };
  PtyCallerLine tty;
  ASSERT_TRUE(tty.Opened());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ResetDoorTerminal();
    CallerInfo.AnsiTerminal = 0;
    std::thread caller([&tty, &c] {
      for (size_t i = 0; i < c.pieces.size(); ++i) {
        if (i > 0) std::this_thread::sleep_for(std::chrono::milliseconds(c.pauseMs));
        tty.Type(c.pieces[i]);
      }
    });
    DoorInput(0, 5, 15, 0);
    caller.join();
    EXPECT_EQ(InputResult, c.result);
  }
}

TEST_F(InputTest, BytesAboveOneHundredTwentySevenAreDropped) {
  line.Type("\xC4x\xFF\r");
  DoorInput(0, 5, 15, 0);
  EXPECT_EQ(InputResult, "x");
  EXPECT_EQ(line.Received(), "x\r\n");
}

TEST_F(InputTest, LocalKeyWinsOverTheCallersByteInTheSamePass) {
  line.Type("y\r");
  ConsolePushKey("x");
  DoorInput(0, 5, 15, 0);
  EXPECT_EQ(InputResult, "x");
  EXPECT_EQ(line.Received(), "x\r\n");
}

TEST_F(InputTest, EchoGoesToTheLocalScreenInTheEchoColours) {
  CursorRow = 4;
  CursorCol = 10;
  line.Type("ab\r");
  DoorInput(0, 5, 10, 1);
  EXPECT_EQ(ScreenText(4, 10, 2), "ab");
  EXPECT_EQ(ConsoleReadCell(4, 11).attr, ConsoleMakeAttribute(10, 1));
  EXPECT_EQ(CursorRow, 5);
  EXPECT_EQ(CursorCol, 1);
}

TEST_F(InputTest, BackspaceErasesLocallyAndMovesTheCursorBack) {
  struct Case {
    const char* name;
    int localDisplay;
  };
  for (const Case& c : {Case{"local display on", -1}, Case{"local display off", 0}}) {
    SCOPED_TRACE(c.name);
    ResetDoorTerminal();
    CallerInfo.AnsiTerminal = 0;
    CallerInfo.LocalDisplay = static_cast<int16_t>(c.localDisplay);
    CursorRow = 3;
    CursorCol = 5;
    line.Type("abc\b\b");
    DoorInput(0, 0.3f, 15, 0);  // no line end: the time-out ends the call
    EXPECT_EQ(CursorRow, 3);
    EXPECT_EQ(CursorCol, 6);
    if (c.localDisplay != 0) {
      EXPECT_EQ(ScreenText(3, 5, 3), "a  ");
      EXPECT_EQ(ConsoleCursorCol(), 6);
    }
    EXPECT_EQ(line.Received(), "abc\b \b\b \b");
  }
}

// The console holds the wrap back after a character in column 80, so its
// cursor still reports column 80 there; the backspace must erase that
// character and not the one before it.
TEST_F(InputTest, BackspaceAtTheRightEdge) {
  struct Case {
    const char* name;
    std::string typed;
    std::string result;
    std::string screen;  // columns 78 to 80 of row 3
    int colAfter;
    std::string echoTail;  // the last bytes the caller receives
  };
  const Case cases[] = {
      {"after column 79", "xy\b", "x", "x  ", 79, "y\b \b"},
      {"after column 80", "xyz\b", "xy", "xy ", 80, "z\b \b"},
      {"twice after column 80", "xyz\b\b", "x", "x  ", 79, "z\b \b\b \b"},
      {"retyped after column 80", "xyz\bQ", "xyQ", "xyQ", 80, "z\b \b\x1b[3;80f\x1b[1;37;40mQ"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ResetDoorTerminal();
    CursorRow = 3;
    CursorCol = 78;
    line.Type(c.typed);
    DoorInput(0, 0.3f, 15, 0);  // no line end: the time-out ends the call
    EXPECT_EQ(InputResult, "-1");
    EXPECT_EQ(ScreenText(3, 78, 3), c.screen);
    EXPECT_EQ(CursorRow, 3);
    EXPECT_EQ(CursorCol, c.colAfter);
    EXPECT_EQ(ConsoleCursorRow(), 3);
    EXPECT_EQ(ConsoleCursorCol(), c.colAfter);
    const std::string sent = line.Received();
    ASSERT_GE(sent.size(), c.echoTail.size());
    EXPECT_EQ(sent.substr(sent.size() - c.echoTail.size()), c.echoTail);
  }
}

// A pass that gets a printable byte from the caller and a key of the sysop's
// that is no character of the text keeps the caller's byte; the key itself is
// still served.
TEST_F(InputTest, CallersByteStandsBesideASysopKeyThatIsNoText) {
  struct Case {
    const char* name;
    std::string key;
    int16_t adjustmentAfter;
  };
  const Case cases[] = {
      {"control key", "\x01", 0},
      {"ESC outside a chat", "\x1b", 0},
      {"function key", std::string("\0;", 2), 0},
      {"Up arrow", std::string("\0H", 2), -5},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ResetDoorTerminal();
    CallerInfo.AnsiTerminal = 0;
    SessionClock.timeAdjustment = 0;
    line.Type("a\r");
    ConsolePushKey(c.key);
    DoorInput(0, 5, 15, 0);
    EXPECT_EQ(InputResult, "a");
    EXPECT_EQ(line.Received(), "a\r\n");
    EXPECT_EQ(ScreenText(1, 1, 2), "a ");
    EXPECT_EQ(SessionClock.timeAdjustment, c.adjustmentAfter);
  }
}

TEST_F(InputTest, LongLineWrapsItsLastWord) {
  CallerInfo.AnsiTerminal = -1;
  CursorRow = 1;
  CursorCol = 1;
  std::string typed(69, 'a');
  typed += ' ';
  typed += "wrapping!";  // characters 71 to 79
  ASSERT_EQ(typed.size(), 79u);
  line.Type(typed);
  DoorInput(0, 5, 15, 0);
  EXPECT_EQ(InputResult, typed);
  EXPECT_EQ(ScreenText(1, 1, 80), std::string(69, 'a') + std::string(11, ' '));
  EXPECT_EQ(ScreenText(2, 1, 10), "wrapping! ");
  EXPECT_EQ(CursorRow, 2);
  EXPECT_EQ(CursorCol, 10);
  const std::string sent = line.Received();
  const std::string wrap =
      "\x1b[1;79f\x1b[1;37;40m!"
      "\x1b[1;71f\x1b[1;37;40m         \r\n"
      "\x1b[2;1f\x1b[1;37;40mwrapping!";
  ASSERT_GE(sent.size(), wrap.size());
  EXPECT_EQ(sent.substr(sent.size() - wrap.size()), wrap);
}

TEST_F(InputTest, LongLineWithoutABlankKeepsEchoingAtColumnEighty) {
  CallerInfo.AnsiTerminal = -1;
  line.Type(std::string(82, 'b') + "\r");
  DoorInput(0, 5, 15, 0);
  EXPECT_EQ(InputResult, std::string(82, 'b'));
  const std::string sent = line.Received();
  const std::string tail = "\x1b[1;80f\x1b[1;37;40mb\x1b[1;80f\x1b[1;37;40mb\r\n";
  EXPECT_EQ(sent.substr(sent.size() - tail.size()), tail);
}

TEST_F(InputTest, TimeOutReturnsMinusOneWithoutALineEnd) {
  for (float timeout : {0.3f, -0.3f}) {
    SCOPED_TRACE(timeout);
    line.Type("ab");
    const auto started = std::chrono::steady_clock::now();
    const std::clock_t cpuStarted = std::clock();
    DoorInput(0, timeout, 15, 0);
    const double took =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    const double cpu = static_cast<double>(std::clock() - cpuStarted) / CLOCKS_PER_SEC;
    EXPECT_EQ(InputResult, "-1");
    EXPECT_LT(cpu, 0.1) << "the wait must block, not spin";
    EXPECT_EQ(line.Received(), "ab");
    EXPECT_GE(took, 0.3);
    EXPECT_LT(took, 1.5);
  }
}

TEST_F(InputTest, WaitingWakesUpForTheCaller) {
  PtyCallerLine tty;
  ASSERT_TRUE(tty.Opened());
  std::thread caller([&tty] {
    std::this_thread::sleep_for(std::chrono::milliseconds(150));
    tty.Type("hi\r");
  });
  const auto started = std::chrono::steady_clock::now();
  DoorInput(0, 0, 15, 0);
  const double took =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
  caller.join();
  EXPECT_EQ(InputResult, "hi");
  EXPECT_LT(took, 2.0);
}

TEST_F(InputTest, TimeOutArithmeticAcrossMidnight) {
  struct Case {
    const char* name;
    double start, now;
    float timeout;
    bool timedOut;
    double left;
  };
  const Case cases[] = {
      {"no time-out", 100, 90000, 0, false, -1},
      {"within the time-out", 1000, 1100, 180, false, 80},
      {"exactly at the time-out", 1000, 1180, 180, false, 0},
      {"past the time-out", 1000, 1180.5, 180, true, 0},
      {"sign ignored", 1000, 1180.5, -180, true, 0},
      {"from 23:59:30, before", 86370, 149, 180, false, 1},
      {"from 23:59:30, at 180 seconds", 86370, 150, 180, false, 0},
      {"from 23:59:30, past 180 seconds", 86370, 150.25, 180, true, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(InputTimedOut(c.start, c.now, c.timeout), c.timedOut);
    EXPECT_NEAR(InputSecondsLeft(c.start, c.now, c.timeout), c.left, 1e-6);
  }
}

TEST_F(InputTest, SysopArrowKeysAndHome) {
  SessionClock.timeAdjustment = 0;
  CallerInfo.SecurityLevel = 50;
  for (const char* key : {"\0H", "\0H", "\0P", "\0M", "\0M", "\0K"})
    ConsolePushKey(std::string(key, 2));
  ConsolePushKey("\r");
  DoorInput(0, 5, 15, 0);
  EXPECT_EQ(InputResult, "");
  EXPECT_EQ(SessionClock.timeAdjustment, -5);  // +5 +5 -5 minutes for the caller
  EXPECT_EQ(CallerInfo.SecurityLevel, 51);
  EXPECT_EQ(line.Received(), "\r\n");

  const bool helpBefore = SessionClock.sysopHelpShown;
  ConsolePushKey(std::string("\0G", 2));
  ConsolePushKey("\r");
  DoorInput(0, 5, 15, 0);
  EXPECT_NE(SessionClock.sysopHelpShown, helpBefore);
}

TEST_F(InputTest, EscapeEndsOnlyALocalChatLine) {
  ChatActive = true;
  ConsolePushKey("a");
  ConsolePushKey("\x1b");
  DoorInput(0, 0, 10, 0);
  EXPECT_EQ(InputResult, "\x1b");
  EXPECT_EQ(line.Received(), "a");

  // From the caller ESC is never special; the time-out ends the call.
  line.Type("\x1b");
  DoorInput(0, 0.3f, 10, 0);
  EXPECT_EQ(InputResult, "-1");

  ChatActive = false;
  ConsolePushKey("\x1b");
  ConsolePushKey("\r");
  DoorInput(0, 5, 10, 0);
  EXPECT_EQ(InputResult, "");
}

TEST_F(InputTest, LocalModeNeitherReadsNorWritesTheLine) {
  SessionMode.LocalMode = 1;
  line.Type("zz");
  PushKeys("ok\r");
  DoorInput(0, 5, 15, 0);
  EXPECT_EQ(InputResult, "ok");
  EXPECT_EQ(line.Received(), "");
  EXPECT_EQ(ScreenText(1, 1, 2), "ok");
  SessionMode.LocalMode = 0;
  EXPECT_EQ(SerialReadByte(), 'z');
}

TEST_F(InputTest, TypingCountsAsActivity) {
  LastActivity = 0;
  line.Type("a\r");
  DoorInput(0, 5, 15, 0);
  EXPECT_GT(LastActivity, 0.0f);
}

}  // namespace
