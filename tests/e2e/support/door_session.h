// Runs a door binary the way a BBS does, for end-to-end tests.
//
// The door gets a door directory of its own (a fresh temporary directory it
// runs in), a pseudo-terminal as the caller's line (VANTORY_COM1 names the
// slave) and a second pseudo-terminal as its own terminal, where the sysop
// sits (stdin, stdout and stderr, the controlling terminal,
// TERM=xterm-256color). Optionally it runs under faketime, started at a
// chosen time and sped up. DoorLaunch::line puts the caller on the door's
// standard input and output or on a socket instead (CallerLine).
//
// Both masters are read in a non-blocking poll loop whenever the test waits.
// The caller's bytes are kept raw (for byte-exact checks) and fed to a
// libvterm screen that plays the caller's terminal; it answers the cursor
// position request when the test wants an ANSI terminal and stays mute
// otherwise. The sysop terminal's bytes feed a second libvterm screen of
// 80x25, the local view as the sysop sees it.
#pragma once

#include <sys/types.h>
#include <termios.h>

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

struct VTerm;
struct VTermScreen;
class TelnetPeer;

// How the caller reaches the door (today's Linux BBSes hand a door its caller
// on standard input and output or on a socket, besides the serial port).
enum class CallerLine {
  // A pseudo-terminal named by VANTORY_COM1, left raw; the door's own
  // terminal is the sysop's.
  SerialPort,
  // The caller's pseudo-terminal is the door's standard input, output and
  // error and its controlling terminal, in the mode a new pseudo-terminal has
  // (line editing and echo on), as a BBS hands it over; no sysop terminal.
  StdioPty,
  // A pipe into standard input, and one out of standard output and error; no
  // terminal at all.
  StdioPipes,
  // A TCP connection on loopback, the door's end at DoorLaunch::socketFd,
  // the caller a telnet client (support/telnet_peer.h); the door's own
  // terminal is the sysop's.
  Socket,
  // The door connects out to where the BBS listens: "--connect" and the
  // address of a listener of the harness's are put after DoorLaunch::args,
  // a TCP port on 127.0.0.1 or a Unix socket in the door directory. The
  // bytes are the caller's as they are (the BBS would speak telnet on its
  // side); the door's own terminal is the sysop's.
  ConnectTcp,
  ConnectUnix,
};

// What a test starts.
struct DoorLaunch {
  // Path of the binary; the test door unless set.
  std::string binary;
  // The arguments after the program name (the config path, a switch...).
  std::vector<std::string> args;
  // faketime's argument, for example "@2026-12-20 12:00:10 x10"; empty runs
  // on the real clock.
  std::string fakeTime;

  // The caller's line, and for a socket the door's descriptor number and how
  // the caller's client negotiates (a TelnetPeer::Manner).
  CallerLine line = CallerLine::SerialPort;
  int socketFd = 5;
  int telnetManner = 0;
  // Descriptors closed in the door before it starts (standard input and
  // output a BBS failed to give it).
  std::vector<int> closedFds;

  // The caller's terminal answers the ANSI probe.
  bool callerAnsi = true;
  int callerRows = 24;
  // Further environment variables for the door.
  std::vector<std::pair<std::string, std::string>> env;
  // The directory the door runs in; the session's own directory unless set.
  // Nodes sharing one door directory run there, each with its drop file and
  // configuration file in its own directory.
  std::string workDir;

  // Terminals of today and of old, for the tests of UTF-8 callers and of the
  // sysop's terminal size.
  // The caller's terminal speaks UTF-8: the door's bytes reach libvterm as
  // they are, and the caller's cells are read back as code page 437 (a
  // character code page 437 lacks as "?"), so that its screen compares cell
  // for cell with a code-page-437 caller's.
  bool callerUtf8 = false;
  // The caller's terminal homes the cursor on ESC [ 2J, as ANSI.SYS did
  // (libvterm, like the terminals of today, leaves it where it was).
  bool callerHomesOnClear = false;
  // The size of the door's own terminal, and whether it has an alternate
  // screen as xterm's does (curses draws there; the shell's screen comes
  // back when the door ends).
  int sysopRows = 25;
  int sysopCols = 80;
  bool sysopAltScreen = false;
  // On the serial port or a socket: false runs the door without a terminal
  // of its own (standard input, output and error on /dev/null), headless.
  bool sysopTerminal = true;
};

// One character cell of an emulated screen.
struct ScreenCell {
  std::string text;  // the caller side: one code-page-437 byte; the sysop side: UTF-8
  int fg = 7;        // PC colour number 0..15 (bold counts as bright)
  int bg = 0;        // 0..7
  bool blink = false;
};

class DoorSession {
 public:
  DoorSession();
  ~DoorSession();
  DoorSession(const DoorSession&) = delete;
  DoorSession& operator=(const DoorSession&) = delete;

  // The door directory and files in it.
  const std::string& dir() const { return dir_; }
  std::string path(std::string_view name) const;
  void writeFile(std::string_view name, std::string_view bytes) const;
  std::string readFile(std::string_view name) const;
  bool fileExists(std::string_view name) const;
  // Names in the door directory, sorted.
  std::vector<std::string> listDir() const;

  // Starts the door. Returns false (with a test failure) when it cannot.
  bool start(const DoorLaunch& launch);
  pid_t pid() const { return pid_; }
  bool running();

