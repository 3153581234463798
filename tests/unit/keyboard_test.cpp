// The local keyboard: the hot-key routing, and the code page 437 glyph table
// the view and the keys share. Decoding what the terminal sends is tested in
// key_decoder_test.cpp.
#include "platform/keyboard.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/cp437.h"
#include "support/key_names.h"

namespace {

std::string ext(int scan) { return std::string{'\0', static_cast<char>(scan)}; }

class HotKeyTest : public ::testing::Test {
 protected:
  void SetUp() override { drain(); }
  void TearDown() override { drain(); }
  static void drain() {
    for (HotKey key : kAll) HotKeyEnable(key, false);
    ConsoleClearKeys();
    HotKey key;
    while (TakeHotKey(key)) {
    }
  }
  static constexpr HotKey kAll[] = {HotKey::F3, HotKey::F4,  HotKey::F5,   HotKey::F7,  HotKey::F8,
                                    HotKey::F9, HotKey::F10, HotKey::AltX, HotKey::AltN};
};

TEST_F(HotKeyTest, RoutedByTheirTrap) {
  struct Case {
    HotKey key;
    std::string whenDisabled;
  };
  const Case cases[] = {
      {HotKey::F3, ext(61)},  {HotKey::F4, ext(62)},   {HotKey::F5, ext(63)},
      {HotKey::F7, ext(65)},  {HotKey::F8, ext(66)},   {HotKey::F9, ext(67)},
      {HotKey::F10, ext(68)}, {HotKey::AltX, ext(45)}, {HotKey::AltN, ext(49)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(hotName(c.key));
    HotKey taken;
    EXPECT_FALSE(HotKeyEnabled(c.key));
    ConsolePushHotKey(c.key);
    EXPECT_FALSE(TakeHotKey(taken));
    EXPECT_EQ(ConsoleReadKey(), c.whenDisabled);

    HotKeyEnable(c.key, true);
    EXPECT_TRUE(HotKeyEnabled(c.key));
    ConsolePushHotKey(c.key);
    EXPECT_FALSE(ConsoleKeyWaiting());
    ASSERT_TRUE(TakeHotKey(taken));
    EXPECT_EQ(taken, c.key);
    EXPECT_FALSE(TakeHotKey(taken));
    HotKeyEnable(c.key, false);
  }
}

TEST_F(HotKeyTest, OneTrapDoesNotOpenAnother) {
  HotKeyEnable(HotKey::F5, true);
  ConsolePushKey("a");
  ConsolePushHotKey(HotKey::F5);
  ConsolePushHotKey(HotKey::F4);
  ConsolePushHotKey(HotKey::AltX);
  HotKeyEnable(HotKey::AltX, true);
  ConsolePushHotKey(HotKey::AltX);
  ConsolePushKey("b");
  EXPECT_EQ(ConsoleReadKey(), "a");
  EXPECT_EQ(ConsoleReadKey(), ext(62));
  EXPECT_EQ(ConsoleReadKey(), ext(45));
  EXPECT_EQ(ConsoleReadKey(), "b");
  EXPECT_EQ(ConsoleReadKey(), "");
  EXPECT_FALSE(ConsoleKeyWaiting());
  HotKey taken;
  ASSERT_TRUE(TakeHotKey(taken));
  EXPECT_EQ(taken, HotKey::F5);
  ASSERT_TRUE(TakeHotKey(taken));
  EXPECT_EQ(taken, HotKey::AltX);
  EXPECT_FALSE(TakeHotKey(taken));
}

TEST_F(HotKeyTest, ClearingKeysLeavesPendingHotKeys) {
  HotKeyEnable(HotKey::F9, true);
  ConsolePushKey("q");
  ConsolePushHotKey(HotKey::F9);
  ConsoleClearKeys();
  EXPECT_FALSE(ConsoleKeyWaiting());
  HotKey taken;
  ASSERT_TRUE(TakeHotKey(taken));
  EXPECT_EQ(taken, HotKey::F9);
}

TEST(Cp437, GlyphTable) {
  struct Case {
    unsigned char ch;
    char32_t u;
  };
  const Case cases[] = {
      {0x00, 0x0000}, {0x01, 0x263A}, {0x03, 0x2665}, {0x1A, 0x2192}, {0x20, 0x0020},
      {0x41, 0x0041}, {0x7F, 0x2302}, {0x80, 0x00C7}, {0x9E, 0x20A7}, {0xB0, 0x2591},
      {0xB3, 0x2502}, {0xBA, 0x2551}, {0xC4, 0x2500}, {0xC9, 0x2554}, {0xCD, 0x2550},
      {0xDB, 0x2588}, {0xE1, 0x00DF}, {0xE3, 0x03C0}, {0xFE, 0x25A0}, {0xFF, 0x00A0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.ch));
    EXPECT_EQ(Cp437ToUnicode(c.ch), c.u);
  }
}

TEST(Cp437, EveryGlyphMapsBackToItsByte) {
  for (int ch = 1; ch < 256; ++ch) {
    SCOPED_TRACE(ch);
    EXPECT_EQ(UnicodeToCp437(Cp437ToUnicode(static_cast<unsigned char>(ch))), ch);
  }
  EXPECT_EQ(UnicodeToCp437(0x03B2), 0xE1);  // beta typed for the sharp s
  EXPECT_EQ(UnicodeToCp437(0x20AC), -1);    // the euro sign has no byte
  EXPECT_EQ(UnicodeToCp437(0), -1);
}

}  // namespace
