// A trade's event as a board publishes it, for the league's tests.
#pragma once

#include <string>

#include "game/league_events.h"

inline std::string TradeEventText(const std::string& game, const std::string& board,
                                  const std::string& player, TradeSide side, int16_t stock,
                                  int32_t count, int16_t quote) {
  LeagueEvent event;
  event.kind = LeagueEventKind::Trade;
  event.game = game;
  event.board = board;
  event.player = player;
  event.order = {side, stock, count, quote};
  return EncodeLeagueEvent(event);
}
