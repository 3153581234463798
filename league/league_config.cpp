// LEAGUE.CFG is read strictly: an unknown key, a key given twice, a server
// that is not a nats:// or tls:// URL, a name that cannot stand in a subject
// or a missing piece of the login refuses the whole file, naming the line,
// before anything connects. A league without a login is refused too: every
// board must prove who it is, or any program on the network could trade in
// its name.
#include "league/league_config.h"

#include <algorithm>
#include <array>
#include <cctype>

#include "platform/files.h"
#include "records/conversions.h"

const char* const kLeagueConfigFileName = "LEAGUE.CFG";

namespace {

constexpr size_t kMaxServers = 16;
constexpr size_t kMaxValueLength = 1024;

enum class Key { Servers, League, Board, Credentials, User, Password, TlsCa };

struct KeyName {
  const char* name;
  Key key;
};

constexpr std::array<KeyName, 7> kKeys = {{
    {"servers", Key::Servers},
    {"league", Key::League},
    {"board", Key::Board},
    {"credentials", Key::Credentials},
    {"user", Key::User},
    {"password", Key::Password},
    {"tls_ca", Key::TlsCa},
}};

std::string trimmed(std::string_view text) {
  size_t begin = 0;
  size_t end = text.size();
  while (begin < end && (text[begin] == ' ' || text[begin] == '\t')) ++begin;
  while (end > begin && (text[end - 1] == ' ' || text[end - 1] == '\t')) --end;
  return std::string(text.substr(begin, end - begin));
}

bool hasControlOrBlank(std::string_view text) {
  for (unsigned char c : text) {
    if (c <= ' ' || c == 127) return true;
  }
  return false;
}

// nats://host:port or tls://host:port; the host is a name, an IPv4 address
// or a bracketed IPv6 address, the port 1 to 65535.
std::string serverProblem(std::string_view url) {
  // A login written into the URL is never repeated in the message, which
  // the caller and the log see.
  if (url.find('@') != std::string_view::npos) {
    return "a server URL holds a login: give it as \"user\" and \"password\" instead";
  }
  size_t scheme = url.find("://");
  if (scheme == std::string_view::npos ||
      (url.substr(0, scheme) != "nats" && url.substr(0, scheme) != "tls")) {
    return "\"" + std::string(url) + "\" is not a nats:// or tls:// URL";
  }
  std::string_view rest = url.substr(scheme + 3);
  if (rest.empty() || hasControlOrBlank(rest) || rest.find('/') != std::string_view::npos) {
    return "\"" + std::string(url) + "\" is not host:port";
  }
  size_t colon = rest.rfind(':');
  if (colon == std::string_view::npos || colon == 0 || (rest[0] == '[' && rest[colon - 1] != ']')) {
    return "\"" + std::string(url) + "\" has no port";
  }
  std::string_view port = rest.substr(colon + 1);
  if (port.empty() || port.size() > 5) return "\"" + std::string(url) + "\" has no valid port";
  long value = 0;
  for (char c : port) {
    if (!std::isdigit(static_cast<unsigned char>(c))) {
      return "\"" + std::string(url) + "\" has no valid port";
    }
    value = value * 10 + (c - '0');
  }
  if (value < 1 || value > 65535) return "\"" + std::string(url) + "\" has no valid port";
  return "";
}

LeagueConfigResult invalid(std::string problem) {
  LeagueConfigResult result;
  result.state = LeagueConfigState::Invalid;
  result.problem = std::move(problem);
  return result;
}

std::string onLine(size_t line, const std::string& what) {
  return std::string(kLeagueConfigFileName) + " line " + std::to_string(line) + ": " + what;
}

// The line each key was given on, 0 for one not given (yet): a second line
// of the same key is refused naming the first, and the checks of the whole
// file name the line they object to.
using SeenLines = std::array<size_t, kKeys.size()>;

size_t seenLine(const SeenLines& seenOn, Key key) {
  for (size_t index = 0; index < kKeys.size(); ++index) {
    if (kKeys[index].key == key) return seenOn[index];
  }
  return size_t{0};
}

size_t keyIndex(const std::string& name) {
  size_t index = 0;
  while (index < kKeys.size() && name != kKeys[index].name) ++index;
  return index;
}

// Each URL of the list is checked as it is taken, so the message names the
// first one that is wrong, and a list too long is refused at the first URL
// past the limit.
std::string addServers(const std::string& value, size_t number, LeagueConfig& config) {
  size_t start = 0;
  for (;;) {
    size_t comma = value.find(',', start);
    std::string url = trimmed(std::string_view(value).substr(
        start, comma == std::string::npos ? std::string::npos : comma - start));
    if (std::string problem = serverProblem(url); !problem.empty()) {
      return onLine(number, problem);
    }
    config.servers.push_back(url);
    if (config.servers.size() > kMaxServers) return onLine(number, "more than 16 servers");
    if (comma == std::string::npos) return "";
    start = comma + 1;
  }
}

// Why the value cannot be taken ("" when it is).
std::string setValue(Key key, const std::string& name, const std::string& value, size_t number,
                     LeagueConfig& config) {
  switch (key) {
    case Key::Servers: return addServers(value, number, config);
    case Key::League:
    case Key::Board:
      // Both names stand in subjects and the stream's name.
      if (!IsLeagueName(value)) {
        return onLine(number, "the " + name + "'s name must be 1 to 20 letters and digits");
      }
      (key == Key::League ? config.league : config.board) = value;
      return "";
    case Key::Credentials: config.credentials = value; return "";
    case Key::User: config.user = value; return "";
    case Key::Password: config.password = value; return "";
    case Key::TlsCa: config.tlsCa = value; return "";
  }
  return "";
}

// Why the line is refused ("" when it is taken, blank or a comment).
std::string readLine(const std::string& text, size_t number, SeenLines& seenOn,
                     LeagueConfig& config) {
  const std::string line = trimmed(text);
  if (line.empty() || line[0] == '#' || line[0] == ';') return "";
  const size_t equals = line.find('=');
  if (equals == std::string::npos) return onLine(number, "not a key = value line");
  const std::string name = LowerCase(trimmed(std::string_view(line).substr(0, equals)));
  const std::string value = trimmed(std::string_view(line).substr(equals + 1));
  const size_t index = keyIndex(name);
  if (index == kKeys.size()) return onLine(number, "unknown key \"" + name + "\"");
  if (seenOn[index] != 0) {
    return onLine(number, "\"" + name + "\" is given again (first on line " +
                              std::to_string(seenOn[index]) + ")");
  }
  seenOn[index] = number;
  if (value.empty()) return onLine(number, "\"" + name + "\" has no value");
  if (value.size() > kMaxValueLength) return onLine(number, "the value is too long");
  return setValue(kKeys[index].key, name, value, number, config);
}

// What only the whole file shows: a piece missing, or a login given two
// ways or half. "" when the file is complete.
std::string wholeFileProblem(const SeenLines& seenOn) {
  auto seen = [&](Key key) { return seenLine(seenOn, key); };
  const std::string file = kLeagueConfigFileName;
  if (seen(Key::Servers) == 0) return file + ": no \"servers\" line";
  if (seen(Key::League) == 0) return file + ": no \"league\" line";
  if (seen(Key::Board) == 0) return file + ": no \"board\" line";
  if (seen(Key::Credentials) != 0 && (seen(Key::User) != 0 || seen(Key::Password) != 0)) {
    return onLine(std::max(seen(Key::User), seen(Key::Password)),
                  "give \"credentials\" or \"user\" and \"password\", not both");
  }
  if (seen(Key::User) != 0 && seen(Key::Password) == 0) {
    return onLine(seen(Key::User), "\"user\" without a \"password\" line");
  }
  if (seen(Key::Password) != 0 && seen(Key::User) == 0) {
    return onLine(seen(Key::Password), "\"password\" without a \"user\" line");
  }
  if (seen(Key::Credentials) == 0 && seen(Key::User) == 0) {
    return file + ": no login: give \"credentials\" or \"user\" and \"password\"";
  }
  return "";
}

}  // namespace

