// The game's side of the market store: the market as it is now for the
// screen about to be drawn, and what the caller and the error log are told
// when a commit was not made.
#pragma once

#include "game/market_rules.h"
#include "game/market_store.h"

// The market (and the account, once one is loaded) as it is now. When it
// cannot be had the screens show the market as it was last seen; the fault
// is logged.
void RefreshMarket();
// The market a store holds becomes what the game shows. This visit's own
// values stay: the opening quotes its price changes count from, the averages
// its turns use, and (with keepVolatility) a volatility its market moods
// have not changed.
void AdoptMarket(const MarketHeaderRecord& header, const StockTableRecord& table,
                 bool keepVolatility);
// Logs the fault a result carries, if any, to the error log: its run-time
// error. A market that cannot be reached has none; its store tells the
// sysop when it is lost and when it is back.
void LogMarketFault(const CommitResult& result);
// What the caller is told of a commit that was not made: the refusal, or
// the failure's one line.
TradeRefusal NotMadeMessage(const CommitResult& result);
