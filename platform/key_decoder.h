// Turning what the door's own terminal sends into the door's keys, without a
// terminal: ncurses' key codes, and the escape sequences it leaves undecoded
// because terminfo does not list them.
#pragma once

#include "platform/keyboard.h"

#include <string>
#include <string_view>
#include <vector>

// One key press: a hot key (F3..F10 but F6, Alt-X, Alt-N), or a key for the
// local key queue (one character, or character 0 and a scan code).
struct LocalKey {
  bool isHot = false;
  HotKey hot = HotKey::F3;
  std::string key;
};

// Decodes a run of bytes read from the terminal: escape sequences of the
// common xterm, VT and console forms, a lone ESC, Alt-X and Alt-N as ESC and
// the letter, Backspace/DEL as 8, LF or CR as CR, anything else one byte.
// Unknown or cut-off sequences are dropped.
std::vector<LocalKey> DecodeKeyBytes(std::string_view bytes);

// Decodes one ncurses key code (KEY_UP, KEY_F(5), ...). False when the code
// means nothing to the door.
bool DecodeCursesKey(int code, LocalKey& out);
