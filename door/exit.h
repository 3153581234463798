// The door's exit: centring the closing messages, and its pieces that an
// ending after a failure uses too.
#pragma once

#include <string_view>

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
