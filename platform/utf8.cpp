// Code page 437 to UTF-8 and back. The decoder follows the well-formed
// byte sequences of the Unicode standard (its table 3-7): the range of the
// second byte after E0, ED, F0 and F4 is narrowed, which is what keeps out
// overlong forms, surrogates and values past U+10FFFF without decoding them
// first.
#include "platform/utf8.h"

#include <array>

#include "platform/cp437.h"

namespace {

// The UTF-8 of each byte 128..255, built once: the send path looks a byte up
// instead of encoding it.
struct HighGlyphs {
  std::array<std::string, 128> utf8;
  HighGlyphs() {
    for (int byte = 128; byte < 256; ++byte) {
      AppendUtf8(Cp437ToUnicode(static_cast<unsigned char>(byte)),
                 utf8[static_cast<size_t>(byte - 128)]);
    }
  }
};

const HighGlyphs& highGlyphs() {
  static const HighGlyphs glyphs;
  return glyphs;
}

// The byte a finished character stands for; -1 for nothing. A character
// code page 437 lacks is a key the door cannot take, like any other: it is
// dropped, not made a "?" that would answer a prompt (the C1 controls, and
// the PC's pictures of the control codes, whose bytes here are controls).
int cp437ByteOf(char32_t u) {
  const int byte = UnicodeToCp437(u);
  return byte >= 0x80 ? byte : -1;
}

}  // namespace

void AppendUtf8(char32_t u, std::string& out) {
  if (u < 0x80) {
    out += static_cast<char>(u);
  } else if (u < 0x800) {
    out += static_cast<char>(0xC0 | (u >> 6));
    out += static_cast<char>(0x80 | (u & 0x3F));
  } else {
    out += static_cast<char>(0xE0 | (u >> 12));
    out += static_cast<char>(0x80 | ((u >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (u & 0x3F));
  }
}

void AppendCp437AsUtf8(std::string_view cp437, std::string& out) {
  const HighGlyphs& glyphs = highGlyphs();
  for (char ch : cp437) {
    const auto byte = static_cast<unsigned char>(ch);
    if (byte < 0x80) {
      out += ch;
    } else {
      out += glyphs.utf8[byte - 0x80];
    }
  }
}

void Utf8Decoder::start(unsigned char byte, std::string& out) {
  state_ = State{};
  if (byte < 0x80) {
    out += static_cast<char>(byte);
  } else if (byte >= 0xC2 && byte <= 0xDF) {
    state_ = {static_cast<char32_t>(byte & 0x1F), 1, 0x80, 0xBF};
  } else if (byte >= 0xE0 && byte <= 0xEF) {
    const unsigned char low = byte == 0xE0 ? 0xA0 : 0x80;
    const unsigned char high = byte == 0xED ? 0x9F : 0xBF;
    state_ = {static_cast<char32_t>(byte & 0x0F), 2, low, high};
  } else if (byte >= 0xF0 && byte <= 0xF4) {
    const unsigned char low = byte == 0xF0 ? 0x90 : 0x80;
    const unsigned char high = byte == 0xF4 ? 0x8F : 0xBF;
    state_ = {static_cast<char32_t>(byte & 0x07), 3, low, high};
  }
  // 80..C1 and F5..FF cannot start a character: dropped.
}

void Utf8Decoder::Feed(std::string_view bytes, std::string& out) {
  for (char ch : bytes) {
    const auto byte = static_cast<unsigned char>(ch);
    if (state_.needed == 0) {
      start(byte, out);
      continue;
    }
    if (byte < state_.low || byte > state_.high) {
      // The character is cut short: what came of it is dropped, and the byte
      // (an ESC, a CR, the start of the next character) counts on its own.
      start(byte, out);
      continue;
    }
    state_.value = (state_.value << 6) | (byte & 0x3F);
    state_.low = 0x80;
    state_.high = 0xBF;
    if (--state_.needed == 0) {
      const int cp437 = cp437ByteOf(state_.value);
      if (cp437 >= 0) out += static_cast<char>(cp437);
      state_ = State{};
    }
  }
}
