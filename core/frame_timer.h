// Frame pacing: sleeps in one-millisecond steps until the next frame period
// and keeps the frame clock in sixtieths of a second, jumping over periods
// that were missed.
#pragma once

#include <cstdint>

// The time source of the pacing; tests put a fake one in place.
class qnFrameClock {
 public:
  virtual ~qnFrameClock() = default;
  // Monotonic milliseconds (64-bit, so they never wrap).
  virtual uint64_t NowMs() = 0;
  virtual void SleepOneMs() = 0;
};

// The system's monotonic clock.
qnFrameClock& qnSystemFrameClock();

// The frame rates the pacing handles: below 1 nothing would advance, and above
// 60 a period of a whole millisecond count would add nothing to the clock.
inline constexpr uint32_t kMinFrameRate = 1;
inline constexpr uint32_t kMaxFrameRate = 60;
uint32_t ClampFrameRate(int64_t frame_rate);

class qnFrameTimer {
 public:
  explicit qnFrameTimer(qnFrameClock& clock = qnSystemFrameClock());

  // Stores the (clamped) rate, clears the total, last time = now.
  void Start(int64_t frame_rate);
  // Sleeps at least once and until the period changes; unless held, adds
  // (periods passed x 60) / frame rate to the total. Returns the total.
  uint32_t WaitNextFrame(bool held);

  uint32_t frame_rate() const { return frame_rate_; }
  uint32_t total() const { return total_; }
  uint64_t ms_per_frame() const { return ms_per_frame_; }
  // One-millisecond sleeps that found the period unchanged; the game loop
  // takes whole quarters of it as the idle measure.
  uint64_t sleep_count = 0;

 private:
  qnFrameClock& clock_;
  uint32_t frame_rate_ = kMaxFrameRate;
  uint32_t total_ = 0;
  uint64_t last_time_ = 0;
  uint64_t ms_per_frame_ = 1000 / kMaxFrameRate;
};
