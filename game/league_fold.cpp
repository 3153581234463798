// The fold. Its verdicts depend on nothing but the events before it in the
// log, so every board reaches the same ones: integer arithmetic and the
// rules of game/market_rules.h, with a turn's draws taken from its event.
#include "game/league_fold.h"

#include <charconv>
#include <limits>
#include <memory>

#include "league/league_config.h"
#include "platform/files.h"
#include "records/conversions.h"

namespace {

// ReadSnapshot compares this line exactly and refuses the whole text on a mismatch. A change to
// the layout of the lines below it needs a new text here, or an old snapshot would be read by the
// new positions.
constexpr const char* kSnapshotFirstLine = "tickora-league-fold 1";
// A verdict has to be taken before this many later events are folded: Apply then drops the one
// with the lowest sequence.
constexpr size_t kVerdictsKept = 1024;
// When this many refusals wait, it is the newer ones that go unlisted, not the oldest. Their
// verdicts are still kept and the fold still moves past them.
constexpr size_t kRefusalsKept = 1024;

PlayerAccountRecord newAccount() {
  PlayerAccountRecord account;
  account.skillLevel = kStartingSkill;
  account.cash = kStartingCash;
  return account;
}

LeagueVerdict refused(std::string reason, TradeRefusal refusal = {}) {
  LeagueVerdict verdict;
  verdict.reason = std::move(reason);
  verdict.refusal = std::move(refusal);
  return verdict;
}

LeagueVerdict applied() {
  LeagueVerdict verdict;
  verdict.applied = true;
  return verdict;
}

// The draws an event carries, handed out in order. A rule never takes more
// than the event carries; should it, it gets 0, the same on every board.
DrawSource drawsOf(const LeagueEvent& event, size_t count) {
  // The counter is shared, so a copy of the returned function goes on with the next draw instead
  // of handing out the first one again. The draws are copied in, so the function does not depend
  // on the event staying alive.
  auto next = std::make_shared<size_t>(0);
  auto draws = event.draws;
  return [next, draws, count]() -> float {
    // The limit is the count of the event's kind, not the array's size: a third draw of a session
    // gets 0, though the array has nine places.
    if (*next >= count) return 0.0f;
    return draws[(*next)++];
  };
}

std::string joined(const std::vector<std::string>& names) {
  std::string text;
  // No names give "", which snapshotBoards reads back as no boards.
  for (const std::string& name : names) text += (text.empty() ? "" : ",") + name;
  return text;
}

}  // namespace

std::string LeaguePlayerKey(std::string_view name) { return PlayerNameKey(name); }

LeagueFold::LeagueFold(std::string league) : league_(std::move(league)) {}

// The league's name, applying_ and the waiting refusals stay. startGame calls this in the middle
// of Apply and needs applying_ afterwards, and refusals not yet logged must still reach the log.
// With sequence_ back at 0 the log can be folded again from its start.
void LeagueFold::Reset() {
  game_.clear();
  gameSequence_ = 0;
  sequence_ = 0;
  time_ = 0;
  boards_.clear();
  header_ = MarketHeaderRecord{};
  table_ = StockTableRecord{};
  players_.clear();
  verdicts_.clear();
}

bool LeagueFold::isBoard(const std::string& board) const {
  for (const std::string& name : boards_) {
    if (name == board) return true;
  }
  return false;
}

void LeagueFold::Apply(uint64_t sequence, int64_t time, std::string_view subject,
                       std::string_view data) {
  // Only the order is checked here, not gaps: after event 7, a 5 or a 7 is dropped but a 9 is
  // folded. The caller has to notice that 8 was missed.
  if (sequence <= sequence_) return;
  std::string board;
  // Set before the event is applied, because startGame records it as the game's sequence while
  // sequence_ still holds the previous event's.
  applying_ = sequence;
  LeagueVerdict verdict = apply(subject, data, board);
  // Moved on after the event is applied, since a new game's Reset sets both fields to 0. A refused
  // event moves them too, so that it counts as folded and nobody waits for it in vain.
  sequence_ = sequence;
  time_ = time;
  if (!verdict.applied) {
    std::string line = "event " + std::to_string(sequence) + " on " + std::string(subject) +
                       " refused: " + verdict.reason;
    if (refusals_.size() < kRefusalsKept) refusals_.push_back({sequence, time, DosLineSafe(line)});
  }
  // The map is ordered by sequence, so its first entry is the oldest. The new verdict goes in
  // after apply has returned, so a game's start does not lose its own verdict when Reset clears
  // the map.
  if (verdicts_.size() >= kVerdictsKept) verdicts_.erase(verdicts_.begin());
  verdicts_[sequence] = std::move(verdict);
}

