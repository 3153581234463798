// Door output: text to the caller's line and its mirror on the local screen,
// with the door's cursor bookkeeping (CursorRow, CursorCol).
#pragma once

#include <string_view>

// How one piece of text is printed. Colours are 0..15 on 0..7 (out of range:
// bright white on black); row and column 0 keep the cursor's; textCase 1
// upper-cases, -1 lower-cases; markers off shows highlight markers as they
// are (an echo of what the caller typed).
struct PrintOptions {
  int fg = 15;
  int bg = 0;
  bool blink = false;
  bool beep = false;
  int row = 0;
  int col = 0;
  bool newline = false;
  bool centre = false;
  int textCase = 0;
  bool markers = true;
};
void DoorPrint(std::string_view text, const PrintOptions& options);
// The same with the options in a row: non-zero for the flags.
void DoorPrint(std::string_view text, int fg, int bg, int blink, int beep, int row, int col,
               int newline, int centre, int textCase);
void DoorNewLine(int count);
void DoorClearScreen();
