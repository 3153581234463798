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
// Logs the fault a result carries, if any, to the error log.
void LogMarketFault(const CommitResult& result);
// What the caller is told of a commit that was not made: the refusal, or
// the failure's one line.
TradeRefusal NotMadeMessage(const CommitResult& result);