LeagueVerdict LeagueFold::apply(std::string_view subject, std::string_view data,
                                std::string& board) {
  LeagueEvent event;
  if (std::string problem = DecodeLeagueEvent(data, event); !problem.empty()) {
    return refused("malformed: " + problem);
  }
  // The closing dot belongs to the comparison: without it the league "north" would also accept the
  // subjects of "north2". What follows the prefix, such as "game" or "board.alpha", selects the
  // rules for the event.
  const std::string prefix = "tickora." + league_ + ".";
  if (subject.substr(0, prefix.size()) != prefix) return refused("not this league's subject");
  const std::string_view rest = subject.substr(prefix.size());
  if (rest == "game") {
    if (event.kind != LeagueEventKind::Game) return refused("not a game on the game's subject");
    return startGame(event);
  }
  if (rest == "boards") {
    if (event.kind != LeagueEventKind::Boards) return refused("not the boards on their subject");
    if (event.game != game_) return refused("another game's event");
    return changeBoards(event);
  }
  return boardEvent(event, rest, board);
}

LeagueVerdict LeagueFold::boardEvent(const LeagueEvent& event, std::string_view rest,
                                     std::string& board) {
  if (rest.substr(0, 6) != "board." || event.kind == LeagueEventKind::Game ||
      event.kind == LeagueEventKind::Boards) {
    return refused("an event on the wrong subject");
  }
  // The board an event names must be the board whose subject it came on:
  // the servers let each board publish on its own subject alone.
  if (rest.substr(6) != event.board)
    return refused("board " + event.board + " on another's subject");
  board = event.board;
  // The game is compared before the membership, because boards_ is the list of the current game
  // only. The test for an empty game_ keeps board events out until a game has started.
  if (game_.empty() || event.game != game_) return refused("another game's event");
  if (!isBoard(event.board)) return refused("board " + event.board + " is not in the league");
  switch (event.kind) {
    case LeagueEventKind::Trade: return trade(event);
    case LeagueEventKind::Turn: return turn(event);
    case LeagueEventKind::Session:
      // The only change made directly on the fold's state here: a session start reports no error
      // that would have to be undone, and it is given the header alone, so prices and holdings
      // stay as they are.
      StartSessionOn(header_, drawsOf(event, kSessionDraws));
      return applied();
    case LeagueEventKind::Restart: return restart(event);
    case LeagueEventKind::Visit: return visit(event);
    default: return refused("an event on the wrong subject");
  }
}

LeagueVerdict LeagueFold::visit(const LeagueEvent& event) {
  // As stock.dat would hold it: one line, no double quote to split it.
  header_.lastPlayer = DosLineSafe(event.player);
  for (char& c : header_.lastPlayer) {
    if (c == '"') c = '\'';
  }
  // A player who has ended a visit is one of the league's, traded or
  // not: the league's top ten lists every one, as the board's does.
  LeaguePlayer& player = players_[event.board][LeaguePlayerKey(event.player)];
  if (player.name.empty()) player = {event.player, newAccount()};
  return applied();
}

