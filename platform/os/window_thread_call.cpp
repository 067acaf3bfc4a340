#include "platform/os/window_thread_call.h"

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>

namespace pf {

namespace {

// Held while a job is posted, so clearing the poster waits for a post under
// way to end.
std::mutex g_window_thread_mutex;
WindowThreadPoster g_window_thread_poster;
std::thread::id g_window_thread_id;

// One call's job. The window thread may come to it after the caller gave up
// waiting and returned: it then finds the job withdrawn and leaves the
// caller's `work`, which may be gone, alone.
struct WindowThreadJob {
  enum class State { kQueued, kRunning, kDone, kWithdrawn };

  std::mutex mutex;
  std::condition_variable changed;
  State state = State::kQueued;
  const std::function<void()>* work = nullptr;  // valid until withdrawn or done

  void RunOnWindowThread() {
    const std::function<void()>* taken = nullptr;
    {
      std::lock_guard<std::mutex> lock(mutex);
      if (state != State::kQueued) return;
      state = State::kRunning;
      taken = work;
    }
    changed.notify_all();
    (*taken)();
    {
      std::lock_guard<std::mutex> lock(mutex);
      state = State::kDone;
      work = nullptr;
    }
    changed.notify_all();
  }
};

}  // namespace

void SetWindowThreadPoster(WindowThreadPoster poster) {
  std::lock_guard<std::mutex> lock(g_window_thread_mutex);
  g_window_thread_poster = std::move(poster);
  g_window_thread_id = g_window_thread_poster ? std::this_thread::get_id() : std::thread::id();
}

bool RunOnWindowThread(const std::function<void()>& work, uint32_t take_up_limit_ms) {
  auto job = std::make_shared<WindowThreadJob>();
  job->work = &work;
  {
    std::unique_lock<std::mutex> lock(g_window_thread_mutex);
    if (!g_window_thread_poster || g_window_thread_id == std::this_thread::get_id()) {
      lock.unlock();
      work();
      return true;
    }
    g_window_thread_poster([job] { job->RunOnWindowThread(); });
  }
  std::unique_lock<std::mutex> lock(job->mutex);
  const bool taken_up = job->changed.wait_for(lock, std::chrono::milliseconds(take_up_limit_ms),
                                              [&] { return job->state != WindowThreadJob::State::kQueued; });
  if (!taken_up) {
    job->state = WindowThreadJob::State::kWithdrawn;
    job->work = nullptr;
    return false;
  }
  job->changed.wait(lock, [&] { return job->state == WindowThreadJob::State::kDone; });
  return true;
}

}  // namespace pf
