// A thread that does one thing over and over until it is stopped, for tests
// that race it against their own steps: the test goes on until this thread
// has done its share a set number of times (a RaceShare of its RaceGoal),
// since on a busy or single core it may not have run at all by the time the
// test's own steps are done.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <string>
#include <thread>

#include "tests/support/race_until.h"

namespace qvrtest {

class LoopingThread {
 public:
  // Calls `step` over and over on a thread of its own until Stop, for a race
  // bounded by `race_limit`: it loops for OtherSideLifetime of that at most,
  // so that its work stays bounded even if the test never stops it, and
  // trouble() says so within the race's limit.
  explicit LoopingThread(std::function<void()> step, std::chrono::milliseconds race_limit = kRaceTimeLimit);
  ~LoopingThread();
  LoopingThread(const LoopingThread&) = delete;
  LoopingThread& operator=(const LoopingThread&) = delete;

  // Stops the thread and waits for its last step to end.
  void Stop();

  // How many steps it has finished so far.
  int64_t steps() const { return steps_.load(); }

  // A share of a race: `needed` more steps of this thread, named `what` in
  // the counts a failed race gives.
  RaceShare Share(std::string what, int64_t needed) const;

  // Why the thread can do no more: its time is over, or its step has not
  // come back for OtherSideStuckAfter the race's limit (a step stuck on a
  // lock or a wait). "" while it steps, or once it was stopped in its time.
  std::string trouble() const;

 private:
  using Clock = std::chrono::steady_clock;

  void Run();

  std::function<void()> step_;
  const std::chrono::milliseconds lifetime_;
  const std::chrono::milliseconds stuck_after_;
  // The end of its time, whether or not the thread has looked at the clock
  // since.
  const Clock::time_point end_;
  std::atomic<bool> stop_{false};
  std::atomic<bool> ran_out_{false};
  std::atomic<int64_t> steps_{0};
  // When the last step came back (or the thread began), in the clock's ticks.
  std::atomic<Clock::rep> last_step_end_;
  std::thread thread_;
};

}  // namespace qvrtest