LeagueVerdict LeagueFold::startGame(const LeagueEvent& event) {
  // Folding the same start twice would wipe each account and trade made since the first one.
  if (event.game == game_) return refused("the current game's start again");
  MarketHeaderRecord header;
  StockTableRecord table;
  if (int err = ParseMarketInto(event.market, header, table); err != 0) {
    return refused("the game's market cannot be read (run-time error " + std::to_string(err) + ")");
  }
  // Every board keeps the market as stock.dat would: it must read back the
  // same, and a game starts with every share on the market.
  MarketHeaderRecord again;
  StockTableRecord againTable;
  if (ParseMarketInto(MarketFileTextOf(header, table), again, againTable) != 0 ||
      MarketFileTextOf(again, againTable) != MarketFileTextOf(header, table)) {
    return refused("the game's market does not read back the same");
  }
  // Reset leaves no accounts, so all shares must be on the market, or InvariantProblem could not
  // hold: 1000 issued with 900 available would leave 100 shares that nobody owns.
  for (int k = 1; k <= kStockCount; ++k) {
    const StockEntry& stock = table[k];
    if (stock.issued < 1 || stock.available != stock.issued || stock.owners != 0 ||
        stock.quote < 2 || stock.quote > 250) {
      return refused("the game's market is not a market to start from (stock " + std::to_string(k) +
                     ")");
    }
  }
  // Nothing of the running game is touched before this point, so a refused start leaves it going
  // on as before.
  Reset();
  game_ = event.game;
  gameSequence_ = applying_;
  boards_ = event.boards;
  // The copies that were read back are kept, not the first reading, so this board holds what a
  // board loading the market from its text would hold.
  header_ = again;
  table_ = againTable;
  for (int k = 1; k <= kStockCount; ++k) table_[k].openingQuote = table_[k].quote;
  return applied();
}

LeagueVerdict LeagueFold::changeBoards(const LeagueEvent& event) {
  // A board that leaves gives its players' shares back to the market, so
  // that nothing stays held by accounts that can no longer trade.
  StockTableRecord table = table_;
  // Both the table and the players are worked on as copies. If one account cannot be restarted,
  // the shares already given back by others are discarded with the copies and the league stays as
  // it was.
  Players players = players_;
  for (auto it = players.begin(); it != players.end();) {
    bool stays = false;
    for (const std::string& name : event.boards) stays = stays || name == it->first;
    if (stays) {
      ++it;
      continue;
    }
    for (auto& [key, player] : it->second) {
      if (int err = RestartAccountOn(table, player.account); err != 0) {
        return refused("a leaving board's shares cannot go back (run-time error " +
                       std::to_string(err) + ")");
      }
    }
    // erase returns the next board, so the loop must not advance again here. The accounts are gone
    // for good: a board that joins again later starts with new ones.
    it = players.erase(it);
  }
  // The table and the players are replaced together; with only one of them replaced, the returned
  // shares would count twice or not at all.
  table_ = table;
  players_ = std::move(players);
  boards_ = event.boards;
  return applied();
}

// Returns a copy and never adds the player, so a mere check of a trade changes neither the fold
// nor its snapshot.
PlayerAccountRecord LeagueFold::Account(const std::string& board, const std::string& player) const {
  auto b = players_.find(board);
  if (b != players_.end()) {
    auto p = b->second.find(LeaguePlayerKey(player));
    if (p != b->second.end()) return p->second.account;
  }
  return newAccount();
}

TradeRefusal LeagueFold::CheckTrade(const std::string& board, const std::string& player,
                                    const TradeOrder& order) const {
  // The stock number is an index into the table and the holdings, so its range is checked before
  // the rules look anything up: 0 and kStockCount + 1 both stop here.
  if (order.stock < 1 || order.stock > kStockCount) return {"Stock Numbers Are 1 Through 24!", 13};
  return CheckTradeOn(table_, Account(board, player), order);
}

LeagueVerdict LeagueFold::trade(const LeagueEvent& event) {
  const TradeOrder& order = event.order;
  const std::string what = std::string(order.side == TradeSide::Buy ? "purchase" : "sale") +
                           " of " + std::to_string(order.count) + " of stock " +
                           std::to_string(order.stock) + " by " + event.player + " of " +
                           event.board;
  // The publishing board has checked already, but other events may have been stored in between.
  // With 100 shares available and two purchases of 80, the second is checked against the 20 that
  // are left. Both boards see the same order, so they agree on which one came second.
  if (TradeRefusal refusal = CheckTrade(event.board, event.player, order);
      !refusal.message.empty()) {
    return refused(what + ": " + TrimBlanks(refusal.message), refusal);
  }
  PlayerAccountRecord account = Account(event.board, event.player);
  StockTableRecord table = table_;
  // The trade changes copies of the table and the account. An error half-way through leaves the
  // fold's own market and holdings as they were.
  if (const int err = MakeTradeOn(table, account, order); err != 0)
    return refused(what + ": run-time error " + std::to_string(err));
  table_ = table;
  // The player is entered only once the trade is made, so a refused first trade adds nobody. The
  // name is written each time, so the latest spelling under the same key is the one shown.
  LeaguePlayer& player = players_[event.board][LeaguePlayerKey(event.player)];
  player.name = event.player;
  player.account = account;
  return applied();
}

