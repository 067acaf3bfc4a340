#include "tests/support/looping_thread.h"

#include <chrono>

namespace qvrtest {

LoopingThread::LoopingThread(std::function<void()> step) : step_(std::move(step)) {
  thread_ = std::thread([this] { Run(); });
}

LoopingThread::~LoopingThread() { Stop(); }

void LoopingThread::Stop() {
  stop_.store(true);
  if (thread_.joinable()) thread_.join();
}

void LoopingThread::Run() {
  const auto end = std::chrono::steady_clock::now() + 2 * kRaceTimeLimit;
  while (!stop_.load()) {
    if (std::chrono::steady_clock::now() >= end) {
      ran_out_.store(true);
      return;
    }
    step_();
    steps_.fetch_add(1);
  }
}

RacePart LoopingThread::Part(std::string what, int64_t needed) const {
  return RacePart{std::move(what), [this] { return steps(); }, needed};
}

}  // namespace qvrtest
