// The sysop's status rows (rows 24 and 25 of the local screen): the caller's
// minutes, the connection and the caller's record, or the key help.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

// A number right-aligned in width columns, with thousands commas when asked;
// a number that does not fit is written in full after "%".
std::string FormatRightAligned(int value, int width, bool commas);
// The times-on count as row 25 shows it.
std::string TimesOnText(int timesOn);

// With the local display on, draws the status rows for the given minute of
// the day, with hhmm as the time of day; RefreshStatusLine for the clock now.
void RefreshStatusLineAt(int nowMinute, std::string_view hhmm);

// With the local display on, paints the status rows anew (the status display
// or the key help, whichever is up) after something on the local screen
// wrote over them, a text file's own clear screen, and leaves the local
// cursor where that left it.
void RepaintStatusRows();
void RefreshStatusLine();
// HOME: the key help on the status rows, or the status rows again.
void ToggleSysopHelp();
