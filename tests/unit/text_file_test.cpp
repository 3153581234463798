// ShowTextFile, FileExists and ProbeAnsi: paging of plain files, ANSI screens
// in one piece, the missing-file message and the terminal probe.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "caller_line.h"
#include "door/door.h"
#include "platform/console.h"
#include "platform/keyboard.h"
#include "platform/serial.h"

namespace {

const std::string e = "\x1b";
const std::string nul(1, '\0');

class TextFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetDoorTerminal();
    CallerInfo.AnsiTerminal = 0;
    SessionClock.inactivityLimit = 240;
    char pattern[] = "/tmp/text_file_test.XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    dir = pattern;
    ASSERT_TRUE(line.Opened());
  }
  void TearDown() override {
    std::string command = "rm -rf '" + dir + "'";
    ASSERT_EQ(std::system(command.c_str()), 0);
  }
  std::string Write(const std::string& name, const std::string& bytes) {
    std::string path = dir + "/" + name;
    FILE* f = std::fopen(path.c_str(), "wb");
    std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
    return path;
  }
  static std::string Numbered(int from, int to) {
    std::string text;
    for (int i = from; i <= to; ++i) {
      char name[16];
      std::snprintf(name, sizeof name, "line%02d", i);
      text += name;
    }
    return text;
  }
  // A file of lines line01..lineNN, and what the caller receives for a range.
  std::string PlainFile(int lines) {
    std::string bytes;
    for (int i = 1; i <= lines; ++i) bytes += Numbered(i, i) + "\r\n";
    return Write("plain.txt", bytes);
  }
  static std::string Sent(int from, int to) {
    std::string bytes;
    for (int i = from; i <= to; ++i) bytes += Numbered(i, i) + nul + "\r\n";
    return bytes;
  }
  std::string dir;
  CallerLine line;
};

// After a full page the door's row is 22: the prompt's own line end passes
// row 23 and brings the extra line end that keeps a 24-line terminal in step.
const std::string kExitPrompt =
    "\r\n" + std::string(20, ' ') + "Press <ENTER> to Continue or <E> to Exit\r\n\r\n";
const std::string kEnterPrompt = "\r\n" + std::string(27, ' ') + "Press <ENTER> to Continue\r\n";
const std::string kEnterPromptAtBottom =
    "\r\n\r\n" + std::string(27, ' ') + "Press <ENTER> to Continue\r\n\r\n";

TEST_F(TextFileTest, PlainFileInPagesOfTwentyOneLines) {
  std::string name = PlainFile(50);
  for (const char* key : {"\r", "\r", "\r"}) ConsolePushKey(key);
  ShowTextFile(name, 1, 0);
  EXPECT_EQ(line.Received(), Sent(1, 21) + kExitPrompt + "\x0c" + Sent(22, 42) + kExitPrompt +
                                 "\x0c" + Sent(43, 50) + kEnterPrompt);
  // The sysop's copy went through the console device onto the cleared screen.
  EXPECT_EQ(ScreenText(1, 1, 7), "line43 ");
  EXPECT_EQ(ScreenText(8, 1, 7), "line50 ");
  EXPECT_EQ(ScreenText(10, 28, 25), "Press <ENTER> to Continue");
}

TEST_F(TextFileTest, AnsweringEStopsButStillPauses) {
  std::string name = PlainFile(50);
  ConsolePushKey("e");
  ConsolePushKey("\r");
  ShowTextFile(name, 1, 0);
  EXPECT_EQ(line.Received(), Sent(1, 21) + kExitPrompt + "e" + kEnterPromptAtBottom);
  EXPECT_FALSE(ConsoleKeyWaiting());
}

TEST_F(TextFileTest, ClearFirstAndTheHomePositionForAnsiCallers) {
  std::string name = PlainFile(2);
  CallerInfo.AnsiTerminal = -1;
  ShowTextFile(name, 0, 0);
  EXPECT_EQ(line.Received(), e + "[1;1f" + e + "[1;37;40m" + Sent(1, 2));
  EXPECT_EQ(CursorRow, 3);
  EXPECT_EQ(CursorCol, 1);

  ShowTextFile(name, 0, 1);
  EXPECT_EQ(line.Received(), e + "[1;37;40m" + e + "[2J" + e + "[H" + Sent(1, 2));
}

TEST_F(TextFileTest, AnsiScreenIsSentInOnePiece) {
  std::string bytes = e + "[s" + e + "[2J" + e + "[1;1H\r\n";
  for (int i = 1; i <= 30; ++i) bytes += "r" + std::to_string(i) + "\r\n";
  std::string name = Write("screen.ans", bytes);
  CallerInfo.AnsiTerminal = -1;
  ShowTextFile(name, 0, 0);
  std::string joined = e + "[s" + e + "[2J" + e + "[1;1H";
  for (int i = 1; i <= 30; ++i) joined += "r" + std::to_string(i);
  EXPECT_EQ(line.Received(), e + "[1;1f" + e + "[1;37;40m" + joined + nul);
  EXPECT_EQ(ScreenText(1, 1, 9), "r1r2r3r4r");
}

TEST_F(TextFileTest, SaveCursorOnALaterLineIsAPlainFile) {
  std::string name = Write("late.txt", "first\r\n" + e + "[sx\r\n");
  ShowTextFile(name, 0, 0);
  EXPECT_EQ(line.Received(), "first" + nul + "\r\n" + e + "[sx" + nul + "\r\n");
}

