// The league's fold under hostile boards: the input is a run of events, cut
// at every "\n@@\n"; each part's first byte picks the subject it arrives on
// ('A' board ALPHA's, 'B' BETA's, 'C' GAMMA's, 'D' the game's, 'E' the
// boards', 'F' another league's, and so on round), the rest is
// the event as the servers would hand it over. The fold starts from a game
// of boards ALPHA and BETA on the seed market.
//
// What must hold: after every event the league's invariant (shares
// available plus every holding equal the shares issued, nothing below 0);
// an event that decodes encodes to a text that decodes to the same event;
// the board's copy of the fold reads back as the very same fold; and a copy
// damaged at will is refused or holds the invariant too.
#include <cstdint>
#include <string>

#include "fuzz/fuzz_support.h"
#include "game/league_events.h"
#include "game/league_fold.h"

namespace {

constexpr size_t kMostEvents = 24;
const char* const kSubjects[] = {"tickora.L.board.ALPHA", "tickora.L.board.BETA",
                                 "tickora.L.board.GAMMA", "tickora.L.game",
                                 "tickora.L.boards",      "tickora.M.board.ALPHA"};

std::string openingGame() {
  LeagueEvent game;
  game.kind = LeagueEventKind::Game;
  game.game = "fuzz-game";
  game.boards = {"ALPHA", "BETA"};
  game.market = fuzz::ReadFile(TICKORA_SOURCE_DIR "/demo/stock.dat");
  return EncodeLeagueEvent(game);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const std::string opening = openingGame();
  LeagueFold fold("L");
  fold.Apply(1, 100, "tickora.L.game", opening);
  fuzz::Check(fold.HasGame(), "the seed game starts");

  const std::vector<std::string> parts = fuzz::Parts(data, size, kMostEvents);
  uint64_t sequence = 1;
  for (const std::string& part : parts) {
    if (part.empty()) continue;
    const char* subject =
        kSubjects[static_cast<unsigned char>(part[0] - 'A') % std::size(kSubjects)];
    const std::string event = part.substr(1);
    ++sequence;
    fold.Apply(sequence, static_cast<int64_t>(100 + sequence), subject, event);
    fuzz::Check(fold.InvariantProblem().empty(), "the league's invariant holds after every event");

    LeagueEvent decoded;
    if (DecodeLeagueEvent(event, decoded).empty()) {
      const std::string text = EncodeLeagueEvent(decoded);
      LeagueEvent again;
      fuzz::Check(DecodeLeagueEvent(text, again).empty(), "an encoded event decodes");
      fuzz::Check(EncodeLeagueEvent(again) == text, "an event decodes to what it encodes");
    }
  }

  const std::string snapshot = fold.SnapshotText();
  LeagueFold copy("L");
  fuzz::Check(copy.ReadSnapshot(snapshot), "the board's copy of the fold reads back");
  fuzz::Check(copy.SnapshotText() == snapshot, "the copy is the same fold");

  LeagueFold damaged("L");
  if (damaged.ReadSnapshot(parts.back())) {
    fuzz::Check(damaged.InvariantProblem().empty(), "a copy read back holds the invariant");
  }
  return 0;
}
