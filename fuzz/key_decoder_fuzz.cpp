// The key decoder fed the input in the pieces and at the times its first
// bytes choose.
//
// What must hold: nothing held grows past kMaxHeldBytes; what comes out
// comes out in order and never holds a byte that was not typed (the bytes
// of all the pieces of decoded input, one after another, are the input with
// at most the skipped rest of over-long runs left out); bytes are held just
// while SecondsUntilDue says so; and when every piece comes within the
// escape delay of the one before, the pieces decode exactly as the whole
// input fed at once does.
#include <cstdint>
#include <string>
#include <vector>

#include "fuzz/fuzz_support.h"
#include "platform/key_decoder.h"

namespace {

constexpr double kDelay = 0.05;

bool sameKeys(const std::vector<DecodedKey>& a, const std::vector<DecodedKey>& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (a[i].bytes != b[i].bytes || a[i].isKey != b[i].isKey) return false;
    if (!a[i].isKey) continue;
    const LocalKey& x = a[i].key;
    const LocalKey& y = b[i].key;
    if (x.isHot != y.isHot || x.key != y.key || (x.isHot && x.hot != y.hot)) return false;
  }
  return true;
}

void append(std::vector<DecodedKey>& to, std::vector<DecodedKey> more) {
  for (DecodedKey& key : more) {
    fuzz::Check(!key.bytes.empty(), "a piece of decoded input holds bytes");
    to.push_back(std::move(key));
  }
}

void checkHeld(const KeyDecoder& decoder, double now) {
  fuzz::Check(decoder.HeldBytes() <= KeyDecoder::kMaxHeldBytes, "held bytes stay bounded");
  fuzz::Check((decoder.HeldBytes() > 0) == (decoder.SecondsUntilDue(now) >= 0),
              "held bytes have a due time");
}

// The gap before a piece, from the high bits of its size byte: well within
// the delay, just within, just past, far past.
double gapOf(uint8_t cut) {
  constexpr double kGaps[8] = {0,          0.001, kDelay / 2, kDelay * 0.99, kDelay * 1.01,
                               kDelay * 2, 1,     30};
  return kGaps[cut >> 5];
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  const size_t cuts = std::min<size_t>(data[0] % 32, size - 1);
  const std::string_view bytes(reinterpret_cast<const char*>(data) + 1 + cuts, size - 1 - cuts);

  KeyDecoder whole(kDelay);
  std::vector<DecodedKey> once;
  append(once, whole.Feed(bytes, 100));
  checkHeld(whole, 100);
  append(once, whole.Flush());
  fuzz::Check(whole.HeldBytes() == 0, "a flush hands over everything");

  for (const bool withinDelay : {true, false}) {
    KeyDecoder decoder(kDelay);
    std::vector<DecodedKey> keys;
    double now = 100;
    size_t at = 0;
    for (size_t i = 0; at < bytes.size(); ++i) {
      const uint8_t cut = i < cuts ? data[1 + i] : 0;
      const size_t piece =
          i < cuts ? std::min<size_t>(cut & 31, bytes.size() - at) : bytes.size() - at;
      double gap = gapOf(cut);
      // Within the delay of the last byte: an empty piece brings no byte,
      // so no time may pass with it.
      if (withinDelay && (gap >= kDelay || piece == 0)) gap = piece == 0 ? 0 : kDelay / 3;
      // A wake-up between the pieces hands over what is due by then.
      if (!withinDelay && (cut & 1) != 0) append(keys, decoder.Expire(now + gap / 2));
      now += gap;
      append(keys, decoder.Feed(bytes.substr(at, piece), now));
      checkHeld(decoder, now);
      at += piece;
    }
    append(keys, decoder.Expire(now + kDelay * 2));
    fuzz::Check(decoder.HeldBytes() == 0, "what is held is due after the delay");

    std::string out;
    for (const DecodedKey& key : keys) out += key.bytes;
    size_t j = 0;
    for (size_t i = 0; i < out.size(); ++i, ++j) {
      while (j < bytes.size() && bytes[j] != out[i]) ++j;
      fuzz::Check(j < bytes.size(), "decoded bytes come in order and were all typed");
    }
    if (withinDelay)
      fuzz::Check(sameKeys(keys, once), "pieces within the delay decode as the whole");
  }
  return 0;
}
