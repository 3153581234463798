// The top-ten list: merging a caller's score, the data file and both
// bulletins (against golden files written by hand), and the viewer.
#include "bulletin/top_ten.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "caller_line.h"
#include "door/door.h"
#include "game/file_market.h"
#include "platform/clock.h"
#include "platform/console.h"
#include "platform/keyboard.h"
#include "platform/system_calls.h"

namespace {

namespace fs = std::filesystem;

const fs::path kGolden = fs::path(__FILE__).parent_path() / "fixtures" / "top_ten";

std::string readBytes(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

std::string dosText(const std::vector<std::string>& lines) {
  std::string out;
  for (const auto& line : lines) out += line + "\r\n";
  return out;
}

// The golden bulletins carry the stamp of 12-20-1993 at 21:05; a written
// bulletin gets that stamp in place of its own once the form has been checked.
std::string withGoldenStamp(const std::string& bulletin) {
  static const std::regex stamp("Last updated on \\d\\d-\\d\\d-\\d{4} at \\d\\d:\\d\\d\r\n");
  EXPECT_TRUE(std::regex_search(bulletin, stamp)) << bulletin;
  return std::regex_replace(bulletin, stamp, "Last updated on 12-20-1993 at 21:05\r\n");
}

class TopTenTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/top_ten_testXXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    dir_ = pattern;
    oldDir_ = fs::current_path();
    fs::current_path(dir_);
    BulletinBaseName = "Tickora";
    CallerInfo = CallerInfoRecord{};
    CallerInfo.DoorName = "Tickora";
    CallerInfo.FullName = "JANE DOE";
    TopTenBulletinName.clear();
    UseGameJournalRules();
    JournalCleanupReset();
  }
  void TearDown() override {
    fs::current_path(oldDir_);
    fs::remove_all(dir_);
  }
  void writeFile(const std::string& name, const std::string& bytes) {
    std::ofstream(dir_ + "/" + name, std::ios::binary) << bytes;
  }
  std::string readFile(const std::string& name) { return readBytes(dir_ + "/" + name); }
  std::string golden(const std::string& name) {
    std::string bytes = readBytes(kGolden / name);
    EXPECT_FALSE(bytes.empty()) << name;
    return bytes;
  }

  std::string dir_;
  fs::path oldDir_;
};

TEST_F(TopTenTest, FirstRunCreatesTheListAndBothBulletins) {
  UpdateTopTen(100);
  EXPECT_EQ(TopTenBulletinName, "Tickora.BLT");
  EXPECT_EQ(readFile("Tickora.BUL"), golden("first_run.BUL"));
  EXPECT_EQ(withGoldenStamp(readFile("Tickora.BLT")), golden("first_run.BLT"));
  EXPECT_EQ(withGoldenStamp(readFile("TickoraG.BLT")), golden("first_runG.BLT"));
  const std::string bulletin = readFile("Tickora.BLT");
  EXPECT_NE(bulletin.find("Last updated on " + ReadClock().date), std::string::npos);
}

// A full list: a score too wide for its field, a name holding a comma, a line
// without a comma, a listed player whose level fell, equal scores, and a name
// long enough to push the plain score to the next line and make the ANSI move
// negative.
TEST_F(TopTenTest, MergesIntoAFullListAndWritesItSorted) {
  writeFile("Tickora.BUL", golden("busy_before.BUL"));
  UpdateTopTen(103);
  EXPECT_EQ(TopTenBulletinName, "BULL1");
  EXPECT_EQ(readFile("Tickora.BUL"), golden("busy.BUL"));
  EXPECT_EQ(withGoldenStamp(readFile("BULL1")), golden("busy.BLT"));
  EXPECT_EQ(withGoldenStamp(readFile("BULL1G")), golden("busyG.BLT"));
}

