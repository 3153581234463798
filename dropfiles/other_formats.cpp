// Drop-file kinds whose readers are not built yet: the start-up recognises
// their names, and the session ends as for a drop file that cannot be read.
// Replaced by the real readers and writers.
#include "door/door.h"
#include "dropfiles/drop_files.h"
#include "platform/console.h"

namespace {
[[noreturn]] void cannotRead() {
  ConsoleBeep();
  ConsoleColor(7, 0);
  ConsoleNewLine();
  ConsolePrint("Error reading " + DoorConfig.DropFilePath);
  ConsoleNewLine();
  ConsolePrint("This kind of drop file is not supported yet.");
  ConsoleNewLine();
  WaitSecondsOrKey(3);
  EndProgram();
}
}  // namespace

void ReadPcboardSys() { cannotRead(); }
void ReadUsersSys() { cannotRead(); }
void ReadCallinfoBbs() { cannotRead(); }
void ReadDorinfoDef() { cannotRead(); }
void ReadChainTxt() { cannotRead(); }
void ReadSfdoorsDat() { cannotRead(); }
void WritePcboardSys() {}
void WriteUsersSys() {}
void WriteCallinfoBbs() {}
void WriteDorinfoDef() {}
void WriteChainTxt() {}
void WriteSfdoorsDat() {}
