// The game's top level: the session driver, its command loop and ending,
// and the values the driver keeps for the whole visit.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

// First and last stock of the quotes screen (1-12 or 13-24).
struct QuotePageRecord {
  int16_t first = 1;
  int16_t last = 12;
};
extern QuotePageRecord QuotePage;

// Runs one visit from the door's start-up to DoorExit; never returns.
[[noreturn]] void RunGameSession();

// The two credit lines of the start-up screen.
extern const char* const kCreditLine1;
extern const char* const kCreditLine2;

// The four-line notice for a caller without ANSI, then 8 seconds.
void ShowNoAnsiNotice();

// The ending's save (the market store's end of the visit); a failure is
// raised where the step that failed reports it.
void SaveEnding(bool accountLoaded);

// Runs the menu command of an upper-cased key, then redraws the menu;
// false for "Q", which draws nothing.
bool RunCommand(const std::string& command);
