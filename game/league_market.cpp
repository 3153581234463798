// The league store. One thread: the link queues what the servers send, and
// the store takes it only inside its own calls, folding in the log's order.
#include "game/league_market.h"

#include <algorithm>
#include <cstring>
#include <ctime>
#include <map>

#include "bulletin/top_ten.h"
#include "door/events.h"
#include "game/accounts.h"
#include "game/file_market.h"
#include "platform/clock.h"
#include "platform/files.h"
#include "platform/journal.h"
#include "platform/system_calls.h"

const char* const kLeagueFoldFileName = "LEAGUE.DAT";
const char* const kLeagueLogFileName = "LEAGUE.LOG";
const char* const kLeagueUnreachable = "The League's Market Cannot Be Reached Right Now";

namespace {

// The fold is saved now and then while visits go on, so that a board cut
// off from its league shows a market of minutes ago, not of the morning.
constexpr double kSaveEverySeconds = 60;
// Between two publishes of an event the servers turned away.
constexpr double kRetryPauseSeconds = 0.25;

CommitResult unreachable() {
  CommitResult result;
  result.outcome = CommitOutcome::Failed;
  result.failure = kLeagueUnreachable;
  return result;
}

CommitResult refusedWith(const TradeRefusal& refusal) {
  CommitResult result;
  result.outcome = CommitOutcome::Refused;
  result.refusal = refusal;
  return result;
}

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

// The game and sequence of a saved fold, from its first lines.
void savedFoldPlace(const std::string& bytes, std::string& game, uint64_t& sequence) {
  game.clear();
  sequence = 0;
  size_t at = bytes.find("\ngame=");
  if (at != std::string::npos) game = bytes.substr(at + 6, bytes.find('\n', at + 1) - at - 6);
  at = bytes.find("\nseq=");
  if (at != std::string::npos) sequence = std::strtoull(bytes.c_str() + at + 5, nullptr, 10);
}

int32_t stockValueOf(const PlayerAccountRecord& account, const StockTableRecord& table) {
  long long value = 0;
  for (int k = 1; k <= kStockCount; ++k) {
    if (account.holdings[k].shares > 0)
      value += static_cast<long long>(account.holdings[k].shares) * table[k].quote;
  }
  return static_cast<int32_t>(std::min<long long>(value, 2147483647LL));
}

}  // namespace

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
        // Another game than the fold's, or a reading that leaves a gap
        // after it: the fold starts again from what is read now.
        if (delivery.id != fold_.Game() || delivery.sequence > fold_.Sequence() + 1) fold_.Reset();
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

void LeagueMarket::fillGlobals(bool visitStart) {
  MarketHeaderRecord header = fold_.Header();
  const StockTableRecord& table = fold_.Table();
  if (visitStart) {
    float owners = 0;
    float trades = 0;
    for (int k = 1; k <= kStockCount; ++k) {
      owners += table[k].owners;
      trades += table[k].trades;
    }
    header.averageOwners = owners / kStockCount;
    header.averageTrades = trades / kStockCount;
  } else {
    header.averageOwners = MarketHeader.averageOwners;
    header.averageTrades = MarketHeader.averageTrades;
  }
  MarketHeader = header;
  for (int k = 1; k <= kStockCount; ++k) {
    StockEntry stock = table[k];
    stock.openingQuote = visitStart ? stock.quote : StockTable[k].openingQuote;
    StockTable[k] = stock;
  }
  const std::string name = playerName();
  if (name.empty()) return;
  const PlayerAccountRecord account = fold_.Account(config_.board, name);
  PlayerAccount.skillLevel = account.skillLevel;
  PlayerAccount.cash = account.cash;
  PlayerAccount.holdings = account.holdings;
  PlayerAccount.companyCount = account.companyCount;
  PlayerAccount.stockValue = stockValueOf(account, fold_.Table());
}

