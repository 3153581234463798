// Buying and selling stocks. Each dialogue is a loop: the trade screen, a
// stock number, its checks, a share count, its checks, the trade, and the
// screen again; a zero answer leaves it. Trades move cash and shares between
// the caller's account and the market at the quote the caller chose at, with
// no fee.
//
// Other nodes trade in the same market while the caller types. The trade
// screen shows the market as it is when it is drawn, the caller's answers
// are checked against that, and the trade is then made by the market store,
// which checks it all again on the market as it is at that moment and makes
// it only at the quote the caller chose at. What the store refuses (another
// node was first) is told on the trade screen drawn again from the market
// as it is now.
#include "game/trading.h"

#include <algorithm>

#include "door/door.h"
#include "game/accounts.h"
#include "game/goal.h"
#include "game/market.h"
#include "game/market_rules.h"
#include "game/market_store.h"
#include "game/market_turn.h"
#include "game/market_view.h"
#include "game/numbers.h"
#include "game/screens.h"
#include "game/session.h"

namespace {

constexpr float kPromptTimeout = 180;

void clearMessageRow(int blanks) {
  std::string text(static_cast<size_t>(blanks), ' ');
  CentreMessage(text);
  DoorPrint(text, {.fg = 10, .row = 21, .centre = true});
}

// Names longer than the column are cut so they do not run into the quotes.
std::string tradeScreenName(const std::string& name) { return name.substr(0, 7); }

void tradeScreenHalf(int k, int row, int numberCol, int nameCol, int quoteCol, int ownCol,
                     int availCol) {
  const StockEntry& stock = StockTable[k];
  DoorPrint(NumberText(static_cast<int16_t>(k)), {.fg = 7, .row = row, .col = numberCol});
  DoorPrint(tradeScreenName(stock.name), {.fg = 12, .row = row, .col = nameCol});
  DoorPrint(NumberText(stock.quote), {.fg = 12, .row = row, .col = quoteCol});
  DoorPrint(NumberText(PlayerAccount.holdings[k].shares), {.fg = 12, .row = row, .col = ownCol});
  DoorPrint(NumberText(stock.available), {.fg = 12, .row = row, .col = availCol});
}

}  // namespace

void CentreMessage(std::string& text) {
  long long length = static_cast<long long>(text.size());
  if (length < 2) length = 2;
  if (length > 74) length = 74;
  long long pad = length > 70 ? 0 : (70 - length) / 2;
  std::string blanks(static_cast<size_t>(pad), ' ');
  text = blanks + text + blanks;
}

void ShowMessage(const TradeRefusal& message) {
  std::string text = message.message;
  CentreMessage(text);
  DoorPrint(text, {.fg = message.colour, .blink = true, .row = 21, .centre = true});
}

bool IsZeroAnswer(const std::string& answer, size_t maxLength) {
  return !answer.empty() && answer.size() <= maxLength &&
         answer.find_first_not_of('0') == std::string::npos;
}

TradeRefusal CheckBuyStock(int16_t n) { return CheckBuyStockOn(StockTable, PlayerAccount, n); }

TradeRefusal CheckBuyShares(int16_t n, int32_t count) {
  return CheckBuySharesOn(StockTable, PlayerAccount, n, count);
}

TradeRefusal CheckSellStock(int16_t n) { return CheckSellStockOn(PlayerAccount, n); }

TradeRefusal CheckSellShares(int16_t n, int32_t count) {
  return CheckSellSharesOn(PlayerAccount, n, count);
}

std::string PriceChangeText(int n) {
  int d = StockTable[n].openingQuote - StockTable[n].quote;
  if (d > 0) return "Down" + NumberText(static_cast<int16_t>(d));
  if (d < 0) return "Up" + NumberText(static_cast<int16_t>(-d));
  return "Even";
}

void ShowCashLine() {
  CheckGoal();
  std::string text = "Your Cash: $" + NumberText(PlayerAccount.cash) + "    Your Stock Value: $" +
                     NumberText(PlayerAccount.stockValue) +
                     "   Companies:" + NumberText(PlayerAccount.companyCount);
  CentreMessage(text);
  DoorPrint(text, {.fg = 14, .row = 23, .centre = true});
}

void ShowTradeScreen(TradeSide side) {
  RefreshMarket();
  DoorClearScreen();
  DrawScreenTitle(side == TradeSide::Buy ? "Stock Purchase Screen" : "Sell Stocks Screen");
  DoorPrint("                You    Shares                               You    Shares",
            {.fg = 14, .row = 4, .col = 5});
  DoorPrint("Stock   Quote  Own    Avail.", {.fg = 14, .row = 5, .col = 6});
  DoorPrint("     Stock    Quote  Own    Avail.", {.fg = 14, .row = 5, .col = 44, .newline = true});
  DoorPrint(" ------  -----  ----   ------", {.fg = 11, .row = 6, .col = 5});
  DoorPrint("     ------   -----  ----   ------", {.fg = 11, .row = 6, .col = 44, .newline = true});
  for (int i = 1; i <= 12; ++i) {
    tradeScreenHalf(i, 6 + i, 2, 6, 13, 20, 27);
    tradeScreenHalf(i + 12, 6 + i, 45, 49, 57, 64, 71);
  }
  ShowCashLine();
}

