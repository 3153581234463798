// The events of a league's log: what each board publishes and every board
// folds. An event is text, one `key=value` line per field after the line
// "tickora-league 1"; a value's bytes outside printable ASCII, blanks, '%'
// and '=' are written %XX. Decoding accepts exactly the fields of the
// event's kind, each once, within the bounds the fold can hold: nothing
// read from the network is trusted because it parsed.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "game/market_store.h"

enum class LeagueEventKind {
  Game,     // a new game: its id, its boards and its opening market
  Boards,   // the league's boards change (a board joins or leaves)
  Trade,    // a purchase or a sale at the quote its caller accepted
  Turn,     // a market turn, with its draws
  Session,  // a new market session, with its draws
  Restart,  // an account starts again (the goal reached, or a reset)
  Visit,    // a visit that quits: its player is the market's last player
};

// A turn takes at most three random moves of at most three draws each; a
// session start two. The publishing board draws them all, so every board
// folds the same turn whatever the market then holds.
constexpr size_t kTurnDraws = 9;
constexpr size_t kSessionDraws = 2;
constexpr size_t kLeagueEventMaxBytes = 16384;
constexpr size_t kLeagueMaxBoards = 64;
constexpr size_t kGameIdMaxLength = 40;

struct LeagueEvent {
  LeagueEventKind kind = LeagueEventKind::Trade;
  std::string game;
  std::string board;   // the board that publishes it (board events)
  std::string player;  // Trade, Restart, Visit: the player's name
  TradeOrder order;    // Trade
  RestartKind restart = RestartKind::Goal;
  int16_t favorableStock = 0;  // Turn
  int16_t negativeStock = 0;
  float averageOwners = 0;
  float averageTrades = 0;
  std::array<float, kTurnDraws> draws{};  // Turn: all; Session: the first two
  std::vector<std::string> boards;        // Game, Boards
  std::string market;                     // Game: the opening market as stock.dat's text
};

std::string EncodeLeagueEvent(const LeagueEvent& event);
// "" when the bytes are a well-formed event, else what is wrong with them.
std::string DecodeLeagueEvent(std::string_view bytes, LeagueEvent& event);

// Value escaping, shared with the fold's snapshot file.
std::string LeagueEscape(std::string_view value);
bool LeagueUnescape(std::string_view value, std::string& out);
// A player's name as events carry it: 1 to 25 bytes, no control characters.
bool IsLeaguePlayerName(std::string_view name);
// A game's id: 1 to 40 letters, digits and '-'.
bool IsLeagueGameId(std::string_view id);
