// The league store. One thread: the link queues what the servers send, and
// the store takes it only inside its own calls, folding in the log's order.
#include "game/league_market.h"

#include <algorithm>
#include <cstring>
#include <ctime>
#include <map>

#include "door/events.h"
#include "door/sysop_log.h"
#include "game/accounts.h"
#include "game/file_market.h"
#include "game/league_bulletins.h"
#include "game/market_view.h"
#include "platform/clock.h"
#include "platform/files.h"
#include "platform/journal.h"
#include "platform/system_calls.h"

const char* const kLeagueFoldFileName = "LEAGUE.DAT";
const char* const kLeagueLogFileName = "LEAGUE.LOG";
const char* const kLeagueUnreachable = "The League's Market Cannot Be Reached Right Now";
const char* const kLeagueNoAnswer = "No Answer From The League: Your Trade May Still Be Made";
const char* const kLeagueNoMarketLine = "Sorry, the league's market cannot be reached just now.";
const char* const kLeagueNoGameLine = "Sorry, the league has no game going just now.";

namespace {

constexpr const char* kBoardFoldFirstLine = "tickora-league-board 1";
// While visits go on the fold is saved when it has moved on, at most every
// few seconds from each node (every save is a write and a flush under the
// lock the board's nodes share), and at least every minute, so that a
// board cut off from its league shows a market of moments ago.
constexpr double kSaveMovedSeconds = 2;
constexpr double kSaveEverySeconds = 60;
// Between two publishes of an event the servers turned away.
constexpr double kRetryPauseSeconds = 0.25;
// How long a stored event may take to come back through the reading before
// the reading is taken for lost.
constexpr double kStaleReadingSeconds = 1;

std::string hex(unsigned long long value) {
  char text[17];
  std::snprintf(text, sizeof text, "%llx", value);
  return text;
}

std::string utcText(int64_t seconds) {
  std::time_t t = static_cast<std::time_t>(seconds);
  std::tm parts{};
  gmtime_r(&t, &parts);
  char text[32];
  std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S UTC", &parts);
  return text;
}

bool isClockText(std::string_view text) {
  // "mm-dd-yyyy hh:mm:ss"
  if (text.size() != 19) return false;
  for (size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    const bool digit = c >= '0' && c <= '9';
    if (i == 2 || i == 5 ? c != '-' : i == 10 ? c != ' ' : i == 13 || i == 16 ? c != ':' : !digit) {
      return false;
    }
  }
  return true;
}

std::string clockText() {
  const ClockReading now = ReadClock();
  return now.date + " " + now.time;
}

}  // namespace

std::string BoardFoldText(const LeagueFold& fold, const std::string& currentAt) {
  return std::string(kBoardFoldFirstLine) + "\ncurrent=" + currentAt + "\n" + fold.SnapshotText();
}

bool ReadBoardFold(std::string_view bytes, LeagueFold& fold, std::string& currentAt) {
  const std::string head = std::string(kBoardFoldFirstLine) + "\ncurrent=";
  if (bytes.substr(0, head.size()) != head) return false;
  const size_t end = bytes.find('\n', head.size());
  if (end == std::string_view::npos) return false;
  const std::string_view at = bytes.substr(head.size(), end - head.size());
  if (!at.empty() && !isClockText(at)) return false;
  if (!fold.ReadSnapshot(bytes.substr(end + 1))) return false;
  currentAt = std::string(at);
  return true;
}

struct LeagueMarket::Pending {
  std::map<std::string, LeagueDelivery> published;
};

LeagueMarket::LeagueMarket(const LeagueConfig& config)
    : config_(config), fold_(config.league), pending_(std::make_unique<Pending>()) {}

LeagueMarket::~LeagueMarket() = default;

