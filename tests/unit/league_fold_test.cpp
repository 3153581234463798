// The fold of a league's log: the events every board applies the same
// way, and the ones every board refuses.
#include "game/league_fold.h"

#include <gtest/gtest.h>

#include "game_fixture.h"
#include "support/league_events.h"

namespace {

constexpr const char* kGame = "game1";

// The test market with stock 3 down to 20 issued shares, as a game's
// opening market.
std::string openingMarket() {
  MakeMarket();
  StockTable[3].issued = 20;
  StockTable[3].available = 20;
  return MarketFileText();
}

std::string gameEvent(const std::string& id = kGame) {
  LeagueEvent event;
  event.kind = LeagueEventKind::Game;
  event.game = id;
  event.boards = {"ALPHA", "BETA"};
  event.market = openingMarket();
  return EncodeLeagueEvent(event);
}

std::string tradeEvent(const std::string& board, const std::string& player, TradeSide side,
                       int16_t stock, int32_t count, int16_t quote,
                       const std::string& game = kGame) {
  return TradeEventText(game, board, player, side, stock, count, quote);
}

std::string subjectOf(const std::string& board) { return "tickora.L.board." + board; }

struct Fold : ::testing::Test {
  void SetUp() override {
    fold.Apply(1, 100, "tickora.L.game", gameEvent());
    ASSERT_EQ(fold.Game(), kGame);
    ASSERT_EQ(fold.GameSequence(), 1u);
  }
  // Applies the next event and answers its verdict as board ALPHA sees it.
  LeagueVerdict apply(const std::string& subject, const std::string& data) {
    ++sequence;
    fold.Apply(sequence, 100 + static_cast<int64_t>(sequence), subject, data);
    LeagueVerdict verdict;
    verdict.reason = "no verdict";
    fold.TakeVerdict(sequence, verdict);
    EXPECT_EQ(fold.InvariantProblem(), "");
    return verdict;
  }
  LeagueFold fold{"L"};
  uint64_t sequence = 1;
};

TEST_F(Fold, TradesAtTheirPlaceFirstInTheOrderWinning) {
  // Both boards buy the last 20 shares at the quote their callers saw: the
  // first in the log gets them, the second is refused with the rules' own
  // message, and every board's fold says the same.
  LeagueFold beta{"L"};
  beta.Apply(1, 100, "tickora.L.game", gameEvent());
  const std::string first = tradeEvent("ALPHA", "Ann", TradeSide::Buy, 3, 20, 30);
  const std::string second = tradeEvent("BETA", "Bob", TradeSide::Buy, 3, 20, 30);
  EXPECT_TRUE(apply(subjectOf("ALPHA"), first).applied);
  beta.Apply(2, 102, subjectOf("ALPHA"), first);
  beta.Apply(3, 103, subjectOf("BETA"), second);
  fold.Apply(3, 103, subjectOf("BETA"), second);
  LeagueVerdict refused;
  ASSERT_TRUE(beta.TakeVerdict(3, refused));
  EXPECT_FALSE(refused.applied);
  EXPECT_EQ(refused.refusal.message, "S3 Has No Shares Available!");
  EXPECT_EQ(refused.refusal.colour, 13);
  EXPECT_EQ(fold.Table()[3].available, 0);
  EXPECT_EQ(fold.Account("ALPHA", "ANN").holdings[3].shares, 20);
  EXPECT_EQ(fold.Account("ALPHA", "ann").cash, 10000 - 600);
  EXPECT_EQ(fold.Account("BETA", "Bob").holdings[3].shares, 0);
  EXPECT_EQ(fold.SnapshotText(), beta.SnapshotText());
}

TEST_F(Fold, RefusesWhatNoBoardMayApply) {
  ASSERT_TRUE(
      apply(subjectOf("ALPHA"), tradeEvent("ALPHA", "Ann", TradeSide::Buy, 2, 10, 20)).applied);
  const std::string before = fold.SnapshotText();
  LeagueEvent other;
  other.kind = LeagueEventKind::Boards;
  other.game = kGame;
  other.boards = {"ALPHA"};
  struct Case {
    const char* name;
    std::string subject;
    std::string data;
    std::string reason;
    std::string message;
  };
  const Case cases[] = {
      {"not an event", subjectOf("ALPHA"), "hello\n", "malformed: not a league event", ""},
      {"unknown field", subjectOf("ALPHA"),
       "tickora-league 1\nkind=visit\ngame=game1\nboard=ALPHA\nplayer=Ann\nextra=1\n",
       "malformed: the event has not the fields of its kind", ""},
      {"stock out of range", subjectOf("ALPHA"),
       "tickora-league "
       "1\nkind=trade\ngame=game1\nboard=ALPHA\nplayer=Ann\nside=buy\nstock=25\ncount=1\nquote="
       "30\n",
       "malformed: the stock is not valid", ""},
      {"draw of 1", subjectOf("ALPHA"),
       "tickora-league 1\nkind=session\ngame=game1\nboard=ALPHA\ndraws=3f800000,00000000\n",
       "malformed: the draws is not valid", ""},
      {"another board's name", subjectOf("ALPHA"),
       tradeEvent("BETA", "Bob", TradeSide::Buy, 1, 1, 10), "board BETA on another's subject", ""},
      {"unknown board", subjectOf("GAMMA"), tradeEvent("GAMMA", "Gus", TradeSide::Buy, 1, 1, 10),
       "board GAMMA is not in the league", ""},
      {"another game", subjectOf("ALPHA"),
       tradeEvent("ALPHA", "Ann", TradeSide::Buy, 1, 1, 10, "game0"), "another game's event", ""},
      {"a game on a board's subject", subjectOf("ALPHA"), gameEvent("game2"),
       "an event on the wrong subject", ""},
      {"the boards from a board", subjectOf("ALPHA"), EncodeLeagueEvent(other),
       "an event on the wrong subject", ""},
      {"another league", "tickora.M.board.ALPHA",
       tradeEvent("ALPHA", "Ann", TradeSide::Buy, 1, 1, 10), "not this league's subject", ""},
      {"sale of shares not held", subjectOf("ALPHA"),
       tradeEvent("ALPHA", "Ann", TradeSide::Sell, 3, 5, 30),
       "sale of 5 of stock 3 by Ann of ALPHA: You Don't Own Any of That Stock!",
       "You Don't Own Any of That Stock!"},
      {"over-sale", subjectOf("ALPHA"), tradeEvent("ALPHA", "Ann", TradeSide::Sell, 2, 11, 20),
       "sale of 11 of stock 2 by Ann of ALPHA: That's More Than You Own!",
       "That's More Than You Own!"},
      {"purchase past the shares", subjectOf("ALPHA"),
       tradeEvent("ALPHA", "Ann", TradeSide::Buy, 3, 21, 30),
       "purchase of 21 of stock 3 by Ann of ALPHA: You Requested More Shares Than Are Available!",
       "You Requested More Shares Than Are Available!"},
      {"a quote nobody was shown", subjectOf("ALPHA"),
       tradeEvent("ALPHA", "Ann", TradeSide::Buy, 1, 1, 11),
       "purchase of 1 of stock 1 by Ann of ALPHA: The Quote Of S1 Has Moved To 10!",
       "The Quote Of S1 Has Moved To 10!"},
      {"past the cash", subjectOf("ALPHA"),
       tradeEvent("ALPHA", "Ann", TradeSide::Buy, 24, 9999, 240),
       "purchase of 9999 of stock 24 by Ann of ALPHA: You Don't Have Enough Cash For This "
       "Purchase!",
       "You Don't Have Enough Cash For This Purchase!"},
      {"a goal not reached", subjectOf("ALPHA"),
       "tickora-league 1\nkind=restart\ngame=game1\nboard=ALPHA\nplayer=Ann\nreason=goal\n",
       "the goal of Ann of ALPHA is not reached", ""},
      {"the game again", "tickora.L.game", gameEvent(), "the current game's start again", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const LeagueVerdict verdict = apply(c.subject, c.data);
    EXPECT_FALSE(verdict.applied);
    EXPECT_EQ(fold.SnapshotText().substr(fold.SnapshotText().find("boards=")),
              before.substr(before.find("boards=")));
    const std::vector<LeagueRefusal> refusals = fold.TakeRefusals();
    ASSERT_EQ(refusals.size(), 1u);
    EXPECT_EQ(refusals[0].sequence, sequence);
    EXPECT_EQ(refusals[0].line,
              "event " + std::to_string(sequence) + " on " + c.subject + " refused: " + c.reason);
    EXPECT_EQ(verdict.refusal.message, c.message);
  }
}

TEST_F(Fold, TurnsSessionsRestartsAndALeavingBoard) {
  ASSERT_TRUE(
      apply(subjectOf("BETA"), tradeEvent("BETA", "Bob", TradeSide::Buy, 3, 15, 30)).applied);
  // A session start and a turn apply the draws they carry, the same on
  // every board: the same rules on a copy give the same market.
  LeagueEvent session;
  session.kind = LeagueEventKind::Session;
  session.game = kGame;
  session.board = "ALPHA";
  session.draws[0] = 0.9f;  // activity 3
  session.draws[1] = 0.1f;  // news strength 1
  ASSERT_TRUE(apply(subjectOf("ALPHA"), EncodeLeagueEvent(session)).applied);
  EXPECT_EQ(fold.Header().activity, 3);
  EXPECT_EQ(fold.Header().sessionNumber, 4);
  LeagueEvent turn;
  turn.kind = LeagueEventKind::Turn;
  turn.game = kGame;
  turn.board = "ALPHA";
  turn.favorableStock = 5;
  turn.draws = {0.09f, 0.99f, 0.5f, 0.2f, 0.0f, 0.7f, 0.3f, 0.4f, 0.6f};
  MarketHeaderRecord header = fold.Header();
  StockTableRecord expected = fold.Table();
  size_t next = 0;
  TurnInput input{5, 0, 0, 0, [&] { return turn.draws[next++]; }};
  ASSERT_EQ(MovePricesOn(header, expected, input), 0);
  ASSERT_TRUE(apply(subjectOf("ALPHA"), EncodeLeagueEvent(turn)).applied);
  for (int k = 1; k <= kStockCount; ++k) EXPECT_EQ(fold.Table()[k].quote, expected[k].quote) << k;

  // A reset gives the shares back and costs a skill level.
  ASSERT_TRUE(
      apply(subjectOf("BETA"),
            "tickora-league 1\nkind=restart\ngame=game1\nboard=BETA\nplayer=Bob\nreason=reset\n")
          .applied);
  EXPECT_EQ(fold.Account("BETA", "Bob").skillLevel, kStartingSkill - 1);
  EXPECT_EQ(fold.Account("BETA", "Bob").cash, kStartingCash);
  EXPECT_EQ(fold.Table()[3].available, 20);

  // BETA leaves: its players' shares go back to the market, and its
  // events are refused from then on.
  ASSERT_TRUE(apply(subjectOf("BETA"),
                    tradeEvent("BETA", "Bob", TradeSide::Buy, 3, 4, fold.Table()[3].quote))
                  .applied);
  LeagueEvent boards;
  boards.kind = LeagueEventKind::Boards;
  boards.game = kGame;
  boards.boards = {"ALPHA"};
  EXPECT_TRUE(apply("tickora.L.boards", EncodeLeagueEvent(boards)).applied);
  EXPECT_EQ(fold.Table()[3].available, 20);
  EXPECT_EQ(fold.Table()[3].owners, 0);
  EXPECT_EQ(fold.AllPlayers().count("BETA"), 0u);
  EXPECT_FALSE(apply(subjectOf("BETA"),
                     tradeEvent("BETA", "Bob", TradeSide::Buy, 3, 1, fold.Table()[3].quote))
                   .applied);

  // Folded again from a copy, the fold is the same.
  LeagueFold copy{"L"};
  ASSERT_TRUE(copy.ReadSnapshot(fold.SnapshotText())) << fold.SnapshotText();
  EXPECT_EQ(copy.SnapshotText(), fold.SnapshotText());
  EXPECT_EQ(copy.Sequence(), sequence);
}

TEST_F(Fold, ANewGameStartsAfreshAndOldEventsAreRefused) {
  ASSERT_TRUE(
      apply(subjectOf("ALPHA"), tradeEvent("ALPHA", "Ann", TradeSide::Buy, 3, 5, 30)).applied);
  fold.Apply(++sequence, 0, "tickora.L.game", gameEvent("game2"));
  EXPECT_EQ(fold.Game(), "game2");
  EXPECT_EQ(fold.GameSequence(), sequence);
  EXPECT_EQ(fold.Table()[3].available, 20);
  EXPECT_TRUE(fold.AllPlayers().empty());
  const LeagueVerdict old =
      apply(subjectOf("ALPHA"), tradeEvent("ALPHA", "Ann", TradeSide::Sell, 3, 5, 30));
  EXPECT_EQ(old.reason, "another game's event");
  // An event read a second time after a reconnection changes nothing.
  const std::string now = fold.SnapshotText();
  fold.Apply(2, 0, subjectOf("ALPHA"),
             tradeEvent("ALPHA", "Ann", TradeSide::Buy, 3, 5, 30, "game2"));
  EXPECT_EQ(fold.SnapshotText(), now);
}

TEST(LeagueEvents, EveryKindReadsBackAndNamesAreEscaped) {
  LeagueEvent trade;
  trade.kind = LeagueEventKind::Trade;
  trade.game = "g-1";
  trade.board = "B1";
  trade.player = "Ann O'Neil %=\x81";
  trade.order = {TradeSide::Sell, 24, 9999, 250};
  const std::string text = EncodeLeagueEvent(trade);
  EXPECT_EQ(text,
            "tickora-league "
            "1\nkind=trade\ngame=g-1\nboard=B1\nplayer=Ann%20O'Neil%20%25%3D%81\nside=sell\n"
            "stock=24\ncount=9999\nquote=250\n");
  LeagueEvent back;
  ASSERT_EQ(DecodeLeagueEvent(text, back), "");
  EXPECT_EQ(EncodeLeagueEvent(back), text);
  EXPECT_EQ(back.player, trade.player);

  LeagueEvent turn;
  turn.kind = LeagueEventKind::Turn;
  turn.game = "g";
  turn.board = "B";
  turn.averageOwners = 1.5f;
  turn.draws = {0.1f, 0.2f, 0.3f, 0.4f, 0.5f, 0.6f, 0.7f, 0.8f, 0.999999f};
  ASSERT_EQ(DecodeLeagueEvent(EncodeLeagueEvent(turn), back), "");
  EXPECT_EQ(back.draws, turn.draws);
  EXPECT_EQ(back.averageOwners, 1.5f);

  const char* malformed[] = {
      "tickora-league 1\nkind=trade\ngame=g\n",
      "tickora-league 1\nkind=visit\ngame=g\nboard=B\nplayer=%41nn\n",  // a plain byte escaped
      "tickora-league 1\nkind=visit\ngame=g\nboard=B\nplayer=%2\n",
      "tickora-league 1\nkind=visit\ngame=g\nboard=B\nplayer=%20%20\n",  // blanks alone
      "tickora-league 1\nkind=visit\ngame=g/h\nboard=B\nplayer=A\n",
      "tickora-league "
      "1\nkind=trade\ngame=g\nboard=B\nplayer=A\nside=buy\nstock=1\ncount=0\nquote=5\n",
      "tickora-league "
      "1\nkind=trade\ngame=g\nboard=B\nplayer=A\nside=buy\nstock=01\ncount=1\nquote=5\n",
      "tickora-league 1\nkind=visit\ngame=g\nboard=B\nplayer=A",  // no last line end
      "tickora-league 1\nkind=boards\ngame=g\nboards=A,A\n",
  };
  for (const char* text2 : malformed) {
    SCOPED_TRACE(text2);
    EXPECT_NE(DecodeLeagueEvent(text2, back), "");
  }
}

}  // namespace
