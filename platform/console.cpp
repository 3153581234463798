// The 80x25 console model: cells, the current attribute, the cursor and the
// scrolling region, with PRINT-style output into the region.
//
// Writing column 80 leaves the cursor on column 80 with the wrap held back
// until the next character arrives, so a full line followed by a line end is
// one line, and filling the bottom-right cell does not scroll.
#include "platform/console.h"

#include <algorithm>

#include "platform/console_screen.h"

namespace {

struct ConsoleModel {
  ConsoleCell cells[kConsoleRows][kConsoleCols];
  unsigned char attr = 7;
  int row = 1;
  int col = 1;
  bool wrapPending = false;
  bool visible = true;
  bool lastWasCr = false;
  int top = 1;
  int bottom = 23;
  int beeps = 0;
  uint64_t generation = 0;
};

ConsoleModel model;

// Every visible change; it also ends a CR's claim on a following LF.
void touch() {
  ++model.generation;
  model.lastWasCr = false;
}

int clampTo(int value, int low, int high) { return std::clamp(value, low, high); }

void clearRows(int top, int bottom, unsigned char attr) {
  for (int r = top; r <= bottom; ++r) {
    for (ConsoleCell& cell : model.cells[r - 1]) cell = ConsoleCell{' ', attr};
  }
  touch();
}

// Ends the line inside the scrolling region. A cursor below the region (the
// status rows) stays on its row: those rows never scroll.
void regionNewLine() {
  model.wrapPending = false;
  model.col = 1;
  if (model.row == model.bottom) {
    ConsoleScrollUp(model.top, model.bottom, model.attr);
  } else if (model.row < kConsoleRows && model.row < model.bottom) {
    ++model.row;
  }
  touch();
}

void putGlyph(unsigned char ch) {
  if (model.wrapPending) regionNewLine();
  model.cells[model.row - 1][model.col - 1] = ConsoleCell{ch, model.attr};
  if (model.col == kConsoleCols) {
    model.wrapPending = true;
  } else {
    ++model.col;
  }
  touch();
}

void putTab() {
  if (model.wrapPending) regionNewLine();
  int target = ((model.col - 1) / 8 + 1) * 8 + 1;
  if (target > kConsoleCols) {
    // No stop left on this line: fill it and go on at the next one.
    while (model.col < kConsoleCols) putGlyph(' ');
    regionNewLine();
    return;
  }
  while (model.col < target) putGlyph(' ');
}

}  // namespace

unsigned char ConsoleMakeAttribute(int fg, int bg) {
  int f = ((fg % 32) + 32) % 32;
  int attr = ((bg & 7) << 4) | (f & 15);
  if (f >= 16) attr |= 128;
  return static_cast<unsigned char>(attr);
}

void ConsoleColor(int fg, int bg) { model.attr = ConsoleMakeAttribute(fg, bg); }

unsigned char ConsoleAttribute() { return model.attr; }

void ConsoleViewPrint(int top, int bottom) {
  top = clampTo(top, 1, kConsoleRows);
  bottom = clampTo(bottom, 1, kConsoleRows);
  if (top > bottom) return;
  model.top = top;
  model.bottom = bottom;
}

void ConsoleCls() {
  clearRows(model.top, model.bottom, model.attr);
  model.row = model.top;
  model.col = 1;
  model.wrapPending = false;
}

void ConsoleClsAll() {
  clearRows(1, kConsoleRows, model.attr);
  model.row = 1;
  model.col = 1;
  model.wrapPending = false;
}

void ConsoleLocate(int row, int col) {
  model.row = clampTo(row, 1, kConsoleRows);
  model.col = clampTo(col, 1, kConsoleCols);
  model.wrapPending = false;
  touch();
}

void ConsoleShowCursor(bool visible) {
  if (model.visible != visible) touch();
  model.visible = visible;
}

bool ConsoleCursorVisible() { return model.visible; }
int ConsoleCursorRow() { return model.row; }
int ConsoleCursorCol() { return model.col; }
bool ConsoleWrapPending() { return model.wrapPending; }

void ConsoleSetCursor(int row, int col, bool wrapPending) {
  model.row = clampTo(row, 1, kConsoleRows);
  model.col = clampTo(col, 1, kConsoleCols);
  model.wrapPending = wrapPending;
  touch();
}

void ConsoleScrollUp(int top, int bottom, unsigned char attr) {
  top = clampTo(top, 1, kConsoleRows);
  bottom = clampTo(bottom, 1, kConsoleRows);
  if (top > bottom) return;
  for (int r = top; r < bottom; ++r) {
    std::copy(std::begin(model.cells[r]), std::end(model.cells[r]), model.cells[r - 1]);
  }
  for (ConsoleCell& cell : model.cells[bottom - 1]) cell = ConsoleCell{' ', attr};
  touch();
}

void ConsolePrint(std::string_view text) {
  for (char c : text) {
    unsigned char ch = static_cast<unsigned char>(c);
    bool afterCr = model.lastWasCr;
    model.lastWasCr = false;
    switch (ch) {
      case 7: ConsoleBeep(); break;
      case 8:
        model.wrapPending = false;
        if (model.col > 1) --model.col;
        touch();
        break;
      case 9: putTab(); break;
      case 10:
        // CR LF is one line end, as is either byte alone.
        if (!afterCr) regionNewLine();
        break;
      case 13:
        regionNewLine();
        model.lastWasCr = true;
        break;
      default: putGlyph(ch); break;
    }
  }
}

void ConsoleNewLine() {
  model.lastWasCr = false;
  regionNewLine();
}

void ConsoleBeep() { ++model.beeps; }

int ConsoleBeepCount() { return model.beeps; }

ConsoleCell ConsoleReadCell(int row, int col) {
  if (row < 1 || row > kConsoleRows || col < 1 || col > kConsoleCols) return ConsoleCell{};
  return model.cells[row - 1][col - 1];
}

void ConsoleWriteCell(int row, int col, unsigned char ch, unsigned char attr) {
  if (row < 1 || row > kConsoleRows || col < 1 || col > kConsoleCols) return;
  model.cells[row - 1][col - 1] = ConsoleCell{ch, attr};
  touch();
}

const ConsoleCell* ConsoleRowCells(int row) {
  if (row < 1 || row > kConsoleRows) return nullptr;
  return model.cells[row - 1];
}

void ConsoleReset() {
  uint64_t generation = model.generation;
  model = ConsoleModel{};
  model.generation = generation + 1;
  ConsoleDeviceResetAll();
}

uint64_t ConsoleGeneration() { return model.generation; }
