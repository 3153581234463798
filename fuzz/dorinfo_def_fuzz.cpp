// DORINFO1.DEF read, written back, read again (see drop_file_round_trip.h).
#include "fuzz/drop_file_round_trip.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const fuzz::DropFileCase kCase{
      DropKind::DorinfoDef, "DORINFO1.DEF", {{"DORINFO1.DEF", 0, ""}}};
  fuzz::RoundTrip(kCase, data, size);
  return 0;
}
