// The connection of one board to its league: the NATS client, JetStream's
// log of the league's events, and the hand-over of what arrives to the
// door's one thread.
//
// The client library runs threads of its own, and so does this link (the
// calls into the library that can block, such as connecting, run on a
// worker thread). None of them touches the door's state: everything they
// learn is queued here, under a mutex, and a byte in a pipe tells the door
// that the queue has something new. The door thread takes the queue at its
// own pace, and waits for it only through the door layer's waits
// (WaitForDescriptor), which are poll points like any other wait.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "league/league_config.h"

// One thing the door thread receives.
struct LeagueDelivery {
  enum class Kind {
    // An event of the log: its stream sequence, the server's time of it
    // (seconds since the epoch), its subject and its bytes.
    Event,
    // The answer to a Publish: the stream sequence it is stored at (also
    // for a duplicate of an event already stored), or the failure.
    Published,
    // Reading the log starts (again): the current game as the stream names
    // it, and where reading starts. Events that follow come from there.
    Reading,
  };
  Kind kind = Kind::Event;
  uint64_t sequence = 0;
  int64_t time = 0;
  std::string subject;
  std::string data;
  // Published: the event id it was sent with; Reading: the current game's
  // id ("" when the league has no game yet).
  std::string id;
  bool duplicate = false;
  std::string error;
  // Published with an error: the copy went out and its answer was lost on
  // the way (the log may hold it), rather than turned away or never sent.
  bool uncertain = false;
  // Reading: the stream's last sequence when reading began (the board has
  // caught up once it has folded that far).
  uint64_t lastSequence = 0;
};

// Where the board's last fold left off: the game it belongs to and the next
// sequence it needs. An empty game reads the current game from its start.
struct LeagueResumePoint {
  std::string gameId;
  uint64_t nextSequence = 0;
};

struct LeagueLinkStatus {
  bool connected = false;  // a server of the league is reached
  bool reading = false;    // and the log is being read
  std::string problem;     // the latest failure, as the client told it ("" none)
  // Rounds of connecting (every server tried once) that ended, reached or
  // not: after the first a board knows whether the league answers.
  unsigned rounds = 0;
};

class LeagueLink {
 public:
  // Starts connecting in the background at once.
  LeagueLink(const LeagueConfig& config, const LeagueResumePoint& resume);
  ~LeagueLink();
  LeagueLink(const LeagueLink&) = delete;
  LeagueLink& operator=(const LeagueLink&) = delete;

  // Readable while deliveries wait to be taken.
  int WakeFd() const;
  // Everything queued so far, in the order it came.
  std::vector<LeagueDelivery> Take();
  LeagueLinkStatus Status() const;
  // Sends an event with its id (JetStream's deduplication keeps a second
  // copy with the same id out of the log); the answer comes as a Published
  // delivery. Sending the same id again after a failure is safe.
  void Publish(const std::string& subject, const std::string& data, const std::string& id);
  // Reads the log again from `nextSequence` of the current game (after the
  // queue overflowed, or to fold again from the game's start with 0).
  void ReadFrom(uint64_t nextSequence);

  struct State;

 private:
  std::shared_ptr<State> state_;
};

// The deliveries a board keeps queued while its door is not taking them
// (a caller idle at a prompt); past that the events are dropped and read
// again from the log when the door next takes the queue.
constexpr size_t kLeagueQueueLimit = 4000;
