// The caller's line over a pseudo-terminal pair: line settings, bytes both
// ways, flow control, carrier loss in each of its forms, and waiting.
#include "platform/serial.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <string>
#include <thread>

#include "platform/clock.h"
#include "platform/system_calls.h"
#include "platform/wait.h"
#include "support/poll_counter.h"

namespace {

// A pty whose slave stands for COM1. The test keeps a slave descriptor of its
// own, to look at the line settings the door leaves.
class PtyLine : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(openpty(&master_, &slave_, nullptr, nullptr, nullptr), 0);
    fcntl(master_, F_SETFL, fcntl(master_, F_GETFL) | O_NONBLOCK);
    setenv("VANTORY_COM1", ttyname(slave_), 1);
    SystemCallsRestore();
    SerialArmCarrierEvent(true);
  }
  void TearDown() override {
    SerialReset();
    SystemCallsRestore();
    unsetenv("VANTORY_COM1");
    CloseMaster();
    if (slave_ >= 0) close(slave_);
  }

  void CloseMaster() {
    if (master_ >= 0) close(master_);
    master_ = -1;
  }

  termios Settings() {
    termios settings{};
    EXPECT_EQ(tcgetattr(slave_, &settings), 0);
    return settings;
  }

  // What the door sent, waiting up to a second for `expected` bytes.
  std::string FromDoor(size_t expected) {
    std::string bytes;
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(1);
    while (bytes.size() < expected && std::chrono::steady_clock::now() < deadline) {
      char chunk[4096];
      ssize_t got = read(master_, chunk, sizeof chunk);
      if (got > 0) {
        bytes.append(chunk, static_cast<size_t>(got));
      } else {
        pollfd entry{master_, POLLIN, 0};
        poll(&entry, 1, 20);
      }
    }
    return bytes;
  }

  // Nothing from the door within a short while.
  bool DoorSilent() {
    pollfd entry{master_, POLLIN, 0};
    return poll(&entry, 1, 150) == 0;
  }

  void Type(std::string_view bytes) {
    ASSERT_EQ(write(master_, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
  }

  // Collects until the door's buffer holds `count` bytes or a second passes.
  void CollectUntil(size_t count) {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(1);
    while (SerialBuffered() < count && std::chrono::steady_clock::now() < deadline) {
      WaitForActivity(0.05);
    }
  }

  int master_ = -1;
  int slave_ = -1;
};

std::string everyByte() {
  std::string bytes;
  for (int value = 0; value < 256; ++value) bytes.push_back(static_cast<char>(value));
  return bytes;
}

int failingErrno = 0;
int writeCalls = 0;
ssize_t failingWrite(int, const void*, size_t) {
  ++writeCalls;
  errno = failingErrno;
  return -1;
}
// Sends two bytes, then fails.
ssize_t failAfterTwoBytes(int fd, const void* data, size_t size) {
  ++writeCalls;
  if (writeCalls == 1) return write(fd, data, size < 2 ? size : 2);
  errno = EIO;
  return -1;
}

TEST(SerialDevicePath, MapsPortsAndEnvironment) {
  unsetenv("VANTORY_COM2");
  struct Case {
    const char* name;
    int port;
    const char* expected;
  };
  const Case plain[] = {
      {"COM1", 1, "/dev/ttyS0"},          {"COM4", 4, "/dev/ttyS3"},
      {"base 3F8h", 0x3F8, "/dev/ttyS0"}, {"base 2F8h", 0x2F8, "/dev/ttyS1"},
      {"base 3E8h", 0x3E8, "/dev/ttyS2"}, {"base 2E8h", 0x2E8, "/dev/ttyS3"},
  };
  for (const Case& c : plain) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(SerialDevicePath(c.port), c.expected);
  }
  setenv("VANTORY_COM2", "/dev/ttyUSB0", 1);
  EXPECT_EQ(SerialDevicePath(2), "/dev/ttyUSB0");
  EXPECT_EQ(SerialDevicePath(0x2F8), "/dev/ttyUSB0");
  EXPECT_EQ(SerialDevicePath(1), "/dev/ttyS0");
  setenv("VANTORY_COM2", "", 1);
  EXPECT_EQ(SerialDevicePath(2), "/dev/ttyS1");
  unsetenv("VANTORY_COM2");
}

