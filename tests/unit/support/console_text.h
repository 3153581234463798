// Reading the console model the way a test looks at the sysop's screen: the
// characters of a row, and where the scrolling region is, found by scrolling
// it (the region's bounds are the model's own business).
#pragma once

#include <string>

#include "platform/console.h"

// The characters of a row (80 bytes).
inline std::string ConsoleRowText(int row) {
  std::string text;
  for (int col = 1; col <= kConsoleCols; ++col)
    text.push_back(static_cast<char>(ConsoleReadCell(row, col).ch));
  return text;
}

// Whether a line end on row `bottom` scrolls rows top..bottom and nothing
// else. It changes the screen: a check for the end of a test.
inline bool ScrollingRegionIs(int top, int bottom) {
  for (int row = 1; row <= kConsoleRows; ++row)
    ConsoleWriteCell(row, 1, static_cast<unsigned char>('A' + row), 7);
  ConsoleLocate(bottom, 1);
  ConsoleNewLine();
  for (int row = 1; row <= kConsoleRows; ++row) {
    int from = row;
    if (row >= top && row < bottom) from = row + 1;
    const unsigned char expected = row == bottom ? ' ' : static_cast<unsigned char>('A' + from);
    if (ConsoleReadCell(row, 1).ch != expected) return false;
  }
  return true;
}
