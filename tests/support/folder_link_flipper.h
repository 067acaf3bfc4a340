// A folder that another thread keeps turning into a link to somewhere else
// and back, for tests of writers that must never follow such a swap.
#pragma once

#include <atomic>
#include <string>
#include <thread>

namespace qvrtest {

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

}  // namespace qvrtest
