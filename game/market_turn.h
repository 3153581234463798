// Market sessions and turns: the random generator, the news, the random
// price moves, the scarcity rises, the news drift and the clamping.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "game/market_rules.h"

// The news in force (memory only; empty at program start).
struct NewsStateRecord {
  int16_t favorableStock = 0;
  int16_t negativeStock = 0;
  bool newsBlink = false;
};
extern NewsStateRecord NewsState;

// "Favorable", "Negative" or "No News" for stock k.
std::string NewsText(int k);

// Random: a uniform float in [0, 1). The generator is seeded from the clock
// at start-up; a source or a fixed sequence can take its place (tests, and
// the TICKORA_RANDOM_SEQUENCE variable read at start-up: comma-separated
// values in [0, 1), used in order and repeated from the first when used up).
float Random();
void SeedRandom(double secondsSinceMidnight);
using RandomSource = float (*)();
// nullptr returns to the seeded generator.
void SetRandomSource(RandomSource source);
// Uses the values in order, repeating from the first; an empty list returns
// to the seeded generator.
void SetRandomSequence(const std::vector<float>& values);
// Parses "0.5,0.1,..." (values outside [0, 1) are left out).
std::vector<float> ParseRandomSequence(std::string_view text);
// Seeds from the clock, or takes the sequence of TICKORA_RANDOM_SEQUENCE
// when it is set.
void InitRandomFromEnvironment(double secondsSinceMidnight);
// Floor(Random * n + 1): a whole number from 1 to n.
int RandomWhole(int n);

// A new market session, committed to the market as it is now.
void StartNewSession();
// The news bar (76 block characters with any news text laid over it) for
// this turn; updates NewsState. Drawing is separate so the logic can be
// tested without a screen.
std::string NextNewsBar();
void DrawNewsBar();
// This visit's part of a turn: the news in force, the averages it took when
// it opened the market, its random draws.
TurnInput VisitTurn();
// The news bar, then the turn's price moves (activity random moves with
// their scarcity rises, the news drift, the clamping) committed to the
// market as it is now.
void MarketTurn();
