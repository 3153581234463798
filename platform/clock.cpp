// The wall clock (read in one place, so faketime moves all of the door at
// once), the monotonic clock, and pure arithmetic on clock readings.
#include "platform/clock.h"

#include <time.h>

#include <cstdio>

#include "platform/system_calls.h"

namespace {

// The local time of one whole second. The input loop reads the clock a few
// times for every key, and localtime_r takes a lock and looks the second up
// in the zone's transitions each time; a second's local time is the same
// however often it is asked for, so the latest one is kept with its second.
struct LocalSecond {
  time_t whole = 0;
  bool known = false;
  tm local{};
};

LocalSecond latest;

const tm& localTimeOf(time_t whole) {
  if (!latest.known || latest.whole != whole) {
    latest.local = tm{};
    localtime_r(&whole, &latest.local);
    latest.whole = whole;
    latest.known = true;
  }
  return latest.local;
}

// The wall clock in local time, and the seconds since midnight it gives.
double readLocal(tm& local) {
  timespec now{};
  Sys().clock_gettime(CLOCK_REALTIME, &now);
  local = localTimeOf(now.tv_sec);
  return (local.tm_hour * 60 + local.tm_min) * 60.0 + local.tm_sec + now.tv_nsec / 1e9;
}

}  // namespace

double ClockSeconds() {
  tm local;
  return readLocal(local);
}

ClockReading ReadClock() {
  tm local;
  ClockReading reading;
  reading.seconds = readLocal(local);
  reading.minuteOfDay = local.tm_hour * 60 + local.tm_min;
  char text[48];
  std::snprintf(text, sizeof text, "%02d-%02d-%04d", local.tm_mon + 1, local.tm_mday,
                local.tm_year + 1900);
  reading.date = text;
  std::snprintf(text, sizeof text, "%02d:%02d:%02d", local.tm_hour, local.tm_min, local.tm_sec);
  reading.time = text;
  reading.hhmm = reading.time.substr(0, 5);
  return reading;
}

double MonotonicSeconds() {
  timespec now{};
  Sys().clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<double>(now.tv_sec) + now.tv_nsec / 1e9;
}

double SecondsBetween(double earlier, double later) {
  double elapsed = later - earlier;
  // A reading stored in single precision can land a few milliseconds after
  // the clock; that is no trip past midnight.
  if (elapsed < 0) elapsed = elapsed > -1.0 ? 0.0 : elapsed + 86400.0;
  return elapsed;
}
