// A thread that does one thing over and over until it is stopped, for tests
// that race it against their own steps: the test goes on until this thread
// has done its part a set number of times (its Part in a RaceGoal), since on
// a busy or single core it may not have run at all by the time the test's
// own steps are done.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <string>
#include <thread>

#include "tests/support/race_until.h"

namespace qvrtest {

class LoopingThread {
 public:
  // Calls `step` over and over on a thread of its own until Stop; for twice
  // the race's time limit at most, so that its work stays bounded even if
  // the test never stops it.
  explicit LoopingThread(std::function<void()> step);
  ~LoopingThread();
  LoopingThread(const LoopingThread&) = delete;
  LoopingThread& operator=(const LoopingThread&) = delete;

  // Stops the thread and waits for its last step to end.
  void Stop();

  // How many steps it has finished so far.
  int64_t steps() const { return steps_.load(); }

  // A race part: `needed` more steps of this thread, named `what` in the
  // counts a failed race gives.
  RacePart Part(std::string what, int64_t needed) const;

  // Why the thread stopped before it was told to ("" while it runs, or once
  // it was stopped).
  std::string trouble() const { return ran_out_.load() ? "looped for its whole time" : ""; }

 private:
  void Run();

  std::function<void()> step_;
  std::atomic<bool> stop_{false};
  std::atomic<bool> ran_out_{false};
  std::atomic<int64_t> steps_{0};
  std::thread thread_;
};

}  // namespace qvrtest
