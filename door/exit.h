// The door's normal end, its pure part (centring the closing messages), and
// its pieces that an ending after a failure uses too.
#pragma once

#include <string_view>

// Ends the session: the closing messages when mode is "Y" (or "y"), the drop
// file written back, the caller's line given back. Never returns.
[[noreturn]] void DoorExit(std::string_view mode);

// Blanks in front of a closing message whose visible text (markers left out)
// is measuredText: the text is measured up to 78 characters, and the half of
// what is left of 80 columns is rounded to the nearest, a half to even.
int ClosingIndent(std::string_view measuredText);

// The closing messages of DoorExit("Y").
void ShowClosingMessages();
// The drop file written back as DoorExit writes it: 0 (also when no drop file
// was read) or the writer's error number.
int WriteDropFileBack();

// The exit's bookkeeping back to its start (tests).
void DoorExitReset();
