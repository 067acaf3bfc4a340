// Output for machines without a sound card: a thread renders what a card
// would ask for, at a card's pace, and throws it away, so buffers play,
// notify and end as they would on a real device.
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/audio/audio_output.h"

namespace pf {

namespace {

class ClockedNullOutput : public AudioOutput {
 public:
  ~ClockedNullOutput() override {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      stop_ = true;
    }
    wake_.notify_all();
    if (thread_.joinable()) thread_.join();
  }

  bool Start(RenderCallback render) override {
    render_ = std::move(render);
    thread_ = std::thread([this] { Run(); });
    return true;
  }

 private:
  static constexpr size_t kPeriodFrames = 441;  // 10 ms

  void Run() {
    std::vector<int16_t> samples(kPeriodFrames * 2);
    auto next = std::chrono::steady_clock::now();
    std::unique_lock<std::mutex> lock(mutex_);
    while (!stop_) {
      lock.unlock();
      render_(samples.data(), kPeriodFrames);
      lock.lock();
      next += std::chrono::milliseconds(10);
      // After a stall (a debugger, a loaded machine) go on from now rather
      // than rendering the missed time in a burst.
      const auto now = std::chrono::steady_clock::now();
      if (next < now - std::chrono::milliseconds(100)) next = now;
      wake_.wait_until(lock, next, [this] { return stop_; });
    }
  }

  std::mutex mutex_;
  std::condition_variable wake_;
  bool stop_ = false;
  RenderCallback render_;
  std::thread thread_;
};

}  // namespace

std::unique_ptr<AudioOutput> OpenClockedNullOutput() { return std::make_unique<ClockedNullOutput>(); }

}  // namespace pf
