// Framed boxes in the PC line-drawing characters.
#pragma once

#include <string_view>

// A box from (top, left) to (bottom, right) in frame style 1 to 4 (any
// other style frames it in blanks), filled with fillChar unless fillFg and
// fillBg are both 0, titled when the title is not empty, and with a drop
// shadow when shadow is not 0.
void DrawBox(int top, int left, int bottom, int right, int style, int frameFg, int frameBg,
             int fillFg, int fillBg, int fillChar, int shadow, std::string_view title);
