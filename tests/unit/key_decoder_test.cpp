// Decoding what the door's own terminal sends: every key form fed whole, cut
// at every byte and byte by byte, the escape delay on explicit times, and the
// bounds on what an endless sequence may hold; and ncurses' key codes.
#include "platform/key_decoder.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/key_names.h"

// Last: its macros (clear, move, ...) must not reach the headers above.
#include <curses.h>

namespace {

// Times that are sums of powers of two, so that "the delay has passed" is
// exact arithmetic.
constexpr double kDelay = 0.0625;
constexpr double kStart = 1000.0;

std::string dropped(const std::string& bytes) { return "<no key>" + bytes; }

// Hot keys as their names, ordinary keys as their bytes, and what is no key
// as the bytes it came from.
std::string name(const DecodedKey& decoded) {
  if (!decoded.isKey) return dropped(decoded.bytes);
  return decoded.key.isHot ? hotName(decoded.key.hot) : decoded.key.key;
}

std::vector<std::string> names(const std::vector<DecodedKey>& keys) {
  std::vector<std::string> out;
  for (const DecodedKey& key : keys) out.push_back(name(key));
  return out;
}

void append(std::vector<DecodedKey>& to, const std::vector<DecodedKey>& more) {
  to.insert(to.end(), more.begin(), more.end());
}

std::string bytesOf(const std::vector<DecodedKey>& keys) {
  std::string bytes;
  for (const DecodedKey& key : keys) bytes += key.bytes;
  return bytes;
}

// Feeds the pieces gap seconds apart, then lets the delay pass after the
// last: everything the decoder gives, in order. Nothing is held afterwards.
std::vector<DecodedKey> decodePieces(const std::vector<std::string>& pieces, double gap) {
  KeyDecoder decoder(kDelay);
  std::vector<DecodedKey> out;
  double now = kStart;
  for (const std::string& piece : pieces) {
    append(out, decoder.Feed(piece, now));
    now += gap;
  }
  append(out, decoder.Expire(now - gap + kDelay));
  EXPECT_LT(decoder.SecondsUntilDue(now - gap + kDelay), 0);
  EXPECT_EQ(decoder.HeldBytes(), 0u);
  return out;
}

std::string ext(int scan) { return std::string{'\0', static_cast<char>(scan)}; }

const std::string kUp = ext(72), kDown = ext(80), kLeft = ext(75), kRight = ext(77),
                  kHome = ext(71), kEnd = ext(79), kDelete = ext(83);

struct Case {
  const char* name;
  std::string bytes;
  std::vector<std::string> keys;
  bool endsHeld = false;  // the bytes end in the beginning of a sequence
};

const Case kCases[] = {
    {"letters", "ab", {"a", "b"}},
    {"bytes above 127", "\x80\x82\xCD\xFF", {"\x80", "\x82", "\xCD", "\xFF"}},
    {"backspace and delete", "\x7f\x08", {"\x08", "\x08"}},
    {"line feed and return", "\n\r", {"\r", "\r"}},
    {"NUL is no key", std::string("a\0b", 3), {"a", dropped(std::string(1, '\0')), "b"}},
    {"other control bytes", "\x01\x09\x1a", {"\x01", "\x09", "\x1a"}},
    {"lone ESC", "\x1b", {"\x1b"}, true},
    {"two ESCs", "\x1b\x1b", {"\x1b", "\x1b"}, true},
    {"ESC then a plain key", "\x1bq", {"\x1b", "q"}},
    {"ESC then a digit, return, a byte above 127",
     "\x1b"
     "5\x1b\r\x1b\x82",
     {"\x1b", "5", "\x1b", "\r", "\x1b", "\x82"}},
    {"Alt-X", "\x1bx\x1bX", {"<AltX>", "<AltX>"}},
    {"Alt-N", "\x1bn\x1bN", {"<AltN>", "<AltN>"}},
    {"ESC ESC x is ESC and Alt-X", "\x1b\x1bx", {"\x1b", "<AltX>"}},
    {"arrows, CSI form", "\x1b[A\x1b[B\x1b[C\x1b[D", {kUp, kDown, kRight, kLeft}},
    {"arrows, SS3 form", "\x1bOA\x1bOB\x1bOC\x1bOD", {kUp, kDown, kRight, kLeft}},
    {"arrows with modifiers", "\x1b[1;5A\x1b[1;2B\x1b[1;3C\x1bO5D", {kUp, kDown, kRight, kLeft}},
    {"HOME forms", "\x1b[1~\x1b[H\x1bOH\x1b[7~\x1b[1;5H", {kHome, kHome, kHome, kHome, kHome}},
    {"END forms", "\x1b[4~\x1b[F\x1bOF\x1b[8~", {kEnd, kEnd, kEnd, kEnd}},
    {"insert, delete, page up, page down",
     "\x1b[2~\x1b[3~\x1b[5~\x1b[6~",
     {ext(82), kDelete, ext(73), ext(81)}},
    {"tilde keys with modifiers", "\x1b[3;5~\x1b[5;2~\x1b[21;2~", {kDelete, ext(73), "<F10>"}},
    {"F5 forms", "\x1b[15~\x1bOt\x1b[[E\x1b[15;2~", {"<F5>", "<F5>", "<F5>", "<F5>"}},
    {"F1, F2, F6 are extended keys", "\x1b[11~\x1b[12~\x1b[17~", {ext(59), ext(60), ext(64)}},
    {"F3, F4, F7..F10 are hot",
     "\x1b[13~\x1b[14~\x1b[18~\x1b[19~\x1b[20~\x1b[21~",
     {"<F3>", "<F4>", "<F7>", "<F8>", "<F9>", "<F10>"}},
    {"F1..F4, SS3 form", "\x1bOP\x1bOQ\x1bOR\x1bOS", {ext(59), ext(60), "<F3>", "<F4>"}},
    {"F1..F4, SS3 form with a modifier", "\x1bO2P\x1bO5S", {ext(59), "<F4>"}},
    {"F1..F4, CSI form", "\x1b[1;2P\x1b[Q\x1b[R\x1b[S", {ext(59), ext(60), "<F3>", "<F4>"}},
    {"Linux console F-keys", "\x1b[[A\x1b[[B\x1b[[C\x1b[[D", {ext(59), ext(60), "<F3>", "<F4>"}},
    {"unknown sequences are no key",
     "a\x1b[99~b\x1b[Zc\x1bOzd\x1b[[Ze\x1b[?1;2cf",
     {"a", dropped("\x1b[99~"), "b", dropped("\x1b[Z"), "c", dropped("\x1bOz"), "d",
      dropped("\x1b[[Z"), "e", dropped("\x1b[?1;2c"), "f"}},
    {"cut-off CSI", "a\x1b[1", {"a", dropped("\x1b[1")}, true},
    {"cut-off CSI with a modifier", "a\x1b[1;5", {"a", dropped("\x1b[1;5")}, true},
    {"cut-off SS3", "a\x1bO", {"a", dropped("\x1bO")}, true},
    {"cut-off console form", "a\x1b[[", {"a", dropped("\x1b[[")}, true},
    {"ESC starts afresh inside a sequence",
     "\x1b[1\x1b[A\x1bO\x1bOB",
     {dropped("\x1b[1"), kUp, dropped("\x1bO"), kDown}},
    {"a control byte cuts a sequence off",
     "\x1b[\r\x1b[2\x7f\x1bO\x82",
     {dropped("\x1b["), "\r", dropped("\x1b[2"), "\x08", dropped("\x1bO"), "\x82"}},
    {"mixed run", "x\x1b[Ay\x1bx\r\x1b", {"x", kUp, "y", "<AltX>", "\r", "\x1b"}, true},
};

TEST(KeyDecoder, EveryFormFedWhole) {
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    KeyDecoder decoder(kDelay);
    std::vector<DecodedKey> out = decoder.Feed(c.bytes, kStart);
    if (c.endsHeld) {
      // What comes before the held tail is out at once.
      EXPECT_DOUBLE_EQ(decoder.SecondsUntilDue(kStart), kDelay);
      EXPECT_LT(names(out).size(), c.keys.size());
      append(out, decoder.Expire(kStart + kDelay));
    } else {
      EXPECT_LT(decoder.SecondsUntilDue(kStart), 0);
    }
    EXPECT_EQ(names(out), c.keys);
    // Every byte is in exactly one piece, as it arrived.
    EXPECT_EQ(bytesOf(out), c.bytes);
  }
}

