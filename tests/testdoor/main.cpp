// A small door that drives the door layer end to end the way the game does:
// start-up, the ANSI probe, a screen with a box and highlight markers, a
// prompt for the caller's name, then a loop of one-key commands.
//
//   T  shows TESTDOOR.TXT from the door directory (paged, then a pause)
//   P  the "Press ENTER" pause
//   L  reads one line without a length limit and tells what arrived
//   Q  quits through the door's exit, with the closing messages
//   X  throws an exception nobody catches on the way (std::length_error), as
//      a fault deep in a door would
//
// The caller's line is the drop file's port, or --stdio or --socket N.
#include <stdexcept>
#include <string>
#include <vector>

#include "door/arguments.h"
#include "door/door.h"

namespace {

std::string callerName;

void askName() {
  DoorClearScreen();
  DrawBox(1, 1, 5, 60, 2, 14, 1, 15, 1, ' ', 1, "Testdoor");
  DoorPrint("Welcome to the @test@ door!", {.bg = 1, .row = 3, .col = 4});
  DoorPrint("Your name? ", {.fg = 10, .row = 8, .col = 1});
  DoorInput(30, 180, 15, 0);
  callerName = InputResult;
}

void showMenu() {
  DoorClearScreen();
  DrawBox(1, 1, 5, 60, 2, 14, 1, 15, 1, ' ', 1, "Testdoor");
  DoorPrint("Hello, " + callerName + "!", {.bg = 1, .row = 3, .col = 4, .markers = false});
  DoorPrint("@T@ Show the text file", {.fg = 7, .row = 8, .col = 4, .newline = true});
  DoorPrint("@P@ Pause", {.fg = 7, .row = 9, .col = 4, .newline = true});
  DoorPrint("@L@ Type a line", {.fg = 7, .row = 10, .col = 4, .newline = true});
  DoorPrint("@Q@ Quit", {.fg = 7, .row = 11, .col = 4, .newline = true});
  DoorPrint("Command? ", {.fg = 10, .row = 12, .col = 1});
}

void typeLine() {
  DoorPrint("Say something: ", {.fg = 10, .row = 14, .col = 1});
  DoorInput(0, 180, 15, 0);
  std::string line = InputResult;
  DoorPrint("You said " + std::to_string(line.size()) + " characters.",
            {.fg = 11, .newline = true});
  DoorPrint("[" + line + "]", {.fg = 7, .newline = true, .markers = false});
  PressEnter();
}

void runSession() {
  CallerInfo.DoorName = "Tickora";
  CallerInfo.DoorVersion = " V1.1";
  SessionClock.inactivityLimit = 240;
  BulletinBaseName = "TESTDOOR";
  DoorStartup();
  ProbeAnsi();
  askName();

  for (;;) {
    showMenu();
    DoorInput(1, 180, 0, 0);
    std::string key = UpperCase(InputResult);
    if (key == "T") {
      std::string file = "TESTDOOR.TXT";
      ShowTextFile(file, 1, 1);
    } else if (key == "P") {
      PressEnter();
    } else if (key == "L") {
      typeLine();
    } else if (key == "Q") {
      DoorExit("Y");
    } else if (key == "X") {
      throw std::length_error("a string grown past its limit");
    }
  }
}

}  // namespace

int main(int argc, char** argv) {
  try {
    // The options (--utf8, ...) as the game takes them; the rest is the
    // start-up's command line.
    const ProgramArguments arguments =
        ParseProgramArguments(std::vector<std::string>(argv + (argc > 0 ? 1 : 0), argv + argc));
    CommandLineText = arguments.commandLineText;
    DoorOptions = arguments.options;
    return RunDoorProgram(runSession);
  } catch (...) {
    return kDoorFailedExitCode;
  }
}
