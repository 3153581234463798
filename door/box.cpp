// Framed boxes in the PC line-drawing characters, optionally filled, titled
// and with a drop shadow, drawn through DoorPrint so the caller and the local
// screen get the same box. The shadow repeats what the local screen already
// shows under it, darkened.
#include "door/box.h"

#include <string>
#include <string_view>

#include "door/error_report.h"
#include "door/output.h"
#include "platform/console.h"
#include "records/positions.h"

namespace {

struct FrameStyle {
  char topLeft, topRight, bottomLeft, bottomRight, vertical, horizontal, titleLeft, titleRight;
};

constexpr FrameStyle kStyles[] = {
    {'\xDA', '\xBF', '\xC0', '\xD9', '\xB3', '\xC4', '\xB4', '\xC3'},  // 1 single
    {'\xC9', '\xBB', '\xC8', '\xBC', '\xBA', '\xCD', '\xB5', '\xC6'},  // 2 double
    {'\xD6', '\xB7', '\xD3', '\xBD', '\xBA', '\xC4', '\xB4', '\xC3'},  // 3 double sides
    {'\xD5', '\xB8', '\xD4', '\xBE', '\xB3', '\xCD', '\xB5', '\xC6'},  // 4 double top and bottom
};
constexpr FrameStyle kBlankStyle = {' ', ' ', ' ', ' ', ' ', ' ', ' ', ' '};

const FrameStyle& styleFor(int style) {
  if (style >= 1 && style <= 4) return kStyles[style - 1];
  return kBlankStyle;
}

std::string repeated(int count, char ch) {
  return count > 0 ? std::string(static_cast<size_t>(count), ch) : std::string();
}

// The shadow of columns first..last of a row: the characters the local screen
// shows there, in the darkened colour of the last cell. Cells off the screen
// are left out; with none left nothing is printed.
void printShadow(int row, int first, int last) {
  std::string run;
  int colour = 8;
  for (int col = first; col <= last; ++col) {
    if (col > kConsoleCols || row > kConsoleRows) continue;
    const ConsoleCell cell = ConsoleReadCell(row, col);
    colour = (cell.attr & 0x0F) - 8;
    if (colour < 1) colour = 8;
    run += static_cast<char>(cell.ch);
  }
  if (run.empty()) return;
  DoorPrint(run, {.fg = colour, .row = row, .col = first});
}

}  // namespace

void DrawBox(int top, int left, int bottom, int right, int style, int frameFg, int frameBg,
             int fillFg, int fillBg, int fillChar, int shadow, std::string_view title) {
  TrapScope trap(Module::Boxit, positions::kBox);
  const FrameStyle& s = styleFor(style);
  const int inner = right - left - 1;
  const bool filled = !(fillFg == 0 && fillBg == 0);

  if (title.empty()) {
    DoorPrint(s.topLeft + repeated(inner, s.horizontal) + s.topRight,
              {.fg = frameFg, .bg = frameBg, .row = top, .col = left});
  } else {
    const std::string t =
        std::string(1, s.titleLeft) + " " + std::string(title) + " " + s.titleRight;
    const int spare = inner - static_cast<int>(t.size());
    const int n = spare / 2;
    DoorPrint(s.topLeft + repeated(n, s.horizontal) + t,
              {.fg = frameFg, .bg = frameBg, .row = top, .col = left});
    const int rightRun = spare % 2 == 0 ? n : n + 1;
    DoorPrint(repeated(rightRun, s.horizontal) + s.topRight, {.fg = frameFg, .bg = frameBg});
  }

  for (int row = top + 1; row <= bottom - 1; ++row) {
    DoorPrint(std::string(1, s.vertical), {.fg = frameFg, .bg = frameBg, .row = row, .col = left});
    if (filled)
      DoorPrint(repeated(inner, static_cast<char>(fillChar)), {.fg = fillFg, .bg = fillBg});
    DoorPrint(std::string(1, s.vertical), {.fg = frameFg, .bg = frameBg, .row = row, .col = right});
    if (shadow != 0) printShadow(row, right + 1, right + 2);
  }

  DoorPrint(s.bottomLeft + repeated(inner, s.horizontal) + s.bottomRight,
            {.fg = frameFg, .bg = frameBg, .row = bottom, .col = left});

  if (shadow != 0) {
    printShadow(bottom, right + 1, right + 2);
    printShadow(bottom + 1, left + 2, right + 2);
  }

  if (filled) ConsoleColor(fillFg, fillBg);
}
