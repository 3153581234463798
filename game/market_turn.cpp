// Market sessions and turns. One turn runs each time the menu is drawn: the
// news bar (which may bring news that pushes one stock on every later turn),
// `activity` random price moves with their scarcity rises, the news drift,
// and the clamping of quotes to 2..250.
#include "game/market_turn.h"

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <random>

#include "door/door.h"
#include "game/market.h"
#include "game/market_rules.h"
#include "game/market_view.h"

NewsStateRecord NewsState;

namespace {

// Where the random numbers come from: a test's source, a fixed sequence used
// in order (again from its start when used up), or the generator.
struct RandomState {
  std::mt19937 generator{0};
  RandomSource source = nullptr;
  std::vector<float> sequence;
  size_t sequenceNext = 0;
};

RandomState draws;

float generatorValue() {
  // 24 random bits give every float in [0, 1) on a grid of 2^-24.
  return static_cast<float>(draws.generator() >> 8) * (1.0f / 16777216.0f);
}

constexpr int kBarLength = 76;

}  // namespace

std::string NewsText(int k) {
  if (k != 0 && k == NewsState.favorableStock) return "Favorable";
  if (k != 0 && k == NewsState.negativeStock) return "Negative";
  return "No News";
}

float Random() {
  if (draws.source != nullptr) return draws.source();
  if (!draws.sequence.empty()) {
    if (draws.sequenceNext >= draws.sequence.size()) draws.sequenceNext = 0;
    return draws.sequence[draws.sequenceNext++];
  }
  return generatorValue();
}

void SeedRandom(double secondsSinceMidnight) {
  draws.generator.seed(
      static_cast<std::mt19937::result_type>(std::llround(secondsSinceMidnight * 1000.0)));
}

void SetRandomSource(RandomSource fn) { draws.source = fn; }

void SetRandomSequence(const std::vector<float>& values) {
  draws.sequence = values;
  draws.sequenceNext = 0;
}

std::vector<float> ParseRandomSequence(std::string_view text) {
  std::vector<float> values;
  size_t start = 0;
  while (start <= text.size()) {
    size_t comma = text.find(',', start);
    std::string_view item = text.substr(
        start, comma == std::string_view::npos ? std::string_view::npos : comma - start);
    while (!item.empty() && item.front() == ' ') item.remove_prefix(1);
    while (!item.empty() && item.back() == ' ') item.remove_suffix(1);
    float value = -1;
    auto [end, err] = std::from_chars(item.data(), item.data() + item.size(), value);
    if (err == std::errc() && end == item.data() + item.size() && value >= 0.0f && value < 1.0f) {
      values.push_back(value);
    }
    if (comma == std::string_view::npos) break;
    start = comma + 1;
  }
  return values;
}

void InitRandomFromEnvironment(double secondsSinceMidnight) {
  SeedRandom(secondsSinceMidnight);
  const char* fixed = std::getenv("TICKORA_RANDOM_SEQUENCE");
  SetRandomSequence(fixed != nullptr ? ParseRandomSequence(fixed) : std::vector<float>{});
}

int RandomWhole(int n) { return WholeFrom(Random, n); }

void StartNewSession() { LogMarketFault(Market().CommitSessionStart(Random)); }

std::string NextNewsBar() {
  NewsState.newsBlink = false;
  std::string bar(kBarLength, '\xDF');
  int roll = RandomWhole(10);
  if (roll == 9 || roll == 10) {
    int16_t k = static_cast<int16_t>(RandomWhole(kStockCount));
    std::string text;
    size_t start = 0;
    if (roll == 9) {
      NewsState.negativeStock = k;
      NewsState.favorableStock = 0;
      text = " @Negative Financial News On " + StockTable[k].name + "@ ";
      start = 6;
    } else {
      NewsState.favorableStock = k;
      NewsState.negativeStock = 0;
      text = " @Favorable Financial News On " + StockTable[k].name + "@ ";
      start = 4;
    }
    for (size_t i = 0; i < text.size() && start - 1 + i < bar.size(); ++i)
      bar[start - 1 + i] = text[i];
    NewsState.newsBlink = true;
  }
  return bar;
}

void DrawNewsBar() {
  std::string bar = NextNewsBar();
  DoorPrint(bar, {.fg = 1, .blink = NewsState.newsBlink != 0, .row = 19, .col = 1});
}

TurnInput VisitTurn() {
  return {NewsState.favorableStock, NewsState.negativeStock, MarketHeader.averageOwners,
          MarketHeader.averageTrades, Random};
}

// A turn that cannot be committed leaves the prices where they were; the
// caller asked for nothing, so only the log is told.
void MarketTurn() {
  DrawNewsBar();
  LogMarketFault(Market().CommitTurn(VisitTurn()));
}