TEST(KeyDecoder, EveryFormCutAtEveryByte) {
  for (const Case& c : kCases) {
    for (size_t cut = 1; cut < c.bytes.size(); ++cut) {
      SCOPED_TRACE(std::string(c.name) + ", cut after byte " + std::to_string(cut));
      std::vector<DecodedKey> out =
          decodePieces({c.bytes.substr(0, cut), c.bytes.substr(cut)}, kDelay * 0.75);
      EXPECT_EQ(names(out), c.keys);
      EXPECT_EQ(bytesOf(out), c.bytes);
    }
  }
}

TEST(KeyDecoder, EveryFormByteByByte) {
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    std::vector<std::string> pieces;
    for (char byte : c.bytes) pieces.emplace_back(1, byte);
    // The delay runs from the latest byte, so a slow line does not cut a
    // sequence off however many bytes it has.
    EXPECT_EQ(names(decodePieces(pieces, kDelay * 0.75)), c.keys);
    EXPECT_EQ(names(decodePieces(pieces, 0)), c.keys);
  }
}

TEST(KeyDecoder, HeldBytesCountOnceTheDelayHasPassed) {
  const double quarter = kDelay / 4;
  KeyDecoder decoder(kDelay);
  EXPECT_LT(decoder.SecondsUntilDue(kStart), 0);
  EXPECT_TRUE(decoder.Feed("\x1b", kStart).empty());
  EXPECT_DOUBLE_EQ(decoder.SecondsUntilDue(kStart), kDelay);
  EXPECT_DOUBLE_EQ(decoder.SecondsUntilDue(kStart + quarter), 3 * quarter);
  EXPECT_TRUE(decoder.Expire(kStart + 3 * quarter).empty());
  // An empty read is no byte: it does not put the delay off.
  EXPECT_TRUE(decoder.Feed("", kStart + 2 * quarter).empty());
  EXPECT_DOUBLE_EQ(decoder.SecondsUntilDue(kStart + 2 * quarter), 2 * quarter);
  // Each byte of the sequence starts the delay again.
  EXPECT_TRUE(decoder.Feed("[", kStart + 2 * quarter).empty());
  EXPECT_DOUBLE_EQ(decoder.SecondsUntilDue(kStart + 3 * quarter), 3 * quarter);
  EXPECT_TRUE(decoder.Expire(kStart + 5 * quarter).empty());
  EXPECT_DOUBLE_EQ(decoder.SecondsUntilDue(kStart + 60), 0);  // overdue
  EXPECT_EQ(names(decoder.Expire(kStart + 6 * quarter)),
            std::vector<std::string>{dropped("\x1b[")});
  EXPECT_LT(decoder.SecondsUntilDue(kStart + 60), 0);

  EXPECT_TRUE(decoder.Feed("\x1b", kStart + 10).empty());
  EXPECT_EQ(names(decoder.Expire(kStart + 10 + kDelay)), std::vector<std::string>{"\x1b"});
  EXPECT_LT(decoder.SecondsUntilDue(kStart + 10 + kDelay), 0);
}

