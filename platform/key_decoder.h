// Turning the bytes a terminal sends into the door's keys: the escape
// sequences of the arrow, HOME and function keys in the usual xterm, VT and
// Linux-console forms, kept across reads until they are whole; and,
// separately, ncurses' own key codes.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "platform/keyboard.h"

// One key press: a hot key (F3..F10 but F6, Alt-X, Alt-N), or a key for the
// local key queue (one character, or character 0 and a scan code).
struct LocalKey {
  bool isHot = false;
  HotKey hot = HotKey::F3;
  std::string key;
};

// One piece of decoded input: the bytes as they arrived, and the key the
// sysop's key table makes of them. Not a key: a NUL, an unknown sequence, a
// sequence cut off by the escape delay or by another byte, or the first
// KeyDecoder::kMaxHeldBytes of a run too long to be any key.
struct DecodedKey {
  std::string bytes;
  bool isKey = false;
  LocalKey key;
};

// Decodes bytes as they arrive. Plain bytes and complete sequences come out
// at once: Backspace and DEL as 8, LF and CR as CR, ESC x and ESC n as Alt-X
// and Alt-N, a byte above 127 as itself. A sequence's beginning (ESC; ESC [
// with parameters; ESC O; ESC [ [) is held until the rest comes or the escape
// delay passes since its last byte; then a lone ESC is the ESC key and a
// cut-off sequence is no key. An ESC that something other than a sequence's
// byte follows is the ESC key, and the byte is decoded on its own.
//
// The decoder reads no clock: every call is told the monotonic time.
class KeyDecoder {
 public:
  // No key of any terminal is longer; the rest of a longer run is skipped up
  // to its final byte, so a flood costs no more than this.
  static constexpr size_t kMaxHeldBytes = 32;

  explicit KeyDecoder(double escapeDelaySeconds);

  // Decodes bytes that arrived at now. What was held and is due by now comes
  // first: the new bytes do not continue a sequence whose delay has passed.
  std::vector<DecodedKey> Feed(std::string_view bytes, double now);
  // Hands over what is held when its escape delay has passed by now.
  std::vector<DecodedKey> Expire(double now);
  // Hands over what is held at once, as if its delay had passed: for input
  // known to come after it and not to continue it.
  std::vector<DecodedKey> Flush();
  // Seconds from now until held bytes are due (0 when overdue), < 0 when
  // nothing is held.
  double SecondsUntilDue(double now) const;
  size_t HeldBytes() const { return state_.held.size(); }
  // Nothing begun: the next byte, unless an ESC, is decoded on its own.
  bool Idle() const { return state_.phase == Phase::Ground; }
  void Reset() { state_ = State{}; }

 private:
  enum class Phase { Ground, Escape, Csi, ConsoleKey, Ss3, SkippingLongRun };
  struct State {
    Phase phase = Phase::Ground;
    std::string held;     // the unfinished sequence, ESC first
    double lastByte = 0;  // arrival of its latest byte
  };

  void take(unsigned char byte, std::vector<DecodedKey>& out);
  // The byte after a lone ESC: an Alt key, or the start of a sequence;
  // false when it is neither.
  bool takeAfterEscape(unsigned char byte, std::vector<DecodedKey>& out);
  void takeParameter(unsigned char byte, std::vector<DecodedKey>& out);
  void complete(unsigned char final, std::vector<DecodedKey>& out);
  void cutOff(std::vector<DecodedKey>& out);

  double escapeDelay_;
  State state_;
};

// Decodes one ncurses key code (KEY_UP, KEY_F(5), ...). False when the code
// means nothing to the door.
bool DecodeCursesKey(int code, LocalKey& out);
