// The door's start-up: the local view and signals, the constant strings and
// the start time, the command line, the configuration file, the drop file
// (its reader chosen by the end of its name), local or remote mode, the sysop
// keys, the 30-second timer and the caller's line (door/line_choice.h).
#include "door/startup.h"

#include "door/caller_clock.h"
#include "door/error_report.h"
#include "door/events.h"
#include "door/failure_notice.h"
#include "door/line_choice.h"
#include "door/lock_wait.h"
#include "door/output.h"
#include "door/state.h"
#include "door/status_line.h"
#include "dropfiles/drop_files.h"
#include "platform/clock.h"
#include "platform/console.h"
#include "platform/files.h"
#include "platform/keyboard.h"
#include "platform/serial.h"
#include "platform/view.h"
#include "platform/wait.h"
#include "records/caller_info.h"
#include "records/conversions.h"
#include "records/positions.h"

namespace {

constexpr size_t kConfigFileLines = 4;

// What a caller on a line the command line names is told when the door
// cannot start for want of its configuration or drop file: a BBS that starts
// the door on every node reaches this on a node nobody set up.
constexpr const char* kNotSetUpLine = "Sorry, this door is not set up for this node.";

std::string notSetUpLine(int) { return kNotSetUpLine; }

constexpr HotKey kSysopKeys[] = {HotKey::F3, HotKey::F4,  HotKey::F5,   HotKey::F7,  HotKey::F8,
                                 HotKey::F9, HotKey::F10, HotKey::AltX, HotKey::AltN};

[[noreturn]] void noConfigurationFile() {
  TellCallerOfFailure(0);
  ConsoleClsAll();
  ConsoleBeep();
  BigText("ERROR!", "\xDB", 8, 20, 12);
  ConsoleLocate(20, 20);
  ConsolePrint("No Configuration file has been specified!");
  WaitSecondsOrKey(5);
  EndProgram();
}

[[noreturn]] void configurationError() {
  PlacePosition(Module::Vantory, positions::kConfigError);
  TellCallerOfFailure(0);
  ConsoleBeep();
  ConsoleNewLine();
  ConsolePrint("Configuration error!  You must specify the path to one of the following:");
  ConsoleNewLine();
  ConsolePrint("USER.SYS, PCBOARD.SYS, DOOR.SYS, CALLINFO.BBS, USERINFO.DAT,");
  ConsoleNewLine();
  ConsolePrint("DORINFOx.DEF, SFDOORS.DAT or CHAIN.TXT.");
  ConsoleNewLine();
  Delay(2);
  EndProgram();
}

void readConfigurationFile(const std::string& path) {
  PlacePosition(Module::Vantory, positions::kConfigFile);
  // Lines after the four the file must have are never split off.
  std::vector<std::string> lines;
  CheckDos(ReadDosTextLines(path, lines, kConfigFileLines));
  // Fewer than the four lines the file must have: reading went past its end.
  if (!TakeConfigLines(lines, DoorConfig.DropFilePath, DoorConfig.BoardName)) {
    RaiseRuntimeError(62);
  }
}

// Tells the sysop and ends the program as a reader's result asks; returns
// when the drop file was read.
void endAfterFailedRead(const DropFileResult& result) {
  if (result.error != 0) ReportError(result.error, result.position);
  if (!result.message.empty()) {
    TellCallerOfFailure(0);
    if (result.colour != DropFileResult::kConsoleColour) ConsoleColor(result.colour, 0);
    ConsoleBeep();
    ConsolePrint(result.message);
    ConsoleNewLine();
    WaitSecondsOrKey(result.waitSeconds);
    EndProgram();
  }
  if (result.endSilently) EndProgram();
}

void readDropFile() {
  const DropFileKindEntry* entry = DropFileEntryForPath(DoorConfig.DropFilePath);
  if (entry == nullptr) configurationError();
  PlacePosition(Module::Vantory, entry->nameTest.position);
  endAfterFailedRead(entry->read(DoorConfig.DropFilePath, CallerInfo));
}

// The session's clock starts now, and so does the wait for the caller's
// first key.
void startSessionClock() {
  SessionClock.timeAdjustment = 0;
  const ClockReading now = ReadClock();
  SessionClock.startMinute = static_cast<int16_t>(now.minuteOfDay);
  LastActivity = static_cast<float>(now.seconds);
}

// Opens the caller's line the start-up chose.
void openCallerLine(const LineChoice& line, bool stdioOpen) {
  // A line that cannot be had, of whatever kind, is the port that would not
  // open: "Device unavailable".
  if ((line.kind == LineKind::Stdio && !stdioOpen) || !OpenCallerLine(line, DoorConfig.IrqLine)) {
    RaiseRuntimeError(68);
  }
  SerialSetUtf8(DoorOptions.utf8);
  // A send held up by the caller's XOFF waits no longer than the
  // caller's time and the inactivity limit allow.
  SerialSetStallDeadline(SecondsUntilSessionLimit);
  // The caller's line is never the local keyboard.
  ViewAvoidDevice(SerialPollFd());
  SerialArmCarrierEvent(true);
}

}  // namespace