  // Reads whatever both terminals have for about the given time.
  void pump(double seconds);
  // Waits until the text shows on the caller's screen (any row) or, failing
  // that, in the raw bytes the caller received since the given offset.
  bool waitForCallerText(std::string_view text, double timeoutSeconds, size_t fromOffset = 0);
  // Waits until the raw bytes since the offset contain the text.
  bool waitForCallerBytes(std::string_view bytes, double timeoutSeconds, size_t fromOffset = 0);
  // Waits until the text shows on the sysop's screen (UTF-8).
  bool waitForSysopText(std::string_view text, double timeoutSeconds);
  // Waits until the condition holds (checked between reads of both
  // terminals), for what the screens show that no text says.
  bool waitUntil(const std::function<bool()>& condition, double timeoutSeconds);

  // Everything the caller has received, raw; and its length so far, as a
  // mark for callerSince().
  const std::string& callerRaw() const { return callerRaw_; }
  size_t callerMark() const { return callerRaw_.size(); }
  std::string callerSince(size_t mark) const;
  // Everything the door's own terminal received, raw.
  const std::string& sysopRaw() const { return sysopRaw_; }

  // Rows are 1-based. The caller's rows are code-page-437 bytes, the sysop's
  // UTF-8, both with trailing blanks kept (80 cells; the sysop's as many as
  // his terminal is wide).
  std::string screenRow(int row) const;
  std::string sysopRow(int row) const;
  ScreenCell callerCell(int row, int col) const;
  ScreenCell sysopCell(int row, int col) const;
  // Cursor position (1-based row, column) of each screen.
  std::pair<int, int> callerCursor() const;
  std::pair<int, int> sysopCursor() const;
  // The whole screens, rows joined by "\n", for failure messages.
  std::string callerScreenDump() const;
  std::string sysopScreenDump() const;

  // What the caller types, and what the sysop types (key sequences such as
  // "\x1bOR" for F3 or "\x1b[19~" for F8).
  void sendToCaller(std::string_view bytes);
  void sendSysopKeys(std::string_view bytes);
  // While paused, the caller's master is not read: the line fills up and the
  // door's sending blocks, as with a caller that stopped reading.
  void pauseCallerReading(bool paused) { callerPaused_ = paused; }
  // While paused: waits until the line holds at least this many bytes the
  // caller has not read, so the door is in the middle of sending.
  bool waitForCallerUnread(size_t bytes, double timeoutSeconds);
  // The caller's side closes: the master and the harness's own slave.
  void hangUpCaller();
  void signalDoor(int sig);
  // The caller's master, for measurements that read it directly.
  int callerMasterFd() const { return callerMaster_; }
  // The sysop terminal's master, for a caller of many sessions that waits on
  // all of them at once.
  int sysopMasterFd() const { return sysopMaster_; }

  // The caller on standard input and output or on a socket (DoorLaunch::line).
  // Bytes onto the caller's line as they are: on a socket, telnet commands in
  // the middle of the input (sendToCaller encodes the caller's data).
  void sendToCallerRaw(std::string_view bytes);
  // The caller's telnet client on a socket, nullptr otherwise.
  const TelnetPeer* telnet() const { return telnet_.get(); }
  // The connection ends with a reset (RST) instead of a close (a socket or
  // a TCP connection the door made).
  void resetCaller();
  // The caller's terminal settings now, on a StdioPty line (false otherwise).
  bool callerTerminal(termios& settings) const;
  // The descriptor the caller's keys are written to (the pty master, the
  // pipe into the door, the caller's socket).
  int callerInputFd() const { return callerInput_; }

  // Waits for the door to end: its exit code, -signal when killed by one, or
  // -1000 when it did not end in time (it is then killed).
  int waitForExit(double timeoutSeconds);

 private:
  void readAvailable(int timeoutMs);
  void writeAll(const int& fd, std::string_view bytes);
  void feedCaller(const char* data, size_t size);
  void feedSysop(const char* data, size_t size);
  void reap();
  static void callerOutput(const char* s, size_t len, void* user);
  static void sysopOutput(const char* s, size_t len, void* user);

  std::string dir_;
  pid_t pid_ = -1;
  int exitStatus_ = 0;
  bool exited_ = false;

  int callerMaster_ = -1;
  int callerSlave_ = -1;
  int sysopMaster_ = -1;
  bool callerPaused_ = false;
  bool callerAnsi_ = true;
  int callerRows_ = 24;
  bool callerUtf8_ = false;
  bool callerHomesOnClear_ = false;
  size_t clearMatched_ = 0;  // bytes of ESC [ 2J seen at the end of the last read
  int sysopRows_ = 25;
  int sysopCols_ = 80;

  std::string callerRaw_;
  std::string sysopRaw_;
  std::string callerAnswers_;  // what the caller's terminal says back
  std::string sysopAnswers_;

  VTerm* callerVt_ = nullptr;
  VTermScreen* callerScreen_ = nullptr;
  VTerm* sysopVt_ = nullptr;
  VTermScreen* sysopScreen_ = nullptr;

  // The caller on standard input and output or on a socket.
  bool prepareCallerLine(const DoorLaunch& launch, int& doorInput, int& doorOutput,
                         int& doorSocket);
  void arrangeDoorDescriptors(const DoorLaunch& launch, int doorInput, int doorOutput,
                              int doorSocket, int& terminal);
  void takeFromCaller(const char* data, size_t size);
  CallerLine callerLine_ = CallerLine::SerialPort;
  int callerInput_ = -1;
  std::unique_ptr<TelnetPeer> telnet_;
  // The listener the door connects to, until its connection is accepted.
  int listener_ = -1;
  std::string connectAddress_;
  void acceptDoor();
};

// Monotonic seconds, for tests that pace themselves.
double NowSeconds();
// Escapes control and high bytes for readable failure messages.
std::string Printable(std::string_view bytes);
