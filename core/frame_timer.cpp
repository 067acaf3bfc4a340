/*
 * Cuts monotonic time into periods of whole milliseconds and sleeps until the period number
 * changes. Start must set the rate and the starting time before WaitNextFrame measures from them.
 */
#include "core/frame_timer.h"

#include <algorithm>

#include "platform/os/clock.h"

namespace {

class SystemFrameClock : public qnFrameClock {
 public:
  uint64_t NowMs() override { return pf::MonotonicMs(); }
  void SleepOneMs() override { pf::SleepMs(1); }
};

}  // namespace

qnFrameClock& qnSystemFrameClock() {
  static SystemFrameClock clock;
  return clock;
}

uint32_t ClampFrameRate(int64_t frame_rate) {
  return static_cast<uint32_t>(std::clamp<int64_t>(frame_rate, kMinFrameRate, kMaxFrameRate));
}

qnFrameTimer::qnFrameTimer(qnFrameClock& clock) : clock_(clock) {}

void qnFrameTimer::Start(int64_t frame_rate) {
  frame_rate_ = ClampFrameRate(frame_rate);
  total_ = 0;
  last_time_ = clock_.NowMs();
  ms_per_frame_ = 1000 / frame_rate_;
}

uint32_t qnFrameTimer::WaitNextFrame(bool held) {
  const uint64_t last_period = last_time_ / ms_per_frame_;
  uint64_t now = 0;
  uint64_t now_period = 0;
  for (;;) {
    clock_.SleepOneMs();
    now = clock_.NowMs();
    now_period = now / ms_per_frame_;
    if (now_period != last_period) break;
    ++sleep_count;
  }
  if (!held) {
    // The product is taken in 32 bits, as the clock always was.
    const uint32_t periods = static_cast<uint32_t>(now_period - last_period);
    // At rate 30 a period is 33 ms: going from 1000 to 1033 ms moves from period 30 to 31 and adds
    // 60 / 30 = 2.
    total_ += (periods * 60u) / frame_rate_;
  }
  // Stored even when held, so held time is not added later.
  last_time_ = now;
  return total_;
}