LeagueVerdict LeagueFold::turn(const LeagueEvent& event) {
  TurnInput input;
  input.favorableStock = event.favorableStock;
  input.negativeStock = event.negativeStock;
  // The averages come from the event because they belong to the publishing visit, which took them
  // when it opened. Working them out from table_ here could give other figures.
  input.averageOwners = event.averageOwners;
  input.averageTrades = event.averageTrades;
  input.draw = drawsOf(event, kTurnDraws);
  StockTableRecord table = table_;
  if (int err = MovePricesOn(header_, table, input); err != 0) {
    return refused("a turn of " + event.board + ": run-time error " + std::to_string(err));
  }
  table_ = table;
  return applied();
}

LeagueVerdict LeagueFold::restart(const LeagueEvent& event) {
  PlayerAccountRecord account = Account(event.board, event.player);
  const bool goal = event.restart == RestartKind::Goal;
  // The goal is judged by the market at the event's place in the log, since quotes may have moved
  // after the player's board saw it reached. A reset has no such condition.
  if (goal && !GoalReachedOn(table_, account)) {
    return refused("the goal of " + event.player + " of " + event.board + " is not reached");
  }
  StockTableRecord table = table_;
  if (int err = RestartWithSkillOn(table, account, goal ? 1 : -1); err != 0) {
    return refused("a restart of " + event.player + ": run-time error " + std::to_string(err));
  }
  // The market gets the shares back in the same step in which the account loses them, as
  // InvariantProblem demands.
  table_ = table;
  LeaguePlayer& player = players_[event.board][LeaguePlayerKey(event.player)];
  player.name = event.player;
  player.account = account;
  return applied();
}

// Taking moves the verdict out, so a second call for the same sequence returns false. So does a
// call after a Reset, or for an event that was folded before a snapshot was read.
bool LeagueFold::TakeVerdict(uint64_t sequence, LeagueVerdict& verdict) {
  auto it = verdicts_.find(sequence);
  if (it == verdicts_.end()) return false;
  verdict = std::move(it->second);
  verdicts_.erase(it);
  return true;
}

std::vector<LeagueRefusal> LeagueFold::TakeRefusals() {
  std::vector<LeagueRefusal> taken;
  // The swap leaves the member empty, which makes room for kRefusalsKept new refusals.
  taken.swap(refusals_);
  return taken;
}

std::string LeagueFold::InvariantProblem() const {
  if (game_.empty()) return "";
  for (int k = 1; k <= kStockCount; ++k) {
    const StockEntry& stock = table_[k];
    // Wider than a holding's int16_t, because the sum runs over the players of all boards: two
    // holdings of 20000 already exceed 32767.
    long long held = 0;
    int owners = 0;
    for (const auto& [board, players] : players_) {
      for (const auto& [key, player] : players) {
        const int16_t shares = player.account.holdings[k].shares;
        if (shares < 0) return "a holding below 0 of stock " + std::to_string(k);
        held += shares;
        // Accounts are counted, not names: the same name on two boards is two owners.
        if (shares > 0) ++owners;
      }
    }
    if (stock.available < 0) return "stock " + std::to_string(k) + " has fewer than 0 available";
    // With 1000 issued and three accounts holding 100 each, exactly 700 must be available, and the
    // owners check below expects 3.
    if (stock.available + held != stock.issued) {
      return "stock " + std::to_string(k) + ": " + std::to_string(stock.available) +
             " available and " + std::to_string(held) + " held of " + std::to_string(stock.issued) +
             " issued";
    }
    if (owners != stock.owners) {
      return "stock " + std::to_string(k) + " counts " + std::to_string(stock.owners) +
             " owners, " + std::to_string(owners) + " hold it";
    }
  }
  for (const auto& [board, players] : players_) {
    for (const auto& [key, player] : players) {
      if (player.account.cash < 0) return "an account with less than $0";
    }
  }
  return "";
}

