// Test support: the caller's line in memory standing in for the serial line,
// and a reset of the door's terminal state.
#pragma once

#include <fcntl.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <string_view>

#include "door/door.h"
#include "door/exit.h"
#include "door/failure_notice.h"
#include "platform/console.h"
#include "platform/keyboard.h"
#include "platform/memory_line.h"
#include "platform/serial.h"
#include "support/console_text.h"

// Attaches a line in memory as the caller's. What the door sends is taken
// from it; what the caller types is queued for the door.
class CallerLine {
 public:
  CallerLine() : state_(std::make_shared<MemoryLineState>()) {
    SerialAttach(OpenMemoryLine(state_));
  }
  ~CallerLine() { SerialClose(); }
  CallerLine(const CallerLine&) = delete;
  CallerLine& operator=(const CallerLine&) = delete;

  bool Opened() const { return SerialIsOpen(); }

  // Everything the door has sent since the last call.
  std::string Received() {
    std::string bytes = std::move(state_->sent);
    state_->sent.clear();
    return bytes;
  }

  // Types bytes as the caller.
  void Type(std::string_view bytes) { state_->typed += bytes; }

  MemoryLineState& State() { return *state_; }

 private:
  std::shared_ptr<MemoryLineState> state_;
};

// The caller's end of a pseudo-terminal pair standing in for a serial line:
// COM1 is pointed at its slave and the door's port opened on it, for the few
// tests that need a real descriptor to wait on.
class PtyCallerLine {
 public:
  PtyCallerLine() {
    if (openpty(&master_, &slave_, nullptr, nullptr, nullptr) != 0) return;
    termios raw{};
    tcgetattr(slave_, &raw);
    cfmakeraw(&raw);
    tcsetattr(slave_, TCSANOW, &raw);
    fcntl(master_, F_SETFL, fcntl(master_, F_GETFL) | O_NONBLOCK);
    setenv("VANTORY_COM1", ttyname(slave_), 1);
    opened_ = SerialOpen(1, 0, 8, 0, 0, 3);
  }
  ~PtyCallerLine() {
    SerialClose();
    unsetenv("VANTORY_COM1");
    if (master_ >= 0) close(master_);
    if (slave_ >= 0) close(slave_);
  }
  PtyCallerLine(const PtyCallerLine&) = delete;
  PtyCallerLine& operator=(const PtyCallerLine&) = delete;

  bool Opened() const { return opened_; }

  // Types bytes as the caller, from any thread.
  void Type(std::string_view bytes) {
    ssize_t n = write(master_, bytes.data(), bytes.size());
    (void)n;
  }

 private:
  int master_ = -1;
  int slave_ = -1;
  bool opened_ = false;
};

// A remote ANSI colour caller with the local display on, cursor at home.
inline void ResetDoorTerminal() {
  EventsReset();
  ErrorReportReset();
  DoorExitReset();
  FailureNoticeReset();
  CallerClockReset();
  ConsoleReset();
  ConsoleClearKeys();
  SessionMode = SessionModeRecord{};
  CallerInfo.LocalMode = 0;
  CallerInfo.LocalDisplay = -1;
  CallerInfo.AnsiTerminal = -1;
  CallerInfo.ColourGraphics = -1;
  CursorRow = 1;
  CursorCol = 1;
  ChatActive = false;
  InputResult.clear();
}

// Runs code that is to end the program (DoorExit, ReportError, a refusal):
// true when it did. What it did before ending stays for the test to check.
template <typename F>
bool EndsProgram(F&& code) {
  try {
    code();
  } catch (const ProgramEnd&) {
    return true;
  }
  return false;
}

// Whether the carrier-loss event is armed, found by raising it: the line
// counts as lost afterwards, so this is a check for the end of a test.
inline bool CarrierEventArmed() {
  SerialNoteHangup();
  return SerialTakeCarrierEvent();
}

// The local screen's text of a row from a column on, for a given length.
inline std::string ScreenText(int row, int col, int length) {
  return ConsoleRowText(row).substr(static_cast<size_t>(col - 1), static_cast<size_t>(length));
}

inline std::string Esc(std::string_view rest) { return "\x1b" + std::string(rest); }
