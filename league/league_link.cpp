// The board's connection to the league on a worker thread of its own.
//
// The worker connects (every server of LEAGUE.CFG, again and again while
// none answers), finds the current game through the last event on the
// game's subject, and reads the log from where the board's fold left off
// with an ordered consumer: JetStream hands the events over in the stream's
// order with nothing skipped, and the client starts the consumer again at
// the right sequence after a server is lost. Publishing goes through
// JetStream's asynchronous publish with the event's id as Nats-Msg-Id.
//
// Callbacks of the client run on the client's threads: they only queue what
// they were given and write one byte into the hand-over pipe when the queue
// was empty. The door thread takes the queue; nothing else crosses.
#include "league/league_link.h"

#include <fcntl.h>
#include <nats/nats.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

#include "platform/system_calls.h"

namespace {

// How long one attempt to reach a server, a request to JetStream or a
// publish's answer may take before it counts as failed.
constexpr int kConnectMilliseconds = 2000;
constexpr int kRequestMilliseconds = 3000;
constexpr int kPublishMilliseconds = 2000;
// Between two rounds of attempts while the league cannot be reached.
constexpr auto kRetryPause = std::chrono::milliseconds(1000);
constexpr int kReadFailuresBeforeNewConnection = 3;
// The ordered consumer's heartbeat, sent by the server while the log is
// quiet: how soon a consumer lost with its server is noticed by the client
// and made again on another. Each wakes the client's threads (never the
// door's), so an idle board is woken no more often than the door's own
// tick; a board that commits notices a lost consumer sooner, when its own
// event does not come back (LeagueMarket).
constexpr int64_t kHeartbeatNanoseconds = 30'000'000'000;

struct Command {
  enum class Kind { Publish, ReadFrom } kind;
  std::string subject;
  std::string data;
  std::string id;
  uint64_t sequence = 0;
};

std::string statusText(natsStatus status) {
  const char* text = nats_GetLastError(nullptr);
  if (text != nullptr && *text != '\0') return text;
  return natsStatus_GetText(status);
}

// Links alive in this process. The client may still call a connection's
// callbacks for a moment after the connection is destroyed, so a link's
// state outlives it until the last link is gone and the library is closed.
std::mutex linksMutex;
int linksAlive = 0;
std::vector<std::shared_ptr<LeagueLink::State>> retired;

}  // namespace

struct LeagueLink::State {
  LeagueConfig config;
  LeagueResumePoint resume;
  int pipe[2] = {-1, -1};

  std::mutex mutex;
  std::condition_variable commandsReady;
  bool stopping = false;
  std::deque<Command> commands;
  std::deque<LeagueDelivery> queue;
  bool notified = false;
  // The first event that did not fit into the queue (0: none dropped).
  uint64_t droppedFrom = 0;
  // The last event queued: a reading that starts again starts after it.
  uint64_t lastQueued = 0;
  // The connection came back: the log is read again from after the last
  // event queued, so that the board knows when it has caught up.
  bool readAgain = false;
  LeagueLinkStatus status;
  std::thread worker;

  // The worker's own.
  // The game the last reading was of ("" before the first).
  std::string readingGame;
  natsOptions* options = nullptr;
  natsConnection* connection = nullptr;
  jsCtx* jetStream = nullptr;
  natsSubscription* subscription = nullptr;

  // Under the mutex.
  void notifyLocked() {
    if (notified || pipe[1] < 0) return;
    char byte = 1;
    if (Sys().write(pipe[1], &byte, 1) == 1) notified = true;
  }
  void deliver(LeagueDelivery delivery) {
    std::lock_guard<std::mutex> lock(mutex);
    queue.push_back(std::move(delivery));
    notifyLocked();
  }
  void setStatus(bool connected, bool reading, const std::string& problem) {
    std::lock_guard<std::mutex> lock(mutex);
    status.connected = connected;
    status.reading = reading;
    if (!problem.empty() || reading) status.problem = problem;
    notifyLocked();
  }