// ReadSnapshot finds the first seven lines by position, then the players, then the market, so the
// order here is part of the format. The maps are sorted, so equal folds give equal text. Verdicts
// and refusals are not saved.
std::string LeagueFold::SnapshotText() const {
  std::string text = std::string(kSnapshotFirstLine) + "\n";
  text += "league=" + league_ + "\n";
  text += "game=" + game_ + "\n";
  text += "gameseq=" + std::to_string(gameSequence_) + "\n";
  text += "seq=" + std::to_string(sequence_) + "\n";
  text += "time=" + std::to_string(time_) + "\n";
  text += "boards=" + joined(boards_) + "\n";
  for (const auto& [board, players] : players_) {
    for (const auto& [key, player] : players) {
      const PlayerAccountRecord& a = player.account;
      // Blanks separate the fields of this line, so a blank in a name must be escaped. The board
      // is written as it is and checked with IsLeagueName when read.
      text += "player=" + board + " " + LeagueEscape(player.name) + " " +
              std::to_string(a.skillLevel) + " " + std::to_string(a.cash) + " " +
              std::to_string(a.companyCount);
      for (int k = 1; k <= kStockCount; ++k) {
        text +=
            " " + std::to_string(a.holdings[k].shares) + " " + std::to_string(a.holdings[k].cost);
      }
      text += "\n";
    }
  }
  // Escaping turns the market's many lines into one, which lets the reader split the snapshot at
  // newlines first.
  if (!game_.empty()) text += "market=" + LeagueEscape(MarketFileTextOf(header_, table_)) + "\n";
  return text;
}

namespace {

template <typename Number>
bool numberOf(std::string_view text, Number& value) {
  // from_chars alone would accept leading zeros and stop quietly at the first odd character.
  // Refused are "", "007", "12x" and a number too large for the field's type, such as 40000 for an
  // int16_t.
  if (text.empty() || (text.size() > 1 && text[0] == '0')) return false;
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  return ec == std::errc() && end == text.data() + text.size();
}

std::vector<std::string_view> words(std::string_view text) {
  std::vector<std::string_view> out;
  size_t start = 0;
  // The comparison includes the end, so a text that ends in a blank gives a last empty word. Two
  // blanks in a row also give an empty word, which upsets the count the caller checks. The words
  // point into the text and must not outlive it.
  while (start <= text.size()) {
    size_t blank = text.find(' ', start);
    if (blank == std::string_view::npos) blank = text.size();
    out.push_back(text.substr(start, blank - start));
    start = blank + 1;
  }
  return out;
}

// The snapshot's lines; false when the last one is not ended, which is how a
// snapshot cut short by a crash shows.
bool snapshotLines(std::string_view text, std::vector<std::string>& lines) {
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string_view::npos) return false;
    lines.emplace_back(text.substr(start, end - start));
    start = end + 1;
  }
  return true;
}

// The value of a "key=value" line. A line with another key gives a newline,
// which no value can hold, so every check on it fails.
std::string_view snapshotValue(const std::string& line, const char* key) {
  const std::string prefix = std::string(key) + "=";
  if (line.compare(0, prefix.size(), prefix) != 0) return {"\n", 1};
  return std::string_view(line).substr(prefix.size());
}

bool snapshotBoards(std::string_view boards, std::vector<std::string>& names) {
  if (boards.empty()) return true;
  // For "a,b" the first round takes "a" and moves on to 2; the second finds no comma, takes the
  // rest and ends.
  for (size_t from = 0;;) {
    size_t comma = boards.find(',', from);
    std::string name(boards.substr(
        from, comma == std::string_view::npos ? std::string_view::npos : comma - from));
    if (!IsLeagueName(name)) return false;
    names.push_back(name);
    if (comma == std::string_view::npos) return true;
    from = comma + 1;
  }
}

