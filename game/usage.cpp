// The usage text and the version line of the tickora program.
#include "game/usage.h"

namespace {

// Kept beside the text that shows them; the door's globals get the same two
// texts when a session starts.
constexpr const char* kProgramName = "Tickora";
constexpr const char* kProgramVersion = "V1.1";

constexpr const char* kUsage =
    "Usage: tickora CONFIG [/N] [--stdio | --socket N | --connect ADDRESS] [--utf8]\n"
    "       tickora --help\n"
    "       tickora --version\n"
    "       tickora --league-check\n"
    "       tickora --league-reset BOARD,BOARD,...\n"
    "       tickora --league-boards BOARD,BOARD,...\n"
    "\n"
    "Tickora is a stock-market game for the callers of a BBS. The BBS starts it\n"
    "for one caller, in the door's directory, after writing a drop file.\n"
    "\n"
    "CONFIG        the door's configuration file, four text lines: the path of\n"
    "              the drop file, the BBS's name, and two lines not used.\n"
    "/N            the serial interrupt line, one digit. Kept, but changes\n"
    "              nothing on Linux.\n"
    "--stdio       the caller is on standard input and output (a pseudo-\n"
    "              terminal the BBS made, or pipes), whatever port the drop\n"
    "              file names. There is no local view and no sysop keys then.\n"
    "--socket N    the caller is on the inherited socket descriptor N, speaking\n"
    "              telnet. The door's own terminal, if it has one, is the\n"
    "              sysop's view and keyboard.\n"
    "--connect ADDRESS\n"
    "              the door connects to the BBS, which listens at ADDRESS:\n"
    "              HOST:PORT ([IPV6]:PORT) or the path of a Unix socket. The\n"
    "              bytes are the caller's as they are (no telnet); the\n"
    "              connection's end is the caller's. Only this machine is\n"
    "              reached (loopback or localhost) unless --allow-host names\n"
    "              the host.\n"
    "--allow-host HOST\n"
    "              lets --connect reach HOST, which is not this machine.\n"
    "--utf8        the caller's terminal speaks UTF-8: code page 437 is sent\n"
    "              as UTF-8.\n"
    "--help        show this text.\n"
    "--version     show the program's name and version.\n"
    "--league-check  in a door directory with LEAGUE.CFG: whether this board\n"
    "              reaches its league, logs in, reads the log and may publish,\n"
    "              and how far behind its market is.\n"
    "--league-reset BOARDS  (the league's operator) a new game with this\n"
    "              directory's stock.dat as its market and these boards.\n"
    "--league-boards BOARDS  (the league's operator) the game's boards now.\n"
    "\n"
    "Without --stdio, --socket or --connect the drop file says where the caller\n"
    "is: a serial port (COM1 to COM4), a socket (DOOR32.SYS), or a local\n"
    "session at the sysop's keyboard (COM0: or the speed LOCAL). With one of\n"
    "them the session is remote whatever the drop file says. A local session\n"
    "gives the local keyboard the sysop's keys: F5 opens a shell.\n"
    "\n"
    "Drop files, chosen by the end of the drop file's name:\n"
    "  DOOR.SYS, DOOR32.SYS, USERINFO.DAT, PCBOARD.SYS, USERS.SYS,\n"
    "  DORINFOx.DEF, CALLINFO.BBS, CHAIN.TXT, SFDOORS.DAT\n"
    "DOOR32.SYS line 1 is the comm type: 0 local, 1 serial (line 2 names the\n"
    "port), 2 telnet (line 2 is the socket descriptor); --stdio, --socket and\n"
    "--connect win over it. Its emulation (line 10) of 1 to 4 means an ANSI\n"
    "terminal, not UTF-8: UTF-8 comes from --utf8 alone.\n"
    "\n"
    "Environment:\n"
    "  VANTORY_COM1  the device of COM1 (default /dev/ttyS0)\n"
    "  VANTORY_COM2  the device of COM2 (default /dev/ttyS1)\n"
    "  VANTORY_COM3  the device of COM3 (default /dev/ttyS2)\n"
    "  VANTORY_COM4  the device of COM4 (default /dev/ttyS3)\n"
    "\n"
    "The game's files (stock.dat, Users.Dat, the top-ten list and bulletins)\n"
    "are in the current directory; several nodes may share it, each with its\n"
    "own configuration file and drop file. Run-time failures are appended to\n"
    "VANTORY.ERR in the current directory. The drop file is rewritten with the\n"
    "caller's minutes left when the door ends. The exit status is 0 whatever\n"
    "happened, refusals included.\n"
    "\n"
    "tickora-node N [OPTION...] starts the door for node N in the door\n"
    "directory with its nodeN.cfg; man tickora tells more.\n";

}  // namespace

std::string UsageText() { return kUsage; }

std::string VersionText() { return std::string(kProgramName) + " " + kProgramVersion + "\n"; }