  void run();
  bool connect();
  bool startReading(uint64_t nextSequence);
  void publish(const Command& command);
  void closeAll();

 private:
  natsStatus setOptions();
  natsStatus openJetStream();
  void dropSubscription();
  bool readLastSequence(const std::string& stream, uint64_t& last);
  bool readCurrentGame(const std::string& stream, std::string& gameId, uint64_t& gameSequence);
  uint64_t startSequence(uint64_t nextSequence, uint64_t gameSequence,
                         const LeagueDelivery& reading) const;
  void queueReading(const LeagueDelivery& reading);
  bool follow(const std::string& stream, uint64_t start);
  void reachLeague(uint64_t from, bool& reading, uint64_t& readFrom, int& readFailures);
  void refuseCommandsLocked(uint64_t& readFrom);
  void serveLocked(std::unique_lock<std::mutex>& lock, bool& reading, uint64_t& readFrom);
};

namespace {

void onDisconnected(natsConnection*, void* closure) {
  auto* state = static_cast<LeagueLink::State*>(closure);
  std::lock_guard<std::mutex> lock(state->mutex);
  state->status.connected = false;
  state->status.problem = "the connection to the league's server was lost";
  state->notifyLocked();
}

void onReconnected(natsConnection*, void* closure) {
  auto* state = static_cast<LeagueLink::State*>(closure);
  {
    std::lock_guard<std::mutex> lock(state->mutex);
    state->status.connected = true;
    state->status.reading = false;
    state->status.problem.clear();
    state->readAgain = true;
    state->notifyLocked();
  }
  state->commandsReady.notify_all();
}

void onAsyncError(natsConnection*, natsSubscription*, natsStatus err, void* closure) {
  auto* state = static_cast<LeagueLink::State*>(closure);
  std::lock_guard<std::mutex> lock(state->mutex);
  state->status.problem = std::string("the league's server reported: ") + natsStatus_GetText(err);
  state->notifyLocked();
}

void onEvent(natsConnection*, natsSubscription*, natsMsg* msg, void* closure) {
  auto* state = static_cast<LeagueLink::State*>(closure);
  LeagueDelivery delivery;
  jsMsgMetaData* meta = nullptr;
  if (natsMsg_GetMetaData(&meta, msg) == NATS_OK) {
    delivery.sequence = meta->Sequence.Stream;
    delivery.time = meta->Timestamp / 1'000'000'000;
    jsMsgMetaData_Destroy(meta);
  }
  if (delivery.sequence != 0) {
    delivery.subject = natsMsg_GetSubject(msg);
    const char* data = natsMsg_GetData(msg);
    if (data != nullptr)
      delivery.data.assign(data, static_cast<size_t>(natsMsg_GetDataLength(msg)));
    std::lock_guard<std::mutex> lock(state->mutex);
    if (state->droppedFrom == 0 && state->queue.size() >= kLeagueQueueLimit) {
      state->droppedFrom = delivery.sequence;
    }
    if (state->droppedFrom == 0 && delivery.sequence > state->lastQueued) {
      state->lastQueued = delivery.sequence;
      state->queue.push_back(std::move(delivery));
    }
    state->notifyLocked();
  }
  natsMsg_Destroy(msg);
}

void onPublished(jsCtx*, natsMsg* msg, jsPubAck* ack, jsPubAckErr* error, void* closure) {
  auto* state = static_cast<LeagueLink::State*>(closure);
  LeagueDelivery delivery;
  delivery.kind = LeagueDelivery::Kind::Published;
  const char* id = nullptr;
  if (natsMsgHeader_Get(msg, "Nats-Msg-Id", &id) == NATS_OK && id != nullptr) delivery.id = id;
  if (ack != nullptr) {
    delivery.sequence = ack->Sequence;
    delivery.duplicate = ack->Duplicate;
  } else {
    delivery.error = error != nullptr && error->ErrText != nullptr
                         ? error->ErrText
                         : (error != nullptr ? natsStatus_GetText(error->Err) : "no answer");
    delivery.uncertain = error == nullptr || (error->ErrCode == 0 && error->Err == NATS_TIMEOUT);
  }
  natsMsg_Destroy(msg);
  state->deliver(std::move(delivery));
}

}  // namespace

