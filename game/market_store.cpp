// Which market this run plays in.
#include "game/market_store.h"

#include "game/file_market.h"
#include "game/league_market.h"
#include "league/league_config.h"

namespace {

std::unique_ptr<MarketStore>& chosenStore() {
  static std::unique_ptr<MarketStore> store;
  return store;
}

}  // namespace

MarketStore& Market() {
  static FileMarket files;
  const std::unique_ptr<MarketStore>& chosen = chosenStore();
  if (chosen != nullptr) return *chosen;
  return files;
}

void SetMarketStore(std::unique_ptr<MarketStore> store) { chosenStore() = std::move(store); }

std::string ChooseMarketStore() {
  const LeagueConfigResult config = ReadLeagueConfig();
  if (config.state == LeagueConfigState::Invalid) return config.problem;
  if (config.state == LeagueConfigState::Valid)
    SetMarketStore(std::make_unique<LeagueMarket>(config.config));
  return "";
}
