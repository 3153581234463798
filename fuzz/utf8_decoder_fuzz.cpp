// The UTF-8 decoder of a caller's line fed the input in the pieces its first
// bytes choose.
//
// What must hold: the pieces decode exactly as the whole input fed at once
// does (an unfinished character is kept across pieces, nothing else is);
// no input gives more bytes than it had; and what came out, sent back to a
// UTF-8 caller, decodes to itself (every byte the decoder gives is one the
// encoder has a character for, and the two agree on it).
#include <cstdint>
#include <string>

#include "fuzz/fuzz_support.h"
#include "platform/utf8.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  const size_t cuts = std::min<size_t>(data[0] % 16, size - 1);
  const std::string_view bytes(reinterpret_cast<const char*>(data) + 1 + cuts, size - 1 - cuts);

  Utf8Decoder whole;
  std::string once;
  whole.Feed(bytes, once);
  fuzz::Check(once.size() <= bytes.size(), "no more bytes out than in");

  Utf8Decoder pieces;
  std::string out;
  size_t at = 0;
  for (size_t i = 0; at < bytes.size(); ++i) {
    const size_t piece =
        i < cuts ? std::min<size_t>(data[1 + i] % 8, bytes.size() - at) : bytes.size() - at;
    pieces.Feed(bytes.substr(at, piece), out);
    at += piece;
  }
  fuzz::Check(out == once, "pieces decode as the whole");
  fuzz::Check(pieces.Holding() == whole.Holding(), "the same unfinished character is held");
  pieces.Reset();
  fuzz::Check(!pieces.Holding(), "a reset forgets the unfinished character");

  std::string sent;
  AppendCp437AsUtf8(once, sent);
  Utf8Decoder back;
  std::string again;
  back.Feed(sent, again);
  fuzz::Check(again == once && !back.Holding(),
              "what the decoder gives goes back and forth unchanged");
  return 0;
}
