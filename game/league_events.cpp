// The events' text. Floats travel as the hexadecimal digits of their bits,
// so that every board folds exactly the draws the publishing board made.
#include "game/league_events.h"

#include <bit>
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdio>

#include "game/accounts.h"
#include "league/league_config.h"

namespace {

constexpr const char* kFirstLine = "tickora-league 1";

struct KindName {
  LeagueEventKind kind;
  const char* name;
  // The fields besides kind and game, in the order they are written.
  std::vector<const char*> fields;
};

const std::vector<KindName>& kinds() {
  static const std::vector<KindName> table = {
      {LeagueEventKind::Game, "game", {"boards", "market"}},
      {LeagueEventKind::Boards, "boards", {"boards"}},
      {LeagueEventKind::Trade, "trade", {"board", "player", "side", "stock", "count", "quote"}},
      {LeagueEventKind::Turn,
       "turn",
       {"board", "favorable", "negative", "owners", "trades", "draws"}},
      {LeagueEventKind::Session, "session", {"board", "draws"}},
      {LeagueEventKind::Restart, "restart", {"board", "player", "reason"}},
      {LeagueEventKind::Visit, "visit", {"board", "player"}},
  };
  return table;
}

bool plain(unsigned char c) { return c > ' ' && c < 127 && c != '%' && c != '='; }

std::string floatText(float value) {
  char text[9];
  std::snprintf(text, sizeof text, "%08x", std::bit_cast<uint32_t>(value));
  return text;
}

bool readFloat(std::string_view text, float& value) {
  if (text.size() != 8) return false;
  uint32_t bits = 0;
  for (char c : text) {
    if (!std::isxdigit(static_cast<unsigned char>(c)) ||
        std::isupper(static_cast<unsigned char>(c))) {
      return false;
    }
  }
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), bits, 16);
  if (ec != std::errc() || end != text.data() + text.size()) return false;
  value = std::bit_cast<float>(bits);
  return std::isfinite(value);
}

template <typename Number>
bool readNumber(std::string_view text, long long low, long long high, Number& value) {
  if (text.empty() || text.size() > 11) return false;
  long long number = 0;
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), number);
  if (ec != std::errc() || end != text.data() + text.size()) return false;
  if (text[0] == '+' || (text.size() > 1 && text[0] == '0')) return false;
  if (number < low || number > high) return false;
  value = static_cast<Number>(number);
  return true;
}

std::string joined(const std::vector<std::string>& names) {
  std::string text;
  for (const std::string& name : names) {
    if (!text.empty()) text += ",";
    text += name;
  }
  return text;
}

bool readBoards(std::string_view text, std::vector<std::string>& boards) {
  boards.clear();
  size_t start = 0;
  for (;;) {
    size_t comma = text.find(',', start);
    std::string name(text.substr(
        start, comma == std::string_view::npos ? std::string_view::npos : comma - start));
    if (!IsLeagueName(name)) return false;
    for (const std::string& other : boards) {
      if (other == name) return false;
    }
    boards.push_back(name);
    if (boards.size() > kLeagueMaxBoards) return false;
    if (comma == std::string_view::npos) return true;
    start = comma + 1;
  }
}

std::string fieldValue(const LeagueEvent& event, std::string_view field) {
  if (field == "boards") return joined(event.boards);
  if (field == "market") return LeagueEscape(event.market);
  if (field == "board") return event.board;
  if (field == "player") return LeagueEscape(event.player);
  if (field == "side") return event.order.side == TradeSide::Buy ? "buy" : "sell";
  if (field == "stock") return std::to_string(event.order.stock);
  if (field == "count") return std::to_string(event.order.count);
  if (field == "quote") return std::to_string(event.order.quote);
  if (field == "favorable") return std::to_string(event.favorableStock);
  if (field == "negative") return std::to_string(event.negativeStock);
  if (field == "owners") return floatText(event.averageOwners);
  if (field == "trades") return floatText(event.averageTrades);
  if (field == "reason") return event.restart == RestartKind::Goal ? "goal" : "reset";
  if (field == "draws") {
    const size_t count = event.kind == LeagueEventKind::Session ? kSessionDraws : kTurnDraws;
    std::string text;
    for (size_t i = 0; i < count; ++i) {
      if (i > 0) text += ",";
      text += floatText(event.draws[i]);
    }
    return text;
  }
  return "";
}

bool readPlayer(std::string_view value, std::string& player) {
  return LeagueUnescape(value, player) && IsLeaguePlayerName(player);
}

bool readSide(std::string_view value, TradeSide& side) {
  if (value != "buy" && value != "sell") return false;
  side = value == "buy" ? TradeSide::Buy : TradeSide::Sell;
  return true;
}

bool readReason(std::string_view value, RestartKind& restart) {
  if (value != "goal" && value != "reset") return false;
  restart = value == "goal" ? RestartKind::Goal : RestartKind::Reset;
  return true;
}

// A turn's average, never below 0 nor above what a 16-bit count can hold.
bool readAverage(std::string_view value, float& average) {
  return readFloat(value, average) && average >= 0 && average <= 32767;
}

// The draws as the event's kind carries them: that many floats of 8 digits,
// separated by commas, each in [0, 1) as every draw is.
bool readDraws(std::string_view value, LeagueEvent& event) {
  const size_t count = event.kind == LeagueEventKind::Session ? kSessionDraws : kTurnDraws;
  size_t start = 0;
  for (size_t i = 0; i < count; ++i) {
    if (i > 0) {
      if (start >= value.size() || value[start] != ',') return false;
      ++start;
    }
    if (!readFloat(value.substr(start, 8), event.draws[i])) return false;
    if (event.draws[i] < 0 || event.draws[i] >= 1) return false;
    start += 8;
  }
  return start == value.size();
}

