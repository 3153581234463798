// Shared ground for the drop-file tests: a fresh temporary directory that is
// also the working directory (so VANTORY.ERR lands there), fresh door records,
// file helpers, and the death-test harness for readers that end the program.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "door/state.h"
#include "dropfiles/caller_info.h"
#include "dropfiles/conversions.h"
#include "platform/console.h"
#include "platform/files.h"
#include "platform/keyboard.h"

namespace drop_file_test {

namespace fs = std::filesystem;

inline std::string dosText(const std::vector<std::string>& lines) {
  std::string out;
  for (const auto& line : lines) out += line + "\r\n";
  return out;
}

inline std::vector<std::string> firstLines(const std::vector<std::string>& lines, size_t n) {
  return std::vector<std::string>(lines.begin(), lines.begin() + static_cast<long>(n));
}

// What the sysop saw, dumped to stderr as a dying child ends, for the exit
// matcher: the beep count, the trimmed rows of the console, and the attribute
// of a read-error message.
inline void dumpConsoleAtExit() {
  std::string screen = "beeps=" + std::to_string(ConsoleBeepCount()) + "\n";
  std::string errorAttr = "none";
  for (int row = 1; row <= kConsoleRows; ++row) {
    const std::string text = ConsoleRowText(row);
    screen += TrimBlanks(text) + "\n";
    const size_t at = text.find("Error reading");
    if (at != std::string::npos) {
      errorAttr = std::to_string(ConsoleReadCell(row, static_cast<int>(at) + 1).attr);
    }
  }
  // The colour the read-error message was shown in.
  screen += "error-attr=" + errorAttr + "\n";
  std::fputs(screen.c_str(), stderr);
}

class DropFileFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/drop_file_testXXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    dir_ = pattern;
    oldDir_ = fs::current_path();
    fs::current_path(dir_);
    CallerInfo = CallerInfoRecord{};
    SessionClock = SessionClockRecord{};
    DoorConfig = DoorConfigRecord{};
  }
  void TearDown() override {
    fs::current_path(oldDir_);
    fs::remove_all(dir_);
  }

  std::string path(const std::string& name) const { return dir_ + "/" + name; }
  void writeFile(const std::string& name, const std::string& bytes) {
    std::ofstream(path(name), std::ios::binary) << bytes;
  }
  std::string readFile(const std::string& name) {
    std::ifstream in(path(name), std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }
  std::string errorLog() { return readFile("VANTORY.ERR"); }
  void clearDir() {
    for (const auto& entry : fs::directory_iterator(dir_)) fs::remove_all(entry.path());
  }

  // Runs a reader that must end the program with exit code 0; the screen
  // pattern is matched against what the sysop saw. A key is waiting so the
  // waits of the messages end at once. Then the error log must hold the
  // expected text, or be absent when nothing is to be logged.
  void expectEnds(void (*reader)(), const std::string& screen, const char* logged) {
    fs::remove(path("VANTORY.ERR"));
    EXPECT_EXIT(
        {
          ConsoleReset();
          ConsolePushKey("x");
          ConsolePushKey("x");
          std::atexit(dumpConsoleAtExit);
          reader();
          std::fputs("reader returned\n", stderr);
          std::_Exit(3);
        },
        ::testing::ExitedWithCode(0), screen);
    if (logged != nullptr) {
      EXPECT_NE(errorLog().find(logged), std::string::npos) << "log: " << errorLog();
    } else {
      EXPECT_FALSE(fs::exists(path("VANTORY.ERR"))) << errorLog();
    }
  }

  std::string dir_;
  fs::path oldDir_;
};

}  // namespace drop_file_test
