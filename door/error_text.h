// The texts of the run-time error numbers, as the error report and the
// sysop's log name them.
#pragma once

#include <string>

// The text of an error number ("Undefined error" when not in the table).
std::string ErrorText(int errorNumber);
