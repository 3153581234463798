// What a caller can throw at the door: every byte from 0 to 255, a line that
// never ends, a line that wraps, stray escape sequences. The door takes only
// what it should, echoes nothing else, and neither crashes nor hangs.
#include <gtest/gtest.h>

#include <algorithm>

#include "support/door_files.h"
#include "support/door_session.h"

namespace {

bool startAtMenu(DoorSession& door, const std::string& name) {
  door.writeFile("door.sys", DosText(SampleDoorSys()));
  WriteDoorConfig(door, "door.sys");
  DoorLaunch launch;
  launch.args = {door.path("door.cfg")};
  launch.fakeTime = "@2026-12-20 12:00:05 x10";
  if (!door.start(launch)) return false;
  if (!door.waitForCallerText("Your name? ", 10)) return false;
  door.sendToCaller(name + "\r");
  return door.waitForCallerText("Command? ", 10);
}

// Quits from the menu and checks the session ended whole.
void quitAndCheck(DoorSession& door) {
  ASSERT_TRUE(door.waitForCallerText("Command? ", 10)) << door.callerScreenDump();
  door.sendToCaller("Q");
  EXPECT_EQ(door.waitForExit(10), 0);
  EXPECT_EQ(SplitCrLf(door.readFile("door.sys")), DoorSysWrittenBack(SampleDoorSys(), 60));
  EXPECT_FALSE(door.fileExists("VANTORY.ERR"));
}

TEST(CallerInput, EveryByteFromZeroTo255) {
  DoorSession door;
  ASSERT_TRUE(startAtMenu(door, "Bytes")) << door.callerScreenDump();
  door.sendToCaller("L");
  ASSERT_TRUE(door.waitForCallerText("Say something: ", 5)) << door.callerScreenDump();

  // The Enter (13) ends the first line with nothing in it (bytes 0 to 12 are
  // control bytes); the blank (32) answers the pause; 33 to 75 are unknown
  // commands; "L" (76) opens a second line that takes 77 to 126, DEL (127)
  // erases the 126 again like Backspace, and 128 to 255 are not taken. XOFF
  // (19) holds the door's output until the XON that follows the bytes.
  std::string bytes;
  for (int b = 0; b < 256; ++b) bytes += static_cast<char>(b);
  size_t mark = door.callerMark();
  door.sendToCaller(bytes);
  door.sendToCaller("\x11");
  ASSERT_TRUE(door.waitForCallerText("You said 0 characters.", 10, mark))
      << door.callerScreenDump();
  ASSERT_TRUE(
      door.waitForCallerBytes("Say something: ", 20, door.callerRaw().find("You said 0", mark)))
      << Printable(door.callerSince(mark));
  size_t second = door.callerRaw().rfind("Say something: ");
  // The last of the bytes that shows: DEL erasing the 126.
  ASSERT_TRUE(door.waitForCallerBytes("~\x08 \x08", 10, second))
      << Printable(door.callerSince(second));
  door.sendToCaller("\r");
  std::string line;
  for (int b = 77; b <= 125; ++b) line += static_cast<char>(b);
  ASSERT_TRUE(door.waitForCallerBytes("[" + line + "]", 10, second))
      << Printable(door.callerSince(second));
  EXPECT_NE(door.callerSince(second).find("~\x08 \x08"), std::string::npos)
      << Printable(door.callerSince(second));
  EXPECT_NE(door.callerSince(second).find("You said 49 characters."), std::string::npos);
  // Not one byte above 127 was echoed.
  std::string echoed = door.callerSince(second);
  for (unsigned char c : echoed) {
    EXPECT_LT(c, 128) << Printable(echoed);
    if (c >= 128) break;
  }

  door.sendToCaller("\r");
  quitAndCheck(door);
}

TEST(CallerInput, LineWithoutEndOrBlankKeepsGrowingAtTheLastColumn) {
  DoorSession door;
  ASSERT_TRUE(startAtMenu(door, "Long")) << door.callerScreenDump();
  door.sendToCaller("L");
  ASSERT_TRUE(door.waitForCallerText("Say something: ", 5)) << door.callerScreenDump();
  size_t mark = door.callerMark();
  door.sendToCaller(std::string(20000, 'x'));
  // Every character is echoed (the sequences around the echoes hold no x).
  auto echoes = [&] {
    std::string since = door.callerSince(mark);
    return std::count(since.begin(), since.end(), 'x');
  };
  door.waitUntil([&] { return echoes() >= 20000; }, 30);
  EXPECT_EQ(echoes(), 20000);
  // Every character after the first 65 is echoed over the last column.
  EXPECT_EQ(door.screenRow(14), "Say something: " + std::string(65, 'x'))
      << door.callerScreenDump();
  door.sendToCaller("\r");
  ASSERT_TRUE(door.waitForCallerText("You said 20000 characters.", 30)) << door.callerScreenDump();
  door.sendToCaller("\r");
  quitAndCheck(door);
}

TEST(CallerInput, LineOfWordsWrapsAtTheLastBlank) {
  DoorSession door;
  ASSERT_TRUE(startAtMenu(door, "Words")) << door.callerScreenDump();
  door.sendToCaller("L");
  ASSERT_TRUE(door.waitForCallerText("Say something: ", 5)) << door.callerScreenDump();
  size_t mark = door.callerMark();
  // From column 16, the 64th character lands in column 79 and ends the line:
  // the last word moves to the start of the next row.
  std::string words;
  for (int i = 0; i < 13; ++i) words += "word ";
  door.sendToCaller(words.substr(0, 64));
  // The door repeats the line in brackets after the count.
  ASSERT_TRUE(door.waitForCallerBytes("[" + words.substr(0, 64) + "]", 10, mark))
      << door.callerScreenDump();
  EXPECT_TRUE(door.waitForCallerText("You said 64 characters.", 1)) << door.callerScreenDump();
  EXPECT_NE(
      door.callerSince(mark).find("\x1b[14;76f\x1b[1;37;40m    \r\n\x1b[15;1f\x1b[1;37;40mword"),
      std::string::npos)
      << Printable(door.callerSince(mark));
  EXPECT_EQ(door.screenRow(14), "Say something: " + words.substr(0, 60) + std::string(5, ' '));
  EXPECT_EQ(door.screenRow(15).substr(0, 4), "word");
  door.sendToCaller("\r");
  quitAndCheck(door);
}

TEST(CallerInput, StrayEscapeSequencesAreNeitherEchoedNorObeyed) {
  DoorSession door;
  door.writeFile("door.sys", DosText(SampleDoorSys()));
  WriteDoorConfig(door, "door.sys");
  DoorLaunch launch;
  launch.args = {door.path("door.cfg")};
  launch.fakeTime = "@2026-12-20 12:00:05 x10";
  ASSERT_TRUE(door.start(launch));
  ASSERT_TRUE(door.waitForCallerText("Your name? ", 10)) << door.callerScreenDump();
  size_t mark = door.callerMark();
  // Cursor keys, a clear screen, a function key, a title, a position request:
  // the sequences a terminal's keys send (ESC [ ... and a final byte, ESC O
  // and a letter) are taken whole and are no text; an ESC that begins no
  // such sequence is dropped alone, the bell too, and the rest is text.
  door.sendToCaller("\x1b[A\x1b[2J\x1bOP\x1b]0;x\x07\x1b[6nZed\r");
  ASSERT_TRUE(door.waitForCallerText("Hello, ]0;xZed!", 10)) << door.callerScreenDump();
  std::string typed = door.callerSince(mark);
  typed = typed.substr(0, typed.find("\r\n"));
  EXPECT_EQ(typed.find("\x1b[2J"), std::string::npos) << Printable(typed);
  EXPECT_EQ(typed.find('\x07'), std::string::npos) << Printable(typed);
  quitAndCheck(door);
}

}  // namespace