int LeagueMarket::putAccountRight(bool visitEnd) {
  const std::string name = playerName();
  if (name.empty() || !fold_.HasGame()) return 0;
  const long long offset = PlayerRecordOffset(PlayerAccount.recordNumber);
  PlayerRecord stored{};
  if (int err = ReadRecordAt(UserFile, offset, &stored, sizeof stored); err != 0) return err;
  const PlayerAccountRecord account = fold_.Account(config_.board, name);
  PlayerRecord wanted = stored;
  wanted.skillLevel = account.skillLevel;
  wanted.cash = account.cash;
  wanted.stockValue = stockValueOf(account, fold_.Table());
  for (int k = 1; k <= kStockCount; ++k) wanted.holdings[k - 1] = account.holdings[k];
  if (visitEnd) {
    const std::string date = ReadClock().date;
    std::memcpy(wanted.lastVisit, date.data(), std::min(date.size(), sizeof wanted.lastVisit));
  }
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
  std::string game;
  uint64_t sequence = 0;
  if (ReadWholeFile(kLeagueFoldFileName, bytes) == 0) savedFoldPlace(bytes, game, sequence);
  const bool newer = game != fold_.Game() || fold_.Sequence() > sequence;
  // Every node of the board folds the same refusals: the one that saves
  // first logs them, and the sequence in the file keeps the others from
  // logging them again.
  std::string log;
  for (const LeagueRefusal& refusal : fold_.TakeRefusals()) {
    if (game == fold_.Game() && refusal.sequence <= sequence) continue;
    log += utcText(refusal.time) + "  " + refusal.line + "\r\n";
  }
  if (!log.empty()) {
    if (int err = AppendToFile(kLeagueLogFileName, log); err != 0) return err;
  }
  lastSave_ = MonotonicSeconds();
  if (!newer) return 0;
  return WriteFileAtomically(kLeagueFoldFileName, fold_.SnapshotText());
}

CommitResult LeagueMarket::OpenVisit() {
  if (!link_) {
    std::string bytes;
    if (ReadWholeFile(kLeagueFoldFileName, bytes) == 0 && !fold_.ReadSnapshot(bytes)) fold_.Reset();
    LeagueResumePoint resume{fold_.Game(), fold_.Sequence() + 1};
    link_ = std::make_unique<LeagueLink>(config_, resume);
  }
  const bool caught = CatchUp(kLeagueOpenSeconds);
  fillGlobals(true);
  if (!caught || !fold_.HasGame()) return unreachable();
  if (int err = SaveFold(); err != 0) {
    CommitResult failed = unreachable();
    failed.error = err;
    return failed;
  }
  return {};
}

CommitResult LeagueMarket::Refresh() {
  take();
  fillGlobals(false);
  if (!Reachable() || !fold_.HasGame()) return unreachable();
  if (int err = putAccountRight(false); err != 0) {
    CommitResult failed = unreachable();
    failed.error = err;
    return failed;
  }
  if (MonotonicSeconds() - lastSave_ >= kSaveEverySeconds) (void)SaveFold();
  return {};
}

CommitResult LeagueMarket::publish(LeagueEvent event, LeagueVerdict& verdict) {
  event.game = fold_.Game();
  event.board = config_.board;
  const std::string id = newEventId();
  const std::string data = EncodeLeagueEvent(event);
  const double deadline = MonotonicSeconds() + kLeagueCommitSeconds;
  pending_->published.clear();
  uint64_t stored = 0;
  // The same id every time: a copy the servers stored already while their
  // answer was lost is not stored again.
  while (stored == 0) {
    link_->Publish(config_.BoardSubject(), data, id);
    if (!waitUntil(deadline, [&] { return pending_->published.count(id) != 0; }))
      return unreachable();
    const LeagueDelivery answer = pending_->published[id];
    pending_->published.erase(id);
    if (answer.error.empty() && answer.sequence != 0) {
      stored = answer.sequence;
    } else {
      const double pause = std::min(deadline, MonotonicSeconds() + kRetryPauseSeconds);
      (void)waitUntil(pause, [] { return false; });
      if (MonotonicSeconds() >= deadline) return unreachable();
    }
  }
  if (!waitUntil(deadline, [&] { return fold_.Sequence() >= stored; })) return unreachable();
  if (!fold_.TakeVerdict(stored, verdict)) return unreachable();
  return {};
}

