// Start-ups that cannot go on: no configuration path, a configuration file
// that is missing or short, a drop-file name of no known kind, and DOOR.SYS or
// USERINFO.DAT missing, too short or cut off. Each gets its own answer on the
// sysop's screen (and its line in VANTORY.ERR for run-time failures), sends
// nothing to the caller, writes no drop file and ends with exit code 0.
#include <gtest/gtest.h>

#include <algorithm>
#include <regex>

#include "support/door_files.h"
#include "support/door_session.h"

namespace {

// These three bytes are U+2588 in UTF-8. sysopRow() returns its cells in UTF-8, so a plain byte
// search in a row finds the block.
constexpr const char* kBlock = "\xE2\x96\x88";  // the full block as the view shows it

// Works on its own copy of the lines. A count above the number of lines would pad with empty ones;
// the cases ask for 10 of 18 and for 30 or 40 of 52.
std::vector<std::string> firstLines(std::vector<std::string> lines, size_t count) {
  lines.resize(count);
  return lines;
}

// prepare is a plain function pointer, so a case's lambda cannot capture anything: what it needs
// comes through the DoorSession. A case that leaves out bigError gets false.
struct StartupCase {
  const char* name;
  // Prepares the door directory; returns the command-line arguments.
  std::vector<std::string> (*prepare)(DoorSession&);
  // Texts the sysop's screen must show.
  std::vector<std::string> localTexts;
  // The start of the VANTORY.ERR line, or "" when nothing is logged.
  std::string logLine;
  // The big ERROR! goes first: the missing path, and failures that reach the
  // door core's trap (the drop-file readers have a trap of their own).
  bool bigError = false;
};

// The bytes go into door.sys whatever dropName says; dropName goes into the configuration alone. A
// case can therefore point the door at another drop file while a good DOOR.SYS lies beside it.
std::vector<std::string> withDoorSys(DoorSession& d, const std::string& bytes,
                                     const std::string& dropName) {
  d.writeFile("door.sys", bytes);
  WriteDoorConfig(d, dropName);
  return {d.path("door.cfg")};
}

const StartupCase kCases[] = {
    {"no configuration path",
     [](DoorSession&) { return std::vector<std::string>{}; },
     {"No Configuration file has been specified!"},
     "",
     true},
    {"missing configuration file",
     [](DoorSession& d) { return std::vector<std::string>{d.path("missing.cfg")}; },
     {"File not found  Aborting......."},
     "Vantory: ERROR #  53  in Line 10  ON 12-20-2026 AT ",
     true},
    {"configuration file of three lines",
     [](DoorSession& d) {
       // One line fewer than the four that WriteDoorConfig() writes, so the read of the fourth
       // line meets the end of the file.
       d.writeFile("door.cfg", DosText({d.path("door.sys"), "Test BBS", "unused"}));
       return std::vector<std::string>{d.path("door.cfg")};
     },
     {"Input Past End  Aborting......."},
     "Vantory: ERROR #  62  in Line 10  ON 12-20-2026 AT ",
     true},
    {"empty configuration file",
     [](DoorSession& d) {
       d.writeFile("door.cfg", "");
       return std::vector<std::string>{d.path("door.cfg")};
     },
     {"Input Past End  Aborting......."},
     "Vantory: ERROR #  62  in Line 10  ON 12-20-2026 AT ",
     true},
    {"switch before the path",
     [](DoorSession& d) {
       // The configuration itself is good here, so the answer can come from the order of the
       // arguments alone.
       WriteDoorConfig(d, "door.sys");
       return std::vector<std::string>{"/3", d.path("door.cfg")};
     },
     {"File not found  Aborting......."},
     "Vantory: ERROR #  53  in Line 10  ON 12-20-2026 AT ",
     true},
    {"drop file of no known kind",
     [](DoorSession& d) { return withDoorSys(d, DosText(SampleDoorSys()), "door.txt"); },
     {"Configuration error!  You must specify the path to one of the following:",
      "USER.SYS, PCBOARD.SYS, DOOR.SYS, CALLINFO.BBS, USERINFO.DAT,",
      "DORINFOx.DEF, SFDOORS.DAT or CHAIN.TXT."},
     ""},
    {"USER.SYS as the message spells it",
     [](DoorSession& d) { return withDoorSys(d, DosText(SampleDoorSys()), "user.sys"); },
     {"Configuration error!  You must specify the path to one of the following:"},
     ""},
    {"missing DOOR.SYS",
     [](DoorSession& d) {
       // The configuration names a door.sys that is not written, which moves the logged line from
       // 10 to 30.
       WriteDoorConfig(d, "door.sys");
       return std::vector<std::string>{d.path("door.cfg")};
     },
     {"File not found  Aborting......."},
     "Vantory: ERROR #  53  in Line 30  ON 12-20-2026 AT "},
    {"DOOR.SYS shorter than 12 bytes",
     [](DoorSession& d) { return withDoorSys(d, "COM1:\r\n2400", "door.sys"); },
     {"Error reading /TMP/TICKORA-E2E-"},
     ""},
    {"DOOR.SYS of 30 lines",
     [](DoorSession& d) {
       return withDoorSys(d, DosText(firstLines(SampleDoorSys(), 30)), "door.sys");
     },
     {"Input Past End  Aborting......."},
     "Vantory: ERROR #  62  in Line 30  ON 12-20-2026 AT "},
    {"DOOR.SYS cut off inside line 40",
     [](DoorSession& d) {
       std::string bytes = DosText(firstLines(SampleDoorSys(), 40));
       return withDoorSys(d, bytes.substr(0, bytes.size() - 3), "door.sys");
     },
     {"Input Past End  Aborting......."},
     "Vantory: ERROR #  62  in Line 30  ON 12-20-2026 AT "},
    {"DOOR.SYS ended early by a Ctrl-Z",
     [](DoorSession& d) {
       std::vector<std::string> lines = SampleDoorSys();
       lines[20] += "\x1a";
       return withDoorSys(d, DosText(lines), "door.sys");
     },
     {"Input Past End  Aborting......."},
     "Vantory: ERROR #  62  in Line 30  ON 12-20-2026 AT "},
    {"USERINFO.DAT missing",
     [](DoorSession& d) { return withDoorSys(d, DosText(SampleDoorSys()), "userinfo.dat"); },
     {"File not found  Aborting......."},
     "Vantory: ERROR #  53  in Line 75  ON 12-20-2026 AT "},
    {"USERINFO.DAT of 10 lines",
     [](DoorSession& d) {
       d.writeFile("userinfo.dat", DosText(firstLines(SampleUserinfoDat(), 10)));
       return withDoorSys(d, DosText(SampleDoorSys()), "userinfo.dat");
     },
     {"Input Past End  Aborting......."},
     "Vantory: ERROR #  62  in Line 75  ON 12-20-2026 AT "},
    {"USERINFO.DAT without its DOOR.SYS",
     [](DoorSession& d) {
       d.writeFile("userinfo.dat", DosText(SampleUserinfoDat()));
       WriteDoorConfig(d, "userinfo.dat");
       return std::vector<std::string>{d.path("door.cfg")};
     },
     {"File not found  Aborting......."},
     "Vantory: ERROR #  53  in Line 30  ON 12-20-2026 AT "},
};

TEST(StartupFailures, EachEndsWithItsOwnAnswerAndNothingWorse) {
  for (const StartupCase& c : kCases) {
    SCOPED_TRACE(c.name);
    DoorSession door;
    std::vector<std::string> args = c.prepare(door);
    // Taken after prepare() and before the start, so that a difference found later is the door's
    // doing.
    std::vector<std::string> filesBefore = door.listDir();
    // An empty string stands for "no door.sys to compare" at the end of the loop.
    std::string doorSysBefore = door.fileExists("door.sys") ? door.readFile("door.sys") : "";

    DoorLaunch launch;
    launch.args = args;
    // The log line's date comes from this clock. It runs ten times as fast as real time, so the
    // time of day in the log is matched by its form and not by its value.
    launch.fakeTime = "@2026-12-20 12:00:05 x10";
    ASSERT_TRUE(door.start(launch));
    for (const std::string& text : c.localTexts) {
      EXPECT_TRUE(door.waitForSysopText(text, 10)) << text << "\n" << door.sysopScreenDump();
    }
    bool big = false;
    // The big letters are drawn before the message, so once the texts above have been seen they
    // are already on the screen if they come at all.
    for (int row = 8; row <= 15; ++row)
      big = big || door.sysopRow(row).find(kBlock) != std::string::npos;
    // Checked both ways: a case without the big ERROR! fails if a block turns up in these rows.
    EXPECT_EQ(big, c.bigError) << door.sysopScreenDump();
    // waitForExit() also takes in the door's last output, so the check for an untouched caller has
    // to come after it.
    EXPECT_EQ(door.waitForExit(15), 0);

    EXPECT_EQ(Printable(door.callerRaw()), "");
    std::vector<std::string> filesAfter = filesBefore;
    if (!c.logLine.empty()) {
      filesAfter.push_back("VANTORY.ERR");
      // listDir() returns sorted names, so the added one must be sorted into place before the
      // lists can be equal.
      std::sort(filesAfter.begin(), filesAfter.end());
      std::string log = door.readFile("VANTORY.ERR");
      // regex_match must cover the whole file, so a second entry in the log fails too. logLine is
      // used as part of the pattern: a character special to regular expressions would need
      // escaping there.
      EXPECT_TRUE(std::regex_match(log, std::regex(c.logLine + "[0-9]{2}:[0-9]{2}:[0-9]{2}\r\n")))
          << Printable(log);
    }
    EXPECT_EQ(door.listDir(), filesAfter);
    if (!doorSysBefore.empty()) {
      EXPECT_EQ(door.readFile("door.sys"), doorSysBefore);
    }
  }
}

}  // namespace
