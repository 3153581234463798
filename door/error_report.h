// Run-time failures: every failure is raised where it happens with its error
// number and goes to the trap of the innermost running operation that armed
// one, with that module's last placed position number. The trap reports
// through ReportError, which logs to VANTORY.ERR and ends the program. Nothing
// recovers from a failure: the ending unwinds to the top of the program.
#pragma once

#include <string>
#include <string_view>

enum class Module { Tickora, Vantory, Display, Boxit, Bltsubs, Getsys, Putsys };

// Places a position number in a module (the number a failure in that module
// reports until the next placement).
void PlacePosition(Module module, int position);
// The position number last placed in a module (for a failure that is logged
// where the game lives through it).
int PlacedPosition(Module module);

// Arms a module's trap for the lifetime of the scope (the innermost armed trap
// takes a failure). Optionally places a position on entry.
class TrapScope {
 public:
  explicit TrapScope(Module module);
  TrapScope(Module module, int position);
  ~TrapScope();
  TrapScope(const TrapScope&) = delete;
  TrapScope& operator=(const TrapScope&) = delete;

 private:
  int saved_;
};

// Raises a run-time failure with an error number of the table. Never returns.
[[noreturn]] void RaiseRuntimeError(int errorNumber);
// Shorthand for a platform function's result: raises when it is not 0.
inline void CheckDos(int errorNumber) {
  if (errorNumber != 0) RaiseRuntimeError(errorNumber);
}

// Reports on the local screen, logs, gives the port back and ends the program.
[[noreturn]] void ReportError(int errorNumber, int position);

// Appends the line ReportError would to the error log, and goes on: a
// failure the program survives (nothing of it was made) is still told to the
// sysop.
void LogRuntimeError(int errorNumber, int position);

// The text of an error number ("Undefined error" when not in the table).
std::string ErrorText(int errorNumber);

// The line ReportError appends to the error log (without its line end).
std::string ReportErrorLogLine(int errorNumber, int position, const std::string& date,
                               const std::string& time);
// Positions of the steps that run before the caller's connection is set up
// (the configuration file and the first drop-file openings): a report from
// one of them switches the session to local mode.
bool ReportSwitchesToLocal(int position);

// Big letters on the local screen only, 8x8 cells per character. An empty
// block means character 219.
void BigText(std::string_view text, std::string_view block, int row, int col, int attribute);

// Every ending of the program (DoorExit, ReportError, the start-up's own
// refusals) throws a ProgramEnd once its own work is done. Nothing catches it
// but the top of the program (RunDoorProgram), so the stack unwinds, every
// owner closes what it holds, and the program ends with exit code 0.
struct ProgramEnd {};
[[noreturn]] void EndProgram();

// Runs a door program's session and ends it: whether the session returns or
// ends the program, the sysop sees the last screen before the terminal is
// given back, the line is given back without hanging up, and the answer is
// the exit code: 0, or kDoorFailedExitCode when an exception other than a
// ProgramEnd reached it (it is logged, and the drop file written back).
int RunDoorProgram(void (*session)());
// The exit code of a door that failed in a way none of its endings covers.
constexpr int kDoorFailedExitCode = 1;

// The module's bookkeeping back to its start: no position placed, no trap
// armed, no report under way (tests).
void ErrorReportReset();