void LeagueMarket::take() {
  if (!link_) return;
  for (LeagueDelivery& delivery : link_->Take()) {
    switch (delivery.kind) {
      case LeagueDelivery::Kind::Event:
        fold_.Apply(delivery.sequence, delivery.time, delivery.subject, delivery.data);
        break;
      case LeagueDelivery::Kind::Reading:
        // Another game than the fold's: the fold starts again from what is
        // read now, the game's own event first. A reading that would leave
        // a gap after the fold reads the game again from its start.
        if (delivery.id != fold_.Game()) {
          fold_.Reset();
        } else if (delivery.sequence > fold_.Sequence() + 1) {
          fold_.Reset();
          link_->ReadFrom(0);
        }
        // Caught up again once the fold reaches where the log stood then.
        readingSeen_ = true;
        readingLast_ = delivery.lastSequence;
        caughtUp_ = false;
        break;
      case LeagueDelivery::Kind::Published:
        pending_->published[delivery.id] = std::move(delivery);
        break;
    }
  }
  if (!caughtUp_ && readingSeen_ && fold_.Sequence() >= readingLast_) {
    const LeagueLinkStatus status = link_->Status();
    caughtUp_ = status.connected && status.reading;
  }
  if (Reachable()) currentAt_ = clockText();
}

bool LeagueMarket::waitUntil(double deadline, const std::function<bool()>& done) {
  for (;;) {
    take();
    if (done()) return true;
    const double remaining = deadline - MonotonicSeconds();
    if (remaining <= 0) return false;
    WaitForDescriptor(link_->WakeFd(), remaining);
  }
}

bool LeagueMarket::CatchUp(double seconds) {
  if (!link_) return false;
  const double deadline = MonotonicSeconds() + seconds;
  return waitUntil(deadline, [this] { return caughtUp_; });
}

bool LeagueMarket::FoldUpTo(uint64_t sequence, double seconds) {
  if (!link_) return false;
  const double deadline = MonotonicSeconds() + seconds;
  return waitUntil(deadline, [&] { return fold_.Sequence() >= sequence; });
}

bool LeagueMarket::readyToCommit() {
  take();
  if (Reachable() || !link_ || !link_->Status().connected) return Reachable();
  // Connected again and catching up (a server lost, another taken): the
  // commit waits for that, as long as it would wait for its own event.
  return waitUntil(MonotonicSeconds() + kLeagueCommitSeconds, [this] { return Reachable(); });
}

bool LeagueMarket::Reachable() const {
  if (!link_ || !caughtUp_) return false;
  const LeagueLinkStatus status = link_->Status();
  return status.connected && status.reading;
}

LeagueLinkStatus LeagueMarket::LinkStatus() const {
  return link_ ? link_->Status() : LeagueLinkStatus{};
}

void LeagueMarket::noteReach() {
  const bool reachable = Reachable();
  if (reachable == toldReachable_) return;
  toldReachable_ = reachable;
  if (reachable) {
    LogSysopNote("the league " + config_.league +
                 " is reached again: its market is folded up to event " +
                 std::to_string(fold_.Sequence()));
    return;
  }
  const std::string problem = LinkStatus().problem;
  LogSysopNote("the league " + config_.league + " cannot be reached" +
               (problem.empty() ? "" : " (" + problem + ")") +
               (fold_.HasGame()
                    ? ": its callers see its market of " + currentAt_ + " and cannot trade"
                    : ": this board has none of its market yet, its callers are sent back"));
}

CommitResult LeagueMarket::notReached() {
  noteReach();
  // What this node folded since its last save is kept at once: the board's
  // other callers, and those who come in while it is cut off, see the
  // market as it was last reached, not as it was a few seconds before.
  const int err = fold_.Sequence() > savedSequence_ ? SaveFold() : 0;
  fillGlobals(false);
  return CommitResult::Failed(kLeagueUnreachable, err);
}

std::string LeagueMarket::newEventId() {
  static const unsigned long long started = [] {
    timespec now{};
    Sys().clock_gettime(CLOCK_REALTIME, &now);
    return static_cast<unsigned long long>(now.tv_sec) * 1000000000ULL +
           static_cast<unsigned long long>(now.tv_nsec);
  }();
  return config_.board + "-" + hex(static_cast<unsigned long long>(Sys().getpid())) + "-" +
         hex(started) + "-" + std::to_string(++counter_);
}

std::string LeagueMarket::playerName() {
  const int32_t record = PlayerAccount.recordNumber;
  if (record <= 0) return "";
  if (record != nameRecord_) {
    PlayerRecord stored{};
    if (ReadRecordAt(UserFile, PlayerRecordOffset(record), &stored, sizeof stored) != 0) return "";
    std::string name(stored.name, kPlayerNameWidth);
    while (!name.empty() && name.back() == ' ') name.pop_back();
    nameRecord_ = record;
    name_ = name;
  }
  return name_;
}