// The client's options: every server of LEAGUE.CFG, tried again without
// end after a loss, the board's own inbox prefix and login, and the
// callbacks through which the client tells the link what became of the
// connection.
natsStatus LeagueLink::State::setOptions() {
  natsStatus s = natsOptions_Create(&options);
  std::vector<const char*> urls;
  for (const std::string& url : config.servers) urls.push_back(url.c_str());
  if (s == NATS_OK) s = natsOptions_SetServers(options, urls.data(), static_cast<int>(urls.size()));
  if (s == NATS_OK) s = natsOptions_SetNoRandomize(options, false);
  if (s == NATS_OK) s = natsOptions_SetTimeout(options, kConnectMilliseconds);
  if (s == NATS_OK) s = natsOptions_SetMaxReconnect(options, 1 << 30);
  if (s == NATS_OK) s = natsOptions_SetReconnectWait(options, 500);
  if (s == NATS_OK) s = natsOptions_SetCustomInboxPrefix(options, config.InboxPrefix().c_str());
  if (s == NATS_OK && !config.credentials.empty()) {
    s = natsOptions_SetUserCredentialsFromFiles(options, config.credentials.c_str(), nullptr);
  }
  if (s == NATS_OK && !config.user.empty()) {
    s = natsOptions_SetUserInfo(options, config.user.c_str(), config.password.c_str());
  }
  if (s == NATS_OK && config.Secure()) s = natsOptions_SetSecure(options, true);
  if (s == NATS_OK && !config.tlsCa.empty()) {
    s = natsOptions_LoadCATrustedCertificates(options, config.tlsCa.c_str());
  }
  if (s == NATS_OK) s = natsOptions_SetDisconnectedCB(options, onDisconnected, this);
  if (s == NATS_OK) s = natsOptions_SetReconnectedCB(options, onReconnected, this);
  if (s == NATS_OK) s = natsOptions_SetErrorHandler(options, onAsyncError, this);
  return s;
}

// Publishing answers come back to onPublished on the client's threads.
natsStatus LeagueLink::State::openJetStream() {
  jsOptions jsOpts;
  natsStatus s = jsOptions_Init(&jsOpts);
  if (s == NATS_OK) {
    jsOpts.Wait = kRequestMilliseconds;
    jsOpts.PublishAsync.AckHandler = onPublished;
    jsOpts.PublishAsync.AckHandlerClosure = this;
    s = natsConnection_JetStream(&jetStream, connection, &jsOpts);
  }
  return s;
}

bool LeagueLink::State::connect() {
  natsStatus s = setOptions();
  if (s == NATS_OK) s = natsConnection_Connect(&connection, options);
  if (s == NATS_OK) s = openJetStream();
  const bool reached = s == NATS_OK;
  const std::string problem = reached ? "" : "the league cannot be reached: " + statusText(s);
  if (!reached) closeAll();
  std::lock_guard<std::mutex> lock(mutex);
  status.connected = reached;
  status.reading = false;
  status.problem = problem;
  ++status.rounds;
  notifyLocked();
  return reached;
}

void LeagueLink::State::dropSubscription() {
  if (subscription != nullptr) {
    natsSubscription_Unsubscribe(subscription);
    natsSubscription_Destroy(subscription);
    subscription = nullptr;
  }
}

// The stream's last sequence now: the board has caught up once it has
// folded that far.
bool LeagueLink::State::readLastSequence(const std::string& stream, uint64_t& last) {
  jsErrCode code = static_cast<jsErrCode>(0);
  jsStreamInfo* info = nullptr;
  natsStatus s = js_GetStreamInfo(&info, jetStream, stream.c_str(), nullptr, &code);
  if (s != NATS_OK) {
    setStatus(true, false, "the league's log " + stream + " cannot be read: " + statusText(s));
    return false;
  }
  last = info->State.LastSeq;
  jsStreamInfo_Destroy(info);
  return true;
}

