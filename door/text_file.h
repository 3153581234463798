// Text files shown to the caller and on the local screen, and the session's
// ANSI probe.
#pragma once

#include <string>
#include <string_view>

// Shows the named file (its name trimmed in place): an ANSI screen whole,
// any other file in pages; pauseAfter 1 waits for Enter at the end,
// clearFirst 1 clears the screen first.
void ShowTextFile(std::string& name, int pauseAfter, int clearFirst);
// Asks the caller's terminal whether it speaks ANSI (AnsiTerminal).
void ProbeAnsi();
// The file can be opened for reading (a DOS name, found whatever its case).
bool FileExists(std::string_view name);
