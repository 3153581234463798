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

namespace {

// One pause: the prompt, then one key.
struct Pause {
  int position;
  int indent;              // blanks before the prompt
  const char* ansiPrompt;  // blinking on row 23, with its highlight markers
  const char* ansiTail;    // a second blinking piece after it, or nullptr
  const char* plainPrompt;
  int cover;          // blanks over the prompt and the echoed key afterwards
  bool coverCentred;  // else from column 1
};

// The cover runs from column 1 over the echoed key in column 55.
constexpr Pause kPressEnter = {.position = positions::kPressEnter,
                               .indent = 27,
                               .ansiPrompt = "Press <}ENTER}> to Continue",
                               .ansiTail = nullptr,
                               .plainPrompt = "Press <ENTER> to Continue",
                               .cover = 55,
                               .coverCentred = false};
// The door's column count includes the markers, so the tail starts two
// columns after "or"; the centred cover runs over columns 7 to 71, the
// echoed key being in column 64.
constexpr Pause kPressEnterOrExit = {.position = positions::kPressEnterOrExit,
                                     .indent = 20,
                                     .ansiPrompt = "Press <}ENTER}> to Continue or",
                                     .ansiTail = "<}E}> to Exit",
                                     .plainPrompt = "Press <ENTER> to Continue or <E> to Exit",
                                     .cover = 65,
                                     .coverCentred = true};

void pauseForKey(const Pause& pause) {
  PlacePosition(Module::Vantory, pause.position);
  DoorNewLine(1);
  const bool ansi = CallerInfo.AnsiTerminal != 0;
  const int16_t savedRow = CursorRow;
  const int16_t savedCol = CursorCol;
  const std::string pad(static_cast<size_t>(pause.indent), ' ');
  if (ansi) {
    DoorPrint(pad + pause.ansiPrompt, {.fg = 12, .blink = true, .row = 23, .col = 1});
    if (pause.ansiTail != nullptr) DoorPrint(pause.ansiTail, {.fg = 12, .blink = true});
  } else {
    DoorPrint(pad + pause.plainPrompt, {.newline = true});
  }
  DoorInput(1, 0, 10, 0, false);
  if (ansi) {
    DoorPrint(std::string(static_cast<size_t>(pause.cover), ' '),
              {.fg = 12, .row = 23, .col = 1, .centre = pause.coverCentred});
    CursorRow = savedRow;
    CursorCol = savedCol;
  }
}

}  // namespace

void PressEnter() { pauseForKey(kPressEnter); }

void PressEnterOrExit() { pauseForKey(kPressEnterOrExit); }
