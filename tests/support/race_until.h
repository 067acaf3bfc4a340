// A test that races another thread goes on until that thread has done its
// part of the race a set number of times, not for a count of its own steps:
// on a busy or single core the other thread may not have run at all by the
// time the test's own steps are done. The race is bounded by a generous
// time, and when the other side falls short the test says how far each side
// got.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

namespace qvrtest {

// Far more than any race of the tests needs on a loaded machine: one that
// has not happened by then is a fault, not a slow run.
inline constexpr std::chrono::seconds kRaceTimeLimit{60};

// The other side of a race with this limit keeps going for three quarters
// of it at most, and counts as stuck once a step of it has not come back in
// half of it: fractions of the race's own limit, so that the trouble reaches
// the race, which stops at once and says why, before the race runs out.
constexpr std::chrono::milliseconds OtherSideLifetime(std::chrono::milliseconds race_limit) {
  return race_limit * 3 / 4;
}
constexpr std::chrono::milliseconds OtherSideStuckAfter(std::chrono::milliseconds race_limit) { return race_limit / 2; }

// One share of the race: a thing the other side does, as the test's side sees it: `count` says
// how many times so far (it is read between the test's steps, on the test's
// thread), and the race goes on until it has grown by `needed` since the
// test's first step.
struct RaceShare {
  std::string what;
  std::function<int64_t()> count;
  int64_t needed = 1;
};

struct RaceGoal {
  // The test's own steps, at least.
  int64_t own_steps = 1;
  std::vector<RaceShare> shares;
  std::chrono::milliseconds limit = kRaceTimeLimit;
  // Said when the other side can do no more (it met an error, or ended): the
  // race stops at once rather than wait out the limit.
  std::function<std::string()> other_side_trouble;
};

struct RaceResult {
  // Every part reached its count and the test's side made its own steps.
  bool reached = false;
  int64_t own_steps = 0;
  // How far each side got, and in what time, for the failure message.
  std::string counts;
};

std::ostream& operator<<(std::ostream& out, const RaceResult& result);

// Calls `step` over and over on this thread until the goal is reached or
// its limit has passed. A step that fails fatally (ASSERT_...) ends the race
// there, unreached.
RaceResult RaceUntil(const RaceGoal& goal, const std::function<void()>& step);

// Waits, bounded by `limit`, until `done` answers true, asking it every
// millisecond or so; true when it did.
bool WaitUntil(const std::function<bool()>& done, std::chrono::milliseconds limit = kRaceTimeLimit);

}  // namespace qvrtest