PlayerAccountRecord LeagueMarket::accountNow() {
  PlayerAccountRecord account = fold_.Account(config_.board, playerName());
  account.recordNumber = PlayerAccount.recordNumber;
  account.lastVisit = PlayerAccount.lastVisit;
  account.companyCount = CompaniesHeldOn(account);
  int32_t value = 0;
  account.stockValue = StockValueOn(fold_.Table(), account, value) == 0 ? value : 0;
  return account;
}

void LeagueMarket::fillGlobals(bool visitStart, bool keepVolatility) {
  shownCurrent_ = Reachable() && fold_.HasGame();
  shownAt_ = currentAt_;
  if (visitStart) {
    // The visit's own values start from the market as it opens: the
    // opening quotes and the averages its turns use.
    MarketHeader = fold_.Header();
    float owners = 0;
    float trades = 0;
    for (int k = 1; k <= kStockCount; ++k) {
      StockTable[k] = fold_.Table()[k];
      StockTable[k].openingQuote = StockTable[k].quote;
      owners += StockTable[k].owners;
      trades += StockTable[k].trades;
    }
    MarketHeader.averageOwners = owners / kStockCount;
    MarketHeader.averageTrades = trades / kStockCount;
  } else {
    AdoptMarket(fold_.Header(), fold_.Table(), keepVolatility);
  }
  if (!playerName().empty()) PlayerAccount = accountNow();
}

std::string LeagueMarket::MarketNotice() const {
  if (shownCurrent_) return "";
  // "mm-dd-yyyy hh:mm" of the time the market shown was last the league's.
  return "The League's Market Cannot Be Reached: Shown As Of " + shownAt_.substr(0, 16);
}

int LeagueMarket::putAccountRight() {
  const std::string name = playerName();
  if (name.empty() || !fold_.HasGame()) return 0;
  const long long offset = PlayerRecordOffset(PlayerAccount.recordNumber);
  PlayerRecord stored{};
  if (int err = ReadRecordAt(UserFile, offset, &stored, sizeof stored); err != 0) return err;
  const PlayerAccountRecord account = accountNow();
  PlayerRecord wanted = RecordWithAccount(stored, account);
  wanted.stockValue = account.stockValue;
  if (std::memcmp(&stored, &wanted, sizeof wanted) == 0) return 0;
  SharedFilesLock lock;
  if (int err = lock.Take(); err != 0) return err;
  return WriteRecordWhole(UserFile, offset, &wanted, sizeof wanted);
}

int LeagueMarket::SaveFold() {
  if (!fold_.HasGame()) return 0;
  SharedFilesLock lock;
  if (int err = lock.Take(); err != 0) return err;
  std::string bytes;
  LeagueFold saved(config_.league);
  std::string savedAt;
  const bool readable =
      ReadWholeFile(kLeagueFoldFileName, bytes) == 0 && ReadBoardFold(bytes, saved, savedAt);
  const bool sameGame = readable && saved.Game() == fold_.Game();
  const bool newer = !sameGame || fold_.Sequence() > saved.Sequence();
  // Every node of the board folds the same refusals: the one that saves
  // first logs them, and the sequence in the file keeps the others from
  // logging them again.
  std::string log;
  for (const LeagueRefusal& refusal : fold_.TakeRefusals()) {
    if (sameGame && refusal.sequence <= saved.Sequence()) continue;
    log += utcText(refusal.time) + "  " + refusal.line + "\r\n";
  }
  if (!log.empty()) {
    if (int err = AppendToFile(kLeagueLogFileName, log); err != 0) return err;
  }
  lastSave_ = MonotonicSeconds();
  savedSequence_ = std::max(fold_.Sequence(), sameGame ? saved.Sequence() : 0);
  if (newer || DosFileLength(kLeagueBulletinName) < 0 ||
      DosFileLength(kLeagueAnsiBulletinName) < 0) {
    if (int err = WriteLeagueBulletins(fold_, ReadClock()); err != 0) return err;
  }
  // The time it is from moves on while the league is reached, events or
  // not (it is the last moment this board was caught up).
  if (!newer && (savedAt == currentAt_ || !Reachable())) return 0;
  return WriteFileAtomically(kLeagueFoldFileName, BoardFoldText(fold_, currentAt_));
}

