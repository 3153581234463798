// Key decoding. Terminals disagree on the sequences of the arrow, HOME and
// function keys, and ncurses only decodes those its terminfo entry lists, so
// the usual xterm, VT and Linux-console forms are decoded here from the bytes
// ncurses passes through. The decoder itself knows nothing of curses; only
// DecodeCursesKey at the end does.
//
// A terminal writes a key's sequence at once, but what lies between (a
// pseudo-terminal, a network link, a slow serial console) may hand it over in
// pieces: the beginning of a sequence is kept until it is whole, and only an
// escape delay without the rest makes it an ESC key or no key.
#include "platform/key_decoder.h"

#include <algorithm>

// For DecodeCursesKey alone.
#include <curses.h>

namespace {

// PC scan codes of the extended keys.
constexpr unsigned char kScanHome = 71;
constexpr unsigned char kScanUp = 72;
constexpr unsigned char kScanPageUp = 73;
constexpr unsigned char kScanLeft = 75;
constexpr unsigned char kScanRight = 77;
constexpr unsigned char kScanEnd = 79;
constexpr unsigned char kScanDown = 80;
constexpr unsigned char kScanPageDown = 81;
constexpr unsigned char kScanInsert = 82;
constexpr unsigned char kScanDelete = 83;
constexpr unsigned char kScanF1 = 59;

constexpr unsigned char kEsc = 27;

LocalKey extended(unsigned char scan) {
  return LocalKey{false, HotKey::F3, std::string{'\0', static_cast<char>(scan)}};
}

LocalKey plain(char ch) { return LocalKey{false, HotKey::F3, std::string(1, ch)}; }

LocalKey hot(HotKey key) { return LocalKey{true, key, {}}; }

// F1..F10: F3, F4, F5 and F7..F10 are the sysop's hot keys.
LocalKey functionKey(int n) {
  switch (n) {
    case 3: return hot(HotKey::F3);
    case 4: return hot(HotKey::F4);
    case 5: return hot(HotKey::F5);
    case 7: return hot(HotKey::F7);
    case 8: return hot(HotKey::F8);
    case 9: return hot(HotKey::F9);
    case 10: return hot(HotKey::F10);
    default: return extended(static_cast<unsigned char>(kScanF1 + n - 1));
  }
}

// The sequences as terminals send them without modifiers. key > 0 is a scan
// code, key < 0 the function key -key.
struct KeySequence {
  std::string_view bytes;
  int key;
};

constexpr KeySequence kKeySequences[] = {
    // Cursor keys, in normal and in application mode.
    {"\x1b[A", kScanUp},
    {"\x1b[B", kScanDown},
    {"\x1b[C", kScanRight},
    {"\x1b[D", kScanLeft},
    {"\x1b[H", kScanHome},
    {"\x1b[F", kScanEnd},
    {"\x1bOA", kScanUp},
    {"\x1bOB", kScanDown},
    {"\x1bOC", kScanRight},
    {"\x1bOD", kScanLeft},
    {"\x1bOH", kScanHome},
    {"\x1bOF", kScanEnd},
    // F1..F4 of the VT keypad; xterm sends the CSI form when a modifier is held.
    {"\x1bOP", -1},
    {"\x1bOQ", -2},
    {"\x1bOR", -3},
    {"\x1bOS", -4},
    {"\x1b[P", -1},
    {"\x1b[Q", -2},
    {"\x1b[R", -3},
    {"\x1b[S", -4},
    // The VT100 keypad key xterm's F5 stands for.
    {"\x1bOt", -5},
    // The editing keys and F1..F10 by number; 7 and 8 are HOME and END of rxvt.
    {"\x1b[1~", kScanHome},
    {"\x1b[2~", kScanInsert},
    {"\x1b[3~", kScanDelete},
    {"\x1b[4~", kScanEnd},
    {"\x1b[5~", kScanPageUp},
    {"\x1b[6~", kScanPageDown},
    {"\x1b[7~", kScanHome},
    {"\x1b[8~", kScanEnd},
    {"\x1b[11~", -1},
    {"\x1b[12~", -2},
    {"\x1b[13~", -3},
    {"\x1b[14~", -4},
    {"\x1b[15~", -5},
    {"\x1b[17~", -6},
    {"\x1b[18~", -7},
    {"\x1b[19~", -8},
    {"\x1b[20~", -9},
    {"\x1b[21~", -10},
    // The Linux console's F1..F5.
    {"\x1b[[A", -1},
    {"\x1b[[B", -2},
    {"\x1b[[C", -3},
    {"\x1b[[D", -4},
    {"\x1b[[E", -5},
};

// The bytes after an ESC that make it an Alt key.
struct AltKey {
  unsigned char byte;
  HotKey key;
};
constexpr AltKey kAltKeys[] = {
    {'x', HotKey::AltX},
    {'X', HotKey::AltX},
    {'n', HotKey::AltN},
    {'N', HotKey::AltN},
};

// Parameter and intermediate bytes of a sequence, and its final byte.
bool isParameter(unsigned char byte) { return byte >= 0x20 && byte <= 0x3F; }
bool isFinal(unsigned char byte) { return byte >= 0x40 && byte <= 0x7E; }

// A complete sequence in the table's form: the parameters are modifiers
// (ESC [ 1 ; 5 A is Up, ESC O 2 P is F1), except the first number of a "~"
// key, which is the key (ESC [ 15 ; 2 ~ is F5).
std::string tableForm(std::string_view sequence) {
  if (sequence.substr(0, 3) == "\x1b[[") return std::string(sequence);
  const char final = sequence.back();
  std::string form(sequence.substr(0, 2));
  if (final == '~') {
    int number = 0;
    for (size_t i = 2; i + 1 < sequence.size() && number < 1000; ++i) {
      if (sequence[i] < '0' || sequence[i] > '9') break;
      number = number * 10 + (sequence[i] - '0');
    }
    if (number > 0) form += std::to_string(number);
  }
  form += final;
  return form;
}

DecodedKey sequenceKey(std::string sequence) {
  const std::string form = tableForm(sequence);
  for (const KeySequence& entry : kKeySequences) {
    if (entry.bytes != form) continue;
    LocalKey key =
        entry.key > 0 ? extended(static_cast<unsigned char>(entry.key)) : functionKey(-entry.key);
    return DecodedKey{std::move(sequence), true, std::move(key)};
  }
  return DecodedKey{std::move(sequence), false, {}};
}

DecodedKey plainKey(unsigned char byte) {
  std::string bytes(1, static_cast<char>(byte));
  switch (byte) {
    case 0: return DecodedKey{bytes, false, {}};
    case 8:
    case 127: return DecodedKey{bytes, true, plain('\x08')};
    case '\n':
    case '\r': return DecodedKey{bytes, true, plain('\r')};
    default: return DecodedKey{bytes, true, plain(static_cast<char>(byte))};
  }
}

}  // namespace

