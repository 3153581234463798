// Test support: the caller's end of a pseudo-terminal pair standing in for the
// serial line, and a reset of the door's terminal state.
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <string_view>

#include "door/door.h"
#include "platform/console.h"
#include "platform/keyboard.h"
#include "platform/serial.h"

// Opens a pty, points COM1 at its slave and opens the door's port on it. What
// the door sends is read back from the master; what the caller types is
// written into it.
class CallerLine {
 public:
  CallerLine() {
    if (openpty(&master_, &slave_, nullptr, nullptr, nullptr) != 0) return;
    termios raw{};
    tcgetattr(slave_, &raw);
    cfmakeraw(&raw);
    tcsetattr(slave_, TCSANOW, &raw);
    fcntl(master_, F_SETFL, fcntl(master_, F_GETFL) | O_NONBLOCK);
    setenv("VANTORY_COM1", ttyname(slave_), 1);
    opened_ = SerialOpen(1, 0, 8, 0, 0, 3);
  }
  ~CallerLine() {
    SerialClose();
    if (master_ >= 0) close(master_);
    if (slave_ >= 0) close(slave_);
  }
  CallerLine(const CallerLine&) = delete;
  CallerLine& operator=(const CallerLine&) = delete;

  bool Opened() const { return opened_; }

  // Everything the door has sent so far.
  std::string Received() {
    std::string bytes;
    char buffer[4096];
    for (;;) {
      ssize_t n = read(master_, buffer, sizeof buffer);
      if (n > 0) {
        bytes.append(buffer, static_cast<size_t>(n));
        continue;
      }
      // The pty may hand the bytes over a moment after the write returned.
      pollfd p{master_, POLLIN, 0};
      if (poll(&p, 1, 50) <= 0 || (p.revents & POLLIN) == 0) break;
    }
    return bytes;
  }

  // Types bytes as the caller.
  void Type(std::string_view bytes) {
    ssize_t n = write(master_, bytes.data(), bytes.size());
    (void)n;
    // Let the bytes reach the slave side before the door looks.
    pollfd p{slave_, POLLIN, 0};
    poll(&p, 1, 200);
  }

 private:
  int master_ = -1;
  int slave_ = -1;
  bool opened_ = false;
};

// A remote ANSI colour caller with the local display on, cursor at home.
inline void ResetDoorTerminal() {
  ConsoleReset();
  ConsoleClearKeys();
  CallerInfo.LocalMode = 0;
  CallerInfo.LocalDisplay = -1;
  CallerInfo.AnsiTerminal = -1;
  CallerInfo.ColourGraphics = -1;
  CursorRow = 1;
  CursorCol = 1;
  NoMarkers = 0;
  SuppressNewLine = 0;
  ChatActive = false;
  InputResult.clear();
}

// The local screen's text of a row from a column on, for a given length.
inline std::string ScreenText(int row, int col, int length) {
  return ConsoleRowText(row).substr(static_cast<size_t>(col - 1), static_cast<size_t>(length));
}

inline std::string Esc(std::string_view rest) { return "\x1b" + std::string(rest); }
