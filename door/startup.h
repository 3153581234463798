// The door's start-up, and its pure steps: the command line and the
// configuration file's lines (the drop-file reader is chosen by the table of
// dropfiles/drop_files.h).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

struct CommandLineSettings {
  std::string configPath;  // "" when none was given
  int16_t irqLine = 0;     // the digit after the first "/", 0 without one
};

// The argument text with leading blanks removed and upper-cased; the path is
// the first word, and "/" with one digit anywhere gives the interrupt line.
CommandLineSettings ParseCommandLine(std::string_view argumentText);

// Fills DropFilePath (trimmed, upper case) and BoardName (trimmed) from the
// configuration file's lines; false when it has fewer than four lines.
bool TakeConfigLines(const std::vector<std::string>& lines, std::string& dropFilePath,
                     std::string& boardName);

// Reads the command line, the configuration file and the drop file, opens
// the caller's line unless the session is local, and clears the screen.
void DoorStartup();