KeyDecoder::KeyDecoder(double escapeDelaySeconds) : escapeDelay_(escapeDelaySeconds) {}

std::vector<DecodedKey> KeyDecoder::Feed(std::string_view bytes, double now) {
  std::vector<DecodedKey> out = Expire(now);
  for (char byte : bytes) take(static_cast<unsigned char>(byte), out);
  if (!bytes.empty() && state_.phase != Phase::Ground) state_.lastByte = now;
  return out;
}

std::vector<DecodedKey> KeyDecoder::Expire(double now) {
  std::vector<DecodedKey> out;
  if (state_.phase != Phase::Ground && now - state_.lastByte >= escapeDelay_) cutOff(out);
  return out;
}

std::vector<DecodedKey> KeyDecoder::Flush() {
  std::vector<DecodedKey> out;
  cutOff(out);
  return out;
}

double KeyDecoder::SecondsUntilDue(double now) const {
  if (state_.held.empty()) return -1;
  return std::max(0.0, state_.lastByte + escapeDelay_ - now);
}

void KeyDecoder::take(unsigned char byte, std::vector<DecodedKey>& out) {
  switch (state_.phase) {
    case Phase::Ground:
      if (byte == kEsc) {
        state_.held.assign(1, static_cast<char>(kEsc));
        state_.phase = Phase::Escape;
      } else {
        out.push_back(plainKey(byte));
      }
      return;
    case Phase::Escape:
      if (takeAfterEscape(byte, out)) return;
      break;
    case Phase::Csi:
      if (byte == '[' && state_.held.size() == 2) {
        state_.held.push_back('[');
        state_.phase = Phase::ConsoleKey;
        return;
      }
      [[fallthrough]];
    case Phase::Ss3:
      if (isParameter(byte)) {
        takeParameter(byte, out);
        return;
      }
      if (isFinal(byte)) {
        complete(byte, out);
        return;
      }
      break;
    case Phase::ConsoleKey:
      // Its one byte after ESC [ [ may be any printable one.
      if (isParameter(byte) || isFinal(byte)) {
        complete(byte, out);
        return;
      }
      break;
    case Phase::SkippingLongRun:
      if (isParameter(byte)) return;
      if (isFinal(byte)) {
        Reset();
        return;
      }
      break;
  }
  // A byte that cannot continue what is held: the held part goes out as it
  // stands, and the byte (an ESC too) starts afresh.
  cutOff(out);
  take(byte, out);
}