bool IsLeagueName(std::string_view name) {
  if (name.empty() || name.size() > kLeagueNameMaxLength) return false;
  for (unsigned char c : name) {
    if (!std::isalnum(c)) return false;
  }
  return true;
}

bool LeagueConfig::Secure() const {
  if (!tlsCa.empty()) return true;
  for (const std::string& server : servers) {
    if (server.rfind("tls://", 0) == 0) return true;
  }
  return false;
}

std::string LeagueConfig::StreamName() const { return "TICKORA_" + league; }
std::string LeagueConfig::SubjectPrefix() const { return "tickora." + league; }
std::string LeagueConfig::BoardSubject() const { return SubjectPrefix() + ".board." + board; }
std::string LeagueConfig::GameSubject() const { return SubjectPrefix() + ".game"; }
std::string LeagueConfig::BoardsSubject() const { return SubjectPrefix() + ".boards"; }
std::string LeagueConfig::InboxPrefix() const { return "_INBOX_" + league + "_" + board; }

LeagueConfigResult ParseLeagueConfig(std::string_view text) {
  LeagueConfigResult result;
  SeenLines seenOn{};
  const std::vector<std::string> lines = SplitDosText(text);
  for (size_t i = 0; i < lines.size(); ++i) {
    if (std::string problem = readLine(lines[i], i + 1, seenOn, result.config); !problem.empty()) {
      return invalid(std::move(problem));
    }
  }
  if (std::string problem = wholeFileProblem(seenOn); !problem.empty()) {
    return invalid(std::move(problem));
  }
  result.state = LeagueConfigState::Valid;
  return result;
}

LeagueConfigResult ReadLeagueConfig() {
  if (DosFileLength(kLeagueConfigFileName) < 0) return {};
  std::string bytes;
  if (int err = ReadWholeFile(kLeagueConfigFileName, bytes); err != 0) {
    return invalid(std::string(kLeagueConfigFileName) + ": cannot be read (run-time error " +
                   std::to_string(err) + ")");
  }
  return ParseLeagueConfig(bytes);
}
