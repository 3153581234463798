// The door's normal end, and its pure part: centring the closing messages.
#pragma once

#include <string_view>

// Ends the session: the closing messages when mode is "Y" (or "y"), the drop
// file written back, the caller's line given back. Never returns.
[[noreturn]] void DoorExit(std::string_view mode);

// Blanks in front of a closing message whose visible text (markers left out)
// is measuredText: the text is measured up to 78 characters, and the half of
// what is left of 80 columns is rounded to the nearest, a half to even.
int ClosingIndent(std::string_view measuredText);

// The exit's bookkeeping back to its start (tests).
void DoorExitReset();
