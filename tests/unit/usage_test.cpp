// The usage and version texts of the tickora program.
#include "game/usage.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

namespace {

std::vector<std::string> linesOf(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

bool hasLineStartingWith(const std::vector<std::string>& lines, const std::string& start) {
  for (const std::string& line : lines) {
    if (line.rfind(start, 0) == 0) return true;
  }
  return false;
}

TEST(UsageText, DescribesEveryOptionOnALineOfItsOwn) {
  const std::string text = UsageText();
  const std::vector<std::string> lines = linesOf(text);
  ASSERT_FALSE(lines.empty());
  EXPECT_EQ(lines[0],
            "Usage: tickora CONFIG [/N] [--stdio | --socket N | --connect ADDRESS] [--utf8]");
  for (const char* option : {"CONFIG ", "/N ", "--stdio ", "--socket N ", "--connect ADDRESS",
                             "--allow-host HOST", "--utf8 ", "--help ", "--version "}) {
    SCOPED_TRACE(option);
    EXPECT_TRUE(hasLineStartingWith(lines, option));
  }
  EXPECT_NE(text.find("       tickora --help\n"), std::string::npos);
  EXPECT_NE(text.find("       tickora --version\n"), std::string::npos);
}

TEST(UsageText, NamesTheDropFilesTheVariablesAndTheErrorLog) {
  const std::string text = UsageText();
  for (const char* name : {"DOOR.SYS", "DOOR32.SYS", "USERINFO.DAT", "PCBOARD.SYS", "USERS.SYS",
                           "DORINFOx.DEF", "CALLINFO.BBS", "CHAIN.TXT", "SFDOORS.DAT",
                           "VANTORY_COM1  the device of COM1 (default "
                           "/dev/ttyS0)",
                           "VANTORY_COM2  the device of COM2 (default /dev/ttyS1)",
                           "VANTORY_COM3  the device of COM3 (default /dev/ttyS2)",
                           "VANTORY_COM4  the device of COM4 (default /dev/ttyS3)", "VANTORY.ERR",
                           "F5 opens a shell"}) {
    SCOPED_TRACE(name);
    EXPECT_NE(text.find(name), std::string::npos);
  }
  // The variable that fixes the market's random moves is for the tests only.
  EXPECT_EQ(text.find("TICKORA_RANDOM_SEQUENCE"), std::string::npos);
}

TEST(UsageText, IsPlainAsciiThatFitsAnEightyColumnTerminal) {
  const std::string text = UsageText();
  ASSERT_FALSE(text.empty());
  EXPECT_EQ(text.back(), '\n');
  for (const std::string& line : linesOf(text)) {
    SCOPED_TRACE(line);
    EXPECT_LE(line.size(), 79u);
    for (char c : line) EXPECT_TRUE(c >= ' ' && c <= '~') << static_cast<int>(c);
  }
}

TEST(VersionText, IsTheNameAndTheVersionOnOneLine) { EXPECT_EQ(VersionText(), "Tickora V1.1\n"); }

}  // namespace
