// The report screens (quotes, the caller's stocks, finances, market
// statistics), the command menu with its market turn, and the help files.
// Each report clears the screen, draws its title on row 2 and fills rows 3
// to 18; the news bar and the menu follow below it. Every report shows the
// market as it is when it is drawn, other nodes' trades included.
#include "game/screens.h"

#include "door/door.h"
#include "game/accounts.h"
#include "game/goal.h"
#include "game/market.h"
#include "game/market_store.h"
#include "game/market_turn.h"
#include "game/market_view.h"
#include "game/session.h"

namespace {

std::string num(int16_t value) { return NumberText(value); }
std::string num(int32_t value) { return NumberText(value); }

struct MenuItem {
  int row;
  int col;
  const char* text;
};

constexpr MenuItem kMenu[] = {
    {20, 30, "Menu <A>ssistance"}, {20, 57, "<R>eset Account"}, {21, 2, "<G>et Quotes"},
    {21, 30, "<M>ore Quotes"},     {21, 57, "<H>elp"},          {22, 2, "<Y>our Stocks"},
    {22, 30, "<S>ell Stocks"},     {22, 57, "<B>uy Stocks"},    {23, 2, "Your <F>inances"},
    {23, 30, "Market <W>atch"},    {23, 57, "<Q>uit"},
};

}  // namespace

void DrawScreenTitle(const std::string& title) {
  // Above the title, what the caller must know of the market drawn below
  // it (a league's market that cannot be reached, and how old the one shown
  // is); nothing for the market as it is now.
  if (const std::string notice = Market().MarketNotice(); !notice.empty()) {
    DoorPrint(notice, {.fg = 12, .row = 1, .col = 1});
  }
  DoorPrint("* " + title + " *", {.fg = 15, .row = 2, .col = 2});
}

void ShowQuotes() {
  RefreshMarket();
  DoorClearScreen();
  DrawScreenTitle("Stock Quotes Screen");
  DoorPrint("                               You    Gain       Total     Shares",
            {.fg = 14, .row = 3, .col = 1, .newline = true});
  DoorPrint("Stock    High   Low    Quote   Own    or Loss    Owners    Available   Stock",
            {.fg = 14, .row = 4, .col = 1, .newline = true});
  DoorPrint("------   -----  -----  -----  ------  --------   ------    ---------   ------",
            {.fg = 12, .row = 5, .col = 1, .newline = true});
  int row = 6;
  for (int k = QuotePage.first; k <= QuotePage.last; ++k, ++row) {
    const StockEntry& stock = StockTable[k];
    DoorPrint(stock.name, {.fg = 7, .row = row, .col = 1});
    DoorPrint(num(stock.high), {.fg = 13, .row = row, .col = 9});
    DoorPrint(num(stock.low), {.fg = 13, .row = row, .col = 16});
    DoorPrint(num(stock.quote), {.fg = 7, .row = row, .col = 23});
    if (PlayerAccount.holdings[k].shares > 0) {
      DoorPrint(num(PlayerAccount.holdings[k].shares), {.fg = 14, .row = row, .col = 30});
      DoorPrint(num(HoldingGain(k)), {.fg = 14, .row = row, .col = 39});
    }
    DoorPrint(num(stock.owners), {.fg = 7, .row = row, .col = 50});
    DoorPrint(num(stock.available), {.fg = 7, .row = row, .col = 60});
    DoorPrint(stock.name, {.fg = 7, .row = row, .col = 72});
  }
}

void ShowMenu() {
  MarketTurn();
  for (const MenuItem& item : kMenu)
    DoorPrint(item.text, {.fg = 12, .row = item.row, .col = item.col});
}

