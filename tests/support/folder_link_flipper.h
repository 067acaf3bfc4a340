// A folder (or a file) that another thread keeps turning into a link to
// somewhere else and back, for tests of readers and writers that must never
// follow such a swap.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <system_error>
#include <thread>

#include "tests/support/race_until.h"

namespace qvrtest {

class TempDir;

// The steps of one flip, in their order.
enum class FlipStep { kMoveAside, kMakeLink, kTakeLinkAway, kMoveBack };

// For a test of the flipper's own failures: asked before each step, an error
// it answers stands for that step's failure.
using FlipFault = std::function<std::error_code(FlipStep)>;

// How the folder and the link take each other's place: in the four steps
// above, between which the name stands empty for a moment, or in one step
// (the system exchanges the two names at once), so that the name always
// holds the folder or the link: for a side that makes a folder it finds
// missing, which would otherwise make one in the empty moment.
enum class FlipWay { kInSteps, kInOneStep };

class FolderLinkFlipper {
 public:
  // `folder` must be a real folder (or file). Until Stop, a thread of its own
  // moves it aside to `parked` and puts a link to `target` in its place, then
  // takes the link away and moves the folder back, over and over; for
  // OtherSideLifetime of the race's time limit at most, so that its work
  // stays bounded even if the test never stops it. A step that fails stops
  // the flips: the link is taken away and the folder put back at its own
  // name, and trouble() says which step failed.
  FolderLinkFlipper(std::string folder, std::string parked, std::string target, FlipFault fault = nullptr);
  // In one step: the link waits at `parked` while the folder stands at its
  // own name, and the folder there while the link stands in its place.
  FolderLinkFlipper(std::string folder, std::string parked, std::string target, FlipWay way);
  ~FolderLinkFlipper();
  FolderLinkFlipper(const FolderLinkFlipper&) = delete;
  FolderLinkFlipper& operator=(const FolderLinkFlipper&) = delete;

  // Stops the thread and leaves the real folder at its own name.
  void Stop();

  // Looks at what stands at the folder's name now; the racing side calls it
  // before each of its reads or writes. Each link and each folder put back
  // is counted the first time a look finds it there: the race has reached
  // the reads or writes only once they have met both, many times over.
  void Look();
  // Called after each read or write: counts a step that began on the folder
  // and saw a link made before it ended, the one way a check made on the
  // folder can be followed by a use through the link.
  void Landed();
  int links_seen() const { return links_seen_; }
  int links_landed() const { return links_landed_; }
  int folders_seen() const { return folders_seen_; }

  // How many times the link stood in the folder's place, and the folder
  // went back to its own name, whether or not a look saw it.
  int links_made() const { return links_made_.load(); }
  int folders_put_back() const { return folders_put_back_.load(); }
  // Why the thread stopped flipping before it was told to ("" while it
  // flips or once it was stopped).
  std::string trouble() const;

  // A race goal of `own_steps` steps at least, and `needed` links and
  // folders put back seen by the looks.
  RaceGoal Goal(int64_t own_steps, int needed) const;
  // The same, and also `landed` steps that began on the folder and met a
  // link before they ended (Landed after each step): a way that checks the
  // folder several times before it uses it leaves a link only a short gap
  // to land in, which a few such steps may all miss.
  RaceGoal GoalLanding(int64_t own_steps, int needed, int landed) const;

 private:
  void Run();
  void RunInOneStep();
  // Exchanges the folder's name and the parked name; false, with the folder
  // put back and the trouble noted, when it failed.
  bool Exchange(const char* what);
  // Carries out one step; false, with the folder put back and the trouble
  // noted, when it failed.
  bool Take(FlipStep step);
  // Takes a link at the folder's name away and moves the parked folder back;
  // "" when the folder stands at its own name again, else what stood in the
  // way.
  std::string PutFolderBack();
  void Fail(const std::string& what);

  std::string folder_, parked_, target_;
  FlipFault fault_;
  FlipWay way_ = FlipWay::kInSteps;
  std::atomic<bool> stop_{false};
  // Numbered before each is made, so that a look that finds a link (or the
  // folder) with the number unchanged around it knows which one it saw.
  std::atomic<int> link_number_{0};
  std::atomic<int> folder_number_{0};
  std::atomic<int> links_made_{0};
  std::atomic<int> folders_put_back_{0};
  mutable std::mutex trouble_mutex_;
  std::string trouble_;
  // The racing side's own.
  int links_seen_ = 0, folders_seen_ = 0, links_landed_ = 0;
  // At the last look: the folder stood at its name, and the link number.
  bool step_began_on_folder_ = false;
  int step_link_number_ = 0;
  int last_link_seen_ = 0, last_folder_seen_ = 0;
  std::thread thread_;
};

// What one read gave while the link raced it: nothing, the inside file or
// the outside one.
enum class RaceRead { Nothing, Inside, Outside };

struct RaceReads {
  int inside = 0;
  int outside = 0;
  RaceResult race;
};

// How many links, and folders put back, the reads of a race must meet.
inline constexpr int kFlipsToMeet = 20;
// How many steps that began on the folder must see a link made before they
// end, where a way's checks leave the link a short gap to land in.
inline constexpr int kLinksToLand = 150;

// Calls `read` at least `tries` times, and until the reads have met
// kFlipsToMeet links and folders put back, with dir/game as the working
// folder while another thread keeps swapping dir/game/race for a link to
// dir/outside; counts what the reads gave. The race folder is back in place
// after.
RaceReads ReadWhileFolderLinkFlips(const TempDir& dir, int tries, const std::function<RaceRead()>& read);

}  // namespace qvrtest
