// The command line's options, taken out before the start-up parses the rest.
#include "door/arguments.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

TEST(ProgramArguments, OptionsAreTakenOutAndTheRestKeptInOrder) {
  // clang-format off
  struct Case {
    const char* name;
    std::vector<std::string> words;
    ProgramAction action;
    const char* text;
    CallerLineKind line;
    int socket;
    bool utf8;
    const char* problem;
  } cases[] = {
      {"plain", {"door.cfg", "/3"}, ProgramAction::Run, "door.cfg /3", CallerLineKind::FromDropFile, -1,
       false, ""},
      {"stdio after the path", {"door.cfg", "--stdio"}, ProgramAction::Run, "door.cfg",
       CallerLineKind::Stdio, -1, false, ""},
      {"socket before the path", {"--socket", "5", "door.cfg"}, ProgramAction::Run, "door.cfg",
       CallerLineKind::Socket, 5, false, ""},
      {"socket with an equals sign", {"door.cfg", "--socket=12", "--utf8"}, ProgramAction::Run,
       "door.cfg", CallerLineKind::Socket, 12, true, ""},
      {"socket without a number", {"door.cfg", "--socket"}, ProgramAction::Refuse, "door.cfg",
       CallerLineKind::Socket, -1, false, "--socket needs the number of an open socket"},
      {"socket with a word", {"--socket", "x", "door.cfg"}, ProgramAction::Refuse, "door.cfg",
       CallerLineKind::Socket, -1, false, "--socket needs the number of an open socket"},
      {"negative socket", {"--socket=-1", "door.cfg"}, ProgramAction::Refuse, "door.cfg",
       CallerLineKind::Socket, -1, false, "--socket needs the number of an open socket"},
      // A refusal keeps to the rule of --stdio: nothing on standard error when
      // that is the caller's line.
      {"both lines", {"door.cfg", "--stdio", "--socket", "3"}, ProgramAction::Refuse, "door.cfg",
       CallerLineKind::Stdio, 3, false,
       "--stdio, --socket and --connect name different lines: give one"},
      {"unknown option", {"door.cfg", "--colour"}, ProgramAction::Refuse, "door.cfg",
       CallerLineKind::FromDropFile, -1, false, "unknown option --colour"},
      {"help wins", {"--bogus", "--help"}, ProgramAction::Help, "", CallerLineKind::FromDropFile, -1,
       false, "unknown option --bogus"},
      {"version", {"--version"}, ProgramAction::Version, "", CallerLineKind::FromDropFile, -1, false,
       "no configuration file given"},
      {"nothing", {}, ProgramAction::Refuse, "", CallerLineKind::FromDropFile, -1, false,
       "no configuration file given"},
      {"the switch alone is no file", {"/3"}, ProgramAction::Refuse, "/3",
       CallerLineKind::FromDropFile, -1, false, "no configuration file given"},
      {"a single dash and a letter", {"-x", "door.cfg"}, ProgramAction::Refuse, "door.cfg",
       CallerLineKind::FromDropFile, -1, false, "unknown option -x"},
      {"-h", {"-h"}, ProgramAction::Refuse, "", CallerLineKind::FromDropFile, -1, false,
       "unknown option -h"},
      {"-V after the path", {"door.cfg", "-V"}, ProgramAction::Refuse, "door.cfg",
       CallerLineKind::FromDropFile, -1, false, "unknown option -V"},
      {"a dash alone", {"-"}, ProgramAction::Refuse, "", CallerLineKind::FromDropFile, -1, false,
       "unknown option -"},
      {"the DOS question", {"/?"}, ProgramAction::Refuse, "", CallerLineKind::FromDropFile, -1, false,
       "unknown option /?"},
      {"a slash and a letter", {"door.cfg", "/x"}, ProgramAction::Refuse, "door.cfg",
       CallerLineKind::FromDropFile, -1, false, "unknown option /x"},
      {"absolute and relative paths are files", {"/bbs/node1.cfg", "/3"}, ProgramAction::Run,
       "/bbs/node1.cfg /3", CallerLineKind::FromDropFile, -1, false, ""},
      {"a one-letter file of the current directory", {"./x"}, ProgramAction::Run, "./x",
       CallerLineKind::FromDropFile, -1, false, ""},
  };
  // clang-format on
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const ProgramArguments a = ParseProgramArguments(c.words);
    EXPECT_EQ(a.action, c.action);
    EXPECT_EQ(a.commandLineText, c.text);
    EXPECT_EQ(a.options.line, c.line);
    EXPECT_EQ(a.options.socket, c.socket);
    EXPECT_EQ(a.options.utf8, c.utf8);
    EXPECT_EQ(a.problem, c.problem);
  }
}