TEST(SerialOpenFailure, MissingDeviceOrNoPortLeavesPortClosed) {
  setenv("VANTORY_COM3", "/nonexistent/tty", 1);
  EXPECT_FALSE(SerialOpen(3, 0, 8, 0, 0, 3));
  EXPECT_FALSE(SerialIsOpen());
  EXPECT_FALSE(SerialOpen(0, 0, 8, 0, 0, 3));
  EXPECT_FALSE(SerialIsOpen());
  EXPECT_EQ(SerialPollFd(), -1);
  EXPECT_EQ(SerialCarrierLost(), 0);
  EXPECT_EQ(SerialDataWaiting(), 0);
  EXPECT_EQ(SerialReadByte(), 0);
  SerialSendString("nothing happens");
  unsetenv("VANTORY_COM3");
}

TEST_F(PtyLine, OpenMakesLineRawAndCloseGivesItBackWithoutHangUp) {
  termios before = Settings();
  before.c_cflag |= HUPCL;
  before.c_lflag |= ICANON | ECHO | ISIG;
  before.c_oflag |= OPOST;
  before.c_iflag |= ICRNL;
  ASSERT_EQ(tcsetattr(slave_, TCSANOW, &before), 0);
  before = Settings();

  ASSERT_TRUE(SerialOpen(1, 0, 8, 0, 0, 3));
  EXPECT_TRUE(SerialIsOpen());
  termios open = Settings();
  EXPECT_EQ(open.c_lflag & (ICANON | ECHO | ISIG | IEXTEN), 0u);
  EXPECT_EQ(open.c_oflag & OPOST, 0u);
  EXPECT_EQ(open.c_iflag & (ICRNL | INLCR | IGNCR | ISTRIP), 0u);
  EXPECT_EQ(open.c_cflag & HUPCL, 0u);
  EXPECT_NE(open.c_cflag & CREAD, 0u);
  EXPECT_EQ(open.c_iflag & (IXON | IXOFF), static_cast<tcflag_t>(IXON | IXOFF));
  // Speed 0 keeps the speed and framing as found.
  EXPECT_EQ(cfgetospeed(&open), cfgetospeed(&before));
  EXPECT_EQ(open.c_cflag & (CSIZE | PARENB | PARODD | CSTOPB),
            before.c_cflag & (CSIZE | PARENB | PARODD | CSTOPB));

  SerialClose();
  EXPECT_FALSE(SerialIsOpen());
  termios after = Settings();
  EXPECT_EQ(after.c_lflag, before.c_lflag);
  EXPECT_EQ(after.c_oflag, before.c_oflag);
  EXPECT_EQ(after.c_iflag, before.c_iflag);
  EXPECT_EQ(after.c_cflag, before.c_cflag & ~HUPCL);
  // The line is still up: the caller's side can still be written to.
  ASSERT_EQ(write(slave_, "ok", 2), 2);
  EXPECT_EQ(FromDoor(2), "ok");
}

TEST_F(PtyLine, LineSettingsFollowTheArguments) {
  struct Case {
    const char* name;
    int dataBits, parity;
    long speed;
    int handshake;
    speed_t expectedSpeed;
    tcflag_t expectedInput;    // IXON | IXOFF bits
    tcflag_t expectedControl;  // CRTSCTS bit
  };
  // A pty always reports 8 data bits without parity, so only the speed and
  // the handshake can be seen here.
  const Case cases[] = {
      {"9600 7E1, XON/XOFF", 7, 2, 9600, 1, B9600, IXON | IXOFF, 0},
      {"2400 8O1, RTS/CTS", 8, 1, 2400, 2, B2400, 0, CRTSCTS},
      {"38400 8N1, both", 8, 0, 38400, 3, B38400, IXON | IXOFF, CRTSCTS},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(SerialOpen(1, 0, c.dataBits, c.parity, c.speed, c.handshake));
    termios settings = Settings();
    EXPECT_EQ(cfgetospeed(&settings), c.expectedSpeed);
    EXPECT_EQ(settings.c_iflag & (IXON | IXOFF), c.expectedInput);
    EXPECT_EQ(settings.c_cflag & CRTSCTS, c.expectedControl);
    SerialClose();
  }
  // An unknown speed cannot be set up.
  EXPECT_FALSE(SerialOpen(1, 0, 8, 0, 12345, 3));
  EXPECT_FALSE(SerialIsOpen());
}

