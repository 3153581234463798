// Showing a text file to the caller and on the local screen, and the one
// ANSI probe of the session.
//
// A file whose first line saves the cursor position is an ANSI screen and is
// sent in one piece; any other file goes line by line in pages of 21 lines
// with a prompt between pages. The local copy goes through the console
// device, whose ANSI interpreter renders ANSI screens for the sysop.
#include "door/text_file.h"

#include <string>
#include <string_view>
#include <vector>

#include "door/error_report.h"
#include "door/events.h"
#include "door/output.h"
#include "door/prompts.h"
#include "door/state.h"
#include "door/status_line.h"
#include "platform/console.h"
#include "platform/files.h"
#include "platform/serial.h"
#include "records/caller_info.h"
#include "records/conversions.h"
#include "records/positions.h"

namespace {

// DOS file names, drive and path included, stop at 79 characters.
constexpr size_t kDosPathLimit = 79;
constexpr int kPageLines = 21;

bool remote() { return SessionMode.LocalMode == 0; }
bool localDisplay() { return CallerInfo.LocalDisplay != 0; }

// The sysop sees the screen on the caller's rows: the local copy gets no
// line end the caller does not get (after a screen that ends on row 22 it
// would scroll the local text area a row up, and the top of the screen off
// an 80x24 terminal).
void sendAnsiScreen(const std::vector<std::string>& lines) {
  std::string joined;
  for (const std::string& line : lines) joined += line;
  if (localDisplay()) ConsoleDeviceWrite(joined);
  if (remote()) SerialSendString(joined + std::string(1, '\0'));
}

void sendPlainLines(const std::vector<std::string>& lines) {
  int page = 1;
  for (const std::string& line : lines) {
    if (localDisplay()) ConsoleDeviceWrite(line + CrLf);
    if (remote()) SerialSendString(line + std::string(1, '\0') + CrLf);
    CursorRow = static_cast<int16_t>(CursorRow + 1);
    CursorCol = 1;
    if (++page == kPageLines + 1) {
      PressEnterOrExit();
      if (UpperCase(InputResult) == "E") return;
      page = 1;
      DoorClearScreen();
    }
  }
}

}  // namespace

bool FileExists(std::string_view name) {
  if (name.empty()) return false;
  return FileOpensForReading(name.substr(0, kDosPathLimit));
}

void ShowTextFile(std::string& name, int pauseAfter, int clearFirst) {
  PlacePosition(Module::Vantory, positions::kTextFile);
  name = TrimBlanks(name);
  if (!FileExists(name)) {
    DoorNewLine(1);
    DoorPrint("File not found!", {.fg = 12, .beep = true, .newline = true, .centre = true});
    Delay(2);
    return;
  }

  if (clearFirst == 1)
    DoorClearScreen();
  else
    DoorPrint("", {.row = 1, .col = 1});

  PlacePosition(Module::Vantory, positions::kTextFileRead);
  std::vector<std::string> lines;
  CheckDos(ReadDosTextLines(name, lines));

  PlacePosition(Module::Vantory, positions::kTextFileKind);
  const bool ansiScreen = !lines.empty() && lines.front().find(EscChar + "[s") != std::string::npos;

  PlacePosition(Module::Vantory, positions::kTextFileSend);
  if (ansiScreen)
    sendAnsiScreen(lines);
  else
    sendPlainLines(lines);
  // Closing the console device ends any sequence the file left unfinished.
  ConsoleDeviceReset();
  // A clear screen of the file's own wiped the status rows with the rest.
  RepaintStatusRows();

  if (pauseAfter == 1) PressEnter();
}

// The probe listens this long for the caller's terminal to answer, and no
// longer than it takes the answer to come: a terminal answers within a few
// milliseconds, one that never answers costs the whole window.
constexpr int kProbeSeconds = 2;

void ProbeAnsi() {
  PlacePosition(Module::Vantory, positions::kAnsiProbe);
  if (!remote()) {
    CallerInfo.AnsiTerminal = -1;
    return;
  }
  SerialFlush();
  SerialSendString(EscChar + "[6n");
  // The report (ESC [ row ; col R) is taken to its final byte, which may
  // come in a later piece than the "[": what the caller types after it is
  // the caller's, and must not find the report's rest before it.
  bool bracket = false;
  const bool whole = WaitSecondsFor(kProbeSeconds, [&bracket] {
    while (SerialDataWaiting() != 0) {
      const int byte = SerialReadByte();
      if (!bracket) {
        bracket = byte == '[';
      } else if (byte >= '@' && byte <= '~') {
        return true;
      }
    }
    return false;
  });
  if (whole || bracket) {
    CallerInfo.AnsiTerminal = -1;
    SerialFlush();
  }
}
