/*
 * Polls a condition up to 501 times, running a step and sleeping 10 ms after each failed check.
 */
#include "tests/tools/debug_tool_fixture.h"

#include <chrono>
#include <thread>

namespace qvrtest {

bool RunUntil(const std::function<bool()>& done, const std::function<void()>& step) {
  for (int i = 0; i < 500; ++i) {
    if (done()) return true;
    step();
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return done();
}

}  // namespace qvrtest