TEST_F(PtyLine, SendsEveryByteUnchangedAndInOrder) {
  ASSERT_TRUE(SerialOpen(1, 0, 8, 0, 0, 3));
  std::string bytes = everyByte() + "\r\n\n\r" + everyByte();
  SerialSendString(bytes);
  SerialSendString("tail");
  EXPECT_EQ(FromDoor(bytes.size() + 4), bytes + "tail");
  EXPECT_EQ(SerialCarrierLost(), 0);
}

TEST_F(PtyLine, BuffersReceivedBytesInOrder) {
  // RTS/CTS only, so XON and XOFF are ordinary bytes too.
  ASSERT_TRUE(SerialOpen(1, 0, 8, 0, 0, 2));
  EXPECT_EQ(SerialDataWaiting(), 0);
  EXPECT_EQ(SerialReadByte(), 0);
  std::string bytes = everyByte();
  Type(bytes);
  CollectUntil(bytes.size());
  ASSERT_EQ(SerialBuffered(), bytes.size());
  std::string taken;
  while (SerialDataWaiting() == 1) taken.push_back(static_cast<char>(SerialReadByte()));
  EXPECT_EQ(taken, bytes);
  EXPECT_EQ(SerialReadByte(), 0);

  Type("junk");
  CollectUntil(4);
  SerialFlush();
  EXPECT_EQ(SerialDataWaiting(), 0);
  EXPECT_EQ(SerialBuffered(), 0u);
}

TEST_F(PtyLine, FullReceiveBufferStopsReadingWithoutLosingBytes) {
  ASSERT_TRUE(SerialOpen(1, 0, 8, 0, 0, 2));
  // Feed a numbered pattern until both the door's buffer and the kernel's are full.
  size_t typed = 0;
  auto patternByte = [](size_t i) { return static_cast<char>(i % 251); };
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  int stalled = 0;
  while (stalled < 20 && std::chrono::steady_clock::now() < deadline) {
    char chunk[1024];
    for (size_t i = 0; i < sizeof chunk; ++i) chunk[i] = patternByte(typed + i);
    ssize_t put = write(master_, chunk, sizeof chunk);
    if (put > 0) {
      typed += static_cast<size_t>(put);
      stalled = 0;
    } else {
      ++stalled;
    }
    WaitForActivity(0.005);
  }
  ASSERT_GT(typed, SerialBuffered());
  EXPECT_EQ(SerialPollEvents(), 0);
  size_t capacity = SerialBuffered();
  EXPECT_GE(capacity, 4096u);

  // Draining the buffer lets reading resume, in order, without a gap.
  size_t taken = 0;
  bool inOrder = true;
  deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (taken < typed && std::chrono::steady_clock::now() < deadline) {
    if (SerialBuffered() == 0) WaitForActivity(0.05);
    while (SerialBuffered() > 0) {
      if (static_cast<char>(SerialReadByte()) != patternByte(taken)) inOrder = false;
      ++taken;
    }
  }
  EXPECT_EQ(taken, typed);
  EXPECT_TRUE(inOrder);
  EXPECT_EQ(SerialPollEvents(), POLLIN);
}

TEST_F(PtyLine, CallerHangingUpLosesCarrierAndRaisesEventOnce) {
  ASSERT_TRUE(SerialOpen(1, 0, 8, 0, 0, 3));
  Type("abc");
  CollectUntil(3);
  EXPECT_FALSE(SerialTakeCarrierEvent());
  CloseMaster();

  EXPECT_EQ(SerialDataWaiting(), 0);
  EXPECT_EQ(SerialReadByte(), 0);
  EXPECT_EQ(SerialCarrierLost(), 1);
  EXPECT_TRUE(SerialTakeCarrierEvent());
  EXPECT_FALSE(SerialTakeCarrierEvent());
  // A lost line is not watched any more, so waiting on it cannot spin.
  EXPECT_EQ(SerialPollFd(), -1);
  SerialSendString("into the void");
  SerialCollect();
  EXPECT_EQ(SerialCarrierLost(), 1);
  EXPECT_FALSE(SerialTakeCarrierEvent());
}

