// Key decoding for the local keyboard. Terminals disagree on the sequences of
// the arrow, HOME and function keys, and ncurses only decodes those its
// terminfo entry lists, so the usual xterm, VT and Linux-console forms are
// decoded here from the bytes ncurses passes through.
#include "platform/key_decoder.h"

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

LocalKey extended(unsigned char scan) { return LocalKey{false, HotKey::F3, std::string{'\0', static_cast<char>(scan)}}; }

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

// A sequence's last byte and what it means; for "~" sequences the number.
struct FinalKey {
  char final;
  int key;  // > 0 scan code, < 0 function key -n
};

// ESC [ <final> (also with modifier parameters, ESC [ 1 ; 5 A).
constexpr FinalKey kCsiFinals[] = {
    {'A', kScanUp},   {'B', kScanDown}, {'C', kScanRight}, {'D', kScanLeft}, {'H', kScanHome},
    {'F', kScanEnd},  {'P', -1},        {'Q', -2},         {'R', -3},        {'S', -4},
};

// ESC O <final>
constexpr FinalKey kSs3Finals[] = {
    {'A', kScanUp}, {'B', kScanDown}, {'C', kScanRight}, {'D', kScanLeft}, {'H', kScanHome},
    {'F', kScanEnd}, {'P', -1},       {'Q', -2},         {'R', -3},        {'S', -4},
    {'t', -5},
};

// ESC [ <n> ~
struct TildeKey {
  int number;
  int key;
};
constexpr TildeKey kTildeKeys[] = {
    {1, kScanHome},  {2, kScanInsert}, {3, kScanDelete}, {4, kScanEnd}, {5, kScanPageUp},
    {6, kScanPageDown}, {7, kScanHome}, {8, kScanEnd},   {11, -1},      {12, -2},
    {13, -3},        {14, -4},         {15, -5},         {17, -6},      {18, -7},
    {19, -8},        {20, -9},         {21, -10},
};

bool keyFor(int key, LocalKey& out) {
  if (key == 0) return false;
  out = key > 0 ? extended(static_cast<unsigned char>(key)) : functionKey(-key);
  return true;
}

template <typename Table>
int lookUpFinal(const Table& table, char final) {
  for (const FinalKey& entry : table) {
    if (entry.final == final) return entry.key;
  }
  return 0;
}

int lookUpTilde(int number) {
  for (const TildeKey& entry : kTildeKeys) {
    if (entry.number == number) return entry.key;
  }
  return 0;
}

// Reads ESC [ ... from bytes[start] (the byte after "[") and returns the
// index after the sequence; a cut-off sequence runs to the end.
size_t decodeCsi(std::string_view bytes, size_t start, std::vector<LocalKey>& keys) {
  size_t n = bytes.size();
  if (start < n && bytes[start] == '[') {
    // Linux console: ESC [ [ A .. ESC [ [ E for F1..F5.
    if (start + 1 >= n) return n;
    char c = bytes[start + 1];
    if (c >= 'A' && c <= 'E') keys.push_back(functionKey(c - 'A' + 1));
    return start + 2;
  }
  int first = 0;
  bool inFirst = true;
  size_t i = start;
  for (; i < n; ++i) {
    unsigned char c = static_cast<unsigned char>(bytes[i]);
    if (c >= '0' && c <= '9') {
      if (inFirst && first < 1000) first = first * 10 + (c - '0');
    } else if (c >= 0x3A && c <= 0x3F) {
      inFirst = false;  // ";" before a modifier, or a private marker
    } else if (c >= 0x20 && c <= 0x2F) {
      inFirst = false;
    } else {
      break;
    }
  }
  if (i >= n) return n;
  char final = bytes[i];
  LocalKey key;
  int code = final == '~' ? lookUpTilde(first) : lookUpFinal(kCsiFinals, final);
  if (keyFor(code, key)) keys.push_back(key);
  return i + 1;
}

}  // namespace

std::vector<LocalKey> DecodeKeyBytes(std::string_view bytes) {
  std::vector<LocalKey> keys;
  size_t n = bytes.size();
  size_t i = 0;
  while (i < n) {
    unsigned char c = static_cast<unsigned char>(bytes[i]);
    if (c != 27) {
      if (c == 127 || c == 8) {
        keys.push_back(plain('\x08'));
      } else if (c == '\n' || c == '\r') {
        keys.push_back(plain('\r'));
      } else if (c != 0) {
        keys.push_back(plain(static_cast<char>(c)));
      }
      ++i;
      continue;
    }
    if (i + 1 >= n) {
      keys.push_back(plain('\x1b'));
      break;
    }
    char next = bytes[i + 1];
    if (next == 'x' || next == 'X') {
      keys.push_back(hot(HotKey::AltX));
      i += 2;
    } else if (next == 'n' || next == 'N') {
      keys.push_back(hot(HotKey::AltN));
      i += 2;
    } else if (next == '[') {
      i = decodeCsi(bytes, i + 2, keys);
    } else if (next == 'O') {
      if (i + 2 >= n) break;
      LocalKey key;
      if (keyFor(lookUpFinal(kSs3Finals, bytes[i + 2]), key)) keys.push_back(key);
      i += 3;
    } else {
      // ESC and some other key: the ESC on its own, the key after it.
      keys.push_back(plain('\x1b'));
      ++i;
    }
  }
  return keys;
}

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
