// The caller's line at start-up: which line the session is on (the command
// line's --stdio, --socket or --connect first, then the drop file's port,
// socket or local session), and opening it as the caller's.
#pragma once

#include "door/state.h"
#include "records/caller_info.h"

// Unusable: the drop file names a line of no known kind (a DOOR32.SYS comm
// type other than 0, 1 and 2); no session can run on it.
enum class LineKind { Local, Serial, Stdio, Socket, Connect, Unusable };

struct LineChoice {
  LineKind kind = LineKind::Local;
  int port = 0;                 // Serial: COMn or a base address
  int fd = -1;                  // Socket: the inherited descriptor
  ConnectAddress connect = {};  // Connect: where to
  std::string allowHost = {};   // Connect: a host off this machine named on purpose
};

// The line for the options and the caller record as read. The command line
// wins over the drop file (a BBS may name "COM1" or a socket handle in it and
// still hand the caller over on standard input and output); without it a
// connect speed of "LOCAL" is a local session, a DOOR32.SYS of comm type 2 a
// socket, a comm type of no known kind no line at all, and anything else the
// serial port the drop file names.
LineChoice ChooseCallerLine(const DoorOptionsRecord& options, const CallerInfoRecord& caller);

// Whether descriptors 0 and 1 are open, looked at before the door opens
// anything: a file opened while one of them is closed would take its number
// and pass for the caller's line.
bool StandardDescriptorsOpen();

// Opens the chosen line (not Local) as the caller's; false when it cannot
// carry the session (the port will not open, descriptors 0 and 1 are not
// usable, the descriptor is not a connected socket, the connection of
// --connect cannot be made or is to a host not allowed).
bool OpenCallerLine(const LineChoice& choice, int irqLine);
