// A caller whose terminal speaks UTF-8, over a line in memory: the door's
// output reaches him as UTF-8 while the local screen keeps code page 437,
// what he types is read as UTF-8, whatever is no UTF-8 is never stored, and
// the ANSI probe still hears his terminal.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>

#include "caller_line.h"
#include "door/door.h"
#include "platform/console.h"
#include "platform/serial.h"

namespace {

class CallerUtf8Test : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetDoorTerminal();
    SerialSetUtf8(true);
    SessionClock = SessionClockRecord{};
    SessionClock.inactivityLimit = 240;
  }
  void TearDown() override { SerialSetUtf8(false); }
  CallerLine line;
};

TEST_F(CallerUtf8Test, DoorPrintSendsGlyphsWhileTheLocalScreenKeepsTheBytes) {
  DoorPrint("\xC9\xCD\xBB \x82t\xE9", {.fg = 14, .bg = 1, .row = 2, .col = 3});
  EXPECT_EQ(line.Received(),
            "\x1b[2;3f\x1b[1;33;44m\xE2\x95\x94\xE2\x95\x90\xE2\x95\x97 \xC3\xA9t\xCE\x98");
  EXPECT_EQ(ScreenText(2, 3, 7), "\xC9\xCD\xBB \x82t\xE9");
  // The door counts characters, not the bytes they take on the line.
  EXPECT_EQ(CursorCol, 10);
}

TEST_F(CallerUtf8Test, WhatTheCallerTypesIsReadAsUtf8) {
  struct Case {
    const char* name;
    std::string typed;
    std::string result;
    std::string echoed;
  };
  const Case cases[] = {
      {"plain text", "abc\r", "abc", "abc\r\n"},
      // Neither the euro sign nor Alt-3's superscript three is in code page
      // 437: nothing lands in the field.
      {"characters outside code page 437 are dropped", "a\xE2\x82\xAC\xC2\xB3\r", "a", "a\r\n"},
      // Its byte is above 127, which no line takes.
      {"a letter of code page 437", "\xC3\xA9x\r", "x", "x\r\n"},
      {"invalid, overlong, surrogate and too large",
       "\x80\xC0\xAF\xE0\x80\xAF\xED\xA0\x80\xF4\x90\x80\x80\xFFok\r", "ok", "ok\r\n"},
      {"a character cut short by Enter", "ok\xE2\x95\r", "ok", "ok\r\n"},
      {"a character cut short by an arrow key", "o\xE2\x1b[Dk\r", "ok", "ok\r\n"},
      {"DEL and the arrows as for any caller", "ab\x7f\x1b[Dc\r", "ac", "ab\b \bc\r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ResetDoorTerminal();
    CallerInfo.AnsiTerminal = 0;
    line.Type(c.typed);
    DoorInput(0, 5, 15, 0);
    EXPECT_EQ(InputResult, c.result);
    EXPECT_EQ(line.Received(), c.echoed);
    SerialFlush();
  }
}

TEST_F(CallerUtf8Test, ACharacterSplitAcrossReadsIsOneAndAFlushForgetsItsBeginning) {
  line.Type("\xE2");
  SerialCollect();
  line.Type("\x95\x90");
  EXPECT_EQ(SerialReadByte(), 0xCD);
  line.Type("\xE2\x95");
  SerialCollect();
  SerialFlush();
  line.Type("\x90z");
  EXPECT_EQ(SerialReadByte(), 'z');
  EXPECT_EQ(SerialReadByte(), 0);
}

// The caller hangs up after the beginning of a character and of a key: the
// session ends through the carrier loss, and neither was stored as text.
TEST_F(CallerUtf8Test, AHangUpAfterUnfinishedInputEndsTheSession) {
  CallerInfo.DropFileKind = DropKind::None;
  DoorConfig.BoardName = "Test BBS";
  SerialArmCarrierEvent(true);
  line.State().hangUpWhenDrained = true;
  line.Type("\xE2\x95\x1b[1;");
  EXPECT_TRUE(EndsProgram([] { DoorInput(0, 5, 15, 0); }));
  EXPECT_EQ(InputResult, "");
  EXPECT_EQ(ConsoleRowText(10).substr(19, 16), "Carrier lost ...");
}

TEST_F(CallerUtf8Test, TheProbeHearsAUtf8Terminal) {
  PtyCallerLine tty;
  ASSERT_TRUE(tty.Opened());
  CallerInfo.AnsiTerminal = 0;
  std::thread terminal([&tty] {
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    tty.Type("\x1b[24;80R");
  });
  ProbeAnsi();
  terminal.join();
  EXPECT_EQ(CallerInfo.AnsiTerminal, -1);
}

}  // namespace
