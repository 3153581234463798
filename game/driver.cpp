// The game's top level: the start-up order, the command loop of one-key
// commands, and the ending that saves what is left of the visit and hands
// the caller back to the BBS.
#include "bulletin/top_ten.h"
#include "door/door.h"
#include "door/failure_notice.h"
#include "game/accounts.h"
#include "game/caller_notices.h"
#include "game/file_market.h"
#include "game/goal.h"
#include "game/market.h"
#include "game/market_store.h"
#include "game/market_turn.h"
#include "game/market_view.h"
#include "game/screens.h"
#include "game/session.h"
#include "game/trading.h"
#include "platform/clock.h"

QuotePageRecord QuotePage;

const char* const kCreditLine1 = "Tickora V1.1  -  Stock Market Trading For Your Board";
const char* const kCreditLine2 = "Buy Low, Sell High, And Reach $30,000 To Win";

namespace {

// The ending, in its order. Every trade of the visit was committed when it
// was made; what is left is the last player, the player's record's date and
// stock value, and the top-ten update, saved as one where the update stands
// (the list offered next shows it): other nodes share the files, and no
// lock may be held across the caller's answer. A caller refused for want of
// ANSI has no account: no top-ten score is entered and no record is written.
[[noreturn]] void endSession(bool accountLoaded) {
  {
    // A save that fails is told to the caller, and the drop file goes back.
    CallerNotice notice(VisitNotSavedNotice);
    // The save computes the stock value from the files as they are then;
    // no second wait for the lock before it.
    CheckGoal();
    SaveEnding(accountLoaded);
  }
  ShowTopTen("Y");
  CloseUserFile();
  DoorExit("Y");
}

}  // namespace

void SaveEnding(bool accountLoaded) {
  const CommitResult result = Market().EndVisit(accountLoaded);
  if (result.error == 0) return;
  // The list's reading and writing report in the top-ten module.
  if (result.topTenPosition != 0) {
    TrapScope trap(Module::Bltsubs, result.topTenPosition);
    RaiseRuntimeError(result.error);
  }
  RaiseRuntimeError(result.error);
}

void ShowNoAnsiNotice() {
  DoorClearScreen();
  DoorPrint("Your Computer System does not appear to have ANSI Graphics capabilities",
            {.fg = 7, .row = 4, .col = 5});
  DoorPrint("which are employed by this game door.  You must be returned to the BBS!",
            {.fg = 7, .row = 6, .col = 5});
  DoorPrint("To add ANSI Graphics to an MS-DOS system the line DEVICE = ANSI.SYS",
            {.fg = 7, .row = 8, .col = 5});
  DoorPrint("should be added to your CONFIG.SYS file.", {.fg = 7, .row = 10, .col = 5});
  Delay(8);
}

bool RunCommand(const std::string& command) {
  if (command == "A") {
    ShowMenuHelp();
  } else if (command == "R") {
    ResetAccount();
    ShowFinances();
  } else if (command == "Y") {
    ShowYourStocks();
  } else if (command == "M") {
    if (QuotePage.first == 1 && QuotePage.last == 12) {
      QuotePage = {13, 24};
    } else {
      QuotePage = {1, 12};
    }
    ShowQuotes();
  } else if (command == "B") {
    BuyStocks();
    ShowQuotes();
  } else if (command == "S") {
    SellStocks();
    ShowQuotes();
  } else if (command == "G") {
    ShowQuotes();
  } else if (command == "F") {
    ShowFinances();
  } else if (command == "W") {
    ShowMarketStatistics();
  } else if (command == "Q") {
    return false;
  } else if (command == "H") {
    ShowCallerHelp();
  } else {
    DoorClearScreen();
    PressEnter();
  }
  ShowMenu();
  return true;
}

namespace {

// The market and the player file, once the caller's line is open: a market
// that cannot be had is told to the caller.
void openGame() {
  CallerNotice notice(MarketUnreadableNotice);
  if (const std::string problem = ChooseMarketStore(); !problem.empty()) {
    EndVisitTelling(problem, LeagueConfigLine(problem));
  }
  OpenUserFile();
  CallerInfo.FullName = ProperCase(CallerInfo.FullName);
  InitRandomFromEnvironment(ReadClock().seconds);
  QuotePage = {1, 12};
  LoadMarket();
}

}  // namespace

void RunGameSession() {
  CallerInfo.DoorName = "Tickora";
  CallerInfo.DoorVersion = " V1.1";
  BulletinBaseName = "Tickora";
  SessionClock.inactivityLimit = 240;
  DoorStartup();
  TrapScope trap(Module::Tickora);
  ProbeAnsi();
  UseGameJournalRules();
  openGame();
  DoorClearScreen();
  DoorPrint(kCreditLine1, {.fg = 14, .row = 21, .col = 15});
  DoorPrint(kCreditLine2, {.fg = 14, .row = 22, .col = 17});
  Delay(2);
  if (CallerInfo.AnsiTerminal == 0) {
    ShowNoAnsiNotice();
    endSession(false);
  }
  std::string welcome = CallerInfo.ColourGraphics != 0 ? "TICKORA.CLR" : "TICKORA.BBS";
  ShowTextFile(welcome, 1, 1);
  DoorClearScreen();
  LoginPlayer();
  ShowQuotes();
  ShowMenu();
  for (;;) {
    if (CheckGoal()) {
      GoalReached();
      ShowFinances();
      ShowMenu();
    }
    DoorInput(1, 180, 0, 0);
    if (!RunCommand(UpperCase(InputResult))) break;
  }
  endSession(true);
}
