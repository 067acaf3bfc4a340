/*
 * Lowers only the soft RLIMIT_FSIZE and restores the saved limit and signal handler on
 * destruction.
 */
#include "tests/support/file_size_limit.h"

#include <sys/resource.h>

#include <csignal>
#include <stdexcept>

namespace qvrtest {

ScopedFileSizeLimit::ScopedFileSizeLimit(uint64_t max_bytes) {
  rlimit limit{};
  if (getrlimit(RLIMIT_FSIZE, &limit) != 0) throw std::runtime_error("getrlimit failed");
  saved_soft_ = limit.rlim_cur;
  // The signal's default action ends the process, so it is ignored before the limit drops.
  saved_handler_ = std::signal(SIGXFSZ, SIG_IGN);
  limit.rlim_cur = max_bytes;
  if (setrlimit(RLIMIT_FSIZE, &limit) != 0) throw std::runtime_error("setrlimit failed");
}

ScopedFileSizeLimit::~ScopedFileSizeLimit() {
  rlimit limit{};
  getrlimit(RLIMIT_FSIZE, &limit);
  limit.rlim_cur = saved_soft_;
  setrlimit(RLIMIT_FSIZE, &limit);
  std::signal(SIGXFSZ, saved_handler_);
}

}  // namespace qvrtest
