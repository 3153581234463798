// Run-time failures: every failure is raised where it happens with its error
// number and goes to the trap of the innermost running operation that armed
// one, with that module's last placed position number. The trap reports
// through ReportError, which logs to VANTORY.ERR and ends the program. Nothing
// recovers from a failure, so nothing needs to unwind.
#pragma once

#include <string>
#include <string_view>

enum class Module { Tickora, Vantory, Display, Boxit, Bltsubs, Getsys, Putsys };

// Places a position number in a module (the number a failure in that module
// reports until the next placement).
void PlacePosition(Module module, int position);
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

// The text of an error number ("Undefined error" when not in the table).
std::string ErrorText(int errorNumber);

// The line ReportError appends to the error log (without its line end).
std::string ReportErrorLogLine(int errorNumber, int position, const std::string& date,
                               const std::string& time);
// The line DoorExit appends for a pending error (without its line end).
std::string PendingErrorLogLine(int errorNumber, int position, const std::string& date,
                                const std::string& time);

// Positions of the steps that run before the caller's connection is set up
// (the configuration file and the first drop-file openings): a report from
// one of them switches the session to local mode.
bool ReportSwitchesToLocal(int position);

// The last run-time error that was noted without ending the program; DoorExit
// logs it when its code is not 0.
extern int PendingErrorCode;
extern int PendingErrorPosition;

// Big letters on the local screen only, 8x8 cells per character. An empty
// block means character 219.
void BigText(std::string_view text, std::string_view block, int row, int col, int attribute);

// Ends the process with exit code 0 after closing the open files, giving the
// line back and restoring the local terminal. Used by DoorExit, ReportError
// and the start-up's own refusals.
[[noreturn]] void EndProgram();
