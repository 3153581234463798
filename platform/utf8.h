// Code page 437 and UTF-8 on the caller's line, for callers whose terminal
// speaks UTF-8: what the door sends becomes UTF-8, what the caller types
// becomes code page 437 again. Pure functions and an incremental decoder,
// without I/O.
#pragma once

#include <string>
#include <string_view>

// Appends one character (below U+10000) in UTF-8.
void AppendUtf8(char32_t u, std::string& out);

// Appends the bytes as UTF-8: 128..255 as the Unicode glyphs the PC shows for
// them; 0..127 unchanged, so the control characters (ESC sequences, CR, LF,
// BEL, NUL) stay control characters.
void AppendCp437AsUtf8(std::string_view cp437, std::string& out);

// Decodes UTF-8 as it arrives, in pieces of any size. ASCII passes through;
// a character that code page 437 has as a byte above 127 becomes that byte;
// any other character gives nothing (the PC's pictures of the control codes
// as well, since their bytes are control characters here, not text), nor do
// the C1 control characters and whatever is no UTF-8 (stray continuation
// bytes, overlong forms, surrogates, values past U+10FFFF, a sequence cut
// short by another byte). An unfinished character is kept for the next
// piece.
class Utf8Decoder {
 public:
  void Feed(std::string_view bytes, std::string& out);
  // Forgets an unfinished character (the line was flushed or closed).
  void Reset() { state_ = State{}; }
  bool Holding() const { return state_.needed > 0; }

 private:
  struct State {
    char32_t value = 0;
    int needed = 0;            // continuation bytes still to come
    unsigned char low = 0x80;  // the range the next continuation byte must be in
    unsigned char high = 0xBF;
  };
  void start(unsigned char byte, std::string& out);
  State state_;
};
