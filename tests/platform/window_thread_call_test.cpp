// Work handed to the window thread: it runs there, the caller sees its
// result, and a caller never waits on a thread that is not there, that is
// itself, or that does not come to the work.
#include "platform/os/window_thread_call.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <future>
#include <mutex>
#include <thread>

namespace {

using pf::RunOnWindowThread;

// A window thread as the window server is one: it sets the poster on
// itself, runs posted jobs in turn, and clears the poster before it ends.
// Held, it takes jobs but runs none until released.
class StandInWindowThread {
 public:
  explicit StandInWindowThread(bool held = false) : held_(held) {
    std::promise<std::thread::id> started;
    auto id = started.get_future();
    thread_ = std::thread([this, &started] {
      pf::SetWindowThreadPoster([this](std::function<void()> job) {
        std::lock_guard<std::mutex> lock(mutex_);
        jobs_.push_back(std::move(job));
        changed_.notify_all();
      });
      started.set_value(std::this_thread::get_id());
      Serve();
    });
    id_ = id.get();
  }

  ~StandInWindowThread() {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      stopping_ = true;
      held_ = false;
    }
    changed_.notify_all();
    thread_.join();
  }

  std::thread::id id() const { return id_; }

  void Release() {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      held_ = false;
    }
    changed_.notify_all();
  }

  // Returns once every job posted so far has run.
  void Drain() {
    std::promise<void> reached;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      jobs_.push_back([&reached] { reached.set_value(); });
    }
    changed_.notify_all();
    reached.get_future().wait();
  }

 private:
  void Serve() {
    std::unique_lock<std::mutex> lock(mutex_);
    for (;;) {
      changed_.wait(lock, [this] { return stopping_ || (!held_ && !jobs_.empty()); });
      if (stopping_) break;
      std::function<void()> job = std::move(jobs_.front());
      jobs_.pop_front();
      lock.unlock();
      job();
      lock.lock();
    }
    lock.unlock();
    // As the server does: no more posts, then what was posted still runs.
    pf::SetWindowThreadPoster(nullptr);
    lock.lock();
    while (!jobs_.empty()) {
      std::function<void()> job = std::move(jobs_.front());
      jobs_.pop_front();
      lock.unlock();
      job();
      lock.lock();
    }
  }

  std::thread thread_;
  std::thread::id id_;
  std::mutex mutex_;
  std::condition_variable changed_;
  std::deque<std::function<void()>> jobs_;
  bool held_;
  bool stopping_ = false;
};

TEST(WindowThreadCall, WithoutAWindowThreadTheWorkRunsInPlace) {
  std::thread::id ran_on;
  EXPECT_TRUE(RunOnWindowThread([&] { ran_on = std::this_thread::get_id(); }));
  EXPECT_EQ(ran_on, std::this_thread::get_id());
}

TEST(WindowThreadCall, TheWorkRunsOnTheWindowThreadAndTheCallerSeesItsResult) {
  StandInWindowThread window;
  std::thread::id ran_on;
  int result = 0;
  EXPECT_TRUE(RunOnWindowThread([&] {
    ran_on = std::this_thread::get_id();
    result = 42;
  }));
  EXPECT_EQ(ran_on, window.id());
  EXPECT_EQ(result, 42);
}

TEST(WindowThreadCall, OnTheWindowThreadItselfTheWorkRunsInPlace) {
  StandInWindowThread window;
  bool inner_ran = false;
  std::thread::id inner_on;
  bool inner_call = false;
  ASSERT_TRUE(RunOnWindowThread([&] {
    // Posting it would wait on this very thread until the limit.
    inner_call = RunOnWindowThread(
        [&] {
          inner_ran = true;
          inner_on = std::this_thread::get_id();
        },
        1);
  }));
  EXPECT_TRUE(inner_call);
  EXPECT_TRUE(inner_ran);
  EXPECT_EQ(inner_on, window.id());
}

TEST(WindowThreadCall, WorkTheWindowThreadDoesNotComeToIsWithdrawnAndNeverRuns) {
  StandInWindowThread window(/*held=*/true);
  std::atomic<int> runs{0};
  {
    // The work and what it writes go out of scope with the call: the late
    // job must not touch them.
    int local = 0;
    const std::function<void()> work = [&] {
      local = 1;
      ++runs;
    };
    EXPECT_FALSE(RunOnWindowThread(work, 50));
    EXPECT_EQ(local, 0);
  }
  window.Release();
  window.Drain();
  EXPECT_EQ(runs.load(), 0);
}

TEST(WindowThreadCall, WorkTakenUpIsWaitedForHoweverLongItRuns) {
  StandInWindowThread window;
  bool finished = false;
  EXPECT_TRUE(RunOnWindowThread(
      [&] {
        // Runs on well past the take-up limit: the caller's data must stay
        // until it is done.
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        finished = true;
      },
      20));
  EXPECT_TRUE(finished);
}

TEST(WindowThreadCall, OnceTheWindowThreadHasEndedTheWorkRunsInPlace) {
  { StandInWindowThread window; }
  std::thread::id ran_on;
  EXPECT_TRUE(RunOnWindowThread([&] { ran_on = std::this_thread::get_id(); }, 50));
  EXPECT_EQ(ran_on, std::this_thread::get_id());
}

}  // namespace
