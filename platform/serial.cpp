// The door's side of the caller's line: the receive buffer, the hang-up
// state and its event, the flow-controlled send, UTF-8 both ways for callers
// who want it, and the caller's keys taken apart from the caller's text, over
// whatever Line carries the caller.
#include "platform/serial.h"

#include <poll.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstddef>
#include <string>
#include <vector>

#include "platform/clock.h"
#include "platform/descriptors.h"
#include "platform/key_decoder.h"
#include "platform/system_calls.h"
#include "platform/utf8.h"
#include "platform/wait.h"

namespace {

// Enough for a caller typing ahead or pasting; when full the door stops
// reading and the kernel's own buffer and flow control take over.
constexpr size_t kReceiveCapacity = 64 * 1024;
constexpr double kDefaultStallLimit = 240;
// After the door has started the output itself, a line that still takes
// nothing cannot carry even the closing messages.
constexpr double kStallAfterRestart = 30;

// The caller's terminal writes a key's sequence at once, but the line may
// hand it over in pieces: a serial line gives one byte every 33 ms at 300 bps
// (91 ms at 110), a modem with error correction gives packets, and a network
// link sends a lost piece again after 200 ms at the least (Linux's shortest
// retransmission time-out) plus the round trip. Half a second covers these.
// Waiting that long costs the caller nothing he could see: an ESC of his
// means nothing to the door, and any byte that cannot continue a sequence
// counts at once. Only a "[" or an "O" typed within half a second after an
// ESC is taken for the start of a sequence (and an "x" or "n" for the Alt
// key the local keyboard has in them, which is no text either).
constexpr double kCallerEscapeDelay = 0.5;

// The receive buffer: the bytes in arrival order, taken from the front.
// Usually one byte comes and goes at a time; the storage is kept, and what
// was taken is dropped from it when the rest is empty or it is half the
// storage, so a byte costs no allocation.
class ReceiveBuffer {
 public:
  size_t size() const { return bytes_.size() - head_; }
  bool empty() const { return size() == 0; }
  void clear() {
    bytes_.clear();
    head_ = 0;
  }
  template <typename Iterator>
  void append(Iterator first, Iterator last) {
    if (head_ > 0 && head_ * 2 >= bytes_.size()) {
      bytes_.erase(bytes_.begin(), bytes_.begin() + static_cast<std::ptrdiff_t>(head_));
      head_ = 0;
    }
    bytes_.insert(bytes_.end(), first, last);
  }
  unsigned char take() {
    const unsigned char byte = bytes_[head_++];
    if (head_ == bytes_.size()) clear();
    return byte;
  }

