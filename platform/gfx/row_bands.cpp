/*
 * Splits a row range between the calling thread and parked helper threads, then waits until every
 * band is finished. One job slot guarded by the mutex is shared by all, so calls to Run must not
 * overlap.
 */
#include "platform/gfx/row_bands.h"

namespace pf {

namespace {
void Band(int32_t top, int32_t bottom, int index, int count, int32_t* b, int32_t* e) {
  // Widened so the product cannot overflow. Ten rows in three bands give [0,3), [3,6) and [6,10),
  // without gaps.
  int64_t rows = bottom - top;
  *b = top + static_cast<int32_t>(rows * index / count);
  *e = top + static_cast<int32_t>(rows * (index + 1) / count);
}
}  // namespace

RowBandPool::RowBandPool(int threads) {
  // Index 0 is the caller's band.
  for (int i = 1; i < threads; ++i) helpers_.emplace_back([this, i] { HelperLoop(i); });
}

RowBandPool::~RowBandPool() {
  {
    std::lock_guard lock(mutex_);
    stop_ = true;
  }
  wake_.notify_all();
  for (std::thread& t : helpers_) t.join();
}

void RowBandPool::Run(int32_t top, int32_t bottom, const std::function<void(int32_t, int32_t)>& fn) {
  // With four threads, 7 rows run inline and 8 are split.
  if (helpers_.empty() || bottom - top < 2 * Threads()) {
    fn(top, bottom);
    return;
  }
  {
    std::lock_guard lock(mutex_);
    // Borrowed pointer, valid because Run outwaits the helpers.
    job_ = &fn;
    top_ = top;
    bottom_ = bottom;
    pending_ = static_cast<int>(helpers_.size());
    ++generation_;
  }
  wake_.notify_all();
  int32_t b, e;
  Band(top, bottom, 0, Threads(), &b, &e);
  fn(b, e);
  std::unique_lock lock(mutex_);
  done_.wait(lock, [this] { return pending_ == 0; });
  job_ = nullptr;
}

void RowBandPool::HelperLoop(int index) {
  uint64_t seen = 0;
  for (;;) {
    const std::function<void(int32_t, int32_t)>* job;
    int32_t b, e;
    {
      std::unique_lock lock(mutex_);
      // The generation number stops a helper from running one job twice.
      wake_.wait(lock, [&] { return stop_ || generation_ != seen; });
      if (stop_) return;
      seen = generation_;
      job = job_;
      Band(top_, bottom_, index, Threads(), &b, &e);
    }
    (*job)(b, e);
    {
      std::lock_guard lock(mutex_);
      if (--pending_ == 0) done_.notify_one();
    }
  }
}

}  // namespace pf
