#include "tests/support/looping_thread.h"

#include <sstream>

namespace qvrtest {

LoopingThread::LoopingThread(std::function<void()> step, std::chrono::milliseconds race_limit)
    : step_(std::move(step)),
      lifetime_(OtherSideLifetime(race_limit)),
      stuck_after_(OtherSideStuckAfter(race_limit)),
      end_(Clock::now() + lifetime_),
      last_step_end_(Clock::now().time_since_epoch().count()) {
  thread_ = std::thread([this] { Run(); });
}

LoopingThread::~LoopingThread() { Stop(); }

void LoopingThread::Stop() {
  stop_.store(true);
  if (thread_.joinable()) thread_.join();
}

void LoopingThread::Run() {
  while (!stop_.load()) {
    if (Clock::now() >= end_) {
      ran_out_.store(true);
      return;
    }
    step_();
    steps_.fetch_add(1);
    last_step_end_.store(Clock::now().time_since_epoch().count());
  }
}

std::string LoopingThread::trouble() const {
  using Seconds = std::chrono::duration<double>;
  std::ostringstream why;
  why.setf(std::ios::fixed);
  why.precision(2);
  const auto ran_out = [&] {
    why << "looped for its whole time of " << Seconds(lifetime_).count() << " s";
    return why.str();
  };
  // Stopped by the test: trouble only if it had run out before.
  if (stop_.load() || ran_out_.load()) return ran_out_.load() ? ran_out() : "";
  const Clock::duration since_step = Clock::now().time_since_epoch() - Clock::duration(last_step_end_.load());
  if (since_step >= stuck_after_) {
    why << "its step has not come back in " << Seconds(since_step).count() << " s";
    return why.str();
  }
  // Its time is over once the clock says so, whether or not the thread has
  // looked at the clock since.
  return Clock::now() >= end_ ? ran_out() : "";
}

RaceShare LoopingThread::Share(std::string what, int64_t needed) const {
  return RaceShare{std::move(what), [this] { return steps(); }, needed};
}

}  // namespace qvrtest