// Where --connect reaches the BBS, and what it refuses.
TEST(ProgramArguments, ConnectNamesWhereTheBbsListens) {
  const char* bad = "--connect needs HOST:PORT or the path of a Unix socket";
  // clang-format off
  struct Case {
    const char* name;
    std::vector<std::string> words;
    const char* problem;
    const char* path;
    const char* host;
    const char* port;
    const char* allowHost;
  } cases[] = {
      {"a port on loopback", {"n.cfg", "--connect", "127.0.0.1:2323"}, "", "", "127.0.0.1", "2323", ""},
      {"with an equals sign", {"n.cfg", "--connect=localhost:23"}, "", "", "localhost", "23", ""},
      {"IPv6 in brackets", {"--connect", "[::1]:65535", "n.cfg"}, "", "", "::1", "65535", ""},
      {"a Unix socket", {"n.cfg", "--connect", "/run/bbs/node1.sock"}, "", "/run/bbs/node1.sock", "", "",
       ""},
      {"a Unix socket here", {"n.cfg", "--connect=./door.sock"}, "", "./door.sock", "", "", ""},
      {"a host named on purpose",
       {"n.cfg", "--connect", "bbs.example.org:23", "--allow-host", "bbs.example.org"}, "", "",
       "bbs.example.org", "23", "bbs.example.org"},
      {"no port", {"n.cfg", "--connect", "127.0.0.1"}, bad, "", "", "", ""},
      {"port 0", {"n.cfg", "--connect", "127.0.0.1:0"}, bad, "", "", "", ""},
      {"port past 65535", {"n.cfg", "--connect", "127.0.0.1:65536"}, bad, "", "", "", ""},
      {"a port not in digits", {"n.cfg", "--connect", "127.0.0.1:telnet"}, bad, "", "", "", ""},
      {"IPv6 without brackets", {"n.cfg", "--connect", "::1:23"}, bad, "", "", "", ""},
      {"no host", {"n.cfg", "--connect", ":23"}, bad, "", "", "", ""},
      {"a path too long for a socket", {"n.cfg", "--connect", "/" + std::string(108, 's')}, bad, "", "",
       "", ""},
      {"no address at all", {"n.cfg", "--connect"}, bad, "", "", "", ""},
      {"--allow-host without a name", {"n.cfg", "--connect", "127.0.0.1:23", "--allow-host="},
       "--allow-host needs the name of a host", "", "127.0.0.1", "23", ""},
      {"with --socket", {"n.cfg", "--connect", "127.0.0.1:23", "--socket", "4"},
       "--stdio, --socket and --connect name different lines: give one", "", "127.0.0.1", "23", ""},
  };
  // clang-format on
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const ProgramArguments a = ParseProgramArguments(c.words);
    EXPECT_EQ(a.problem, c.problem);
    EXPECT_EQ(a.action, *c.problem ? ProgramAction::Refuse : ProgramAction::Run);
    EXPECT_EQ(a.commandLineText, "n.cfg");
    EXPECT_EQ(a.options.connect.path, c.path);
    EXPECT_EQ(a.options.connect.host, c.host);
    EXPECT_EQ(a.options.connect.port, c.port);
    EXPECT_EQ(a.options.allowHost, c.allowHost);
  }
}

}  // namespace
