// Millisecond clock, sleeping and the local time.
#pragma once

#include <cstdint>

namespace pf {

struct LocalTime {
  int year;         // in full, such as 2008
  int month;        // 1-12
  int day_of_week;  // 0 = Sunday
  int day;
  int hour;
  int minute;
  int second;
  int millisecond;
};

LocalTime GetLocalTime();
// A moment given as seconds since 1970 (UTC) plus milliseconds, in local time.
LocalTime ToLocalTime(int64_t seconds, int millisecond);
// Milliseconds since an arbitrary start; wraps at 2^32 like the system tick count.
uint32_t TickCount();
// Monotonic milliseconds as 64 bits, for intervals that must not wrap.
uint64_t MonotonicMs();
void SleepMs(uint32_t ms);

}  // namespace pf