TEST(KeyDecoder, WhatComesAfterTheDelayDoesNotContinueTheSequence) {
  struct Late {
    const char* name;
    std::string first;
    std::string late;
    std::vector<std::string> keys;
  };
  const Late cases[] = {
      {"ESC then x is no Alt-X", "\x1b", "x", {"\x1b", "x"}},
      {"ESC then n is no Alt-N", "\x1b", "N", {"\x1b", "N"}},
      {"ESC then [A is no arrow", "\x1b", "[A", {"\x1b", "[", "A"}},
      {"ESC O then A is no arrow", "\x1bO", "A", {dropped("\x1bO"), "A"}},
      {"ESC [ 1 ; 5 then A is no arrow", "\x1b[1;5", "A", {dropped("\x1b[1;5"), "A"}},
      {"ESC then ESC", "\x1b", "\x1b", {"\x1b", "\x1b"}},
  };
  for (const Late& c : cases) {
    SCOPED_TRACE(c.name);
    // Nothing looks at the decoder between the two reads: the late read
    // itself hands over what was due before it.
    KeyDecoder decoder(kDelay);
    std::vector<DecodedKey> out = decoder.Feed(c.first, kStart);
    EXPECT_TRUE(out.empty());
    append(out, decoder.Feed(c.late, kStart + kDelay));
    append(out, decoder.Expire(kStart + 3 * kDelay));
    EXPECT_EQ(names(out), c.keys);
  }
}

TEST(KeyDecoder, FlushHandsOverWhatIsHeldAtOnce) {
  KeyDecoder decoder(kDelay);
  EXPECT_TRUE(decoder.Flush().empty());
  EXPECT_TRUE(decoder.Feed("a\x1b", kStart).size() == 1);
  EXPECT_EQ(names(decoder.Flush()), std::vector<std::string>{"\x1b"});
  EXPECT_LT(decoder.SecondsUntilDue(kStart), 0);
  EXPECT_TRUE(decoder.Feed("\x1b[1;", kStart).empty());
  EXPECT_EQ(names(decoder.Flush()), std::vector<std::string>{dropped("\x1b[1;")});
  // What follows starts afresh.
  EXPECT_EQ(names(decoder.Feed("5A\x1bOA", kStart)), (std::vector<std::string>{"5", "A", kUp}));

  decoder.Feed("\x1b[", kStart);
  decoder.Reset();
  EXPECT_EQ(decoder.HeldBytes(), 0u);
  EXPECT_EQ(names(decoder.Feed("A", kStart)), std::vector<std::string>{"A"});
}

