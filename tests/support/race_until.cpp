/*
 * Drives a test's side of a race between threads and words the outcome. RaceUntil alternates
 * between checking the goal, the other side's trouble and the time limit, and running one step on
 * the calling thread; WaitUntil only polls a condition.
 */
#include "tests/support/race_until.h"

#include <gtest/gtest.h>

#include <sstream>
#include <thread>

namespace qvrtest {

std::ostream& operator<<(std::ostream& out, const RaceResult& result) { return out << result.counts; }

RaceResult RaceUntil(const RaceGoal& goal, const std::function<void()>& step) {
  using Clock = std::chrono::steady_clock;
  const Clock::time_point start = Clock::now();
  // Counters may already be above zero, so progress is measured from these readings: a share that
  // stood at 40 and needs 5 is done at 45.
  std::vector<int64_t> first(goal.shares.size());
  for (size_t i = 0; i < goal.shares.size(); ++i) first[i] = goal.shares[i].count();
  auto done_of = [&](size_t i) { return goal.shares[i].count() - first[i]; };
  auto all_done = [&] {
    for (size_t i = 0; i < goal.shares.size(); ++i) {
      if (done_of(i) < goal.shares[i].needed) return false;
    }
    return true;
  };

  RaceResult result;
  std::string trouble;
  bool failed = false;
  for (;;) {
    // The goal is checked first, so a race already won counts as reached even if trouble or the
    // limit has come by then.
    if (result.own_steps >= goal.own_steps && all_done()) {
      result.reached = true;
      break;
    }
    // The other side's trouble before the limit: when both have come, the
    // trouble says why the race fell short.
    if (goal.other_side_trouble) {
      trouble = goal.other_side_trouble();
      if (!trouble.empty()) break;
    }
    // The limit is looked at only between steps; a step that blocks is not interrupted.
    if (Clock::now() - start >= goal.limit) break;
    step();
    // Counted before the failure check, so a step that failed is included in own_steps.
    ++result.own_steps;
    if (testing::Test::HasFatalFailure()) {
      failed = true;
      break;
    }
  }

  const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
  std::ostringstream counts;
  counts << "own steps " << result.own_steps << " of " << goal.own_steps;
  for (size_t i = 0; i < goal.shares.size(); ++i) {
    counts << "; " << goal.shares[i].what << " " << done_of(i) << " of " << goal.shares[i].needed;
  }
  counts.setf(std::ios::fixed);
  counts.precision(2);
  counts << "; in " << seconds << " s of "
         << std::chrono::duration_cast<std::chrono::duration<double>>(goal.limit).count() << " s";
  if (!trouble.empty()) counts << "; the other side stopped: " << trouble;
  if (failed) counts << "; a step failed";
  result.counts = counts.str();
  return result;
}

bool WaitUntil(const std::function<bool()>& done, std::chrono::milliseconds limit) {
  const auto end = std::chrono::steady_clock::now() + limit;
  while (!done()) {
    // One last question after the limit, since the condition may have come true while this thread
    // slept.
    if (std::chrono::steady_clock::now() >= end) return done();
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return true;
}

}  // namespace qvrtest