int LeagueMarket::startLink() {
  {
    // The first take of a run also clears what killed saves left beside
    // the board's files.
    std::vector<std::string> files = SharedGameFiles();
    for (const char* name : {kLeagueFoldFileName, kLeagueBulletinName, kLeagueAnsiBulletinName}) {
      files.push_back(name);
    }
    SharedFilesLock lock;
    if (int err = lock.Take(files); err != 0) return err;
  }
  std::string bytes;
  if (ReadWholeFile(kLeagueFoldFileName, bytes) == 0) (void)ReadBoardFold(bytes, fold_, currentAt_);
  link_ =
      std::make_unique<LeagueLink>(config_, LeagueResumePoint{fold_.Game(), fold_.Sequence() + 1});
  return 0;
}

void LeagueMarket::waitToOpen() {
  // Caught up, or every server tried and none reached: a board that cannot
  // reach its league opens at once with the market it folded last.
  const double deadline = MonotonicSeconds() + kLeagueOpenSeconds;
  const unsigned rounds = link_->Status().rounds;
  (void)waitUntil(deadline, [&] {
    const LeagueLinkStatus status = link_->Status();
    return caughtUp_ || (status.rounds > rounds && !status.connected);
  });
}

CommitResult LeagueMarket::OpenVisit() {
  if (!link_) {
    if (int err = startLink(); err != 0) return CommitResult::Failed(kLeagueNoMarketLine, err);
  }
  waitToOpen();
  fillGlobals(true);
  if (!fold_.HasGame()) {
    noteReach();
    return CommitResult::Failed(Reachable() ? kLeagueNoGameLine : kLeagueNoMarketLine);
  }
  if (!Reachable()) {
    noteReach();
    return {};
  }
  if (int err = SaveFold(); err != 0) {
    CommitResult result;
    result.error = err;
    return result;
  }
  return {};
}

CommitResult LeagueMarket::Refresh() {
  take();
  if (!Reachable() && link_ && link_->Status().connected) {
    // Connected again and reading the log from where it left off: the
    // screen waits a moment for what was missed.
    (void)waitUntil(MonotonicSeconds() + kLeagueRefreshSeconds, [this] { return Reachable(); });
  }
  if (!Reachable() || !fold_.HasGame()) return notReached();
  noteReach();
  fillGlobals(false);
  // The market is had; a record or a save that fails is logged. The board
  // keeps what it folds: a board cut off a moment later shows its callers
  // this market.
  CommitResult result;
  result.error = putAccountRight();
  const double sinceSave = MonotonicSeconds() - lastSave_;
  if (result.error == 0 && ((fold_.Sequence() > savedSequence_ && sinceSave >= kSaveMovedSeconds) ||
                            sinceSave >= kSaveEverySeconds)) {
    result.error = SaveFold();
  }
  return result;
}

CommitResult LeagueMarket::publish(LeagueEvent event, LeagueVerdict& verdict) {
  event.game = fold_.Game();
  event.board = config_.board;
  const std::string id = newEventId();
  const std::string data = EncodeLeagueEvent(event);
  const double deadline = MonotonicSeconds() + kLeagueCommitSeconds;
  pending_->published.clear();
  uint64_t stored = 0;
  // Whether a copy went out whose fate is not known: the log may hold it.
  bool uncertain = false;
  // The same id every time: a copy the servers stored already while their
  // answer was lost is not stored again.
  while (stored == 0) {
    link_->Publish(config_.BoardSubject(), data, id);
    // No answer at all in time: the copy may have gone out.
    if (!waitUntil(deadline, [&] { return pending_->published.count(id) != 0; }))
      return CommitResult::Failed(kLeagueNoAnswer);
    const LeagueDelivery answer = pending_->published[id];
    pending_->published.erase(id);
    uncertain = uncertain || answer.uncertain;
    if (answer.error.empty() && answer.sequence != 0) {
      stored = answer.sequence;
    } else {
      const double pause = std::min(deadline, MonotonicSeconds() + kRetryPauseSeconds);
      (void)waitUntil(pause, [] { return false; });
      if (MonotonicSeconds() >= deadline)
        return CommitResult::Failed(uncertain ? kLeagueNoAnswer : kLeagueUnreachable);
    }
  }
  // Stored: the verdict is the fold's, and only the fold's wait is left. An
  // event stored that does not come back at once is a reading that was
  // lost with its server while the connection lived on: it is read again.
  const auto folded = [&] { return fold_.Sequence() >= stored; };
  if (!waitUntil(std::min(deadline, MonotonicSeconds() + kStaleReadingSeconds), folded)) {
    link_->ReadFrom(fold_.Sequence() + 1);
    if (!waitUntil(deadline, folded)) return CommitResult::Failed(kLeagueNoAnswer);
  }
  if (!fold_.TakeVerdict(stored, verdict)) return CommitResult::Failed(kLeagueNoAnswer);
  return {};
}