void ShowYourStocks() {
  RefreshMarket();
  DoorClearScreen();
  PlayerAccount.companyCount = 0;
  DrawScreenTitle("Stock Report For " + CallerInfo.FullName);
  DoorPrint("                   Shares                      Gain",
            {.fg = 10, .row = 3, .col = 1, .newline = true});
  DoorPrint("Stock      Quote    Owned     Value    Cost    or loss    News",
            {.fg = 10, .row = 4, .col = 1, .newline = true});
  DoorPrint("-----      -----    -----     -----    -----   -------    --------",
            {.fg = 4, .row = 5, .col = 1, .newline = true});
  int row = 6;
  for (int k = 1; k <= kStockCount; ++k) {
    const Holding& holding = PlayerAccount.holdings[k];
    if (holding.shares <= 0) continue;
    const StockEntry& stock = StockTable[k];
    PlayerAccount.companyCount = Checked16(static_cast<long long>(PlayerAccount.companyCount) + 1);
    DoorPrint(stock.name, {.fg = 14, .row = row, .col = 1});
    DoorPrint(num(stock.quote), {.fg = 14, .row = row, .col = 11});
    DoorPrint(num(holding.shares), {.fg = 14, .row = row, .col = 20});
    DoorPrint(num(Checked32(static_cast<long long>(holding.shares) * stock.quote)),
              {.fg = 14, .row = row, .col = 31});
    DoorPrint(num(holding.cost), {.fg = 14, .row = row, .col = 40});
    DoorPrint(num(HoldingGain(k)), {.fg = 14, .row = row, .col = 49});
    DoorPrint(NewsText(k), {.fg = 14, .row = row, .col = 59});
    ++row;
  }
}

void ShowFinances() {
  RefreshMarket();
  DoorClearScreen();
  DrawScreenTitle("Your Finances");
  CheckGoal();
  DrawBox(4, 8, 13, 62, 2, 12, 0, 0, 0, 32, 0, CallerInfo.FullName + "'s Finances");
  const PlayerAccountRecord& account = PlayerAccount;
  DoorPrint("Value of Stocks Owned: $" + num(account.stockValue) + " for" +
                num(account.companyCount) + " stocks",
            {.fg = 13, .row = 6, .col = 11});
  DoorPrint("Total Cash: $" + num(account.cash), {.fg = 14, .row = 7, .col = 22});
  DoorPrint("--------------------", {.fg = 6, .row = 8, .col = 35, .newline = true});
  DoorPrint(
      "Net Worth: $" + num(Checked32(static_cast<long long>(account.cash) + account.stockValue)),
      {.fg = 13, .row = 9, .col = 23});
  DoorPrint("Your Skill Level Is" + num(account.skillLevel), {.fg = 14, .row = 11, .col = 22});
  DoorPrint(
      "You Are $" + num(Checked32(30000LL - account.stockValue - account.cash)) + " From Your Goal",
      {.fg = 14, .row = 16, .col = 20});
}

void ShowMarketStatistics() {
  RefreshMarket();
  DoorClearScreen();
  DrawScreenTitle("Market Statistics Screen");
  int32_t value = MarketValue();
  double average = AverageSharePrice();
  int32_t trades = TotalTrades();
  std::string direction = MarketDirectionText() + num(MarketDifference());
  DoorPrint("Total Market Value: $", {.fg = 10, .row = 5, .col = 5});
  DoorPrint(num(value), {.fg = 10, .row = 5, .col = 27});
  DoorPrint("The BBS Market Is " + direction, {.fg = 14, .row = 7, .col = 5});
  DoorPrint("The Average Share Price: $", {.fg = 15, .row = 9, .col = 5});
  DoorPrint(NumberTextDouble(average), {.fg = 15, .row = 9, .col = 31});
  DoorPrint("Total Tickora Transactions:", {.fg = 14, .row = 11, .col = 5});
  DoorPrint(num(trades), {.fg = 14, .row = 11, .col = 35});
  DoorPrint("This Is Tickora Session Number ", {.fg = 10, .row = 13, .col = 5});
  DoorPrint(num(MarketHeader.sessionNumber), {.fg = 10, .row = 13, .col = 37});
  DoorPrint(
      "On a scale of 1 to 10 this session's ^Volatility Rating^ is " + MarketHeader.volatilityText,
      {.fg = 14, .blink = true, .row = 15, .col = 5});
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
