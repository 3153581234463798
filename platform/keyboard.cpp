// The local key queue and the sysop's hot keys, and reading the keys the
// door's own terminal has ready.
//
// A hot key press goes to the hot-key queue while its trap is enabled (the
// door's event dispatch takes it from there) and to the ordinary key queue as
// an extended key while it is not. All traps start disabled.
#ifndef NCURSES_WIDECHAR
#define NCURSES_WIDECHAR 1
#endif

#include "platform/keyboard.h"

#include <curses.h>

#include <cstdlib>
#include <deque>
#include <vector>

#include "platform/clock.h"
#include "platform/cp437.h"
#include "platform/key_decoder.h"
#include "platform/view.h"

namespace {

// The sysop's terminal writes a key's sequence at once; it arrives in pieces
// only when a pseudo-terminal, a network link or a slow serial console in
// between cuts it, and then the pieces follow each other within a few
// milliseconds. The delay is also how long a lone ESC (which ends a chat)
// waits before it counts, on top of ncurses' own 25 ms, and the time within
// which ESC and a letter typed by hand count as an Alt key. 50 ms is well
// above the gaps of a cut sequence, below the gap between two keys pressed
// one after the other by hand, and too short to be felt as a lag.
constexpr double kLocalEscapeDelay = 0.05;

struct KeyboardState {
  KeyDecoder localDecoder{kLocalEscapeDelay};
  std::deque<std::string> keyQueue;
  std::deque<HotKey> hotQueue;
  bool hotEnabled[kHotKeyCount] = {};
};

KeyboardState state;

// The extended key a hot key gives while its trap is off (F-keys 0;61.. and
// Alt-X 0;45, Alt-N 0;49 as the PC keyboard sends them).
std::string extendedKey(HotKey key) {
  unsigned char scan = 0;
  switch (key) {
    case HotKey::F3: scan = 61; break;
    case HotKey::F4: scan = 62; break;
    case HotKey::F5: scan = 63; break;
    case HotKey::F7: scan = 65; break;
    case HotKey::F8: scan = 66; break;
    case HotKey::F9: scan = 67; break;
    case HotKey::F10: scan = 68; break;
    case HotKey::AltX: scan = 45; break;
    case HotKey::AltN: scan = 49; break;
  }
  return std::string{'\0', static_cast<char>(scan)};
}

int indexOf(HotKey key) { return static_cast<int>(key); }

void deliver(const LocalKey& key) {
  if (key.isHot) {
    ConsolePushHotKey(key.hot);
  } else {
    ConsolePushKey(key.key);
  }
}

// Bytes that are no key (a NUL, an unknown or cut-off sequence) are dropped.
void deliverAll(const std::vector<DecodedKey>& keys) {
  for (const DecodedKey& key : keys) {
    if (key.isKey) deliver(key.key);
  }
}

// A key ncurses decoded arrived whole after whatever bytes are held, so it
// cannot be their rest: they go first, as they stand. A key code ncurses made
// up for a sequence terminfo names differently (the xterm keypad's ESC O t is
// F5 on a VT100) is decoded from its sequence.
void deliverCursesKey(int code, double now) {
  deliverAll(state.localDecoder.Flush());
  LocalKey key;
  if (DecodeCursesKey(code, key)) {
    deliver(key);
    return;
  }
  char* sequence = keybound(code, 0);
  if (sequence == nullptr) return;
  std::string bytes(sequence);
  std::free(sequence);
  deliverAll(state.localDecoder.Feed(bytes, now));
  deliverAll(state.localDecoder.Flush());
}

}  // namespace

std::string ConsoleReadKey() {
  if (state.keyQueue.empty()) return {};
  std::string key = std::move(state.keyQueue.front());
  state.keyQueue.pop_front();
  return key;
}

bool ConsoleKeyWaiting() { return !state.keyQueue.empty(); }

void ConsolePushKey(const std::string& key) {
  if (!key.empty()) state.keyQueue.push_back(key);
}

void ConsoleClearKeys() { state.keyQueue.clear(); }

void HotKeyEnable(HotKey key, bool enabled) { state.hotEnabled[indexOf(key)] = enabled; }

bool HotKeyEnabled(HotKey key) { return state.hotEnabled[indexOf(key)]; }

void ConsolePushHotKey(HotKey key) {
  if (HotKeyEnabled(key)) {
    state.hotQueue.push_back(key);
  } else {
    state.keyQueue.push_back(extendedKey(key));
  }
}

bool TakeHotKey(HotKey& key) {
  if (state.hotQueue.empty()) return false;
  key = state.hotQueue.front();
  state.hotQueue.pop_front();
  return true;
}

void ViewCollectKeys() {
  if (!ViewIsOpen()) {
    state.localDecoder.Reset();
    return;
  }
  // The bytes of one collection count as arrived when it began: they were
  // ready then, or came during ncurses' own short escape wait. The characters
  // ncurses passes through are gathered into runs for the decoder; a key
  // ncurses decoded ends a run.
  const double now = MonotonicSeconds();
  std::string bytes;
  wint_t ch = 0;
  for (;;) {
    int result = get_wch(&ch);
    if (result == ERR) break;
    if (result == KEY_CODE_YES) {
      deliverAll(state.localDecoder.Feed(bytes, now));
      bytes.clear();
      deliverCursesKey(static_cast<int>(ch), now);
      continue;
    }
    int byte = UnicodeToCp437(static_cast<char32_t>(ch));
    if (ch > 0 && ch < 0x80) byte = static_cast<int>(ch);
    if (byte >= 0) bytes.push_back(static_cast<char>(byte));
  }
  deliverAll(state.localDecoder.Feed(bytes, now));
}

double ViewKeySecondsPending() {
  if (!ViewIsOpen()) {
    state.localDecoder.Reset();
    return -1;
  }
  return state.localDecoder.SecondsUntilDue(MonotonicSeconds());
}
