// The program's command line: the words the door's start-up parses (the
// configuration file and the interrupt-line switch), and the options of
// today's BBSes, which start with "--" and are taken out before it. Whatever
// cannot be a configuration file is refused here, before any file is looked
// at, so that a mistyped option is told at once and leaves nothing behind.
#pragma once

#include <string>
#include <vector>

#include "door/state.h"

enum class ProgramAction { Run, Help, Version, Refuse };

struct ProgramArguments {
  ProgramAction action = ProgramAction::Run;
  std::string commandLineText;  // the other words, joined by blanks
  DoorOptionsRecord options;
  std::string problem;  // why the command line is refused
};

// --stdio, --socket N, --connect ADDRESS, --allow-host HOST (each also as
// --name=VALUE), --utf8, --help and --version are options. Refused: any other
// word starting with "--", a word that only an option looks like ("-" and
// anything, "/" and one character that is no digit), an option without its
// value, more than one line, and no configuration file among the words ("/"
// and a digit is the interrupt-line switch, not a file). --help and --version
// win over everything else.
ProgramArguments ParseProgramArguments(const std::vector<std::string>& words);
