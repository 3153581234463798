// The report screens, the command menu and the help files.
#pragma once

#include <string>

// "* " + title + " *" in white at row 2, column 2.
void DrawScreenTitle(const std::string& title);
void ShowQuotes();
// One market turn, then the menu lines.
void ShowMenu();
// The caller's holdings; recounts the company count.
void ShowYourStocks();
void ShowFinances();
void ShowMarketStatistics();
void ShowMenuHelp();
void ShowCallerHelp();
