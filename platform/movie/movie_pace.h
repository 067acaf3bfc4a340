// The time of movies moved by hand. Whoever stands in for the sound card
// (renders the mixer itself) or moves a movie's clock itself, as a test
// does, lets the players catch up before each move: then the pictures shown
// and the sound mixed depend only on the movie's own time, and never on how
// soon the machine ran a player's worker. A player given a pace follows it
// while it lives.
#pragma once

#include <chrono>
#include <mutex>
#include <vector>

namespace pf {

class MoviePace {
 public:
  class Follower {
   public:
    virtual ~Follower() = default;
    // Returns once the player has shown every picture its clock has made
    // due and decoded as far ahead as it may, for the clock as it stands at
    // the call; false when `deadline` passed first.
    virtual bool CatchUp(std::chrono::steady_clock::time_point deadline) = 0;
  };

  // Lets every follower catch up; false when one did not within `timeout`.
  bool Settle(std::chrono::milliseconds timeout);

  void Follow(Follower* follower);
  // Once this returns no Settle is inside the follower's CatchUp.
  void Unfollow(Follower* follower);

 private:
  std::mutex mutex_;
  std::vector<Follower*> followers_;
};

}  // namespace pf
