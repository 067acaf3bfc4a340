// Row-band parallelism for large draws: the rows of a target are split into
// bands and each band runs the whole draw for its rows only, so every pixel is
// written by one thread in draw order and the result does not depend on the
// number of threads.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace pf {

class RowBandPool {
 public:
  // threads: total bands including the caller's own (1 = no helper threads).
  explicit RowBandPool(int threads);
  ~RowBandPool();
  RowBandPool(const RowBandPool&) = delete;
  RowBandPool& operator=(const RowBandPool&) = delete;

  int Threads() const { return static_cast<int>(helpers_.size()) + 1; }
  // Runs fn(row_begin, row_end) over [top, bottom) in bands and returns when all are done.
  void Run(int32_t top, int32_t bottom, const std::function<void(int32_t, int32_t)>& fn);

 private:
  void HelperLoop(int index);

  std::vector<std::thread> helpers_;
  std::mutex mutex_;
  std::condition_variable wake_;
  std::condition_variable done_;
  const std::function<void(int32_t, int32_t)>* job_ = nullptr;
  int32_t top_ = 0;
  int32_t bottom_ = 0;
  uint64_t generation_ = 0;
  int pending_ = 0;
  bool stop_ = false;
};

}  // namespace pf