CommitResult LeagueMarket::commitAccountEvent(LeagueEvent event) {
  event.player = playerName();
  if (!readyToCommit() || !fold_.HasGame() || event.player.empty()) return notReached();
  // A trade the market as folded now refuses is refused without a word to
  // the league: the log's verdict could be no other unless someone trades
  // first, and then it is still a refusal.
  if (event.kind == LeagueEventKind::Trade) {
    if (TradeRefusal refusal = fold_.CheckTrade(config_.board, event.player, event.order);
        !refusal.message.empty()) {
      fillGlobals(false);
      return CommitResult::Refused(refusal);
    }
  }
  LeagueVerdict verdict;
  CommitResult result = publish(event, verdict);
  fillGlobals(false);
  if (!result.Made()) return result;
  if (!verdict.applied) return CommitResult::Refused(verdict.refusal);
  // The event is made in the log; a record not written now is put right
  // by the next screen.
  result.error = putAccountRight();
  return result;
}

CommitResult LeagueMarket::CommitTrade(const TradeOrder& order) {
  LeagueEvent event;
  event.kind = LeagueEventKind::Trade;
  event.order = order;
  return commitAccountEvent(event);
}

CommitResult LeagueMarket::CommitRestart(RestartKind kind) {
  LeagueEvent event;
  event.kind = LeagueEventKind::Restart;
  event.restart = kind;
  return commitAccountEvent(event);
}

CommitResult LeagueMarket::commitMarketEvent(const LeagueEvent& event) {
  if (!readyToCommit() || !fold_.HasGame()) return notReached();
  LeagueVerdict verdict;
  CommitResult result = publish(event, verdict);
  fillGlobals(false, event.kind != LeagueEventKind::Session);
  return result;
}

CommitResult LeagueMarket::CommitTurn(const TurnInput& turn) {
  LeagueEvent event;
  event.kind = LeagueEventKind::Turn;
  event.favorableStock = turn.favorableStock;
  event.negativeStock = turn.negativeStock;
  event.averageOwners = turn.averageOwners;
  event.averageTrades = turn.averageTrades;
  for (float& draw : event.draws) draw = turn.draw ? turn.draw() : 0.0f;
  return commitMarketEvent(event);
}

CommitResult LeagueMarket::CommitSessionStart(const DrawSource& draw) {
  LeagueEvent event;
  event.kind = LeagueEventKind::Session;
  for (size_t i = 0; i < kSessionDraws; ++i) event.draws[i] = draw ? draw() : 0.0f;
  return commitMarketEvent(event);
}

CommitResult LeagueMarket::EndVisit(bool accountLoaded) {
  take();
  const std::string name = accountLoaded ? playerName() : "";
  if (!name.empty() && Reachable() && fold_.HasGame()) {
    LeagueEvent event;
    event.kind = LeagueEventKind::Visit;
    event.player = name;
    LeagueVerdict verdict;
    (void)publish(event, verdict);
  }
  fillGlobals(false);
  CommitResult result;
  if (!name.empty() && fold_.HasGame()) {
    // The board's own top ten and the player's record as one, as a visit
    // of the single-board game ends; the league's market has no file here.
    SharedFilesLock lock;
    PlayerRecord record{};
    PlayerAccountRecord account = accountNow();
    int err = lock.Take();
    if (err == 0)
      err =
          ReadRecordAt(UserFile, PlayerRecordOffset(account.recordNumber), &record, sizeof record);
    if (err != 0) return CommitResult::Failed(kLeagueUnreachable, err);
    result = CommitEnding(&account, record, [this](Journal&, StockTableRecord& table) {
      table = fold_.Table();
      return 0;
    });
    if (result.Made()) PlayerAccount = account;
  }
  if (int err = SaveFold(); err != 0 && result.error == 0) result.error = err;
  return result;
}
