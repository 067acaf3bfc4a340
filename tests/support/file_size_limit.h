// Makes every write past a size fail (as on a full disk) for the length of a
// test: the process's file-size limit is lowered and the signal it would
// raise is ignored, so writes return an error instead.
#pragma once

#include <cstdint>

namespace qvrtest {

class ScopedFileSizeLimit {
 public:
  explicit ScopedFileSizeLimit(uint64_t max_bytes);
  ~ScopedFileSizeLimit();
  ScopedFileSizeLimit(const ScopedFileSizeLimit&) = delete;
  ScopedFileSizeLimit& operator=(const ScopedFileSizeLimit&) = delete;

 private:
  uint64_t saved_soft_;
  void (*saved_handler_)(int);
};

}  // namespace qvrtest
