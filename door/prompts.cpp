// The two ready-made pauses on the bottom text row: PressEnter, and
// PressEnterOrExit between the pages of a text file. ANSI callers get a
// blinking prompt on row 23 that is wiped again afterwards; other callers an
// ordinary line.
#include "door/prompts.h"

#include <string>

#include "door/error_report.h"
#include "door/input.h"
#include "door/output.h"
#include "door/state.h"
#include "records/caller_info.h"
#include "records/positions.h"

void PressEnter() {
  PlacePosition(Module::Vantory, positions::kPressEnter);
  DoorNewLine(1);
  const bool ansi = CallerInfo.AnsiTerminal != 0;
  const int16_t savedRow = CursorRow;
  const int16_t savedCol = CursorCol;
  const std::string pad(27, ' ');
  if (ansi)
    DoorPrint(pad + "Press <}ENTER}> to Continue", {.fg = 12, .blink = true, .row = 23, .col = 1});
  else
    DoorPrint(pad + "Press <ENTER> to Continue", {.newline = true});
  DoorInput(1, 0, 10, 0, false);
  if (ansi) {
    // Covers the prompt and the echoed key in column 55.
    DoorPrint(std::string(55, ' '), {.fg = 12, .row = 23, .col = 1});
    CursorRow = savedRow;
    CursorCol = savedCol;
  }
}

void PressEnterOrExit() {
  PlacePosition(Module::Vantory, positions::kPressEnterOrExit);
  DoorNewLine(1);
  const bool ansi = CallerInfo.AnsiTerminal != 0;
  const int16_t savedRow = CursorRow;
  const int16_t savedCol = CursorCol;
  const std::string pad(20, ' ');
  if (ansi) {
    DoorPrint(pad + "Press <}ENTER}> to Continue or",
              {.fg = 12, .blink = true, .row = 23, .col = 1});
    // The door's column count includes the markers, so this starts two
    // columns after "or".
    DoorPrint("<}E}> to Exit", {.fg = 12, .blink = true});
  } else {
    DoorPrint(pad + "Press <ENTER> to Continue or <E> to Exit", {.newline = true});
  }
  DoorInput(1, 0, 10, 0, false);
  if (ansi) {
    // Centred: columns 7 to 71, over the prompt and the echoed key in column 64.
    DoorPrint(std::string(65, ' '), {.fg = 12, .row = 23, .centre = true});
    CursorRow = savedRow;
    CursorCol = savedCol;
  }
}
