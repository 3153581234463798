// Buying and selling stocks. Each dialogue is a loop: the trade screen, a
// stock number, its checks, a share count, its checks, the trade, and the
// screen again; a zero answer leaves it. Trades move cash and shares between
// the caller's account and the market at the current quote, with no fee.
#include "game/trading.h"

#include <algorithm>

#include "door/door.h"
#include "game/accounts.h"
#include "game/goal.h"
#include "game/market.h"
#include "game/market_turn.h"
#include "game/numbers.h"
#include "game/screens.h"
#include "game/session.h"

std::string PromptKind;

namespace {

constexpr int kMaxCompanies = 10;
constexpr int kLowestBuyQuote = 5;
constexpr float kPromptTimeout = 180;

void at(const std::string& text, int fg, int row, int col) { DoorPrint(text, fg, 0, 0, 0, row, col, 0, 0, 0); }

void showMessage(const TradeRefusal& refusal) {
  std::string text = refusal.message;
  CentreMessage(text);
  DoorPrint(text, refusal.colour, 0, 1, 0, 21, 0, 0, 1, 0);
}

void clearMessageRow(int blanks) {
  std::string text(static_cast<size_t>(blanks), ' ');
  CentreMessage(text);
  DoorPrint(text, 10, 0, 0, 0, 21, 0, 0, 1, 0);
}

// Names longer than the column are cut so they do not run into the quotes.
std::string tradeScreenName(const std::string& name) { return name.substr(0, 7); }

void tradeScreenHalf(int k, int row, int numberCol, int nameCol, int quoteCol, int ownCol, int availCol) {
  const StockEntry& stock = StockTable[k];
  at(NumberText(static_cast<int16_t>(k)), 7, row, numberCol);
  at(tradeScreenName(stock.name), 12, row, nameCol);
  at(NumberText(stock.quote), 12, row, quoteCol);
  at(NumberText(PlayerAccount.holdings[k].shares), 12, row, ownCol);
  at(NumberText(stock.available), 12, row, availCol);
}

int16_t saturated16(long long value) {
  return static_cast<int16_t>(std::clamp<long long>(value, 0, 32767));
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

bool IsZeroAnswer(const std::string& answer, size_t maxLength) {
  return !answer.empty() && answer.size() <= maxLength && answer.find_first_not_of('0') == std::string::npos;
}

TradeRefusal CheckBuyStock(int16_t n) {
  if (n < 1 || n > kStockCount) return {"Stock Numbers Are 1 Through 24!", 13};
  const StockEntry& stock = StockTable[n];
  if (stock.available < 1) return {stock.name + " Has No Shares Available!", 13};
  if (PlayerAccount.companyCount >= kMaxCompanies && PlayerAccount.holdings[n].shares <= 0) {
    return {"You Own Stock In 10 Companies and Must Sell One or More Before Adding", 13};
  }
  if (stock.quote < kLowestBuyQuote) return {"Purchases Are Temporarily Suspended For " + stock.name, 13};
  return {};
}

TradeRefusal CheckBuyShares(int16_t n, int32_t count) {
  if (count < 1) return {"If You Want to Exit - Hit Zeros!", 15};
  long long price = static_cast<long long>(StockTable[n].quote) * count;
  if (price > PlayerAccount.cash) return {"You Don't Have Enough Cash For This Purchase!", 15};
  if (count > StockTable[n].available) return {"You Requested More Shares Than Are Available!", 15};
  return {};
}

TradeRefusal CheckSellStock(int16_t n) {
  if (n < 1 || n > kStockCount) return {"Stock Numbers Are 1 Through 24!", 13};
  if (PlayerAccount.holdings[n].shares <= 0) return {"You Don't Own Any of That Stock!", 13};
  return {};
}

TradeRefusal CheckSellShares(int16_t n, int32_t count) {
  if (count < 1) return {"If You Want Out Hit Zeros! ", 15};
  if (count > PlayerAccount.holdings[n].shares) return {"That's More Than You Own!", 15};
  return {};
}

void BuyShares(int16_t n, int32_t count) {
  StockEntry& stock = StockTable[n];
  Holding& holding = PlayerAccount.holdings[n];
  long long price = static_cast<long long>(stock.quote) * count;
  if (holding.shares <= 0) {
    stock.owners = Checked16(static_cast<long long>(stock.owners) + 1);
    PlayerAccount.companyCount = Checked16(static_cast<long long>(PlayerAccount.companyCount) + 1);
  }
  holding.shares = Checked16(static_cast<long long>(holding.shares) + count);
  // The cost field holds at most 32767; a larger total stays there.
  holding.cost = saturated16(static_cast<long long>(holding.cost) + price);
  PlayerAccount.cash = Checked32(PlayerAccount.cash - price);
  stock.available = Checked32(static_cast<long long>(stock.available) - count);
  // A full trade counter stays full: counting on must not end every
  // later trade in the stock with an overflow.
  stock.trades = saturated16(static_cast<long long>(stock.trades) + 1);
}

void SellShares(int16_t n, int32_t count) {
  StockEntry& stock = StockTable[n];
  Holding& holding = PlayerAccount.holdings[n];
  holding.shares = Checked16(static_cast<long long>(holding.shares) - count);
  if (holding.shares == 0) {
    stock.owners = Checked16(static_cast<long long>(stock.owners) - 1);
    PlayerAccount.companyCount = Checked16(static_cast<long long>(PlayerAccount.companyCount) - 1);
  }
  int32_t proceeds = Checked32(static_cast<long long>(stock.quote) * count);
  long long cost = static_cast<long long>(holding.cost) - proceeds;
  holding.cost = cost < 1 ? 0 : static_cast<int16_t>(cost);
  PlayerAccount.cash = Checked32(static_cast<long long>(PlayerAccount.cash) + proceeds);
  stock.available = Checked32(static_cast<long long>(stock.available) + count);
  // A full trade counter stays full: counting on must not end every
  // later trade in the stock with an overflow.
  stock.trades = saturated16(static_cast<long long>(stock.trades) + 1);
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
                     NumberText(PlayerAccount.stockValue) + "   Companies:" + NumberText(PlayerAccount.companyCount);
  CentreMessage(text);
  DoorPrint(text, 14, 0, 0, 0, 23, 0, 0, 1, 0);
}

void ShowTradeScreen() {
  DoorClearScreen();
  DrawScreenTitle(TradeMode == "Buy" ? "Stock Purchase Screen" : "Sell Stocks Screen");
  at("                You    Shares                               You    Shares", 14, 4, 5);
  at("Stock   Quote  Own    Avail.", 14, 5, 6);
  DoorPrint("     Stock    Quote  Own    Avail.", 14, 0, 0, 0, 5, 44, 1, 0, 0);
  at(" ------  -----  ----   ------", 11, 6, 5);
  DoorPrint("     ------   -----  ----   ------", 11, 0, 0, 0, 6, 44, 1, 0, 0);
  for (int i = 1; i <= 12; ++i) {
    tradeScreenHalf(i, 6 + i, 2, 6, 13, 20, 27);
    tradeScreenHalf(i + 12, 6 + i, 45, 49, 57, 64, 71);
  }
  ShowCashLine();
}

void PromptStockNumber() {
  at("\xDA\xC4\xC4\xC4\xC4\xBF", 14, 16, 36);
  at("\xB3    \xB3", 14, 17, 36);
  at("\xC0\xC4\xC4\xC4\xC4\xD9", 14, 18, 36);
  const char* prompt =
      PromptKind == "BUYSTOCK" ? "Enter Stock Number To Buy (0 = Exit)" : "Enter Stock Number To Sell (0 = Exit)";
  DoorPrint(prompt, 10, 0, 0, 0, 20, 0, 0, 1, 0);
  at("", 10, 17, 38);
  DoorInput(2, kPromptTimeout, 15, 0);
}

void PromptShareCount(int n) {
  for (int row = 16; row <= 18; ++row) at("       ", 10, row, 35);
  at("\xDA\xC4\xC4\xC4\xC4\xC4\xC4\xBF", 9, 16, 35);
  at("\xB3      \xB3", 9, 17, 35);
  at("\xC0\xC4\xC4\xC4\xC4\xC4\xC4\xD9", 9, 18, 35);
  const std::string& name = StockTable[n].name;
  std::string prompt = PromptKind == "SELLSHARES"
                           ? "Enter Number Shares Of " + name + " To Sell (0 = Exit)"
                           : "Enter Number Shares Of " + name + " To Purchase (0 = Exit) Or Type INFO";
  DoorPrint(prompt, 10, 0, 0, 0, 20, 0, 0, 1, 0);
  at("", 10, 17, 37);
  DoorInput(4, kPromptTimeout, 15, 0);
}

void ShowStockInformation(int n) {
  const StockEntry& stock = StockTable[n];
  DoorClearScreen();
  DrawScreenTitle("Stock Information Screen");
  DoorPrint("Stock Name: " + stock.name, 14, 0, 0, 0, 6, 0, 0, 1, 0);
  DoorPrint("Current Quote:" + NumberText(stock.quote), 10, 0, 0, 0, 8, 0, 0, 1, 0);
  at("High Quote:" + NumberText(stock.high), 9, 10, 23);
  at("Low Quote:" + NumberText(stock.low), 9, 10, 42);
  DoorPrint("Current News: " + NewsText(n), 14, 0, 0, 0, 12, 0, 0, 1, 0);
  DoorPrint("Price Change Since The Current Session Began: " + PriceChangeText(n), 10, 0, 0, 0, 14, 0, 0, 1, 0);
  DoorPrint("Total Number of Tickora Trades:" + NumberText(stock.trades), 9, 0, 0, 0, 16, 0, 0, 1, 0);
  DoorPrint("Shares Available For Purchase:" + NumberText(stock.available), 14, 0, 0, 0, 18, 0, 0, 1, 0);
  PressEnter();
}

void BuyStocks() {
  for (;;) {
    ShowTradeScreen();
    int16_t n = 0;
    for (;;) {
      PromptKind = "BUYSTOCK";
      PromptStockNumber();
      if (InputResult == "0" || InputResult == "00") return;
      n = AnswerStockNumber(InputResult);
      TradeRefusal refusal = CheckBuyStock(n);
      if (refusal.message.empty()) break;
      showMessage(refusal);
    }
    clearMessageRow(48);
    bool redraw = false;
    while (!redraw) {
      PromptKind = "BUYSHARES";
      PromptShareCount(n);
      std::string answer = UpperCase(InputResult);
      if (IsZeroAnswer(InputResult, 4)) return;
      if (answer == "INFO") {
        ShowStockInformation(n);
        redraw = true;
        continue;
      }
      int32_t count = AnswerShareCount(answer);
      TradeRefusal refusal = CheckBuyShares(n, count);
      if (!refusal.message.empty()) {
        showMessage(refusal);
        continue;
      }
      BuyShares(n, count);
      redraw = true;
    }
  }
}

void SellStocks() {
  for (;;) {
    ShowTradeScreen();
    int16_t n = 0;
    for (;;) {
      PromptKind = "SELLSTOCK";
      PromptStockNumber();
      if (InputResult == "0" || InputResult == "00") return;
      n = AnswerStockNumber(InputResult);
      TradeRefusal refusal = CheckSellStock(n);
      if (refusal.message.empty()) break;
      showMessage(refusal);
    }
    clearMessageRow(42);
    for (;;) {
      PromptKind = "SELLSHARES";
      PromptShareCount(n);
      if (IsZeroAnswer(InputResult, 4)) return;
      int32_t count = AnswerShareCount(InputResult);
      TradeRefusal refusal = CheckSellShares(n, count);
      if (!refusal.message.empty()) {
        showMessage(refusal);
        continue;
      }
      SellShares(n, count);
      break;
    }
  }
}