void PromptStockNumber(TradeSide side) {
  DoorPrint("\xDA\xC4\xC4\xC4\xC4\xBF", {.fg = 14, .row = 16, .col = 36});
  DoorPrint("\xB3    \xB3", {.fg = 14, .row = 17, .col = 36});
  DoorPrint("\xC0\xC4\xC4\xC4\xC4\xD9", {.fg = 14, .row = 18, .col = 36});
  const char* prompt = side == TradeSide::Buy ? "Enter Stock Number To Buy (0 = Exit)"
                                              : "Enter Stock Number To Sell (0 = Exit)";
  DoorPrint(prompt, {.fg = 10, .row = 20, .centre = true});
  DoorPrint("", {.fg = 10, .row = 17, .col = 38});
  DoorInput(2, kPromptTimeout, 15, 0);
}

void PromptShareCount(int n, TradeSide side) {
  for (int row = 16; row <= 18; ++row) DoorPrint("       ", {.fg = 10, .row = row, .col = 35});
  DoorPrint("\xDA\xC4\xC4\xC4\xC4\xC4\xC4\xBF", {.fg = 9, .row = 16, .col = 35});
  DoorPrint("\xB3      \xB3", {.fg = 9, .row = 17, .col = 35});
  DoorPrint("\xC0\xC4\xC4\xC4\xC4\xC4\xC4\xD9", {.fg = 9, .row = 18, .col = 35});
  const std::string& name = StockTable[n].name;
  std::string prompt =
      side == TradeSide::Sell
          ? "Enter Number Shares Of " + name + " To Sell (0 = Exit)"
          : "Enter Number Shares Of " + name + " To Purchase (0 = Exit) Or Type INFO";
  DoorPrint(prompt, {.fg = 10, .row = 20, .centre = true});
  DoorPrint("", {.fg = 10, .row = 17, .col = 37});
  DoorInput(4, kPromptTimeout, 15, 0);
}

void ShowStockInformation(int n) {
  RefreshMarket();
  const StockEntry& stock = StockTable[n];
  DoorClearScreen();
  DrawScreenTitle("Stock Information Screen");
  DoorPrint("Stock Name: " + stock.name, {.fg = 14, .row = 6, .centre = true});
  DoorPrint("Current Quote:" + NumberText(stock.quote), {.fg = 10, .row = 8, .centre = true});
  DoorPrint("High Quote:" + NumberText(stock.high), {.fg = 9, .row = 10, .col = 23});
  DoorPrint("Low Quote:" + NumberText(stock.low), {.fg = 9, .row = 10, .col = 42});
  DoorPrint("Current News: " + NewsText(n), {.fg = 14, .row = 12, .centre = true});
  DoorPrint("Price Change Since The Current Session Began: " + PriceChangeText(n),
            {.fg = 10, .row = 14, .centre = true});
  DoorPrint("Total Number of Tickora Trades:" + NumberText(stock.trades),
            {.fg = 9, .row = 16, .centre = true});
  DoorPrint("Shares Available For Purchase:" + NumberText(stock.available),
            {.fg = 14, .row = 18, .centre = true});
  PressEnter();
}

namespace {

// One dialogue. The message a trade left (a refusal or a failure of the
// market store) is shown on the trade screen drawn after it.
void tradeDialogue(TradeSide side) {
  const bool buy = side == TradeSide::Buy;
  TradeRefusal pending;
  for (;;) {
    ShowTradeScreen(side);
    if (!pending.message.empty()) ShowMessage(pending);
    pending = {};
    int16_t n = 0;
    for (;;) {
      PromptStockNumber(side);
      if (InputResult == "0" || InputResult == "00") return;
      n = AnswerStockNumber(InputResult);
      const TradeRefusal refusal = buy ? CheckBuyStock(n) : CheckSellStock(n);
      if (refusal.message.empty()) break;
      ShowMessage(refusal);
    }
    // The quote the caller chooses at: the trade is made at it or not at all.
    const int16_t quote = StockTable[n].quote;
    clearMessageRow(buy ? 48 : 42);
    for (;;) {
      PromptShareCount(n, side);
      if (IsZeroAnswer(InputResult, 4)) return;
      const std::string answer = UpperCase(InputResult);
      if (buy && answer == "INFO") {
        ShowStockInformation(n);
        break;
      }
      const int32_t count = AnswerShareCount(answer);
      const TradeRefusal refusal = buy ? CheckBuyShares(n, count) : CheckSellShares(n, count);
      if (!refusal.message.empty()) {
        ShowMessage(refusal);
        continue;
      }
      const CommitResult result = Market().CommitTrade({side, n, count, quote});
      LogMarketFault(result);
      if (!result.Made()) pending = NotMadeMessage(result);
      break;
    }
  }
}

}  // namespace

void BuyStocks() { tradeDialogue(TradeSide::Buy); }

void SellStocks() { tradeDialogue(TradeSide::Sell); }