// The current game: the last event on the game's subject, whose id is the
// game's id. None yet (gameSequence stays 0): everything is read from the
// start, and the game's event will come through the reading itself.
bool LeagueLink::State::readCurrentGame(const std::string& stream, std::string& gameId,
                                        uint64_t& gameSequence) {
  jsErrCode code = static_cast<jsErrCode>(0);
  natsMsg* game = nullptr;
  natsStatus s =
      js_GetLastMsg(&game, jetStream, stream.c_str(), config.GameSubject().c_str(), nullptr, &code);
  if (s == NATS_OK) {
    gameSequence = natsMsg_GetSequence(game);
    const char* id = nullptr;
    if (natsMsgHeader_Get(game, "Nats-Msg-Id", &id) == NATS_OK && id != nullptr) gameId = id;
    natsMsg_Destroy(game);
  } else if (code != JSNoMessageFoundErr) {
    // Only the stream's own answer that the subject holds nothing means
    // that the league has no game: a stream that is electing its leader
    // after a lost server answers "not found" too, and a board that took
    // that for a game's end would fold nothing more.
    setStatus(true, false, "the league's game cannot be read: " + statusText(s));
    return false;
  }
  return true;
}

// Where the fold left off, when it was a fold of this game and the log
// still reaches that far; otherwise the game from its own event.
uint64_t LeagueLink::State::startSequence(uint64_t nextSequence, uint64_t gameSequence,
                                          const LeagueDelivery& reading) const {
  uint64_t start = gameSequence == 0 ? 1 : gameSequence;
  const std::string known = readingGame.empty() ? resume.gameId : readingGame;
  const uint64_t from = nextSequence != 0     ? nextSequence
                        : readingGame.empty() ? resume.nextSequence
                                              : 0;
  if (!known.empty() && known == reading.id && from > start && from <= reading.lastSequence + 1) {
    start = from;
  }
  return start;
}

void LeagueLink::State::queueReading(const LeagueDelivery& reading) {
  // What an earlier reading queued stays, in order, before this one: the
  // door folds it first, and the events from the reading's start on come
  // after (an event queued twice is folded once).
  std::lock_guard<std::mutex> lock(mutex);
  lastQueued = reading.sequence - 1;
  droppedFrom = 0;
  queue.push_back(reading);
  notifyLocked();
}

bool LeagueLink::State::follow(const std::string& stream, uint64_t start) {
  jsSubOptions sub;
  jsSubOptions_Init(&sub);
  sub.Stream = stream.c_str();
  sub.Ordered = true;
  sub.Config.DeliverPolicy = js_DeliverByStartSequence;
  sub.Config.OptStartSeq = start;
  sub.Config.Heartbeat = kHeartbeatNanoseconds;
  jsErrCode code = static_cast<jsErrCode>(0);
  const std::string subjects = config.SubjectPrefix() + ".>";
  natsStatus s =
      js_Subscribe(&subscription, jetStream, subjects.c_str(), onEvent, this, nullptr, &sub, &code);
  if (s != NATS_OK) {
    subscription = nullptr;
    setStatus(true, false, "the league's log cannot be followed: " + statusText(s));
    return false;
  }
  setStatus(true, true, "");
  return true;
}

bool LeagueLink::State::startReading(uint64_t nextSequence) {
  dropSubscription();
  const std::string stream = config.StreamName();
  LeagueDelivery reading;
  reading.kind = LeagueDelivery::Kind::Reading;
  uint64_t gameSequence = 0;
  if (!readLastSequence(stream, reading.lastSequence)) return false;
  if (!readCurrentGame(stream, reading.id, gameSequence)) return false;
  reading.sequence = startSequence(nextSequence, gameSequence, reading);
  readingGame = reading.id;
  queueReading(reading);
  return follow(stream, reading.sequence);
}