CommandLineSettings ParseCommandLine(std::string_view argumentText) {
  size_t start = 0;
  while (start < argumentText.size() && argumentText[start] == ' ') ++start;
  const std::string text = UpperCase(argumentText.substr(start));

  CommandLineSettings settings;
  const size_t slash = text.find('/');
  if (slash != std::string::npos) {
    settings.irqLine = RoundToInt16(NumberValue(text.substr(slash + 1, 1)));
  }
  const size_t blank = text.find(' ');
  settings.configPath = TrimBlanks(blank == std::string::npos ? text : text.substr(0, blank + 1));
  return settings;
}

bool TakeConfigLines(const std::vector<std::string>& lines, std::string& dropFilePath,
                     std::string& boardName) {
  if (lines.size() < 4) return false;
  dropFilePath = UpperCase(TrimBlanks(lines[0]));
  boardName = TrimBlanks(lines[1]);
  return true;
}

void DoorStartup() {
  // The caller on standard input and output leaves the door no terminal of
  // its own: no view, no local keyboard. Whether those descriptors are open
  // is known only before anything is opened (the signal pipe below would take
  // a closed one's number).
  const bool callerOnStdio = DoorOptions.line == CallerLineKind::Stdio;
  const bool stdioOpen = callerOnStdio && StandardDescriptorsOpen();
  if (!callerOnStdio) ViewOpen();
  InstallSignalHandling();
  PlacePosition(Module::Vantory, positions::kStartup);

  // The sysop keys stay off until the caller's record is complete.
  for (HotKey key : kSysopKeys) HotKeyEnable(key, false);
  startSessionClock();

  TrapScope trap(Module::Vantory);
  {
    StartupNotice notice(notSetUpLine, stdioOpen);
    const CommandLineSettings settings = ParseCommandLine(CommandLineText);
    DoorConfig.IrqLine = settings.irqLine;
    if (settings.configPath.empty()) noConfigurationFile();
    readConfigurationFile(settings.configPath);
    readDropFile();
  }
  NoteDropFileRead();
  // What a door killed while it wrote the drop file back left beside it.
  RemoveDropFileTemporaries(CallerInfo.DropFileKind, DoorConfig.DropFilePath);

  // Every reader tells a local session by the speed "LOCAL". A line given on
  // the command line makes the session remote whatever the drop file says;
  // the record keeps what the file said, so it is written back as it was.
  CallerInfo.LocalMode = CallerInfo.ConnectSpeed == "LOCAL" ? 1 : 0;
  const LineChoice line = ChooseCallerLine(DoorOptions, CallerInfo);
  SessionMode.LocalMode = line.kind == LineKind::Local ? 1 : 0;
  for (HotKey key : kSysopKeys) HotKeyEnable(key, true);
  TimerArm(true);

  if (SessionMode.LocalMode != 1) openCallerLine(line, stdioOpen);
  InstallLockHooks();
  DoorClearScreen();
}
