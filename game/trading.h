// Buying and selling: the trade screen, the two prompts, the checks of each
// trade and the stock information screen.
#pragma once

#include <cstdint>
#include <string>

#include "game/market_rules.h"

// Which side of a trade a dialogue is on: the trade screen's title and the
// prompts' texts.
enum class TradeSide { Buy, Sell };

void BuyStocks();
void SellStocks();
void ShowTradeScreen(TradeSide side);
void PromptStockNumber(TradeSide side);
void PromptShareCount(int stock, TradeSide side);
void ShowStockInformation(int stock);
void ShowCashLine();
// Pads the text in place with blanks on both sides for centring.
void CentreMessage(std::string& text);

// The checks of a trade on the market and the account in memory, without
// the screen (the rules themselves are in game/market_rules.h).
TradeRefusal CheckBuyStock(int16_t stock);
TradeRefusal CheckBuyShares(int16_t stock, int32_t count);
TradeRefusal CheckSellStock(int16_t stock);
TradeRefusal CheckSellShares(int16_t stock, int32_t count);
// The trades themselves, on PlayerAccount and StockTable.
void BuyShares(int16_t stock, int32_t count);
void SellShares(int16_t stock, int32_t count);

// "0", "00", "000" and "0000" leave a dialogue (the stock prompt takes the
// first two only).
bool IsZeroAnswer(const std::string& answer, size_t maxLength);
// "Up 3", "Down 2" or "Even" for the change since the session began.
std::string PriceChangeText(int stock);