// "" or what is wrong with the field's value.
std::string readField(LeagueEvent& event, std::string_view field, std::string_view value) {
  auto bad = [&] { return "the " + std::string(field) + " is not valid"; };
  if (field == "boards") return readBoards(value, event.boards) ? "" : bad();
  if (field == "market") return LeagueUnescape(value, event.market) ? "" : bad();
  if (field == "board") {
    event.board = value;
    return IsLeagueName(event.board) ? "" : bad();
  }
  if (field == "player") return readPlayer(value, event.player) ? "" : bad();
  if (field == "side") return readSide(value, event.order.side) ? "" : bad();
  if (field == "stock") return readNumber(value, 1, kStockCount, event.order.stock) ? "" : bad();
  if (field == "count") return readNumber(value, 1, 2147483647LL, event.order.count) ? "" : bad();
  if (field == "quote") return readNumber(value, 1, 32767, event.order.quote) ? "" : bad();
  if (field == "favorable")
    return readNumber(value, 0, kStockCount, event.favorableStock) ? "" : bad();
  if (field == "negative")
    return readNumber(value, 0, kStockCount, event.negativeStock) ? "" : bad();
  if (field == "owners") return readAverage(value, event.averageOwners) ? "" : bad();
  if (field == "trades") return readAverage(value, event.averageTrades) ? "" : bad();
  if (field == "reason") return readReason(value, event.restart) ? "" : bad();
  if (field == "draws") return readDraws(value, event) ? "" : bad();
  return "the field " + std::string(field) + " is unknown";
}

}  // namespace

std::string LeagueEscape(std::string_view value) {
  static const char digits[] = "0123456789ABCDEF";
  std::string text;
  for (unsigned char c : value) {
    if (plain(c)) {
      text.push_back(static_cast<char>(c));
    } else {
      text.push_back('%');
      text.push_back(digits[c >> 4]);
      text.push_back(digits[c & 15]);
    }
  }
  return text;
}

bool LeagueUnescape(std::string_view value, std::string& out) {
  out.clear();
  for (size_t i = 0; i < value.size(); ++i) {
    const unsigned char c = static_cast<unsigned char>(value[i]);
    if (c != '%') {
      if (!plain(c)) return false;
      out.push_back(static_cast<char>(c));
      continue;
    }
    if (i + 2 >= value.size()) return false;
    int byte = 0;
    for (size_t j = i + 1; j <= i + 2; ++j) {
      const char h = value[j];
      int digit = h >= '0' && h <= '9' ? h - '0' : (h >= 'A' && h <= 'F' ? h - 'A' + 10 : -1);
      if (digit < 0) return false;
      byte = byte * 16 + digit;
    }
    // One spelling for each byte: a plain byte is never escaped.
    if (plain(static_cast<unsigned char>(byte))) return false;
    out.push_back(static_cast<char>(byte));
    i += 2;
  }
  return true;
}

bool IsLeaguePlayerName(std::string_view name) {
  if (name.empty() || name.size() > kPlayerNameWidth) return false;
  bool blank = true;
  for (unsigned char c : name) {
    if (c < ' ' || c == 127) return false;
    if (c != ' ') blank = false;
  }
  return !blank;
}

bool IsLeagueGameId(std::string_view id) {
  if (id.empty() || id.size() > kGameIdMaxLength) return false;
  for (unsigned char c : id) {
    if (!std::isalnum(c) && c != '-') return false;
  }
  return true;
}

std::string EncodeLeagueEvent(const LeagueEvent& event) {
  std::string text = std::string(kFirstLine) + "\n";
  for (const KindName& kind : kinds()) {
    if (kind.kind != event.kind) continue;
    text += "kind=" + std::string(kind.name) + "\n";
    text += "game=" + event.game + "\n";
    for (const char* field : kind.fields)
      text += std::string(field) + "=" + fieldValue(event, field) + "\n";
  }
  return text;
}

std::string DecodeLeagueEvent(std::string_view bytes, LeagueEvent& event) {
  event = LeagueEvent{};
  if (bytes.size() > kLeagueEventMaxBytes) return "the event is too long";
  std::vector<std::pair<std::string_view, std::string_view>> lines;
  size_t start = 0;
  while (start < bytes.size()) {
    size_t end = bytes.find('\n', start);
    if (end == std::string_view::npos) return "the event's last line has no end";
    std::string_view line = bytes.substr(start, end - start);
    start = end + 1;
    if (lines.empty() && line == kFirstLine) {
      lines.emplace_back(line, "");
      continue;
    }
    if (lines.empty()) return "not a league event";
    size_t equals = line.find('=');
    if (equals == std::string_view::npos) return "a line is not key=value";
    lines.emplace_back(line.substr(0, equals), line.substr(equals + 1));
  }
  if (lines.size() < 3 || lines[1].first != "kind" || lines[2].first != "game") {
    return "the event does not start with its kind and game";
  }
  const KindName* kind = nullptr;
  for (const KindName& candidate : kinds()) {
    if (lines[1].second == candidate.name) kind = &candidate;
  }
  if (kind == nullptr) return "the kind is unknown";
  event.kind = kind->kind;
  event.game = lines[2].second;
  if (!IsLeagueGameId(event.game)) return "the game is not valid";
  if (lines.size() != 3 + kind->fields.size()) return "the event has not the fields of its kind";
  for (size_t i = 0; i < kind->fields.size(); ++i) {
    if (lines[3 + i].first != kind->fields[i]) return "the event has not the fields of its kind";
    if (std::string problem = readField(event, kind->fields[i], lines[3 + i].second);
        !problem.empty()) {
      return problem;
    }
  }
  return "";
}
