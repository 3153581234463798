// Synchronous use of the league's servers by the sysop's tools, which run
// outside any visit (the check of a board's place in the league, and the
// operator's start of a game and list of boards). Every call is bounded by
// the client's own time-outs of a few seconds. A visit never uses this: its
// waits are the door's (league_link.h).
#pragma once

#include <cstdint>
#include <string>

#include "league/league_config.h"

struct LeagueStreamFacts {
  uint64_t lastSequence = 0;
  uint64_t messages = 0;
  int replicas = 0;
  // The servers that hold the stream and are current (the leader too).
  int current = 0;
};

class LeagueSession {
 public:
  explicit LeagueSession(const LeagueConfig& config);
  ~LeagueSession();
  LeagueSession(const LeagueSession&) = delete;
  LeagueSession& operator=(const LeagueSession&) = delete;

  // Each answers "" or what went wrong, as the client told it.
  std::string Connect();
  // The server this session reached ("" before Connect).
  std::string ConnectedServer() const;
  std::string Stream(LeagueStreamFacts& facts);
  // The current game's id and sequence (an empty id when there is none).
  std::string LastGame(std::string& id, uint64_t& sequence);
  // Reads the event at the sequence (the right to read the log), and the id
  // it was published with when asked for.
  std::string ReadEvent(uint64_t sequence, std::string& subject, std::string& data,
                        std::string* id = nullptr);
  // A publish on the subject that the stream turns away unstored (it
  // expects a last sequence the log never has): it proves that the server
  // lets this login publish there and that the stream takes the subject.
  std::string ProbePublish(const std::string& subject);
  // The operator's: the stream made when it is missing, an event
  // published and stored, and the events before a sequence purged.
  std::string EnsureStream(int replicas);
  // With `expectLast` (not 0) the stream stores the event only when its
  // last sequence is that one.
  std::string Publish(const std::string& subject, const std::string& data, const std::string& id,
                      uint64_t& sequence, uint64_t expectLast = 0);
  std::string PurgeBefore(uint64_t sequence);

  struct Handles;

 private:
  LeagueConfig config_;
  Handles* handles_;
};
