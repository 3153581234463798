// Buying and selling: the trade screen, the two prompts, the checks of each
// trade and the stock information screen.
#pragma once

#include <cstdint>
#include <string>

#include "game/market_rules.h"

void BuyStocks();
void SellStocks();
void ShowTradeScreen(TradeSide side);
void PromptStockNumber(TradeSide side);
void PromptShareCount(int stock, TradeSide side);
void ShowStockInformation(int stock);
void ShowCashLine();
// Pads the text in place with blanks on both sides for centring.
void CentreMessage(std::string& text);
// A dialogue's message: centred at row 21, blinking, in its colour.
void ShowMessage(const TradeRefusal& message);

// The checks of a trade on the market and the account as the trade screen
// shows them (the rules themselves are in game/market_rules.h); the market
// store checks again as it makes the trade.
TradeRefusal CheckBuyStock(int16_t stock);
TradeRefusal CheckBuyShares(int16_t stock, int32_t count);
TradeRefusal CheckSellStock(int16_t stock);
TradeRefusal CheckSellShares(int16_t stock, int32_t count);

// "0", "00", "000" and "0000" leave a dialogue (the stock prompt takes the
// first two only).
bool IsZeroAnswer(const std::string& answer, size_t maxLength);
// "Up 3", "Down 2" or "Even" for the change since the session began.
std::string PriceChangeText(int stock);