TEST(KeyDecoder, AnEndlessSequenceHoldsBoundedBytesAndGivesNoKey) {
  struct Flood {
    const char* name;
    std::string start;
    std::string repeated;
    std::string end;
  };
  const Flood floods[] = {
      {"CSI parameters", "\x1b[", "1;", "A"},
      {"SS3 parameters", "\x1bO", "5;", "P"},
      {"CSI intermediates", "\x1b[", " !", "~"},
  };
  for (const Flood& f : floods) {
    SCOPED_TRACE(f.name);
    KeyDecoder decoder(kDelay);
    double now = kStart;
    std::vector<DecodedKey> out = decoder.Feed(f.start, now);
    for (int i = 0; i < 20000; ++i) {
      now += kDelay / 8;
      append(out, decoder.Feed(f.repeated, now));
      ASSERT_LE(decoder.HeldBytes(), KeyDecoder::kMaxHeldBytes);
    }
    append(out, decoder.Feed(f.end, now));
    // One piece that is no key, the first bytes of the run.
    ASSERT_EQ(out.size(), 1u);
    EXPECT_FALSE(out[0].isKey);
    EXPECT_EQ(out[0].bytes.size(), KeyDecoder::kMaxHeldBytes);
    EXPECT_EQ(out[0].bytes.substr(0, 2), f.start);
    EXPECT_EQ(decoder.HeldBytes(), 0u);
    EXPECT_LT(decoder.SecondsUntilDue(now), 0);
    // The run's final byte ended it.
    EXPECT_EQ(names(decoder.Feed("\x1b[Aq", now)), (std::vector<std::string>{kUp, "q"}));
  }
}

TEST(KeyDecoder, AnEndlessSequenceEndsWithTheDelayOrAnotherByte) {
  const std::string flood = "\x1b[" + std::string(100, '1');
  struct After {
    const char* name;
    double later;
    std::string bytes;
    std::vector<std::string> keys;
  };
  const After cases[] = {
      {"a digit after the delay is a key", kDelay, "5", {"5"}},
      {"a digit within the delay is skipped", kDelay / 2, "5q", {}},
      {"a control byte ends it", kDelay / 2, "\r5", {"\r", "5"}},
      {"an ESC ends it", kDelay / 2, "\x1b[B", {kDown}},
  };
  for (const After& c : cases) {
    SCOPED_TRACE(c.name);
    KeyDecoder decoder(kDelay);
    decoder.Feed(flood, kStart);
    EXPECT_EQ(names(decoder.Feed(c.bytes, kStart + c.later)), c.keys);
  }
}

TEST(KeyDecoder, AFloodOfInterruptedSequencesGivesNoKey) {
  std::string flood;
  for (int i = 0; i < 1000; ++i) flood += i % 2 == 0 ? "\x1b[" : "\x1bO";
  const std::vector<std::vector<std::string>> feeds = {{flood},
                                                       {flood.substr(0, 777), flood.substr(777)}};
  for (const std::vector<std::string>& pieces : feeds) {
    SCOPED_TRACE(pieces.size());
    std::vector<DecodedKey> out = decodePieces(pieces, kDelay / 2);
    EXPECT_EQ(out.size(), 1000u);
    for (const DecodedKey& key : out) EXPECT_FALSE(key.isKey) << key.bytes;
    EXPECT_EQ(bytesOf(out), flood);
  }
}

TEST(KeyDecoder, CursesKeyCodes) {
  struct Case {
    int code;
    std::string key;
  };
  const Case cases[] = {
      {KEY_F(1), ext(59)},     {KEY_F(2), ext(60)},  {KEY_F(3), "<F3>"}, {KEY_F(4), "<F4>"},
      {KEY_F(5), "<F5>"},      {KEY_F(6), ext(64)},  {KEY_F(7), "<F7>"}, {KEY_F(8), "<F8>"},
      {KEY_F(9), "<F9>"},      {KEY_F(10), "<F10>"}, {KEY_UP, kUp},      {KEY_DOWN, kDown},
      {KEY_LEFT, kLeft},       {KEY_RIGHT, kRight},  {KEY_HOME, kHome},  {KEY_PPAGE, ext(73)},
      {KEY_NPAGE, ext(81)},    {KEY_IC, ext(82)},    {KEY_DC, kDelete},  {KEY_END, kEnd},
      {KEY_BACKSPACE, "\x08"}, {KEY_ENTER, "\r"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.code);
    LocalKey key;
    ASSERT_TRUE(DecodeCursesKey(c.code, key));
    EXPECT_EQ(name(DecodedKey{"", true, key}), c.key);
  }
  LocalKey key;
  EXPECT_FALSE(DecodeCursesKey(KEY_RESIZE, key));
  EXPECT_FALSE(DecodeCursesKey(KEY_F(11), key));
  EXPECT_FALSE(DecodeCursesKey(KEY_MOUSE, key));
}

}  // namespace