 private:
  std::vector<unsigned char> bytes_;
  size_t head_ = 0;
};

struct SerialState {
  std::unique_ptr<Line> line;
  bool lost = false;  // stays set until the next open
  bool eventArmed = false;
  bool eventPending = false;
  ReceiveBuffer received;
  // The caller's terminal speaks UTF-8; the decoder keeps a character whose
  // bytes came in separate reads.
  bool utf8 = false;
  Utf8Decoder utf8In;
  // The caller's keys, apart from the text (SerialReadTypedByte).
  KeyDecoder typed{kCallerEscapeDelay};
  // Seconds a send waits for a line that takes no byte before it starts
  // the output again itself (see waitWritable); nullptr: the default limit.
  double (*stallSeconds)() = nullptr;
  // How the tty line was opened, to open it again after a failure; a line
  // of another kind cannot be opened again.
  struct {
    bool known = false;
    int port = 0;
    int dataBits = 8;
    int parity = 0;
    long speed = 0;
    int handshake = 3;
  } opened;
};

SerialState state;

bool lineOpen() { return state.line != nullptr; }

// The caller is gone: the event is raised once per loss, and bytes still
// waiting are worth nothing now.
void markLost() {
  if (!state.lost) {
    state.lost = true;
    state.eventPending = true;
  }
  state.received.clear();
}

void checkCarrierDetect() {
  if (lineOpen() && !state.lost && !state.line->CarrierPresent()) markLost();
}

// One non-blocking look at the line: hang-up or error reported by poll().
short pollLine(short events) {
  const int fd = state.line->InputFd();
  if (fd < 0) return POLLIN;  // a line in memory is always looked at
  pollfd entry{fd, events, 0};
  int result;
  do {
    result = Sys().poll(&entry, 1, 0);
  } while (result < 0 && errno == EINTR);
  if (result <= 0) return 0;
  if (entry.revents & (POLLHUP | POLLERR | POLLNVAL)) markLost();
  return entry.revents;
}

void readReady() {
  char chunk[4096];
  while (!state.lost && state.received.size() < kReceiveCapacity) {
    const size_t room = kReceiveCapacity - state.received.size();
    const size_t want = std::min(room, sizeof chunk);
    const long got = state.line->Receive(chunk, want);
    if (got < 0) {
      markLost();
      return;
    }
    if (got == 0) return;
    if (state.utf8) {
      // Decoding never lengthens the bytes, so they fit in the room asked for.
      std::string decoded;
      state.utf8In.Feed(std::string_view(chunk, static_cast<size_t>(got)), decoded);
      state.received.append(decoded.begin(), decoded.end());
    } else {
      state.received.append(chunk, chunk + got);
    }
    if (static_cast<size_t>(got) < want) return;
  }
}

// Blocks until the line takes more bytes; false when the wait ended because
// the caller is gone. A caller's XOFF holds the output until the XON; a stray
// XOFF (line noise, a key pressed by mistake) from a caller who then sends
// nothing more, or an XOFF after every byte, would hold the door inside its
// sends, out of reach of the time and inactivity limits. So when those
// limits are due the output is started again, as if the XON had come, and
// the door's own limits take over at its next poll point. A line that still
// takes nothing after that (CTS held low) cannot carry the session: the
// carrier counts as lost.
bool waitWritable() {
  bool restarted = false;
  const double allowed = state.stallSeconds != nullptr ? state.stallSeconds() : kDefaultStallLimit;
  double stallEnd = MonotonicSeconds() + std::max(0.0, allowed);
  for (;;) {
    HandlePendingSignals();
    if (state.lost) return false;
    const double left = stallEnd - MonotonicSeconds();
    if (left <= 0) {
      if (restarted) {
        markLost();
        return false;
      }
      state.line->RestartOutput();
      restarted = true;
      stallEnd = MonotonicSeconds() + kStallAfterRestart;
      continue;
    }
    pollfd entries[2] = {{state.line->OutputFd(), POLLOUT, 0}, {SignalWakeFd(), POLLIN, 0}};
    const int timeout = static_cast<int>(std::ceil(std::min(left, 86400.0) * 1000));
    const int result = Sys().poll(entries, 2, timeout);
    if (result < 0) {
      if (errno == EINTR) continue;
      markLost();
      return false;
    }
    if (entries[0].revents & (POLLHUP | POLLERR | POLLNVAL)) {
      markLost();
      return false;
    }
    if (entries[0].revents & POLLOUT) return true;
  }
}

// What was held of an unfinished character or key goes with the bytes it
// began in.
void forgetHeldInput() {
  state.utf8In.Reset();
  state.typed.Reset();
}

void closeLine() {
  if (lineOpen()) state.line->Close();
  state.line.reset();
  state.received.clear();
  forgetHeldInput();
}

void sendBytes(std::string_view bytes) {
  while (!bytes.empty() && !state.lost) {
    const long sent = state.line->Send(bytes);
    if (sent > 0) {
      bytes.remove_prefix(static_cast<size_t>(sent));
    } else if (sent < 0) {
      markLost();
    } else if (!waitWritable()) {
      return;
    }
  }
}

bool allAscii(std::string_view bytes) {
  for (char ch : bytes) {
    if (static_cast<unsigned char>(ch) >= 0x80) return false;
  }
  return true;
}

}  // namespace

void SerialSetStallDeadline(double (*secondsLeft)()) { state.stallSeconds = secondsLeft; }

bool SerialOpen(int port, int irq, int dataBits, int parity, long speed, int handshake) {
  (void)irq;  // Linux owns the interrupt lines.
  SerialAttach(port > 0 ? OpenTtyLine(SerialDevicePath(port), dataBits, parity, speed, handshake)
                        : nullptr);
  state.opened = {true, port, dataBits, parity, speed, handshake};
  return lineOpen();
}

bool SerialRefresh() {
  if (lineOpen()) {
    SerialCollect();
    if (!state.lost) return true;
  }
  if (!state.opened.known) return false;
  const auto how = state.opened;
  return SerialOpen(how.port, 0, how.dataBits, how.parity, how.speed, how.handshake) &&
         SerialCarrierLost() == 0;
}

