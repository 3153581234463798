// Refreshing the game's view of the market, and the faults of its commits.
#include "game/market_view.h"

#include "door/error_report.h"

namespace {

// Failures of the market are shown in light red.
constexpr int kFailureColour = 12;

}  // namespace

void RefreshMarket() { LogMarketFault(Market().Refresh()); }

void LogMarketFault(const CommitResult& result) {
  if (result.error != 0 || result.outcome == CommitOutcome::Failed)
    LogRuntimeError(result.error, PlacedPosition(Module::Tickora));
}

TradeRefusal NotMadeMessage(const CommitResult& result) {
  if (result.outcome == CommitOutcome::Refused) return result.refusal;
  return {result.failure, kFailureColour};
}