void LeagueLink::State::publish(const Command& command) {
  natsMsg* msg = nullptr;
  natsStatus s = natsMsg_Create(&msg, command.subject.c_str(), nullptr, command.data.data(),
                                static_cast<int>(command.data.size()));
  jsPubOptions options;
  jsPubOptions_Init(&options);
  options.MsgId = command.id.c_str();
  options.MaxWait = kPublishMilliseconds;
  if (s == NATS_OK) s = js_PublishMsgAsync(jetStream, &msg, &options);
  natsMsg_Destroy(msg);
  if (s != NATS_OK) {
    LeagueDelivery failed;
    failed.kind = LeagueDelivery::Kind::Published;
    failed.id = command.id;
    failed.error = statusText(s);
    deliver(std::move(failed));
  }
}

void LeagueLink::State::closeAll() {
  if (subscription != nullptr) {
    natsSubscription_Destroy(subscription);
    subscription = nullptr;
  }
  if (jetStream != nullptr) {
    jsCtx_Destroy(jetStream);
    jetStream = nullptr;
  }
  if (connection != nullptr) {
    natsConnection_Close(connection);
    natsConnection_Destroy(connection);
    connection = nullptr;
  }
  if (options != nullptr) {
    natsOptions_Destroy(options);
    options = nullptr;
  }
}

// Without the lock: connects when there is no connection, and starts
// reading the log from `from` on the connection there is.
void LeagueLink::State::reachLeague(uint64_t from, bool& reading, uint64_t& readFrom,
                                    int& readFailures) {
  if (connection == nullptr && connect()) reading = false;
  if (connection != nullptr) {
    reading = startReading(from);
    readFailures = reading ? 0 : readFailures + 1;
    if (reading) readFrom = 0;
    // A connection that cannot read the log round after round (one
    // the client kept through a server's loss whose answers no longer
    // come) is given up for a new one.
    if (readFailures >= kReadFailuresBeforeNewConnection) {
      closeAll();
      readFailures = 0;
    }
  }
}

// Publishing waits for nobody while the league cannot be reached: every
// event waiting fails at once, and the last reading asked for is kept for
// when the log can be read again.
void LeagueLink::State::refuseCommandsLocked(uint64_t& readFrom) {
  while (!commands.empty()) {
    Command command = std::move(commands.front());
    commands.pop_front();
    if (command.kind == Command::Kind::Publish) {
      LeagueDelivery failed;
      failed.kind = LeagueDelivery::Kind::Published;
      failed.id = command.id;
      failed.error = status.problem.empty() ? "the league cannot be reached" : status.problem;
      queue.push_back(std::move(failed));
      notifyLocked();
    } else {
      readFrom = command.sequence;
    }
  }
}

// With the lock held on the way in and out. It is let go around every call
// into the client: such a call can block for seconds, and the door thread
// and the client's callbacks must not wait on the lock meanwhile.
void LeagueLink::State::serveLocked(std::unique_lock<std::mutex>& lock, bool& reading,
                                    uint64_t& readFrom) {
  if (readAgain) {
    readAgain = false;
    const uint64_t next = lastQueued + 1;
    lock.unlock();
    reading = startReading(next);
    if (!reading) readFrom = next;
    lock.lock();
  }
  while (!stopping && !commands.empty()) {
    Command command = std::move(commands.front());
    commands.pop_front();
    lock.unlock();
    if (command.kind == Command::Kind::Publish) {
      publish(command);
    } else {
      reading = startReading(command.sequence);
      if (!reading) readFrom = command.sequence;
    }
    lock.lock();
  }
}