void SerialAttach(std::unique_ptr<Line> line) {
  // The door's waits watch whichever line is the caller's.
  WaitWatchLine(
      {SerialPollFd, SerialPollEvents, SerialCollectPolled, SerialCollect, SerialNoteHangup});
  closeLine();
  state.opened.known = false;
  state.lost = false;
  state.eventPending = false;
  state.line = std::move(line);
}

void SerialClose() { closeLine(); }

bool SerialIsOpen() { return lineOpen(); }

bool SerialIsLineDevice(int fd) {
  if (!lineOpen()) return false;
  for (int lineFd : {state.line->InputFd(), state.line->OutputFd()}) {
    if (lineFd >= 0 && SameFile(lineFd, fd)) return true;
  }
  return false;
}

void SerialCollect() {
  HandlePendingSignals();
  if (!lineOpen() || state.lost) return;
  const bool full = state.received.size() >= kReceiveCapacity;
  const short revents = pollLine(full ? 0 : POLLIN);
  if (!state.lost && (revents & POLLIN)) readReady();
  checkCarrierDetect();
}

void SerialCollectPolled(short revents) {
  HandlePendingSignals();
  if (!lineOpen() || state.lost) return;
  if (revents & (POLLHUP | POLLERR | POLLNVAL)) {
    markLost();
  } else if ((revents & POLLIN) && state.received.size() < kReceiveCapacity) {
    readReady();
  }
  checkCarrierDetect();
}

void SerialFlush() {
  state.received.clear();
  forgetHeldInput();
  if (lineOpen()) {
    state.line->DiscardInput();
    SerialCollect();  // notes a hang-up; what raced in since the flush goes too
    state.received.clear();
    forgetHeldInput();
  }
}

int SerialDataWaiting() {
  if (!lineOpen()) return 0;
  SerialCollect();
  if (state.lost) return 0;
  return state.received.empty() ? 0 : 1;
}

int SerialReadByte() {
  if (!lineOpen()) return 0;
  if (state.received.empty()) SerialCollect();
  if (state.lost || state.received.empty()) return 0;
  return state.received.take();
}

int SerialReadTypedByte() {
  const int byte = SerialReadByte();
  // Nearly every byte is text on its own: with no sequence begun, a byte
  // other than ESC is what the decoder would make of it (and a 0, nothing).
  if (state.typed.Idle() && byte != '\x1b') return byte;
  const double now = MonotonicSeconds();
  // A byte 0 is nothing: it only lets a held sequence expire.
  const std::vector<DecodedKey> keys =
      byte == 0 ? state.typed.Expire(now)
                : state.typed.Feed(std::string(1, static_cast<char>(byte)), now);
  // At most one piece of the pieces a byte gives is a byte of its own (the
  // others are cut-off sequences); Backspace, DEL, CR and LF are taken as
  // they came, not as the decoder's key for them.
  for (const DecodedKey& key : keys) {
    if (key.bytes.size() == 1 && key.bytes[0] != '\x1b')
      return static_cast<unsigned char>(key.bytes[0]);
  }
  return 0;
}

void SerialSendString(std::string_view bytes) {
  if (!lineOpen()) return;
  HandlePendingSignals();
  checkCarrierDetect();
  if (!state.utf8 || allAscii(bytes)) {
    sendBytes(bytes);
    return;
  }
  std::string encoded;
  encoded.reserve(bytes.size() * 3);
  AppendCp437AsUtf8(bytes, encoded);
  sendBytes(encoded);
}

void SerialSetUtf8(bool on) {
  if (state.utf8 != on) state.utf8In.Reset();
  state.utf8 = on;
}

int SerialCarrierLost() {
  if (!lineOpen()) return 0;
  SerialCollect();
  return state.lost ? 1 : 0;
}

int SerialCarrierNoted() { return lineOpen() && state.lost ? 1 : 0; }

int SerialPollFd() { return lineOpen() && !state.lost ? state.line->InputFd() : -1; }

short SerialPollEvents() { return state.received.size() >= kReceiveCapacity ? 0 : POLLIN; }

size_t SerialBuffered() { return state.received.size(); }

void SerialArmCarrierEvent(bool armed) { state.eventArmed = armed; }

bool SerialTakeCarrierEvent() {
  if (!state.eventArmed || !state.eventPending) return false;
  state.eventPending = false;
  return true;
}

void SerialNoteHangup() { markLost(); }

void SerialReset() {
  closeLine();
  state = SerialState{};
}