TEST_F(PtyLine, OneLookAtLineAndKeyboardTakesBytesAndNoticesAHangUp) {
  ASSERT_TRUE(SerialOpen(1, 0, 8, 0, 0, 3));
  Type("xy");
  for (int i = 0; i < 100 && SerialBuffered() < 2; ++i) {
    CollectActivity();
    if (SerialBuffered() < 2) usleep(2000);
  }
  EXPECT_EQ(SerialBuffered(), 2u);
  EXPECT_EQ(SerialCarrierNoted(), 0);

  CloseMaster();
  CollectActivity();
  EXPECT_EQ(SerialCarrierLost(), 1);
  EXPECT_TRUE(SerialTakeCarrierEvent());
}

TEST_F(PtyLine, CarrierEventWaitsWhileDisarmedAndNewOpenStartsClean) {
  ASSERT_TRUE(SerialOpen(1, 0, 8, 0, 0, 3));
  SerialArmCarrierEvent(false);
  SerialNoteHangup();
  EXPECT_EQ(SerialCarrierLost(), 1);
  EXPECT_FALSE(SerialTakeCarrierEvent());
  SerialArmCarrierEvent(true);
  EXPECT_TRUE(SerialTakeCarrierEvent());
  EXPECT_FALSE(SerialTakeCarrierEvent());

  // The line itself is still up: opening again brings the carrier back.
  ASSERT_TRUE(SerialOpen(1, 0, 8, 0, 0, 3));
  EXPECT_EQ(SerialCarrierLost(), 0);
  EXPECT_FALSE(SerialTakeCarrierEvent());
  SerialSendString("back");
  EXPECT_EQ(FromDoor(4), "back");
}

TEST_F(PtyLine, WriteErrorsLoseCarrier) {
  struct Case {
    const char* name;
    int err;
  };
  const Case cases[] = {{"EIO", EIO}, {"EPIPE", EPIPE}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(SerialOpen(1, 0, 8, 0, 0, 3));
    failingErrno = c.err;
    writeCalls = 0;
    Sys().write = failingWrite;
    SerialSendString("hello");
    EXPECT_EQ(writeCalls, 1);
    EXPECT_EQ(SerialCarrierLost(), 1);
    EXPECT_TRUE(SerialTakeCarrierEvent());
    EXPECT_FALSE(SerialTakeCarrierEvent());
    // Once lost, nothing more is tried.
    SerialSendString("more");
    EXPECT_EQ(writeCalls, 1);
    SystemCallsRestore();
  }
}

TEST_F(PtyLine, InterruptedWriteIsRetriedAndFailureMidwayDropsTheRest) {
  ASSERT_TRUE(SerialOpen(1, 0, 8, 0, 0, 3));
  static int interruptions;
  interruptions = 2;
  Sys().write = [](int fd, const void* data, size_t size) -> ssize_t {
    if (interruptions > 0) {
      --interruptions;
      errno = EINTR;
      return -1;
    }
    return write(fd, data, size);
  };
  SerialSendString("retried");
  EXPECT_EQ(FromDoor(7), "retried");
  EXPECT_EQ(SerialCarrierLost(), 0);

  writeCalls = 0;
  Sys().write = failAfterTwoBytes;
  SerialSendString("abcdef");
  EXPECT_EQ(FromDoor(2), "ab");
  EXPECT_TRUE(DoorSilent());
  EXPECT_EQ(SerialCarrierLost(), 1);
}

TEST_F(PtyLine, XoffHoldsOutputUntilXon) {
  ASSERT_TRUE(SerialOpen(1, 0, 8, 0, 0, 1));
  Type("\x13");
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  std::thread sender([] { SerialSendString("held back"); });
  EXPECT_TRUE(DoorSilent());
  Type("\x11");
  sender.join();
  EXPECT_EQ(FromDoor(9), "held back");
  EXPECT_EQ(SerialCarrierLost(), 0);
}

