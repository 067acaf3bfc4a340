/*
 * Keeps the followers and makes them catch up one after another under one mutex.
 */
#include "platform/movie/movie_pace.h"

#include <algorithm>

namespace pf {

bool MoviePace::Settle(std::chrono::milliseconds timeout) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  // Held throughout, so that no follower goes while it catches up.
  std::lock_guard<std::mutex> lock(mutex_);
  bool all = true;
  // CatchUp stands left of && so that it still runs after an earlier follower failed; all share
  // one deadline, so a slow one leaves the rest less time.
  for (Follower* follower : followers_) all = follower->CatchUp(deadline) && all;
  return all;
}

void MoviePace::Follow(Follower* follower) {
  std::lock_guard<std::mutex> lock(mutex_);
  followers_.push_back(follower);
}

void MoviePace::Unfollow(Follower* follower) {
  std::lock_guard<std::mutex> lock(mutex_);
  followers_.erase(std::remove(followers_.begin(), followers_.end(), follower), followers_.end());
}

}  // namespace pf
