// The market's arithmetic as pure functions of the records they change: a
// session start, a turn's price moves, the checks and the moves of a trade,
// an account's restart. Every kind of market applies the same rules through
// these, so that two boards folding the same events reach the same market.
// Nothing here reads a global, draws on a screen or ends the program: a value
// that would leave its field is answered with run-time error 6 (Overflow),
// and the records are then left as the failing step found them.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "game/accounts.h"
#include "game/market.h"

// The random draws a rule takes, in the order it takes them: uniform floats
// in [0, 1).
using DrawSource = std::function<float()>;
// Floor(draw * n + 1): a whole number from 1 to n.
int WholeFrom(const DrawSource& draw, int n);

// What a turn needs besides the market: this visit's news in force (its
// news bar has been drawn already), the averages this visit computed when it
// loaded the market, and the source of its random draws.
struct TurnInput {
  int16_t favorableStock = 0;
  int16_t negativeStock = 0;
  float averageOwners = 0;
  float averageTrades = 0;
  DrawSource draw;
};

// sessionNumber + 1 (a full counter stays full), activity and news strength
// drawn, the volatility from them.
void StartSessionOn(MarketHeaderRecord& header, const DrawSource& draw);
// One random move with its scarcity rise and the rule above 100.
int RandomPriceMoveOn(StockTableRecord& table, const TurnInput& turn);
// The news stocks move by newsStrength points.
int ApplyNewsDriftOn(const MarketHeaderRecord& header, StockTableRecord& table,
                     const TurnInput& turn);
// Quotes brought back to 2..250, highs and lows following them.
void ClampQuotesOn(StockTableRecord& table);
// A turn's price moves: activity random moves, the news drift, the clamping.
int MovePricesOn(const MarketHeaderRecord& header, StockTableRecord& table, const TurnInput& turn);

// Which side of a trade a dialogue is on.
enum class TradeSide { Buy, Sell };

// A purchase or sale as its caller accepted it: the stock, the count, and the
// quote the caller was shown when he chose the stock (the trade is made at
// that quote or not at all).
struct TradeOrder {
  TradeSide side = TradeSide::Buy;
  int16_t stock = 0;
  int32_t count = 0;
  int16_t quote = 0;
};

// The checks of a trade: the message that refuses it (empty when it may go
// ahead) and its colour.
struct TradeRefusal {
  std::string message;
  int colour = 0;
};
TradeRefusal CheckBuyStockOn(const StockTableRecord& table, const PlayerAccountRecord& account,
                             int16_t n);
TradeRefusal CheckBuySharesOn(const StockTableRecord& table, const PlayerAccountRecord& account,
                              int16_t n, int32_t count);
TradeRefusal CheckSellStockOn(const PlayerAccountRecord& account, int16_t n);
TradeRefusal CheckSellSharesOn(const PlayerAccountRecord& account, int16_t n, int32_t count);
// The trades at the stock's quote in the table, once their checks passed.
int BuySharesOn(StockTableRecord& table, PlayerAccountRecord& account, int16_t n, int32_t count);
int SellSharesOn(StockTableRecord& table, PlayerAccountRecord& account, int16_t n, int32_t count);

// The refusal of a trade whose stock no longer stands at the quote its caller
// accepted: the stock and its quote now.
TradeRefusal QuoteMovedRefusal(const StockEntry& stock);
// Every check of a trade as it is made, on the market and the account as they
// are at that moment: the stock's checks, then the quote the caller accepted,
// then the share checks at that quote, each in its order.
TradeRefusal CheckTradeOn(const StockTableRecord& table, const PlayerAccountRecord& account,
                          const TradeOrder& order);
// The trade itself, once CheckTradeOn passed it.
int MakeTradeOn(StockTableRecord& table, PlayerAccountRecord& account, const TradeOrder& order);

// The stocks with shares held (the company count as trading keeps it).
int16_t CompaniesHeldOn(const PlayerAccountRecord& account);
// The sum of shares x quote over the stocks held, or Overflow.
int StockValueOn(const StockTableRecord& table, const PlayerAccountRecord& account, int32_t& value);
// True when cash and stocks reach the goal of $30,000 (false on an
// overflowing stock value, which no account reaches honestly).
bool GoalReachedOn(const StockTableRecord& table, const PlayerAccountRecord& account);

// $10,000 cash, no stocks; the shares go back to the market at no price. A
// cost left on a stock without shares stays.
int RestartAccountOn(StockTableRecord& table, PlayerAccountRecord& account);
// Every stock's high and low start again from its quote.
void RestartHighsAndLowsOn(StockTableRecord& table);
// The goal's or a reset's restart as one: the skill level moved by the change
// (+1 or -1), the account restarted, every high and low from its quote. All
// or none.
int RestartWithSkillOn(StockTableRecord& table, PlayerAccountRecord& account, int skillChange);
