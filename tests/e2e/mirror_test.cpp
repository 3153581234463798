// The sysop's mirror against the caller's screen: after each step of a
// scripted visit, rows 1 to 23 of the local view hold the same characters in
// the same colours as the caller's terminal, played by its own emulator.
// The steps are the game's own screens, which the door positions cell by
// cell; a text file is sent as it stands and lands where the caller's
// terminal puts it.
#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "game_support.h"
#include "platform/cp437.h"
#include "platform/utf8.h"

namespace {

using namespace game_e2e;

// The cells of the text area that differ, described, at most a few. The
// sysop's terminal shows the console from its row firstRow on (2 on a
// terminal of 24 rows, which has no room for the text area's top row).
std::string differences(const DoorSession& door, int firstRow = 1) {
  std::ostringstream out;
  int shown = 0;
  for (int row = firstRow; row <= 23; ++row) {
    for (int col = 1; col <= 80; ++col) {
      const ScreenCell caller = door.callerCell(row, col);
      const ScreenCell sysop = door.sysopCell(row - firstRow + 1, col);
      const char32_t glyph = Cp437ToUnicode(static_cast<unsigned char>(caller.text[0]));
      std::string text;
      AppendUtf8(glyph == 0 ? U' ' : glyph, text);
      // A blank shows its background only. A blinking part reaches the
      // caller without its bright intensity (the blink takes the place of
      // the intensity in the colour sequence), while the sysop sees it
      // bright.
      const bool blank = text == " " && sysop.text == " ";
      const bool sameFg = caller.blink ? caller.fg % 8 == sysop.fg % 8 : caller.fg == sysop.fg;
      if (text == sysop.text && caller.bg == sysop.bg &&
          (blank || (sameFg && caller.blink == sysop.blink))) {
        continue;
      }
      if (shown++ < 8) {
        out << "row " << row << " col " << col << ": caller \"" << Printable(caller.text) << "\" "
            << caller.fg << "/" << caller.bg << (caller.blink ? " blink" : "") << ", sysop \""
            << sysop.text << "\" " << sysop.fg << "/" << sysop.bg << (sysop.blink ? " blink" : "")
            << "\n";
      }
    }
  }
  if (shown > 0) out << shown << " cells differ\n";
  return out.str();
}

// The sysop's view is drawn when the door next waits, so the screens are
// compared once they agree or the time is up.
::testing::AssertionResult sameScreens(DoorSession& door, const char* step, int firstRow = 1) {
  if (door.waitUntil([&] { return differences(door, firstRow).empty(); }, 5)) {
    return ::testing::AssertionSuccess();
  }
  const std::string diff = differences(door, firstRow);
  return ::testing::AssertionFailure() << step << ":\n"
                                       << diff << "caller:\n"
                                       << door.callerScreenDump() << "sysop:\n"
                                       << door.sysopScreenDump();
}

TEST(Mirror, SysopSeesWhatTheCallerSeesAtEveryStep) {
  DoorSession door;
  PrepareDoor(door, SeedText(FixtureSeed()));
  ASSERT_TRUE(StartGame(door, "0.5,0.2,0.8,0.1,0.9,0.3,0.7"));
  EnterAsNewInvestor(door);
  EXPECT_TRUE(sameScreens(door, "the quotes and the menu"));

  ASSERT_TRUE(Send(door, "m", "<Q>uit"));
  EXPECT_TRUE(sameScreens(door, "the second page of quotes"));
  ASSERT_TRUE(Send(door, "b", "Enter Stock Number To Buy (0 = Exit)"));
  EXPECT_TRUE(sameScreens(door, "the purchase box"));
  ASSERT_TRUE(Send(door, "4\r", "Or Type INFO"));
  ASSERT_TRUE(Send(door, "INFO", "to Continue"));
  EXPECT_TRUE(sameScreens(door, "a stock's information"));
  ASSERT_TRUE(Send(door, "\r", "Enter Stock Number To Buy (0 = Exit)"));
  ASSERT_TRUE(Send(door, "4\r", "Or Type INFO"));
  ASSERT_TRUE(Send(door, "25\r", "Enter Stock Number To Buy (0 = Exit)"));
  EXPECT_TRUE(sameScreens(door, "after a purchase"));
  ASSERT_TRUE(Send(door, "0\r", "<Q>uit"));
  ASSERT_TRUE(Send(door, "y", "<Q>uit"));
  EXPECT_TRUE(sameScreens(door, "the caller's stocks"));
  ASSERT_TRUE(Send(door, "f", "<Q>uit"));
  EXPECT_TRUE(sameScreens(door, "the finances box"));
  ASSERT_TRUE(Send(door, "w", "<Q>uit"));
  EXPECT_TRUE(sameScreens(door, "the market statistics"));
  QuitDecliningTopTen(door);
}

// The first screens the sysop sees, on the console's 25 rows and on a
// terminal of 24: the credits and the welcome screen (a file of ANSI
// sequences the door does not position) on the caller's rows, the frame's
// top line included, and the two status rows under them from the start, not
// only once the 30-second tick has drawn them again.
TEST(Mirror, TheFirstScreensStandOnTheCallersRowsAboveTheStatusRows) {
  for (const int rows : {25, 24}) {
    SCOPED_TRACE(rows);
    const int firstRow = 26 - rows;
    DoorSession door;
    PrepareDoor(door, SeedText(FixtureSeed()));
    DoorLaunch launch;
    launch.binary = std::string(TICKORA_BINARY_DIR) + "/tickora";
    launch.args = {door.path("door.cfg")};
    // The real clock's pace: no tick comes before the welcome screen.
    launch.fakeTime = "@2026-12-20 12:00:01";
    launch.env = {{"TICKORA_RANDOM_SEQUENCE", "0.5"}};
    launch.sysopRows = rows;
    ASSERT_TRUE(door.start(launch));
    auto statusRowsShown = [&] {
      return door.sysopRow(24 - firstRow + 1).rfind("1 (38400E) John Tester", 0) == 0 &&
             door.sysopRow(25 - firstRow + 1).find("HOME=Help") != std::string::npos;
    };
    ASSERT_TRUE(door.waitForCallerText("Buy Low, Sell High", 10)) << door.callerScreenDump();
    EXPECT_TRUE(sameScreens(door, "the credits", firstRow));
    EXPECT_TRUE(statusRowsShown()) << door.sysopScreenDump();
    ASSERT_TRUE(door.waitForCallerBytes("to Continue", 10)) << door.callerScreenDump();
    EXPECT_TRUE(sameScreens(door, "the welcome screen", firstRow));
    EXPECT_EQ(door.sysopRow(2 - firstRow + 1).substr(0, 6), "   \xE2\x95\x94")
        << door.sysopScreenDump();
    EXPECT_TRUE(statusRowsShown()) << door.sysopScreenDump();
    door.hangUpCaller();
    EXPECT_EQ(door.waitForExit(10), 0);
  }
}

}  // namespace
