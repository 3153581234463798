// The keys today's terminal programs send, at the game's trade prompts: DEL
// for Backspace, and the escape sequences of the arrow, editing and function
// keys, which are keys and no text. A caller who presses them buys and sells
// exactly what he typed as digits.
#include <gtest/gtest.h>

#include "game_support.h"

namespace {

using namespace game_e2e;

constexpr const char* kLeft = "\x1b[D";
constexpr const char* kRight = "\x1b[C";
constexpr const char* kUp = "\x1b[A";
constexpr const char* kDown = "\x1bOB";
constexpr const char* kHome = "\x1b[H";
constexpr const char* kEnd = "\x1b[4~";
constexpr const char* kDelete = "\x1b[3~";
constexpr const char* kInsert = "\x1b[2~";
constexpr const char* kF1 = "\x1bOP";
constexpr const char* kF5 = "\x1b[15~";
constexpr const char* kShiftUp = "\x1b[1;2A";
constexpr const char* kDel = "\x7f";

std::string keys(std::initializer_list<std::string> parts) {
  std::string out;
  for (const std::string& part : parts) out += part;
  return out;
}

// The stock number's field (row 17 from column 38) and the share count's
// (row 17 from column 37) as the caller sees them.
std::string stockField(DoorSession& door) { return door.screenRow(17).substr(37, 2); }
std::string shareField(DoorSession& door) { return door.screenRow(17).substr(36, 4); }

// The same keys reach a caller with --utf8: the key decoding sits after
// the UTF-8 decoding of the line.
void tradeWithTodaysKeys(bool utf8) {
  DoorSession door;
  PrepareDoor(door, SeedText(FixtureSeed()));
  DoorLaunch launch;
  launch.binary = std::string(TICKORA_BINARY_DIR) + "/tickora";
  launch.args = {door.path("door.cfg")};
  if (utf8) launch.args.push_back("--utf8");
  launch.callerUtf8 = utf8;
  launch.fakeTime = kClock;
  launch.env = {{"TICKORA_RANDOM_SEQUENCE", "0.5"}};
  ASSERT_TRUE(door.start(launch));
  EnterAsNewInvestor(door);

  // Buying. "1" and Left: the arrow is no character, so the two-character
  // field is not full and still waits, holding "1" alone.
  ASSERT_TRUE(Send(door, "b", "Enter Stock Number To Buy (0 = Exit)"));
  size_t mark = door.callerMark();
  door.sendToCaller(keys({"1", kLeft}));
  EXPECT_TRUE(door.waitUntil([&] { return stockField(door) == "1 "; }, 5))
      << door.callerScreenDump();
  // DEL erases the "1" like Backspace, after the arrow was taken; then 2, an
  // arrow up, Home and Enter.
  door.sendToCaller(kDel);
  ASSERT_TRUE(door.waitForCallerBytes("\x08 \x08", 5, mark)) << Printable(door.callerSince(mark));
  EXPECT_EQ(stockField(door), "  ") << door.callerScreenDump();
  EXPECT_EQ(door.callerRaw().find("Enter Number Shares Of"), std::string::npos)
      << door.callerScreenDump();
  ASSERT_TRUE(Send(door, keys({"2", kUp, kHome, "\r"}), "Enter Number Shares Of ST2 To Purchase"))
      << door.callerScreenDump();
  // The share count: 5, Left, Right and Enter buy 5 shares, and nothing of
  // the arrows reaches the field (no "D" left from the stock number).
  EXPECT_TRUE(door.waitUntil([&] { return shareField(door) == "    "; }, 5))
      << door.callerScreenDump();
  ASSERT_TRUE(Send(door, keys({"5", kLeft, kRight, "\r"}), "Enter Stock Number To Buy (0 = Exit)"))
      << door.callerScreenDump();
  EXPECT_TRUE(
      door.waitForCallerText("Your Cash: $ 9920    Your Stock Value: $ 80   Companies: 1", 5))
      << door.callerScreenDump();
  // Function keys and the editing keys at the next stock number, then 4 and
  // a share count typed over a DEL: 2 shares of ST4.
  ASSERT_TRUE(Send(door, keys({kF1, kF5, kInsert, "4", kEnd, kShiftUp, "\r"}),
                   "Enter Number Shares Of ST4"))
      << door.callerScreenDump();
  ASSERT_TRUE(Send(door, keys({"3", kDel, "2", kDelete, kDown, "\r"}),
                   "Enter Stock Number To Buy (0 = Exit)"))
      << door.callerScreenDump();
  EXPECT_TRUE(
      door.waitForCallerText("Your Cash: $ 9876    Your Stock Value: $ 124   Companies: 2", 5))
      << door.callerScreenDump();
  ASSERT_TRUE(Send(door, keys({"0", kRight, "\r"}), "<Q>uit")) << door.callerScreenDump();

  // Selling 3 of the 5 shares of ST2 the same way. "1" and DEL leave the
  // field empty and waiting: no stock 1 is chosen.
  ASSERT_TRUE(Send(door, "s", "Enter Stock Number To Sell (0 = Exit)"));
  mark = door.callerMark();
  door.sendToCaller(keys({"1", kDel}));
  ASSERT_TRUE(door.waitForCallerBytes("\x08 \x08", 5, mark)) << Printable(door.callerSince(mark));
  EXPECT_EQ(stockField(door), "  ") << door.callerScreenDump();
  EXPECT_EQ(door.callerSince(mark).find("ST1"), std::string::npos)
      << Printable(door.callerSince(mark));
  ASSERT_TRUE(Send(door, keys({kDown, "2", kLeft, "\r"}), "Enter Number Shares Of ST2 To Sell"))
      << door.callerScreenDump();
  ASSERT_TRUE(Send(door, keys({"4", kDel, "3", kHome, kEnd, "\r"}),
                   "Enter Stock Number To Sell (0 = Exit)"))
      << door.callerScreenDump();
  ASSERT_TRUE(Send(door, keys({kDel, "0", "\r"}), "<Q>uit")) << door.callerScreenDump();
  ASSERT_TRUE(Send(door, "q", "[Y/n] > ")) << door.callerScreenDump();
  door.sendToCaller("n");
  EXPECT_EQ(door.waitForExit(15), 0);

  Account after;
  after.name = "John Tester";
  after.cash = 10000 - 5 * 16 - 2 * 22 + 3 * 16;
  after.stockValue = 2 * 16 + 2 * 22;
  after.holdings[1] = {2, 32};
  after.holdings[3] = {2, 44};
  EXPECT_EQ(door.readFile("Users.Dat"), RecordBytes(after));
}

TEST(TodaysKeys, ArrowsAndDelAtEveryTradePromptTradeOnlyWhatWasTyped) {
  tradeWithTodaysKeys(false);
}

TEST(TodaysKeys, TheSameForAUtf8Caller) { tradeWithTodaysKeys(true); }

}  // namespace
