// Refreshing the game's view of the market, and the faults of its commits.
#include "game/market_view.h"

#include "door/error_report.h"

namespace {

// Failures of the market are shown in light red.
constexpr int kFailureColour = 12;

}  // namespace

void AdoptMarket(const MarketHeaderRecord& header, const StockTableRecord& table,
                 bool keepVolatility) {
  MarketHeaderRecord shown = header;
  shown.averageOwners = MarketHeader.averageOwners;
  shown.averageTrades = MarketHeader.averageTrades;
  if (keepVolatility && shown.activity == MarketHeader.activity &&
      shown.newsStrength == MarketHeader.newsStrength) {
    shown.volatility = MarketHeader.volatility;
    shown.volatilityText = MarketHeader.volatilityText;
  }
  MarketHeader = shown;
  for (int k = 1; k <= kStockCount; ++k) {
    const int16_t opening = StockTable[k].openingQuote;
    StockTable[k] = table[k];
    StockTable[k].openingQuote = opening;
  }
}

void RefreshMarket() { LogMarketFault(Market().Refresh()); }

void LogMarketFault(const CommitResult& result) {
  if (result.error != 0) LogRuntimeError(result.error, PlacedPosition(Module::Tickora));
}

TradeRefusal NotMadeMessage(const CommitResult& result) {
  if (result.outcome == CommitOutcome::Refused) return result.refusal;
  return {result.failure, kFailureColour};
}
