/*
 * Reads the system's wall clock for calendar times and its monotonic clock for intervals, cutting
 * both down to whole milliseconds.
 */
#include "platform/os/clock.h"

#include <chrono>
#include <ctime>
#include <thread>

namespace pf {

LocalTime ToLocalTime(int64_t seconds, int millisecond) {
  time_t when = static_cast<time_t>(seconds);
  tm parts{};
  localtime_r(&when, &parts);
  // The C library counts years from 1900 and months from 0, so 108 and 0 become 2008 and 1.
  return LocalTime{parts.tm_year + 1900, parts.tm_mon + 1, parts.tm_wday, parts.tm_mday,
                   parts.tm_hour,        parts.tm_min,     parts.tm_sec,  millisecond};
}

LocalTime GetLocalTime() {
  timespec ts{};
  clock_gettime(CLOCK_REALTIME, &ts);
  return ToLocalTime(ts.tv_sec, static_cast<int>(ts.tv_nsec / 1000000));
}

uint64_t MonotonicMs() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<uint64_t>(ts.tv_sec) * 1000u + static_cast<uint64_t>(ts.tv_nsec) / 1000000u;
}

// The cast keeps the low 32 bits, which start again at 0 after about 49.7 days.
uint32_t TickCount() { return static_cast<uint32_t>(MonotonicMs()); }

void SleepMs(uint32_t ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

}  // namespace pf