CommitResult LeagueMarket::CommitTrade(const TradeOrder& order) {
  const std::string name = playerName();
  if (!readyToCommit() || !fold_.HasGame() || name.empty()) {
    fillGlobals(false);
    return unreachable();
  }
  // A trade the market as folded now refuses is refused without a word to
  // the league: the log's verdict could be no other unless someone trades
  // first, and then it is still a refusal.
  if (TradeRefusal refusal = fold_.CheckTrade(config_.board, name, order);
      !refusal.message.empty()) {
    fillGlobals(false);
    return refusedWith(refusal);
  }
  LeagueEvent event;
  event.kind = LeagueEventKind::Trade;
  event.player = name;
  event.order = order;
  LeagueVerdict verdict;
  CommitResult result = publish(event, verdict);
  fillGlobals(false);
  if (!result.Made()) return result;
  if (!verdict.applied) {
    if (verdict.refusal.message.empty()) return unreachable();
    return refusedWith(verdict.refusal);
  }
  if (int err = putAccountRight(false); err != 0) {
    // The trade is made in the log; the next Refresh writes the record.
    result.error = err;
  }
  return result;
}

CommitResult LeagueMarket::commitMarketEvent(const LeagueEvent& event) {
  if (!readyToCommit() || !fold_.HasGame()) {
    fillGlobals(false);
    return unreachable();
  }
  LeagueVerdict verdict;
  CommitResult result = publish(event, verdict);
  fillGlobals(false);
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

CommitResult LeagueMarket::CommitRestart(RestartKind kind) {
  const std::string name = playerName();
  if (!readyToCommit() || !fold_.HasGame() || name.empty()) {
    fillGlobals(false);
    return unreachable();
  }
  LeagueEvent event;
  event.kind = LeagueEventKind::Restart;
  event.player = name;
  event.restart = kind;
  LeagueVerdict verdict;
  CommitResult result = publish(event, verdict);
  fillGlobals(false);
  if (!result.Made()) return result;
  if (!verdict.applied) return refusedWith(verdict.refusal);
  if (int err = putAccountRight(false); err != 0) result.error = err;
  return result;
}

CommitResult LeagueMarket::EndVisit(bool accountLoaded) {
  take();
  const std::string name = playerName();
  if (accountLoaded && !name.empty() && Reachable() && fold_.HasGame()) {
    LeagueEvent event;
    event.kind = LeagueEventKind::Visit;
    event.player = name;
    LeagueVerdict verdict;
    (void)publish(event, verdict);
  }
  fillGlobals(false);
  CommitResult result;
  if (accountLoaded && fold_.HasGame()) {
    // The board's own top ten and the player's record as one, as a visit
    // of the single-board game ends.
    SharedFilesLock lock;
    int err = lock.Take(SharedGameFiles());
    TopTenFiles files;
    if (err == 0)
      err = MergeTopTen(static_cast<double>(PlayerAccount.skillLevel), ReadClock(), files);
    if (err == 0) {
      Journal journal = TopTenJournal(files);
      PlayerRecord record{};
      const long long offset = PlayerRecordOffset(PlayerAccount.recordNumber);
      err = ReadRecordAt(UserFile, offset, &record, sizeof record);
      if (err == 0) {
        const PlayerAccountRecord account = fold_.Account(config_.board, name);
        record.skillLevel = account.skillLevel;
        record.cash = account.cash;
        record.stockValue = stockValueOf(account, fold_.Table());
        for (int k = 1; k <= kStockCount; ++k) record.holdings[k - 1] = account.holdings[k];
        const std::string date = ReadClock().date;
        std::memcpy(record.lastVisit, date.data(), std::min(date.size(), sizeof record.lastVisit));
        journal.push_back(
            JournalRecord(ResolveDosPath(kUserFileName), offset,
                          std::string(reinterpret_cast<const char*>(&record), sizeof record)));
        err = CommitJournal(journal).error;
      }
    }
    lock.Release();
    if (err != 0) {
      result.outcome = CommitOutcome::Failed;
      result.error = err;
      return result;
    }
  }
  if (int err = SaveFold(); err != 0) {
    result.outcome = CommitOutcome::Failed;
    result.error = err;
  }
  return result;
}