void LeagueLink::State::run() {
  bool reading = false;
  uint64_t readFrom = 0;
  int readFailures = 0;
  std::unique_lock<std::mutex> lock(mutex);
  while (!stopping) {
    if (connection == nullptr || !reading) {
      // Reading from after the last event queued, once there is one.
      const uint64_t from = readFrom != 0 ? readFrom : lastQueued != 0 ? lastQueued + 1 : 0;
      lock.unlock();
      reachLeague(from, reading, readFrom, readFailures);
      lock.lock();
      if (connection == nullptr || !reading) {
        refuseCommandsLocked(readFrom);
        // Against the wall clock: a deadline on the steady clock is absolute
        // for the kernel, and a clock made to run fast (the tests' faked
        // time) would put it years away.
        commandsReady.wait_until(lock, std::chrono::system_clock::now() + kRetryPause,
                                 [this] { return stopping; });
        continue;
      }
    }
    commandsReady.wait(lock, [this] { return stopping || readAgain || !commands.empty(); });
    serveLocked(lock, reading, readFrom);
  }
  lock.unlock();
  closeAll();
}

LeagueLink::LeagueLink(const LeagueConfig& config, const LeagueResumePoint& resume)
    : state_(std::make_shared<State>()) {
  state_->config = config;
  state_->resume = resume;
  if (Sys().pipe2(state_->pipe, O_CLOEXEC | O_NONBLOCK) != 0)
    state_->pipe[0] = state_->pipe[1] = -1;
  {
    std::lock_guard<std::mutex> lock(linksMutex);
    ++linksAlive;
  }
  // The worker and the client's threads it starts take no signal: the
  // door's handlers run on the door's own thread alone.
  sigset_t all;
  sigset_t before;
  sigfillset(&all);
  Sys().sigprocmask(SIG_BLOCK, &all, &before);
  State* state = state_.get();
  state_->worker = std::thread([state] { state->run(); });
  Sys().sigprocmask(SIG_SETMASK, &before, nullptr);
}

LeagueLink::~LeagueLink() {
  {
    std::lock_guard<std::mutex> lock(state_->mutex);
    state_->stopping = true;
  }
  state_->commandsReady.notify_all();
  state_->worker.join();
  std::lock_guard<std::mutex> lock(linksMutex);
  if (--linksAlive == 0) {
    nats_CloseAndWait(2000);
    retired.clear();
  } else {
    retired.push_back(state_);
    return;
  }
  for (int& fd : state_->pipe) {
    if (fd >= 0) Sys().close(fd);
    fd = -1;
  }
}

int LeagueLink::WakeFd() const { return state_->pipe[0]; }

std::vector<LeagueDelivery> LeagueLink::Take() {
  std::vector<LeagueDelivery> taken;
  uint64_t readAgainFrom = 0;
  {
    std::lock_guard<std::mutex> lock(state_->mutex);
    if (state_->pipe[0] >= 0) {
      char bytes[16];
      while (Sys().read(state_->pipe[0], bytes, sizeof bytes) > 0) {
      }
    }
    state_->notified = false;
    taken.assign(std::make_move_iterator(state_->queue.begin()),
                 std::make_move_iterator(state_->queue.end()));
    state_->queue.clear();
    if (state_->droppedFrom != 0) {
      readAgainFrom = state_->droppedFrom;
      state_->droppedFrom = 0;
    }
  }
  if (readAgainFrom != 0) ReadFrom(readAgainFrom);
  return taken;
}

LeagueLinkStatus LeagueLink::Status() const {
  std::lock_guard<std::mutex> lock(state_->mutex);
  return state_->status;
}

void LeagueLink::Publish(const std::string& subject, const std::string& data,
                         const std::string& id) {
  {
    std::lock_guard<std::mutex> lock(state_->mutex);
    state_->commands.push_back({Command::Kind::Publish, subject, data, id, 0});
  }
  state_->commandsReady.notify_all();
}

void LeagueLink::ReadFrom(uint64_t nextSequence) {
  {
    std::lock_guard<std::mutex> lock(state_->mutex);
    state_->commands.push_back({Command::Kind::ReadFrom, "", "", "", nextSequence});
  }
  state_->commandsReady.notify_all();
}