// A stray XOFF and then silence: once the line has taken no byte for the
// stall limit, the output starts again and the whole string goes out.
TEST_F(PtyLine, XoffNeverFollowedByXonHoldsASendOnlyForTheStallLimit) {
  ASSERT_TRUE(SerialOpen(1, 0, 8, 0, 0, 1));
  static double stallEnd;
  stallEnd = MonotonicSeconds() + 0.5;
  SerialSetStallDeadline([] { return stallEnd - MonotonicSeconds(); });
  Type("\x13");
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  // More than the kernel holds for a stopped line, so the send must wait.
  const std::string screen(256 * 1024, 'x');
  const auto start = std::chrono::steady_clock::now();
  std::string received;
  std::thread sender([&] { SerialSendString(screen); });
  // The reader keeps draining once the output runs again.
  auto deadline = start + std::chrono::seconds(10);
  while (received.size() < screen.size() && std::chrono::steady_clock::now() < deadline) {
    received += FromDoor(screen.size() - received.size());
  }
  sender.join();
  const double seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  SerialSetStallDeadline(nullptr);
  EXPECT_EQ(received.size(), screen.size());
  EXPECT_GE(seconds, 0.45);
  EXPECT_EQ(SerialCarrierLost(), 0);
}

TEST_F(PtyLine, HangUpEndsAFlowControlledSend) {
  ASSERT_TRUE(SerialOpen(1, 0, 8, 0, 0, 1));
  Type("\x13");
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  std::thread sender([] { SerialSendString("never sent"); });
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  CloseMaster();
  sender.join();
  EXPECT_EQ(SerialCarrierLost(), 1);
  EXPECT_TRUE(SerialTakeCarrierEvent());
}

TEST_F(PtyLine, SignalsCountAsCarrierLoss) {
  InstallSignalHandling();
  struct Case {
    const char* name;
    int signal;
  };
  const Case cases[] = {{"SIGHUP", SIGHUP}, {"SIGTERM", SIGTERM}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(SerialOpen(1, 0, 8, 0, 0, 3));
    raise(c.signal);
    EXPECT_EQ(SerialCarrierLost(), 1);
    EXPECT_TRUE(SerialTakeCarrierEvent());
  }
  // SIGPIPE is ignored: writing to a pipe without a reader just fails.
  int ends[2];
  ASSERT_EQ(pipe(ends), 0);
  close(ends[0]);
  EXPECT_EQ(write(ends[1], "x", 1), -1);
  EXPECT_EQ(errno, EPIPE);
  close(ends[1]);
}

TEST_F(PtyLine, SignalEndsAFlowControlledSend) {
  InstallSignalHandling();
  ASSERT_TRUE(SerialOpen(1, 0, 8, 0, 0, 1));
  Type("\x13");
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  std::thread sender([] { SerialSendString("never sent"); });
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  raise(SIGTERM);
  sender.join();
  EXPECT_EQ(SerialCarrierLost(), 1);
}

TEST_F(PtyLine, WaitEndsOnInputTimeoutOrSignal) {
  InstallSignalHandling();
  ASSERT_TRUE(SerialOpen(1, 0, 8, 0, 0, 3));

  // Nothing happening: the wait lasts its whole timeout, never less.
  PollCounter polls;
  double start = MonotonicSeconds();
  WaitForActivity(0.2);
  EXPECT_GE(MonotonicSeconds() - start, 0.2);
  EXPECT_EQ(polls.Waits(), 1u);

  // A timeout of 0 does not wait.
  start = MonotonicSeconds();
  WaitForActivity(0);
  EXPECT_LT(MonotonicSeconds() - start, 0.1);

  // A byte from the caller ends a long wait and is in the buffer afterwards.
  std::thread caller([this] {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    Type("k");
  });
  start = MonotonicSeconds();
  WaitForActivity(10);
  caller.join();
  EXPECT_LT(MonotonicSeconds() - start, 5);
  CollectUntil(1);
  EXPECT_EQ(SerialReadByte(), 'k');

  // A signal ends an unlimited wait and becomes the carrier loss.
  std::thread killer([] {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    kill(getpid(), SIGHUP);
  });
  start = MonotonicSeconds();
  WaitForActivity(-1);
  killer.join();
  EXPECT_LT(MonotonicSeconds() - start, 5);
  EXPECT_EQ(SerialCarrierLost(), 1);
  EXPECT_TRUE(SerialTakeCarrierEvent());

  // The lost line is no longer watched: waits time out instead of spinning.
  const unsigned long before = polls.Waits();
  start = MonotonicSeconds();
  WaitForActivity(0.1);
  EXPECT_GE(MonotonicSeconds() - start, 0.1);
  EXPECT_EQ(polls.Waits(), before + 1);
}

}  // namespace
