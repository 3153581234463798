// An idle session: the test door waits at its command prompt for a caller
// who types nothing. Prints the CPU it used (percent of one core), how often
// it woke up, and its peak resident memory.
//
//   idle_session [seconds]   (default 60)
#include <cstdio>
#include <cstdlib>

#include "bench_common.h"

int main(int argc, char** argv) {
  const double seconds = argc > 1 ? std::atof(argv[1]) : 60;
  DoorSession door;
  if (!StartDoorAtMenu(door)) {
    std::fprintf(stderr, "the door did not reach its prompt\n");
    return 1;
  }
  door.pump(1.0);
  const pid_t pid = door.pid();
  const double cpu0 = ProcessCpuSeconds(pid);
  const long voluntary0 = ProcessStatusField(pid, "voluntary_ctxt_switches");
  const long involuntary0 = ProcessStatusField(pid, "nonvoluntary_ctxt_switches");
  const double t0 = NowSeconds();
  door.pump(seconds);
  const double elapsed = NowSeconds() - t0;
  const double cpu = ProcessCpuSeconds(pid) - cpu0;
  const long voluntary = ProcessStatusField(pid, "voluntary_ctxt_switches") - voluntary0;
  const long involuntary = ProcessStatusField(pid, "nonvoluntary_ctxt_switches") - involuntary0;
  const long peakKb = ProcessStatusField(pid, "VmHWM");

  std::printf("idle session, %.1f s waiting for a key:\n", elapsed);
  std::printf("  CPU            %.4f %% of one core (%.3f s)\n", 100.0 * cpu / elapsed, cpu);
  std::printf("  wake-ups       %.2f per second (%ld voluntary, %ld involuntary switches)\n",
              static_cast<double>(voluntary + involuntary) / elapsed, voluntary, involuntary);
  std::printf("  peak memory    %.2f MB resident (VmHWM %ld kB)\n", static_cast<double>(peakKb) / 1024.0, peakKb);

  door.sendToCaller("Q");
  door.waitForExit(10);
  return 0;
}
