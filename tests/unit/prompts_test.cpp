// PressEnter and PressEnterOrExit: the prompt the caller sees, the key, and
// the wipe that restores the bottom row for ANSI callers.
#include <gtest/gtest.h>

#include <string>

#include "caller_line.h"
#include "door/door.h"
#include "platform/console.h"
#include "platform/keyboard.h"

namespace {

const std::string e = "\x1b";

class PromptsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetDoorTerminal();
    SessionClock.inactivityLimit = 240;
    ASSERT_TRUE(line.Opened());
  }
  CallerLine line;
};

TEST_F(PromptsTest, PlainCallerGetsOneLineAndNoWipe) {
  struct Case {
    const char* name;
    void (*prompt)();
    std::string promptLine;
  };
  const Case cases[] = {
      {"PressEnter", PressEnter, std::string(27, ' ') + "Press <ENTER> to Continue\r\n"},
      {"PressEnterOrExit", PressEnterOrExit,
       std::string(20, ' ') + "Press <ENTER> to Continue or <E> to Exit\r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ResetDoorTerminal();
    CallerInfo.AnsiTerminal = 0;
    CursorRow = 7;
    line.Type("x");
    c.prompt();
    EXPECT_EQ(InputResult, "x");
    // The key is echoed on the line after the prompt and no line end follows.
    EXPECT_EQ(line.Received(), "\r\n" + c.promptLine + "x");
    EXPECT_EQ(CursorRow, 9);
    EXPECT_EQ(CursorCol, 2);
  }
}

TEST_F(PromptsTest, AnsiPressEnterBlinksOnRowTwentyThreeAndIsWiped) {
  CursorRow = 5;
  CursorCol = 30;
  line.Type("x");
  PressEnter();
  EXPECT_EQ(InputResult, "x");
  const std::string expected =
      "\r\n" +                                                             // first line end
      e + "[23;1f" + e + "[1;31;40m" + std::string(27, ' ') + "Press <" +  // prefix
      e + "[5;37;40mENTER" + e + "[0m" + e + "[1;31;40m> to Continue" +    // highlight
      e + "[0m" +                                                          // blink off
      e + "[23;55f" + e + "[1;32;40mx" +                                   // the echo
      e + "[23;1f" + e + "[1;31;40m" + std::string(55, ' ');               // the wipe
  EXPECT_EQ(line.Received(), expected);
  EXPECT_EQ(CursorRow, 6);
  EXPECT_EQ(CursorCol, 1);
  EXPECT_EQ(ScreenText(23, 1, 80), std::string(80, ' '));
}

TEST_F(PromptsTest, AnsiPressEnterOrExitPlacesTheExitPartAtColumnFiftyOne) {
  CursorRow = 12;
  line.Type("e");
  PressEnterOrExit();
  EXPECT_EQ(InputResult, "e");
  const std::string expected =
      "\r\n" + e + "[23;1f" + e + "[1;31;40m" + std::string(20, ' ') + "Press <" + e +
      "[5;37;40mENTER" + e + "[0m" + e + "[1;31;40m> to Continue or" + e + "[0m" + e + "[23;51f" +
      e + "[1;31;40m<" + e + "[5;37;40mE" + e + "[0m" + e + "[1;31;40m> to Exit" + e + "[0m" + e +
      "[23;64f" + e + "[1;32;40me" + e + "[23;7f" + e + "[1;31;40m" + std::string(65, ' ');
  EXPECT_EQ(line.Received(), expected);
  EXPECT_EQ(CursorRow, 13);
  EXPECT_EQ(CursorCol, 1);
  EXPECT_EQ(ScreenText(23, 1, 80), std::string(80, ' '));
}

TEST_F(PromptsTest, EnterEchoesNothingAndOtherKeysDoNotEndTheWait) {
  CallerInfo.AnsiTerminal = 0;
  line.Type("\b\x1b\x01");
  ConsolePushKey(std::string("\0;", 2));  // F1: an extended key
  ConsolePushKey("\r");
  PressEnter();
  EXPECT_EQ(InputResult, "");
  EXPECT_EQ(line.Received(), "\r\n" + std::string(27, ' ') + "Press <ENTER> to Continue\r\n");
}

}  // namespace
