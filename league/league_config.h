// LEAGUE.CFG: a board's place in a league of boards that share one market.
//
// `key = value` lines; blank lines and lines starting with '#' or ';' are
// comments. Keys: servers (comma-separated nats:// or tls:// URLs), league
// (the league's name), board (this board's name), credentials (a NATS
// credentials file) or user and password, and tls_ca (the certificate
// authority of servers that speak TLS). Without the file the door is the
// single-board game.
#pragma once

#include <string>
#include <string_view>
#include <vector>

extern const char* const kLeagueConfigFileName;

// Board and league names: 1 to 20 letters and digits. They are parts of the
// league's subjects, so nothing else may stand in them.
constexpr size_t kLeagueNameMaxLength = 20;
bool IsLeagueName(std::string_view name);

struct LeagueConfig {
  std::vector<std::string> servers;
  std::string league;
  std::string board;
  std::string credentials;
  std::string user;
  std::string password;
  std::string tlsCa;
  // A tls:// server or a certificate authority: every connection is TLS.
  bool Secure() const;
  // The stream of the league's events, its subjects and this board's.
  std::string StreamName() const;
  std::string SubjectPrefix() const;  // tickora.<league>
  std::string BoardSubject() const;   // tickora.<league>.board.<board>
  std::string GameSubject() const;    // tickora.<league>.game
  std::string BoardsSubject() const;  // tickora.<league>.boards
  // Replies to this board's requests arrive below this prefix, which the
  // server's permissions give this board alone.
  std::string InboxPrefix() const;  // _INBOX_<league>_<board>
};

enum class LeagueConfigState { Absent, Valid, Invalid };

struct LeagueConfigResult {
  LeagueConfigState state = LeagueConfigState::Absent;
  LeagueConfig config;
  // Invalid: "LEAGUE.CFG line N: ..." or a message about the whole file.
  std::string problem;
};

// The file's text checked line by line.
LeagueConfigResult ParseLeagueConfig(std::string_view text);
// LEAGUE.CFG of the current directory (found whatever the case of its name).
LeagueConfigResult ReadLeagueConfig();