// One "player=" line after its key: the board, the name, the account and
// a share count and cost for every stock.
bool snapshotPlayer(std::string_view text, std::string& board, LeaguePlayer& player) {
  const std::vector<std::string_view> w = words(text);
  // The exact count makes each index below valid. For 24 stocks it is 53 words.
  if (w.size() != 5 + 2 * kStockCount) return false;
  board = std::string(w[0]);
  if (!IsLeagueName(board) || !LeagueUnescape(w[1], player.name) ||
      !IsLeaguePlayerName(player.name)) {
    return false;
  }
  PlayerAccountRecord& a = player.account;
  // Each number is read into the type of its field, which sets its range. The record number, the
  // last visit and the stock value are not in the line and keep their defaults.
  if (!numberOf(w[2], a.skillLevel) || !numberOf(w[3], a.cash) || !numberOf(w[4], a.companyCount)) {
    return false;
  }
  for (int k = 1; k <= kStockCount; ++k) {
    // Stock 1 has its shares in word 5 and its cost in word 6; stock 24 has words 51 and 52, the
    // last of 53.
    if (!numberOf(w[3 + 2 * k], a.holdings[k].shares) ||
        !numberOf(w[4 + 2 * k], a.holdings[k].cost)) {
      return false;
    }
  }
  return true;
}

// The "market=" line: stock.dat's text, which must read back the same.
bool snapshotMarket(const std::string& line, MarketHeaderRecord& header, StockTableRecord& table) {
  if (line.rfind("market=", 0) != 0) return false;
  std::string market;
  if (!LeagueUnescape(std::string_view(line).substr(7), market)) return false;
  if (ParseMarketInto(market, header, table) != 0) return false;
  // Comparing the texts catches a market that parses but is not written the way SnapshotText
  // writes it.
  return MarketFileTextOf(header, table) == market;
}

}  // namespace

bool LeagueFold::ReadSnapshot(std::string_view text) {
  // Read into a fold of its own, so a snapshot refused half-way leaves this
  // one as it was.
  LeagueFold fold(league_);
  std::vector<std::string> lines;
  if (!snapshotLines(text, lines)) return false;
  if (lines.size() < 7 || lines[0] != kSnapshotFirstLine) return false;
  if (snapshotValue(lines[1], "league") != league_) return false;
  fold.game_ = std::string(snapshotValue(lines[2], "game"));
  // An empty game is allowed: it is a fold saved before any game. A line with the wrong key gives
  // a newline, which a game's id cannot hold.
  if (!fold.game_.empty() && !IsLeagueGameId(fold.game_)) return false;
  if (!numberOf(snapshotValue(lines[3], "gameseq"), fold.gameSequence_) ||
      !numberOf(snapshotValue(lines[4], "seq"), fold.sequence_) ||
      !numberOf(snapshotValue(lines[5], "time"), fold.time_)) {
    return false;
  }
  if (!snapshotBoards(snapshotValue(lines[6], "boards"), fold.boards_)) return false;
  size_t i = 7;
  for (; i < lines.size() && lines[i].rfind("player=", 0) == 0; ++i) {
    std::string board;
    LeaguePlayer player;
    if (!snapshotPlayer(std::string_view(lines[i]).substr(7), board, player)) return false;
    auto& slot = fold.players_[board][LeaguePlayerKey(player.name)];
    // Two lines whose names give the same key on one board would overwrite each other, so the
    // second is refused. An empty name means the slot was just made.
    if (!slot.name.empty()) return false;
    slot = std::move(player);
  }
  // A game's fold ends with its market; a fold with no game has none.
  if (!fold.game_.empty()) {
    // The count is tested first, so lines[i] is read only when exactly one line is left.
    if (i + 1 != lines.size() || !snapshotMarket(lines[i], fold.header_, fold.table_)) return false;
  } else if (i != lines.size()) {
    return false;
  }
  // Figures that each parse may still not add up, such as a holding with no matching share missing
  // from the market. The move that follows also replaces waiting verdicts and refusals with the
  // new fold's empty lists, so take those before reading a snapshot.
  if (!fold.InvariantProblem().empty()) return false;
  *this = std::move(fold);
  return true;
}
