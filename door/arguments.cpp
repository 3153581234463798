// The options of the command line, and what cannot be a configuration file.
#include "door/arguments.h"

#include <cctype>
#include <charconv>

namespace {

// A descriptor number: digits only, within an int.
bool descriptorNumber(const std::string& text, int& fd) {
  if (text.empty()) return false;
  const char* end = text.data() + text.size();
  const auto [stop, error] = std::from_chars(text.data(), end, fd);
  return error == std::errc() && stop == end && fd >= 0;
}

// "/" and one digit: the interrupt-line switch, which stays among the words.
bool interruptSwitch(const std::string& word) {
  return word.size() == 2 && word[0] == '/' && std::isdigit(static_cast<unsigned char>(word[1]));
}

// What only an option looks like: "-" and anything ("-h", "-V", "-" alone),
// or "/" and one character that is no digit ("/?", "/h"); a path of its own
// starts with "/" and goes on, or with "./".
bool unknownShortOption(const std::string& word) {
  if (word.rfind("--", 0) == 0) return false;
  if (!word.empty() && word[0] == '-') return true;
  return word.size() == 2 && word[0] == '/' && !interruptSwitch(word);
}

// The value of "--name VALUE" or "--name=VALUE", taking the next word for
// the first form; false when the word is not that option.
bool optionValue(const std::vector<std::string>& words, size_t& i, const std::string& name,
                 std::string& value) {
  const std::string& word = words[i];
  if (word == name) {
    value = i + 1 < words.size() ? words[++i] : std::string();
    return true;
  }
  if (word.rfind(name + "=", 0) == 0) {
    value = word.substr(name.size() + 1);
    return true;
  }
  return false;
}

void refuse(ProgramArguments& result, const std::string& problem) {
  if (result.problem.empty()) result.problem = problem;
}

// What the words asked for, beside the options' values.
struct Asked {
  bool help = false;
  bool version = false;
  bool stdio = false;
  bool socket = false;
  bool connect = false;
  bool configuration = false;
};

// The options that choose the caller's line; false when the word is none
// of them.
bool lineOption(const std::vector<std::string>& words, size_t& i, ProgramArguments& result,
                Asked& asked) {
  std::string value;
  if (words[i] == "--stdio") {
    result.options.line = CallerLineKind::Stdio;
    asked.stdio = true;
  } else if (optionValue(words, i, "--socket", value)) {
    if (!descriptorNumber(value, result.options.socket)) {
      refuse(result, "--socket needs the number of an open socket");
    }
    result.options.line = CallerLineKind::Socket;
    asked.socket = true;
  } else if (optionValue(words, i, "--connect", value)) {
    if (!ParseConnectAddress(value, result.options.connect)) {
      refuse(result, "--connect needs HOST:PORT or the path of a Unix socket");
    }
    result.options.line = CallerLineKind::Connect;
    asked.connect = true;
  } else {
    return false;
  }
  return true;
}

// What the program does once every word is read.
void settle(ProgramArguments& result, const Asked& asked) {
  if (asked.stdio + asked.socket + asked.connect > 1) {
    refuse(result, "--stdio, --socket and --connect name different lines: give one");
  }
  // A refusal never goes to standard error when that may be the caller's line.
  if (asked.stdio) result.options.line = CallerLineKind::Stdio;
  if (!asked.configuration) refuse(result, "no configuration file given");
  if (asked.help) {
    result.action = ProgramAction::Help;
  } else if (asked.version) {
    result.action = ProgramAction::Version;
  } else if (!result.problem.empty()) {
    result.action = ProgramAction::Refuse;
  }
}

}  // namespace

ProgramArguments ParseProgramArguments(const std::vector<std::string>& words) {
  ProgramArguments result;
  Asked asked;
  std::string value;
  for (size_t i = 0; i < words.size(); ++i) {
    const std::string& word = words[i];
    if (unknownShortOption(word)) {
      refuse(result, "unknown option " + word);
    } else if (word.rfind("--", 0) != 0) {
      if (!result.commandLineText.empty()) result.commandLineText += ' ';
      result.commandLineText += word;
      if (!interruptSwitch(word)) asked.configuration = true;
    } else if (word == "--help") {
      asked.help = true;
    } else if (word == "--version") {
      asked.version = true;
    } else if (word == "--utf8") {
      result.options.utf8 = true;
    } else if (lineOption(words, i, result, asked)) {
      continue;
    } else if (optionValue(words, i, "--allow-host", value)) {
      if (value.empty()) refuse(result, "--allow-host needs the name of a host");
      result.options.allowHost = value;
    } else {
      refuse(result, "unknown option " + word);
    }
  }
  settle(result, asked);
  return result;
}
