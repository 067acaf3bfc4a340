// A folder that another thread keeps turning into a link to somewhere else
// and back, for tests of writers that must never follow such a swap.
#pragma once

#include <atomic>
#include <functional>
#include <string>
#include <thread>

namespace qvrtest {

class TempDir;

class FolderLinkFlipper {
 public:
  // `folder` must be a real folder. Until Stop, a thread of its own moves it
  // aside to `parked` and puts a link to `target` in its place, then takes
  // the link away and moves the folder back, over and over; at most
  // `max_flips` times, so that the thread's work stays bounded even if the
  // test never stops it early.
  FolderLinkFlipper(std::string folder, std::string parked, std::string target, int max_flips);
  ~FolderLinkFlipper();
  FolderLinkFlipper(const FolderLinkFlipper&) = delete;
  FolderLinkFlipper& operator=(const FolderLinkFlipper&) = delete;

  // Stops the thread and leaves the real folder at its own name.
  void Stop();
  // How many times the link stood in the folder's place.
  int links_made() const { return links_made_.load(); }

 private:
  void Run(int max_flips);

  std::string folder_, parked_, target_;
  std::atomic<bool> stop_{false};
  std::atomic<int> links_made_{0};
  std::thread thread_;
};

// What one read gave while the link raced it: nothing, the inside file or
// the outside one.
enum class RaceRead { Nothing, Inside, Outside };

struct RaceReads {
  int inside = 0;
  int outside = 0;
  int links_made = 0;
};

// Calls `read` `tries` times with dir/game as the working folder while
// another thread keeps swapping dir/game/race for a link to dir/outside,
// and counts what the reads gave. The race folder is back in place after.
RaceReads ReadWhileFolderLinkFlips(const TempDir& dir, int tries, const std::function<RaceRead()>& read);

}  // namespace qvrtest
