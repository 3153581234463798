// The door's normal end: the closing messages, the drop file written back in
// the format it was read in, and the caller's line given back without hanging
// up.
#include "door/exit.h"

#include <string>

#include "door/caller_clock.h"
#include "door/error_report.h"
#include "door/events.h"
#include "door/output.h"
#include "door/state.h"
#include "dropfiles/drop_files.h"
#include "platform/console.h"
#include "platform/serial.h"
#include "records/caller_info.h"
#include "records/conversions.h"
#include "records/positions.h"

void ShowClosingMessages() {
  DoorNewLine(2);
  const std::string& doorName = CallerInfo.DoorName;
  int indent = ClosingIndent("Thank YOU FOR USING " + doorName);
  DoorPrint(std::string(indent, ' ') + "Thank you for using ^" + doorName + "^",
            {.fg = 14, .newline = true});
  DoorNewLine(1);
  const std::string board = TrimBlanks(DoorConfig.BoardName);
  indent = ClosingIndent("PLEASE WAIT WHILE " + board + " RELOADS.");
  DoorPrint(std::string(indent, ' ') + "Please wait while |" + board + "| reloads.", {.fg = 11});
  DoorPrint(" ", {.newline = true});
  DoorNewLine(2);
  // The caller goes back to the BBS in the terminal's own colours, not in the
  // bright white the last message left: a BBS that writes plain text next
  // (one that ran the door on its own terminal, with --stdio) shows it so.
  if (SessionMode.LocalMode == 0 && CallerInfo.AnsiTerminal != 0) SerialSendString(EscChar + "[0m");
}

int WriteDropFileBack() {
  const DropFileKindEntry* entry = DropFileEntryForKind(CallerInfo.DropFileKind);
  if (entry == nullptr) return 0;
  return entry->write(DoorConfig.DropFilePath, CallerInfo, CurrentSessionTimes()).error;
}

namespace {

void writeDropFile() {
  const DropFileKindEntry* entry = DropFileEntryForKind(CallerInfo.DropFileKind);
  if (entry == nullptr) {
    // The session ended before a drop file was read.
    ConsoleBeep();
    ConsolePrint("Error writing " + DoorConfig.DropFilePath);
    ConsoleNewLine();
    return;
  }
  // A writer's failure is a run-time error; it never has a message to show,
  // and the writers report at position 0.
  if (const int error = WriteDropFileBack(); error != 0) ReportError(error, 0);
}

}  // namespace

int ClosingIndent(std::string_view measuredText) {
  const size_t length = measuredText.size() > 78 ? 78 : measuredText.size();
  return RoundToInt16((80.0 - static_cast<double>(length)) / 2.0);
}

namespace {
bool exiting = false;
}  // namespace

void DoorExit(std::string_view mode) {
  // Something inside the exit asked to end again: end at once.
  if (exiting) EndProgram();
  exiting = true;
  // No handler may run any more (a carrier loss during the closing messages
  // would otherwise start a second exit).
  EventsStop();
  TrapScope trap(Module::Vantory, positions::kExit);

  if (mode == "Y" || mode == "y") ShowClosingMessages();
  writeDropFile();
  if (SessionMode.LocalMode == 0 && SerialIsOpen()) {
    SerialArmCarrierEvent(false);
    SerialClose();
  }
  EndProgram();
}

void DoorExitReset() { exiting = false; }