TEST_F(TopTenTest, MergeRules) {
  const std::vector<std::string> list = {
      "Tickora.BLT", " 300 ,Ann", " 200 ,Jane Doe", " 150 ,Bob", " 140 ,Cy",  " 130 ,Di",
      " 120 ,Ed",    " 110 ,Flo", " 105 ,Gus",      " 104 ,Hal", " 101 ,Ida",
  };
  struct Case {
    const char* name;
    const char* player;
    double score;
    std::vector<std::string> entries;  // lines 2 to 11 afterwards
  } cases[] = {
      {"equal to place 10 stays out",
       "NEW GUY",
       101,
       {" 300 ,Ann", " 200 ,Jane Doe", " 150 ,Bob", " 140 ,Cy", " 130 ,Di", " 120 ,Ed", " 110 ,Flo",
        " 105 ,Gus", " 104 ,Hal", " 101 ,Ida"}},
      {"higher takes place 10 in proper case",
       "nEW o'GUY",
       102,
       {" 300 ,Ann", " 200 ,Jane Doe", " 150 ,Bob", " 140 ,Cy", " 130 ,Di", " 120 ,Ed", " 110 ,Flo",
        " 105 ,Gus", " 104 ,Hal", " 102 ,New O'Guy"}},
      {"new best rises to the top",
       "Zed",
       1000,
       {" 1000 ,Zed", " 300 ,Ann", " 200 ,Jane Doe", " 150 ,Bob", " 140 ,Cy", " 130 ,Di",
        " 120 ,Ed", " 110 ,Flo", " 105 ,Gus", " 104 ,Hal"}},
      {"a fallen level sinks, the stored name stays",
       "jane doe",
       103,
       {" 300 ,Ann", " 150 ,Bob", " 140 ,Cy", " 130 ,Di", " 120 ,Ed", " 110 ,Flo", " 105 ,Gus",
        " 104 ,Hal", " 103 ,Jane Doe", " 101 ,Ida"}},
      {"a listed player below place 10 still updates",
       "IDA",
       50,
       {" 300 ,Ann", " 200 ,Jane Doe", " 150 ,Bob", " 140 ,Cy", " 130 ,Di", " 120 ,Ed", " 110 ,Flo",
        " 105 ,Gus", " 104 ,Hal", " 50 ,Ida"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    writeFile("Tickora.BUL", dosText(list));
    CallerInfo.FullName = c.player;
    UpdateTopTen(c.score);
    std::vector<std::string> expected{"Tickora.BLT"};
    expected.insert(expected.end(), c.entries.begin(), c.entries.end());
    EXPECT_EQ(readFile("Tickora.BUL"), dosText(expected));
  }
}

// A caller's name from a binary drop file may hold line ends or a Ctrl-Z; on
// its line of the data file they would split the entry or end the file, and
// every later update would fail.
TEST_F(TopTenTest, ANameWithLineEndsStaysOnItsLine) {
  CallerInfo.FullName = "ann\r\nbob\x1A cy";
  UpdateTopTen(100);
  std::vector<std::string> expected{"Tickora.BLT", " 100 ,Ann  Bob  Cy"};
  expected.resize(11, " 0 ,NO NAME");
  // Checked before the next update, which would end the program on a
  // damaged list.
  ASSERT_EQ(readFile("Tickora.BUL"), dosText(expected));
  ASSERT_EQ(readFile("Tickora.BLT").find('\x1A'), std::string::npos);
  // The next visit finds the entry again.
  UpdateTopTen(101);
  expected[1] = " 101 ,Ann  Bob  Cy";
  EXPECT_EQ(readFile("Tickora.BUL"), dosText(expected));
}

TEST_F(TopTenTest, ADamagedDataFileStartsAfresh) {
  writeFile("Tickora.BUL", "0,X\r\n1,Y");  // 9 bytes
  UpdateTopTen(100);
  EXPECT_EQ(readFile("Tickora.BUL"), golden("first_run.BUL"));
}

// A data file that is there but cannot be opened or read is a failure,
// never a missing list to start afresh (which would lose every entry).
TEST_F(TopTenTest, ADataFileThatCannotBeReadIsAFailureNotAFreshList) {
  const std::string list = readBytes(kGolden / "first_run.BUL");
  struct Case {
    const char* name;
    void (*install)();
    int error;
  } cases[] = {
      {"open",
       [] {
         Sys().open = [](const char* path, int flags, mode_t mode) {
           if (std::string(path).find("Tickora.BUL") == std::string::npos)
             return RealSystemCalls().open(path, flags, mode);
           errno = EIO;
           return -1;
         };
       },
       57},
      {"read",
       [] {
         Sys().read = [](int, void*, size_t) -> ssize_t {
           errno = EIO;
           return -1;
         };
       },
       57},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    writeFile("Tickora.BUL", list);
    TopTenFiles files;
    c.install();
    EXPECT_EQ(MergeTopTen(120, ReadClock(), files), c.error);
    SystemCallsRestore();
    EXPECT_EQ(readFile("Tickora.BUL"), list);
  }
}

TEST_F(TopTenTest, BlanksAroundTheBaseNameStayOutOfTheDataFileName) {
  BulletinBaseName = " Tickora ";
  UpdateTopTen(100);
  EXPECT_TRUE(fs::exists(dir_ + "/Tickora.BUL"));
  EXPECT_EQ(TopTenBulletinName, " Tickora .BLT");
}

TEST(AnsiBulletinName, PutsAGBeforeTheExtension) {
  struct Case {
    const char* plain;
    const char* ansi;
  } cases[] = {
      {"Tickora.BLT", "TickoraG.BLT"},
      {"BULL1", "BULL1G"},
      {"BULLETIN", "BULLETIG"},
      {"C:\\BBS\\GEN\\BLT12", "C:\\BBS\\G"},
      {"ABCDEFGH.BLT", "ABCDEFGG.BLT"},
      {"ABCDEFGHIJ.X", "ABCDEFGHIJG.X"},
      {"A.B.C", "AG.B.C"},
      {".BLT", "G.BLT"},
      {"", "G"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.plain);
    EXPECT_EQ(AnsiBulletinName(c.plain), c.ansi);
  }
}

TEST(TopTenBulletins, PureBuildersMatchTheGoldenFiles) {
  CallerInfo.DoorName = "Tickora";
  TopTenList list;
  list[0] = {100, "Jane Doe"};
  for (size_t i = 1; i < list.size(); ++i) list[i] = {0, "NO NAME"};
  ClockReading now;
  now.date = "12-20-1993";
  now.hhmm = "21:05";
  EXPECT_EQ(PlainTopTenBulletin(list, now), readBytes(kGolden / "first_run.BLT"));
  EXPECT_EQ(AnsiTopTenBulletin(list, now), readBytes(kGolden / "first_runG.BLT"));
}

using TopTenDeathTest = TopTenTest;

TEST_F(TopTenDeathTest, ShortListOrUnwritableBulletinEndsTheProgram) {
  struct Case {
    const char* name;
    std::vector<std::string> data;
    const char* logged;
  } cases[] = {
      {"ten lines",
       {"Tickora.BLT", "0,A", "0,B", "0,C", "0,D", "0,E", "0,F", "0,G", "0,H", "0,I"},
       "ERROR #  62  in Line 1000  ON "},
      {"bulletin in a missing directory",
       {"NO_SUCH_DIR/T.BLT", "0,A", "0,B", "0,C", "0,D", "0,E", "0,F", "0,G", "0,H", "0,I", "0,J"},
       "ERROR #  76  in Line 9910  ON "},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove(dir_ + "/VANTORY.ERR");
    writeFile("Tickora.BUL", dosText(c.data));
    ResetDoorTerminal();
    EXPECT_TRUE(EndsProgram([] { UpdateTopTen(100); }));
    EXPECT_NE(readFile("VANTORY.ERR").find(c.logged), std::string::npos) << readFile("VANTORY.ERR");
    EXPECT_EQ(readFile("Tickora.BUL"), dosText(c.data));  // the old list stays whole
  }
}

// The viewer, watched on the local screen of a local session.
class TopTenViewerTest : public TopTenTest {
 protected:
  void SetUp() override {
    TopTenTest::SetUp();
    ConsoleReset();
    ConsoleClearKeys();
    SessionMode.LocalMode = 1;
    CallerInfo.LocalDisplay = -1;
    CallerInfo.AnsiTerminal = 0;
    CallerInfo.ColourGraphics = -1;
    SessionClock = SessionClockRecord{};
    SessionClock.inactivityLimit = 240;
    CursorRow = 1;
    CursorCol = 1;
    InputResult.clear();
  }
  void keys(const std::string& typed) {
    for (char k : typed) ConsolePushKey(std::string(1, k));
  }
  std::string row(int r) { return TrimBlanks(ConsoleRowText(r)); }
  int colourOf(int r) {
    const std::string text = ConsoleRowText(r);
    size_t col = text.find_first_not_of(' ');
    return col == std::string::npos ? -1 : ConsoleReadCell(r, static_cast<int>(col) + 1).attr;
  }
  void installList(const std::string& bulletinName, const std::string& bulletin) {
    writeFile("Tickora.BUL", dosText({bulletinName, " 0 ,A", " 0 ,B", " 0 ,C", " 0 ,D", " 0 ,E",
                                      " 0 ,F", " 0 ,G", " 0 ,H", " 0 ,I", " 0 ,J"}));
    writeFile(bulletinName, bulletin);
  }
  // Rows 1 to 14 show the bulletin's lines in the colours of their kind.
  void expectListShown(const std::string& bulletin) {
    std::vector<std::string> lines;
    std::istringstream in(bulletin);
    for (std::string line; std::getline(in, line);)
      lines.push_back(line.substr(0, line.size() - 1));
    const int colours[] = {15, 10, 14, 12, 11, 11, 11, 11, 11, 11, 11, 11, 11, 14};
    for (int r = 1; r <= 14; ++r) {
      SCOPED_TRACE(r);
      EXPECT_EQ(row(r), TrimBlanks(lines[r - 1]));
      EXPECT_EQ(colourOf(r), colours[r - 1]);
    }
    EXPECT_FALSE(ConsoleKeyWaiting());  // the press-enter key was taken
  }
};

TEST_F(TopTenViewerTest, AnswersThatShowTheList) {
  const std::string bulletin = golden("first_run.BLT");
  for (const char* answer : {"y", "Y", "\r", "x"}) {
    SCOPED_TRACE(answer);
    installList("Tickora.BLT", bulletin);
    ConsoleReset();
    keys(std::string(answer) + "\r");
    ShowTopTen("y");
    expectListShown(bulletin);
    EXPECT_EQ(TopTenBulletinName, "Tickora.BLT");
  }
}

TEST_F(TopTenViewerTest, NoLeavesTheClearedScreen) {
  installList("Tickora.BLT", golden("first_run.BLT"));
  for (const char* answer : {"n", "N"}) {
    SCOPED_TRACE(answer);
    ConsoleReset();
    ConsolePrint("old screen");
    keys(std::string(answer) + "\r");
    ShowTopTen("Y");
    EXPECT_EQ(row(11), std::string("Would you like to see the Top Ten List? [Y/n] > ") + answer);
    EXPECT_EQ(colourOf(11), 14);
    // The answer is echoed in bright green right after the question.
    EXPECT_EQ(ConsoleReadCell(11, 65).ch, static_cast<unsigned char>(answer[0]));
    EXPECT_EQ(ConsoleReadCell(11, 65).attr, 10);
    for (int r = 1; r <= 23; ++r) {
      if (r != 11) {
        EXPECT_EQ(row(r), "") << r;
      }
    }
    EXPECT_TRUE(ConsoleKeyWaiting());  // nothing more was asked
    ConsoleClearKeys();
  }
}

TEST_F(TopTenViewerTest, WithoutAskingTheListIsShownAtOnce) {
  // A bulletin the sysop edited, longer than 14 lines: 14 are shown.
  std::vector<std::string> edited;
  for (int i = 1; i <= 16; ++i) edited.push_back("Sysop's line " + std::to_string(i));
  installList("MYBULL.TXT", dosText(edited));
  keys("\r");
  ShowTopTen("N");
  expectListShown(dosText(edited));
  EXPECT_EQ(row(15), "");
}

TEST_F(TopTenViewerTest, DamagedOrMissingListIsToldToTheCaller) {
  CallerLine line;  // a remote caller, to hear the bell
  ASSERT_TRUE(line.Opened());
  SessionMode.LocalMode = 0;
  struct Case {
    const char* name;
    const char* data;  // nullptr: no data file
  } cases[] = {{"damaged data file", "Short\r\n"}, {"no data file and no update", nullptr}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ConsoleReset();
    TopTenBulletinName.clear();
    fs::remove(dir_ + "/Tickora.BUL");
    if (c.data) writeFile("Tickora.BUL", c.data);
    line.Type("\r");
    ShowTopTen("N");
    const std::string received = line.Received();
    EXPECT_NE(received.find("\r\n\r\nSorry, couldn't find the Top Ten List!\x07\r\n"),
              std::string::npos)
        << received;
    EXPECT_EQ(ConsoleRowText(3).substr(0, 60),
              std::string(20, ' ') + "Sorry, couldn't find the Top Ten List!" + "  ");
    EXPECT_EQ(colourOf(3), 12);
    EXPECT_FALSE(fs::exists(dir_ + "/Tickora.BUL"));
    EXPECT_EQ(InputResult, "");  // the press-enter prompt took the caller's Enter
  }
}

TEST_F(TopTenViewerTest, AfterAnUpdateTheKnownBulletinIsShown) {
  UpdateTopTen(100);
  fs::remove(dir_ + "/Tickora.BUL");
  keys("\r");
  ShowTopTen("N");
  expectListShown(readFile("Tickora.BLT"));
}

using TopTenViewerDeathTest = TopTenViewerTest;

TEST_F(TopTenViewerDeathTest, MissingOrShortBulletinEndsTheProgram) {
  struct Case {
    const char* name;
    int bulletinLines;  // -1: no bulletin file
    const char* logged;
  } cases[] = {
      {"missing bulletin", -1, "ERROR #  53  in Line 9915  ON "},
      {"13 lines", 13, "ERROR #  62  in Line 9915  ON "},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove(dir_ + "/VANTORY.ERR");
    installList("T.BLT", dosText(std::vector<std::string>(std::max(c.bulletinLines, 0), "x")));
    if (c.bulletinLines < 0) fs::remove(dir_ + "/T.BLT");
    ResetDoorTerminal();
    SessionMode.LocalMode = 1;
    keys("\r");
    EXPECT_TRUE(EndsProgram([] { ShowTopTen("N"); }));
    EXPECT_NE(readFile("VANTORY.ERR").find(c.logged), std::string::npos) << readFile("VANTORY.ERR");
  }
}

}  // namespace