TEST_F(TextFileTest, EmptyFileShowsNothing) {
  std::string name = Write("empty.txt", "");
  ShowTextFile(name, 0, 0);
  EXPECT_EQ(line.Received(), "");
}

TEST_F(TextFileTest, NameIsTrimmedAndFoundWhateverItsCase) {
  Write("HELP.TXT", "Help!\r\n");
  std::string name = "  " + dir + "/help.txt  ";
  ShowTextFile(name, 0, 0);
  EXPECT_EQ(name, dir + "/help.txt");
  EXPECT_EQ(line.Received(), "Help!" + nul + "\r\n");
}

TEST_F(TextFileTest, MissingFileIsReportedToTheCaller) {
  std::string name = " " + dir + "/nothere.txt";
  const auto started = std::chrono::steady_clock::now();
  ShowTextFile(name, 1, 1);
  const double took =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
  EXPECT_EQ(line.Received(), "\r\nFile not found!\x07\r\n");
  EXPECT_EQ(name, dir + "/nothere.txt");
  EXPECT_GE(took, 1.9);
}

TEST_F(TextFileTest, FileExists) {
  Write("Users.Dat", "x");
  // A name is used up to its first 79 characters.
  const std::string longName = std::string(79 - dir.size() - 1, 'n');
  Write(longName, "x");
  struct Case {
    const char* name;
    std::string path;
    bool exists;
  };
  const Case cases[] = {
      {"exact name", dir + "/Users.Dat", true},
      {"other case", dir + "/USERS.DAT", true},
      {"missing", dir + "/stock.dat", false},
      {"directory", dir, false},
      {"empty", "", false},
      {"first 79 characters name the file", dir + "/" + longName + "tail", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(FileExists(c.path), c.exists);
  }
}

TEST_F(TextFileTest, ProbeAnsi) {
  struct Case {
    const char* name;
    std::string reply;
    int afterMs;
    int ansiAfter;
    std::string leftOver;  // what stays for the next reader
  };
  const Case cases[] = {
      {"position report", e + "[24;80R", 300, -1, ""},
      {"bytes without a bracket", "xyz", 300, 0, ""},
      {"silence", "", 300, 0, ""},
      // The probe listens for two seconds only.
      {"a report after the window", e + "[24;80R", 3200, 0, e + "[24;80R"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CallerInfo.AnsiTerminal = 0;
    line.Type("stale");  // flushed before the request goes out
    std::thread terminal([&] {
      std::this_thread::sleep_for(std::chrono::milliseconds(c.afterMs));
      if (!c.reply.empty()) line.Type(c.reply);
    });
    ProbeAnsi();
    terminal.join();
    EXPECT_EQ(CallerInfo.AnsiTerminal, c.ansiAfter);
    // A pseudo-terminal hands bytes over a moment after they are written.
    std::string left;
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(2);
    while (left.size() < c.leftOver.size() && std::chrono::steady_clock::now() < deadline) {
      if (SerialDataWaiting() != 0) {
        left += static_cast<char>(SerialReadByte());
      } else {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
      }
    }
    while (SerialDataWaiting() != 0) left += static_cast<char>(SerialReadByte());
    EXPECT_EQ(left, c.leftOver);
  }
  EXPECT_EQ(line.Received(), e + "[6n" + e + "[6n" + e + "[6n" + e + "[6n");
}

// The probe ends when the terminal's report is in, taken whole however it is
// cut: what the caller types after it is left for the next reader. (A
// terminal that never answers costs the whole window: the cases above.)
TEST(ProbeAnsiEarly, TheReportEndsTheWaitAndWhatFollowsIsTheCallers) {
  struct Case {
    const char* name;
    std::vector<std::pair<int, std::string>> typed;  // (ms after the request, bytes)
  };
  const Case cases[] = {
      {"a report in one piece", {{100, e + "[24;80R"}, {1700, "x"}}},
      {"a report in pieces", {{100, e + "[2"}, {400, "4;80R"}, {1700, "x"}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ResetDoorTerminal();
    CallerInfo.AnsiTerminal = 0;
    PtyCallerLine line;
    ASSERT_TRUE(line.Opened());
    std::thread terminal([&] {
      const auto start = std::chrono::steady_clock::now();
      for (const auto& [ms, bytes] : c.typed) {
        std::this_thread::sleep_until(start + std::chrono::milliseconds(ms));
        line.Type(bytes);
      }
    });
    ProbeAnsi();
    EXPECT_EQ(CallerInfo.AnsiTerminal, -1);
    std::string left;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(3);
    while (left.empty() && std::chrono::steady_clock::now() < deadline) {
      if (SerialDataWaiting() != 0) {
        left += static_cast<char>(SerialReadByte());
      } else {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
      }
    }
    terminal.join();
    EXPECT_EQ(left, "x");
  }
}

TEST_F(TextFileTest, ProbeInLocalModeSetsAnsiWithoutSending) {
  SessionMode.LocalMode = 1;
  CallerInfo.AnsiTerminal = 0;
  ProbeAnsi();
  EXPECT_EQ(CallerInfo.AnsiTerminal, -1);
  EXPECT_EQ(line.Received(), "");
}

}  // namespace
