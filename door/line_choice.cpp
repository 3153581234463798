// Choosing and opening the caller's line at start-up.
#include "door/line_choice.h"

#include <fcntl.h>
#include <unistd.h>

#include "platform/connect_line.h"
#include "platform/serial.h"
#include "platform/stdio_line.h"
#include "platform/system_calls.h"
#include "platform/telnet_line.h"

namespace {

constexpr int16_t kDoor32Local = 0;
constexpr int16_t kDoor32Telnet = 2;

bool descriptorOpen(int fd) { return Sys().fcntl(fd, F_GETFD, 0) >= 0; }

// The interrupt line the door opens the port with: the one given, or the
// port's standard line when that is 0.
int portIrqLine(int port, int irqLine) {
  if (irqLine != 0) return irqLine;
  if (port == 1 || port == 3) return 4;
  if (port == 2 || port == 4) return 3;
  return 0;
}

}  // namespace

LineChoice ChooseCallerLine(const DoorOptionsRecord& options, const CallerInfoRecord& caller) {
  if (options.line == CallerLineKind::Stdio) return {.kind = LineKind::Stdio};
  if (options.line == CallerLineKind::Socket)
    return {.kind = LineKind::Socket, .fd = options.socket};
  if (options.line == CallerLineKind::Connect) {
    return {.kind = LineKind::Connect, .connect = options.connect, .allowHost = options.allowHost};
  }
  if (caller.DropFileKind == DropKind::Door32Sys) {
    // A comm type the door does not know could be any line: guessing a
    // local session would hold the node with nobody at its keyboard.
    if (caller.Door32CommType < kDoor32Local || caller.Door32CommType > kDoor32Telnet) {
      return {.kind = LineKind::Unusable};
    }
    if (caller.Door32CommType == kDoor32Telnet)
      return {.kind = LineKind::Socket, .fd = caller.Door32Handle};
  }
  if (caller.ConnectSpeed == "LOCAL") return {.kind = LineKind::Local};
  return {.kind = LineKind::Serial, .port = caller.ComPort};
}

bool StandardDescriptorsOpen() {
  return descriptorOpen(STDIN_FILENO) && descriptorOpen(STDOUT_FILENO);
}

bool OpenCallerLine(const LineChoice& choice, int irqLine) {
  switch (choice.kind) {
    case LineKind::Serial:
      return SerialOpen(choice.port, portIrqLine(choice.port, irqLine), 8, 0, 0, 3);
    case LineKind::Stdio:
      SerialAttach(OpenStdioLine(STDIN_FILENO, STDOUT_FILENO));
      return SerialIsOpen();
    case LineKind::Socket: SerialAttach(OpenTelnetLine(choice.fd)); return SerialIsOpen();
    case LineKind::Connect:
      SerialAttach(OpenConnectLine(choice.connect, choice.allowHost));
      return SerialIsOpen();
    case LineKind::Local:
    case LineKind::Unusable: break;
  }
  return false;
}
