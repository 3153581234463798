// The console device "CONS:": an ANSI.SYS-style interpreter that writes into
// the console model over the whole 25-row screen, regardless of the
// scrolling region. It keeps its own colour, as the DOS driver did, and
// shares the cursor with the rest of the console.
//
// Understood: ESC[row;colH and f, A B C D moves, s and u (save and restore
// the cursor), 2J (clear, cursor home), K (erase in line), m (colours and
// attributes); CR, LF, BS, TAB and BEL. Any other sequence is read to its end
// and dropped. The parser keeps its state between writes, so a sequence may
// arrive in pieces.
#include <algorithm>
#include <array>

#include "platform/console.h"
#include "platform/console_screen.h"

namespace {

constexpr int kMaxParams = 16;
constexpr int kMaxParamValue = 9999;

enum class ParseState { Ground, Escape, Csi };

struct DeviceState {
  ParseState state = ParseState::Ground;
  std::array<int, kMaxParams> params{};
  int paramCount = 0;
  bool ignored = false;  // private marker or intermediate byte: drop it
  // Colour: foreground and background in PC numbering 0..7.
  int fg = 7;
  int bg = 0;
  bool bold = false;
  bool blink = false;
  bool reverse = false;
  bool conceal = false;
  int savedRow = 1;
  int savedCol = 1;
};

DeviceState device;

// ANSI colour 0..7 (black red green yellow blue magenta cyan white) to the
// PC's order (black blue green cyan red magenta brown white).
constexpr int kAnsiToPc[8] = {0, 4, 2, 6, 1, 5, 3, 7};

unsigned char deviceAttribute() {
  int fg = device.fg;
  int bg = device.bg;
  if (device.reverse) std::swap(fg, bg);
  int shown = device.conceal ? bg : (fg | (device.bold ? 8 : 0));
  int attr = (bg << 4) | shown;
  if (device.blink) attr |= 128;
  return static_cast<unsigned char>(attr);
}

void resetParams() {
  device.params.fill(0);
  device.paramCount = 0;
  device.ignored = false;
}

// Parameter i, with 0 or a missing value standing for the default.
int param(int i, int fallback) {
  if (i >= device.paramCount || device.params[i] == 0) return fallback;
  return device.params[i];
}

void lineDown() {
  int row = ConsoleCursorRow();
  int col = ConsoleCursorCol();
  if (row == kConsoleRows) {
    ConsoleScrollUp(1, kConsoleRows, deviceAttribute());
  } else {
    ++row;
  }
  ConsoleSetCursor(row, col, false);
}

void putGlyph(unsigned char ch) {
  if (ConsoleWrapPending()) {
    ConsoleSetCursor(ConsoleCursorRow(), 1, false);
    lineDown();
  }
  int row = ConsoleCursorRow();
  int col = ConsoleCursorCol();
  ConsoleWriteCell(row, col, ch, deviceAttribute());
  if (col == kConsoleCols) {
    ConsoleSetCursor(row, col, true);
  } else {
    ConsoleSetCursor(row, col + 1, false);
  }
}

void moveCursor(int row, int col) {
  ConsoleSetCursor(std::clamp(row, 1, kConsoleRows), std::clamp(col, 1, kConsoleCols), false);
}

void eraseCells(int row, int fromCol, int toCol) {
  unsigned char attr = deviceAttribute();
  for (int c = fromCol; c <= toCol; ++c) ConsoleWriteCell(row, c, ' ', attr);
}

void selectGraphicRendition() {
  int count = std::max(device.paramCount, 1);
  for (int i = 0; i < count; ++i) {
    int p = device.params[i];
    if (p >= 30 && p <= 37) {
      device.fg = kAnsiToPc[p - 30];
    } else if (p >= 40 && p <= 47) {
      device.bg = kAnsiToPc[p - 40];
    } else {
      switch (p) {
        case 0:
          device.fg = 7;
          device.bg = 0;
          device.bold = device.blink = device.reverse = device.conceal = false;
          break;
        case 1: device.bold = true; break;
        case 5: device.blink = true; break;
        case 7: device.reverse = true; break;
        case 8: device.conceal = true; break;
        case 22: device.bold = false; break;
        case 25: device.blink = false; break;
        case 27: device.reverse = false; break;
        case 28: device.conceal = false; break;
        case 39: device.fg = 7; break;
        case 49: device.bg = 0; break;
        default: break;  // not shown on a PC screen
      }
    }
  }
}

void dispatchCsi(unsigned char final) {
  if (device.ignored) return;
  int row = ConsoleCursorRow();
  int col = ConsoleCursorCol();
  switch (final) {
    case 'H':
    case 'f': moveCursor(param(0, 1), param(1, 1)); break;
    case 'A': moveCursor(row - param(0, 1), col); break;
    case 'B': moveCursor(row + param(0, 1), col); break;
    case 'C': moveCursor(row, col + param(0, 1)); break;
    case 'D': moveCursor(row, col - param(0, 1)); break;
    case 's':
      device.savedRow = row;
      device.savedCol = col;
      break;
    case 'u': moveCursor(device.savedRow, device.savedCol); break;
    case 'J':
      if (device.paramCount >= 1 && device.params[0] == 2) {
        for (int r = 1; r <= kConsoleRows; ++r) eraseCells(r, 1, kConsoleCols);
        moveCursor(1, 1);
      }
      break;
    case 'K':
      switch (param(0, 0)) {
        case 0: eraseCells(row, col, kConsoleCols); break;
        case 1: eraseCells(row, 1, col); break;
        case 2: eraseCells(row, 1, kConsoleCols); break;
        default: break;
      }
      ConsoleSetCursor(row, col, false);
      break;
    case 'm': selectGraphicRendition(); break;
    default: break;
  }
}

void control(unsigned char ch) {
  int row = ConsoleCursorRow();
  int col = ConsoleCursorCol();
  switch (ch) {
    case 7: ConsoleBeep(); break;
    case 8: moveCursor(row, col - 1); break;
    case 9: moveCursor(row, ((col - 1) / 8 + 1) * 8 + 1); break;
    case 10: lineDown(); break;
    case 13: moveCursor(row, 1); break;
    default: putGlyph(ch); break;
  }
}

bool isControl(unsigned char ch) { return ch == 7 || ch == 8 || ch == 9 || ch == 10 || ch == 13; }

void ground(unsigned char ch) {
  if (ch == 27) {
    device.state = ParseState::Escape;
  } else if (isControl(ch)) {
    control(ch);
  } else {
    putGlyph(ch);
  }
}

void csiByte(unsigned char ch) {
  if (ch >= '0' && ch <= '9') {
    if (device.paramCount == 0) device.paramCount = 1;
    int& value = device.params[device.paramCount - 1];
    value = std::min(value * 10 + (ch - '0'), kMaxParamValue);
  } else if (ch == ';') {
    if (device.paramCount == 0) device.paramCount = 1;
    if (device.paramCount < kMaxParams) {
      ++device.paramCount;
    } else {
      device.ignored = true;
    }
  } else if (ch >= 0x3C && ch <= 0x3F) {
    device.ignored = true;  // private sequences (ESC[?7h and the like)
  } else if (ch >= 0x20 && ch <= 0x2F) {
    device.ignored = true;
  } else if (ch >= 0x40 && ch <= 0x7E) {
    device.state = ParseState::Ground;
    dispatchCsi(ch);
  } else {
    // A control byte or other stray byte breaks the sequence off.
    device.state = ParseState::Ground;
    ground(ch);
  }
}

}  // namespace

void ConsoleDeviceWrite(std::string_view bytes) {
  for (char c : bytes) {
    unsigned char ch = static_cast<unsigned char>(c);
    switch (device.state) {
      case ParseState::Ground: ground(ch); break;
      case ParseState::Escape:
        if (ch == '[') {
          resetParams();
          device.state = ParseState::Csi;
        } else {
          // Only CSI sequences mean something here; the ESC itself is dropped.
          device.state = ParseState::Ground;
          ground(ch);
        }
        break;
      case ParseState::Csi: csiByte(ch); break;
    }
  }
}

void ConsoleDeviceReset() {
  device.state = ParseState::Ground;
  resetParams();
}

void ConsoleDeviceResetAll() { device = DeviceState{}; }
