// The report screens (quotes, the caller's stocks, finances, market
// statistics), the command menu with its market turn, and the help files.
// Each report clears the screen, draws its title on row 2 and fills rows 3
// to 18; the news bar and the menu follow below it.
#include "game/screens.h"

#include "door/door.h"
#include "game/accounts.h"
#include "game/goal.h"
#include "game/market.h"
#include "game/market_turn.h"
#include "game/session.h"

namespace {

void at(const std::string& text, int fg, int row, int col) { DoorPrint(text, fg, 0, 0, 0, row, col, 0, 0, 0); }
void line(const std::string& text, int fg, int row) { DoorPrint(text, fg, 0, 0, 0, row, 1, 1, 0, 0); }

std::string num(int16_t value) { return NumberText(value); }
std::string num(int32_t value) { return NumberText(value); }

struct MenuItem {
  int row;
  int col;
  const char* text;
};

constexpr MenuItem kMenu[] = {
    {20, 30, "Menu <A>ssistance"}, {20, 57, "<R>eset Account"},
    {21, 2, "<G>et Quotes"},       {21, 30, "<M>ore Quotes"},  {21, 57, "<H>elp"},
    {22, 2, "<Y>our Stocks"},      {22, 30, "<S>ell Stocks"},  {22, 57, "<B>uy Stocks"},
    {23, 2, "Your <F>inances"},    {23, 30, "Market <W>atch"}, {23, 57, "<Q>uit"},
};

}  // namespace

void DrawScreenTitle(const std::string& title) { at("* " + title + " *", 15, 2, 2); }

void ShowQuotes() {
  DoorClearScreen();
  DrawScreenTitle("Stock Quotes Screen");
  line("                               You    Gain       Total     Shares", 14, 3);
  line("Stock    High   Low    Quote   Own    or Loss    Owners    Available   Stock", 14, 4);
  line("------   -----  -----  -----  ------  --------   ------    ---------   ------", 12, 5);
  int row = 6;
  for (int k = QuotePage.first; k <= QuotePage.last; ++k, ++row) {
    const StockEntry& stock = StockTable[k];
    at(stock.name, 7, row, 1);
    at(num(stock.high), 13, row, 9);
    at(num(stock.low), 13, row, 16);
    at(num(stock.quote), 7, row, 23);
    if (PlayerAccount.holdings[k].shares > 0) {
      at(num(PlayerAccount.holdings[k].shares), 14, row, 30);
      at(num(HoldingGain(k)), 14, row, 39);
    }
    at(num(stock.owners), 7, row, 50);
    at(num(stock.available), 7, row, 60);
    at(stock.name, 7, row, 72);
  }
}

void ShowMenu() {
  MarketTurn();
  for (const MenuItem& item : kMenu) at(item.text, 12, item.row, item.col);
}

void ShowYourStocks() {
  DoorClearScreen();
  PlayerAccount.companyCount = 0;
  DrawScreenTitle("Stock Report For " + CallerInfo.FullName);
  line("                   Shares                      Gain", 10, 3);
  line("Stock      Quote    Owned     Value    Cost    or loss    News", 10, 4);
  line("-----      -----    -----     -----    -----   -------    --------", 4, 5);
  int row = 6;
  for (int k = 1; k <= kStockCount; ++k) {
    const Holding& holding = PlayerAccount.holdings[k];
    if (holding.shares <= 0) continue;
    const StockEntry& stock = StockTable[k];
    PlayerAccount.companyCount = Checked16(static_cast<long long>(PlayerAccount.companyCount) + 1);
    at(stock.name, 14, row, 1);
    at(num(stock.quote), 14, row, 11);
    at(num(holding.shares), 14, row, 20);
    at(num(Checked32(static_cast<long long>(holding.shares) * stock.quote)), 14, row, 31);
    at(num(holding.cost), 14, row, 40);
    at(num(HoldingGain(k)), 14, row, 49);
    at(NewsText(k), 14, row, 59);
    ++row;
  }
}

void ShowFinances() {
  DoorClearScreen();
  DrawScreenTitle("Your Finances");
  CheckGoal();
  DrawBox(4, 8, 13, 62, 2, 12, 0, 0, 0, 32, 0, CallerInfo.FullName + "'s Finances");
  const PlayerAccountRecord& account = PlayerAccount;
  at("Value of Stocks Owned: $" + num(account.stockValue) + " for" + num(account.companyCount) + " stocks", 13, 6,
     11);
  at("Total Cash: $" + num(account.cash), 14, 7, 22);
  DoorPrint("--------------------", 6, 0, 0, 0, 8, 35, 1, 0, 0);
  at("Net Worth: $" + num(Checked32(static_cast<long long>(account.cash) + account.stockValue)), 13, 9, 23);
  at("Your Skill Level Is" + num(account.skillLevel), 14, 11, 22);
  at("You Are $" + num(Checked32(30000LL - account.stockValue - account.cash)) + " From Your Goal", 14, 16, 20);
}

void ShowMarketStatistics() {
  DoorClearScreen();
  DrawScreenTitle("Market Statistics Screen");
  int32_t value = MarketValue();
  double average = AverageSharePrice();
  int32_t trades = TotalTrades();
  std::string direction = MarketDirectionText() + num(MarketDifference());
  at("Total Market Value: $", 10, 5, 5);
  at(num(value), 10, 5, 27);
  at("The BBS Market Is " + direction, 14, 7, 5);
  at("The Average Share Price: $", 15, 9, 5);
  at(NumberTextDouble(average), 15, 9, 31);
  at("Total Tickora Transactions:", 14, 11, 5);
  at(num(trades), 14, 11, 35);
  at("This Is Tickora Session Number ", 10, 13, 5);
  at(num(MarketHeader.sessionNumber), 10, 13, 37);
  DoorPrint("On a scale of 1 to 10 this session's ^Volatility Rating^ is " + MarketHeader.volatilityText, 14, 0, 1,
            0, 15, 5, 0, 0, 0);
}

void ShowMenuHelp() {
  DoorClearScreen();
  std::string name = "MENU.HLP";
  ShowTextFile(name, 1, 1);
  DoorClearScreen();
}

void ShowCallerHelp() {
  std::string name = "caller.hlp";
  ShowTextFile(name, 1, 1);
  DoorClearScreen();
}
