// Code page 437 as UTF-8 and back: the drawing characters as their glyphs,
// control characters untouched, and what a caller's terminal may send that
// is no UTF-8 (stray and overlong bytes, surrogates, values past U+10FFFF,
// characters cut short), fed whole and split at every byte.
#include "platform/utf8.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/cp437.h"

namespace {

std::string encoded(std::string_view cp437) {
  std::string out;
  AppendCp437AsUtf8(cp437, out);
  return out;
}

std::string decoded(std::string_view utf8) {
  Utf8Decoder decoder;
  std::string out;
  decoder.Feed(utf8, out);
  return out;
}

TEST(Utf8, DrawingCharactersBecomeTheirGlyphsAndControlsStay) {
  // A double box corner and rule, a single rule, the shades, the full block,
  // an accented letter and the non-breaking blank (byte 255).
  EXPECT_EQ(encoded("\xC9\xCD\xBB\xC4\xB0\xB1\xB2\xDB\x82\xFF"),
            "\xE2\x95\x94\xE2\x95\x90\xE2\x95\x97\xE2\x94\x80\xE2\x96\x91\xE2\x96\x92\xE2\x96\x93"
            "\xE2\x96\x88\xC3\xA9\xC2\xA0");
  // 0..127 go out as they are: ESC sequences, CR LF, BEL, NUL and DEL.
  std::string low;
  for (int b = 0; b < 128; ++b) low += static_cast<char>(b);
  EXPECT_EQ(encoded(low), low);
  EXPECT_EQ(encoded("\x1b[1;33;44m\xCD\r\n\x07"), "\x1b[1;33;44m\xE2\x95\x90\r\n\x07");
}

// Every byte above 127 comes back as itself: what the door sends, a caller
// who types the same glyph sends back.
TEST(Utf8, EveryHighByteRoundTrips) {
  for (int b = 128; b < 256; ++b) {
    SCOPED_TRACE(b);
    const std::string byte(1, static_cast<char>(b));
    EXPECT_EQ(decoded(encoded(byte)), byte);
  }
}

struct DecodeCase {
  const char* name;
  std::string in;
  std::string out;
};

const DecodeCase kDecodeCases[] = {
    {"ASCII and control bytes", std::string("ab\r\n\x1b[A\x7f\x00z", 10),
     std::string("ab\r\n\x1b[A\x7f\x00z", 10)},
    {"a letter of code page 437", "\xC3\xA9", "\x82"},
    {"a box rule", "\xE2\x95\x90", "\xCD"},
    {"a keyboard's beta for the sharp s", "\xCE\xB2", "\xE1"},
    {"a character outside code page 437 is dropped", "a\xE2\x82\xACz", "az"},
    {"a superscript three, outside it too", "\xC2\xB3", ""},
    {"outside the basic plane", "a\xF0\x9F\x98\x80z", "az"},
    {"the pictures of control codes are no control codes", "\xE2\x98\xBA\xE2\x8C\x82", ""},
    {"a C1 control is no text", "a\xC2\x9Bz", "az"},
    {"stray continuation bytes", "\x80\xBFz\xBF", "z"},
    {"bytes that start nothing", "\xC0\xC1\xF5\xFFz", "z"},
    {"overlong forms", "\xC0\xAF\xE0\x80\xAF\xE0\x9F\xBF\xF0\x80\x80\xAF\xF0\x8F\xBF\xBFz", "z"},
    {"surrogates", "\xED\xA0\x80\xED\xBF\xBFz", "z"},
    {"past U+10FFFF", "\xF4\x90\x80\x80z", "z"},
    {"the last character there is", "\xF4\x8F\xBF\xBFz", "z"},
    {"a character cut short by a letter", "\xE2\x95z", "z"},
    {"a character cut short by an ESC sequence", "\xE2\x1b[D", "\x1b[D"},
    {"a character cut short by the start of another", "\xE2\xC3\xA9", "\x82"},
};

TEST(Utf8, DecodesWhatTheCallerTypes) {
  for (const DecodeCase& c : kDecodeCases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(decoded(c.in), c.out);
  }
}

// The same bytes in two reads, cut at every place, and one byte at a time.
TEST(Utf8, DecodesTheSameWhateverTheReadsCarry) {
  for (const DecodeCase& c : kDecodeCases) {
    SCOPED_TRACE(c.name);
    for (size_t cut = 0; cut <= c.in.size(); ++cut) {
      SCOPED_TRACE(cut);
      Utf8Decoder decoder;
      std::string out;
      decoder.Feed(std::string_view(c.in).substr(0, cut), out);
      decoder.Feed(std::string_view(c.in).substr(cut), out);
      EXPECT_EQ(out, c.out);
    }
    Utf8Decoder decoder;
    std::string out;
    for (char ch : c.in) decoder.Feed(std::string_view(&ch, 1), out);
    EXPECT_EQ(out, c.out);
  }
}

TEST(Utf8, AnUnfinishedCharacterIsHeldUntilResetOrFinished) {
  Utf8Decoder decoder;
  std::string out;
  decoder.Feed("\xE2\x95", out);
  EXPECT_TRUE(decoder.Holding());
  EXPECT_EQ(out, "");
  decoder.Reset();
  decoder.Feed("\x90z", out);
  EXPECT_EQ(out, "z");
  EXPECT_FALSE(decoder.Holding());
}

}  // namespace