bool KeyDecoder::takeAfterEscape(unsigned char byte, std::vector<DecodedKey>& out) {
  for (const AltKey& alt : kAltKeys) {
    if (alt.byte != byte) continue;
    out.push_back(DecodedKey{state_.held + static_cast<char>(byte), true, hot(alt.key)});
    Reset();
    return true;
  }
  if (byte == '[' || byte == 'O') {
    state_.held.push_back(static_cast<char>(byte));
    state_.phase = byte == '[' ? Phase::Csi : Phase::Ss3;
    return true;
  }
  return false;
}

void KeyDecoder::takeParameter(unsigned char byte, std::vector<DecodedKey>& out) {
  if (state_.held.size() < kMaxHeldBytes) {
    state_.held.push_back(static_cast<char>(byte));
    return;
  }
  out.push_back(DecodedKey{std::move(state_.held), false, {}});
  state_.held.clear();
  state_.phase = Phase::SkippingLongRun;
}

void KeyDecoder::complete(unsigned char final, std::vector<DecodedKey>& out) {
  out.push_back(sequenceKey(state_.held + static_cast<char>(final)));
  Reset();
}

void KeyDecoder::cutOff(std::vector<DecodedKey>& out) {
  if (state_.phase == Phase::Escape) {
    out.push_back(DecodedKey{state_.held, true, plain(static_cast<char>(kEsc))});
  } else if (!state_.held.empty()) {
    out.push_back(DecodedKey{std::move(state_.held), false, {}});
  }
  Reset();
}

// The curses side, apart from the decoder: ncurses' own key codes.
bool DecodeCursesKey(int code, LocalKey& out) {
  if (code >= KEY_F(1) && code <= KEY_F(10)) {
    out = functionKey(code - KEY_F0);
    return true;
  }
  switch (code) {
    case KEY_UP: out = extended(kScanUp); return true;
    case KEY_DOWN: out = extended(kScanDown); return true;
    case KEY_LEFT: out = extended(kScanLeft); return true;
    case KEY_RIGHT: out = extended(kScanRight); return true;
    case KEY_HOME: out = extended(kScanHome); return true;
    case KEY_END: out = extended(kScanEnd); return true;
    case KEY_PPAGE: out = extended(kScanPageUp); return true;
    case KEY_NPAGE: out = extended(kScanPageDown); return true;
    case KEY_IC: out = extended(kScanInsert); return true;
    case KEY_DC: out = extended(kScanDelete); return true;
    case KEY_BACKSPACE: out = plain('\x08'); return true;
    case KEY_ENTER: out = plain('\r'); return true;
    default: return false;
  }
}
