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

// The cells of the text area that differ, described, at most a few.
std::string differences(const DoorSession& door) {
  std::ostringstream out;
  int shown = 0;
  for (int row = 1; row <= 23; ++row) {
    for (int col = 1; col <= 80; ++col) {
      const ScreenCell caller = door.callerCell(row, col);
      const ScreenCell sysop = door.sysopCell(row, col);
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
::testing::AssertionResult sameScreens(DoorSession& door, const char* step) {
  if (door.waitUntil([&] { return differences(door).empty(); }, 5)) {
    return ::testing::AssertionSuccess();
  }
  const std::string diff = differences(door);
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

}  // namespace
