// A caller's line in memory, for tests: what the caller "types" is queued in
// a shared record, what the door sends is appended to it, and the caller can
// hang up or hold the output (as an XOFF does). It has no descriptor, so the
// serial layer looks at it on every collect.
#pragma once

#include <cstddef>
#include <memory>
#include <string>

#include "platform/line.h"

struct MemoryLineState {
  std::string typed;    // bytes still to reach the door, oldest first
  std::string sent;     // everything the door has sent
  bool hungUp = false;  // the caller is gone: reads and writes answer -1
  // The caller hangs up once the door has taken every typed byte.
  bool hangUpWhenDrained = false;
  bool held = false;  // the output is held (the caller's XOFF)
  int restarts = 0;   // RestartOutput calls
  int discards = 0;   // DiscardInput calls
  bool closed = false;
};

std::unique_ptr<Line> OpenMemoryLine(std::shared_ptr<MemoryLineState> state);
