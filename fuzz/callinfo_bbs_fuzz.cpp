// CALLINFO.BBS read, written back, read again (see drop_file_round_trip.h).
#include "fuzz/drop_file_round_trip.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const fuzz::DropFileCase kCase{
      DropKind::CallinfoBbs, "CALLINFO.BBS", {{"CALLINFO.BBS", 0, ""}}};
  fuzz::RoundTrip(kCase, data, size);
  return 0;
}
