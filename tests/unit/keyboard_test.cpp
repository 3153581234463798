// The local keyboard: decoding what the terminal sends, the hot-key routing,
// and the code page 437 glyph table the view and the keys share.
#include "platform/cp437.h"
#include "platform/key_decoder.h"
#include "platform/keyboard.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

// Last: its macros (clear, move, ...) must not reach the headers above.
#include <curses.h>

namespace {

const char* hotName(HotKey key) {
  switch (key) {
    case HotKey::F3: return "<F3>";
    case HotKey::F4: return "<F4>";
    case HotKey::F5: return "<F5>";
    case HotKey::F7: return "<F7>";
    case HotKey::F8: return "<F8>";
    case HotKey::F9: return "<F9>";
    case HotKey::F10: return "<F10>";
    case HotKey::AltX: return "<AltX>";
    case HotKey::AltN: return "<AltN>";
  }
  return "<?>";
}

// Hot keys as their names, ordinary keys as their bytes.
std::vector<std::string> names(const std::vector<LocalKey>& keys) {
  std::vector<std::string> out;
  for (const LocalKey& key : keys) out.push_back(key.isHot ? hotName(key.hot) : key.key);
  return out;
}

std::string ext(int scan) { return std::string{'\0', static_cast<char>(scan)}; }

const std::string kUp = ext(72), kDown = ext(80), kLeft = ext(75), kRight = ext(77), kHome = ext(71);

TEST(KeyDecoder, ByteStrings) {
  struct Case {
    const char* name;
    std::string bytes;
    std::vector<std::string> keys;
  };
  const Case cases[] = {
      {"letters", "ab", {"a", "b"}},
      {"code page 437 byte", "\x82", {"\x82"}},
      {"backspace and delete", "\x7f\x08", {"\x08", "\x08"}},
      {"line feed and return", "\n\r", {"\r", "\r"}},
      {"NUL is dropped", std::string("a\0b", 3), {"a", "b"}},
      {"lone ESC", "\x1b", {"\x1b"}},
      {"two ESCs", "\x1b\x1b", {"\x1b", "\x1b"}},
      {"ESC then a plain key", "\x1bq", {"\x1b", "q"}},
      {"Alt-X", "\x1bx\x1bX", {"<AltX>", "<AltX>"}},
      {"Alt-N", "\x1bn\x1bN", {"<AltN>", "<AltN>"}},
      {"arrows, CSI form", "\x1b[A\x1b[B\x1b[C\x1b[D", {kUp, kDown, kRight, kLeft}},
      {"arrows, SS3 form", "\x1bOA\x1bOB\x1bOC\x1bOD", {kUp, kDown, kRight, kLeft}},
      {"arrow with a modifier", "\x1b[1;5A", {kUp}},
      {"HOME forms", "\x1b[1~\x1b[H\x1bOH\x1b[7~", {kHome, kHome, kHome, kHome}},
      {"END forms", "\x1b[4~\x1b[F\x1bOF", {ext(79), ext(79), ext(79)}},
      {"insert, delete, page up, page down", "\x1b[2~\x1b[3~\x1b[5~\x1b[6~", {ext(82), ext(83), ext(73), ext(81)}},
      {"F5 forms", "\x1b[15~\x1bOt\x1b[[E\x1b[15;2~", {"<F5>", "<F5>", "<F5>", "<F5>"}},
      {"F1, F2, F6 are extended keys", "\x1b[11~\x1b[12~\x1b[17~", {ext(59), ext(60), ext(64)}},
      {"F3, F4, F7..F10 are hot", "\x1b[13~\x1b[14~\x1b[18~\x1b[19~\x1b[20~\x1b[21~",
       {"<F3>", "<F4>", "<F7>", "<F8>", "<F9>", "<F10>"}},
      {"F1..F4, SS3 form", "\x1bOP\x1bOQ\x1bOR\x1bOS", {ext(59), ext(60), "<F3>", "<F4>"}},
      {"F1..F4, CSI form", "\x1b[1;2P\x1b[Q\x1b[R\x1b[S", {ext(59), ext(60), "<F3>", "<F4>"}},
      {"Linux console F-keys", "\x1b[[A\x1b[[B\x1b[[C\x1b[[D", {ext(59), ext(60), "<F3>", "<F4>"}},
      {"unknown sequences are dropped", "a\x1b[99~b\x1b[Zc\x1bOzd\x1b[[Ze\x1b[?1;2cf", {"a", "b", "c", "d", "e", "f"}},
      {"cut-off sequences are dropped", "a\x1b[1", {"a"}},
      {"cut-off SS3", "a\x1bO", {"a"}},
      {"cut-off console form", "a\x1b[[", {"a"}},
      {"mixed run", "x\x1b[Ay\x1bx\r", {"x", kUp, "y", "<AltX>", "\r"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(names(DecodeKeyBytes(c.bytes)), c.keys);
  }
}

TEST(KeyDecoder, CursesKeyCodes) {
  struct Case {
    int code;
    std::string key;
  };
  const Case cases[] = {
      {KEY_F(1), ext(59)},   {KEY_F(2), ext(60)},   {KEY_F(3), "<F3>"},   {KEY_F(4), "<F4>"},
      {KEY_F(5), "<F5>"},    {KEY_F(6), ext(64)},   {KEY_F(7), "<F7>"},   {KEY_F(8), "<F8>"},
      {KEY_F(9), "<F9>"},    {KEY_F(10), "<F10>"},  {KEY_UP, kUp},        {KEY_DOWN, kDown},
      {KEY_LEFT, kLeft},     {KEY_RIGHT, kRight},   {KEY_HOME, kHome},    {KEY_PPAGE, ext(73)},
      {KEY_NPAGE, ext(81)},  {KEY_IC, ext(82)},     {KEY_DC, ext(83)},    {KEY_END, ext(79)},
      {KEY_BACKSPACE, "\x08"}, {KEY_ENTER, "\r"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.code);
    LocalKey key;
    ASSERT_TRUE(DecodeCursesKey(c.code, key));
    EXPECT_EQ(names({key}), std::vector<std::string>{c.key});
  }
  LocalKey key;
  EXPECT_FALSE(DecodeCursesKey(KEY_RESIZE, key));
  EXPECT_FALSE(DecodeCursesKey(KEY_F(11), key));
  EXPECT_FALSE(DecodeCursesKey(KEY_MOUSE, key));
}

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
      {HotKey::F3, ext(61)}, {HotKey::F4, ext(62)},  {HotKey::F5, ext(63)},   {HotKey::F7, ext(65)},
      {HotKey::F8, ext(66)}, {HotKey::F9, ext(67)},  {HotKey::F10, ext(68)},  {HotKey::AltX, ext(45)},
      {HotKey::AltN, ext(49)},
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
      {0x00, 0x0000}, {0x01, 0x263A}, {0x03, 0x2665}, {0x1A, 0x2192}, {0x20, 0x0020}, {0x41, 0x0041},
      {0x7F, 0x2302}, {0x80, 0x00C7}, {0x9E, 0x20A7}, {0xB0, 0x2591}, {0xB3, 0x2502}, {0xBA, 0x2551},
      {0xC4, 0x2500}, {0xC9, 0x2554}, {0xCD, 0x2550}, {0xDB, 0x2588}, {0xE1, 0x00DF}, {0xE3, 0x03C0},
      {0xFE, 0x25A0}, {0xFF, 0x00A0},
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
