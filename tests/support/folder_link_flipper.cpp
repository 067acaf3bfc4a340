/*
 * A worker thread swaps a folder and a link over and over, while the test's thread looks, acts and
 * tallies what it met. The two sides share atomic counters, the stop flag and a trouble text
 * behind a mutex; the tallies of Look and Landed belong to the racing thread alone. Look comes
 * before each racing step, and Landed after it where landings are counted. The goals hold
 * functions that read this object, so it must outlive their use.
 */
#include "tests/support/folder_link_flipper.h"

#include <fcntl.h>
#include <stdio.h>

#include <cerrno>
#include <chrono>
#include <filesystem>
#include <system_error>

#include "tests/support/temp_dir.h"
#include "tests/support/working_folder.h"

namespace qvrtest {

FolderLinkFlipper::FolderLinkFlipper(std::string folder, std::string parked, std::string target, FlipFault fault)
    : folder_(std::move(folder)), parked_(std::move(parked)), target_(std::move(target)), fault_(std::move(fault)) {
  // Started in the body, once all the members that Run uses are set.
  thread_ = std::thread([this] { Run(); });
}

FolderLinkFlipper::FolderLinkFlipper(std::string folder, std::string parked, std::string target, FlipWay way)
    : folder_(std::move(folder)), parked_(std::move(parked)), target_(std::move(target)), way_(way) {
  thread_ = std::thread([this] { way_ == FlipWay::kInOneStep ? RunInOneStep() : Run(); });
}

FolderLinkFlipper::~FolderLinkFlipper() { Stop(); }

void FolderLinkFlipper::Stop() {
  stop_.store(true);
  // The joinable check lets the destructor call Stop again after the test already did.
  if (thread_.joinable()) thread_.join();
}

void FolderLinkFlipper::Fail(const std::string& what) {
  std::lock_guard<std::mutex> lock(trouble_mutex_);
  trouble_ = what;
}

std::string FolderLinkFlipper::trouble() const {
  std::lock_guard<std::mutex> lock(trouble_mutex_);
  return trouble_;
}

void FolderLinkFlipper::Run() {
  const auto end = std::chrono::steady_clock::now() + OtherSideLifetime(kRaceTimeLimit);
  // The flag and the time limit are checked only between whole flips, when the folder is at its
  // own name, so a stop never leaves the link in place.
  while (!stop_.load()) {
    if (std::chrono::steady_clock::now() >= end) return Fail("flipped for its whole time");
    if (!Take(FlipStep::kMoveAside)) return;
    link_number_.fetch_add(1);
    if (!Take(FlipStep::kMakeLink)) return;
    links_made_.fetch_add(1);
    if (!Take(FlipStep::kTakeLinkAway)) return;
    folder_number_.fetch_add(1);
    if (!Take(FlipStep::kMoveBack)) return;
    folders_put_back_.fetch_add(1);
  }
}

void FolderLinkFlipper::RunInOneStep() {
  namespace fs = std::filesystem;
  std::error_code ec;
  // The link is made once and parked; each exchange then swaps the two names, which both have to
  // exist.
  fs::create_directory_symlink(target_, parked_, ec);
  if (ec) return Fail("making the link: " + ec.message());
  const auto end = std::chrono::steady_clock::now() + OtherSideLifetime(kRaceTimeLimit);
  while (!stop_.load()) {
    if (std::chrono::steady_clock::now() >= end) {
      Fail("flipped for its whole time");
      // Leaves the loop rather than the method, so that the parked link is still removed below. A
      // failed Exchange may return directly because PutFolderBack has already dealt with the link.
      break;
    }
    link_number_.fetch_add(1);
    if (!Exchange("putting the link in the folder's place")) return;
    links_made_.fetch_add(1);
    folder_number_.fetch_add(1);
    if (!Exchange("putting the folder back")) return;
    folders_put_back_.fetch_add(1);
  }
  fs::remove(parked_, ec);
  if (ec) Fail("taking the link away: " + ec.message());
}

bool FolderLinkFlipper::Exchange(const char* what) {
  if (renameat2(AT_FDCWD, folder_.c_str(), AT_FDCWD, parked_.c_str(), RENAME_EXCHANGE) == 0) return true;
  // errno is turned into text before PutFolderBack runs, since its system calls may overwrite it.
  std::string trouble = std::string(what) + ": " + std::error_code(errno, std::generic_category()).message();
  const std::string left = PutFolderBack();
  if (!left.empty()) trouble += "; " + left;
  Fail(trouble);
  return false;
}

bool FolderLinkFlipper::Take(FlipStep step) {
  namespace fs = std::filesystem;
  // An injected fault skips the real call, so the disk stays as the step before left it and
  // PutFolderBack has a true half-done flip to undo.
  std::error_code ec = fault_ ? fault_(step) : std::error_code();
  const char* what = "";
  switch (step) {
    case FlipStep::kMoveAside:
      what = "moving the folder aside";
      if (!ec) fs::rename(folder_, parked_, ec);
      break;
    case FlipStep::kMakeLink:
      what = "making the link";
      if (!ec) fs::create_directory_symlink(target_, folder_, ec);
      break;
    case FlipStep::kTakeLinkAway:
      what = "taking the link away";
      if (!ec) fs::remove(folder_, ec);
      break;
    case FlipStep::kMoveBack:
      what = "moving the folder back";
      if (!ec) fs::rename(parked_, folder_, ec);
      break;
  }
  if (!ec) return true;
  std::string trouble = std::string(what) + ": " + ec.message();
  const std::string left = PutFolderBack();
  if (!left.empty()) trouble += "; " + left;
  Fail(trouble);
  return false;
}

std::string FolderLinkFlipper::PutFolderBack() {
  namespace fs = std::filesystem;
  std::error_code ec;
  if (way_ == FlipWay::kInOneStep) {
    // A link at the folder's name means the real folder is parked, so the names are exchanged back
    // before the link is removed.
    if (fs::symlink_status(folder_, ec).type() == fs::file_type::symlink &&
        renameat2(AT_FDCWD, folder_.c_str(), AT_FDCWD, parked_.c_str(), RENAME_EXCHANGE) != 0)
      return "the folder could not be put back: " + std::error_code(errno, std::generic_category()).message();
    // Removed only if it is a link, so a real folder still parked here is not touched.
    if (fs::symlink_status(parked_, ec).type() == fs::file_type::symlink) fs::remove(parked_, ec);
    return ec ? "the link could not be taken away: " + ec.message() : "";
  }
  // Goes by what stands on the disk, not by which step failed. After a failed kMakeLink there is
  // no link to remove, and the parked folder is simply renamed back.
  if (fs::symlink_status(folder_, ec).type() == fs::file_type::symlink) {
    fs::remove(folder_, ec);
    if (ec) return "the link could not be taken away: " + ec.message();
  }
  // Nothing is parked when the very first move failed, so there is nothing to bring back.
  if (!fs::exists(fs::symlink_status(parked_, ec))) return "";
  fs::rename(parked_, folder_, ec);
  if (ec) return "the folder could not be moved back: " + ec.message();
  return "";
}

void FolderLinkFlipper::Look() {
  namespace fs = std::filesystem;
  // The numbers are read on both sides of the status call, because only an unchanged number tells
  // which link or folder it saw. If link 3 is seen and the number is still 3, it counts once; a
  // second look at link 3 adds nothing, and a number that moved to 4 counts nothing.
  const int link_before = link_number_.load(), folder_before = folder_number_.load();
  std::error_code ec;
  const fs::file_type type = fs::symlink_status(folder_, ec).type();
  const bool same_link = link_number_.load() == link_before, same_folder = folder_number_.load() == folder_before;
  if (type == fs::file_type::symlink && same_link && link_before > last_link_seen_) {
    last_link_seen_ = link_before;
    ++links_seen_;
  }
  // An empty name or a failed status is no folder; a plain file does count, as the flipper may
  // swap one.
  const bool real = type != fs::file_type::symlink && type != fs::file_type::not_found && type != fs::file_type::none;
  // Both numbers start at 0, so the folder as it stood before the first flip does not count as put
  // back.
  if (real && same_folder && folder_before > last_folder_seen_) {
    last_folder_seen_ = folder_before;
    ++folders_seen_;
  }
  step_began_on_folder_ = real && same_folder && same_link;
  step_link_number_ = link_before;
}

void FolderLinkFlipper::Landed() {
  // A step that began at link number 5 and ends at 6 or more counts once, however many links came
  // between.
  if (step_began_on_folder_ && link_number_.load() > step_link_number_) ++links_landed_;
  // Cleared so that a second Landed without a new Look counts nothing.
  step_began_on_folder_ = false;
}

RaceGoal FolderLinkFlipper::GoalLanding(int64_t own_steps, int needed, int landed) const {
  RaceGoal goal = Goal(own_steps, needed);
  goal.shares.push_back(
      {"steps begun on the folder that met a link", [this] { return int64_t{links_landed_}; }, landed});
  return goal;
}

RaceGoal FolderLinkFlipper::Goal(int64_t own_steps, int needed) const {
  RaceGoal goal;
  goal.own_steps = own_steps;
  goal.shares = {{"links made", [this] { return int64_t{links_made()}; }, needed},
                 {"folders put back", [this] { return int64_t{folders_put_back()}; }, needed},
                 {"links met", [this] { return int64_t{links_seen_}; }, needed},
                 {"folders put back met", [this] { return int64_t{folders_seen_}; }, needed}};
  goal.other_side_trouble = [this] { return trouble(); };
  return goal;
}

RaceReads ReadWhileFolderLinkFlips(const TempDir& dir, int tries, const std::function<RaceRead()>& read) {
  RaceReads reads;
  WorkingFolder working;
  working.Enter(dir.Join("game"));
  {
    // This constructor flips in four steps, so a read may find the name empty; such a read gives
    // Nothing and adds to neither count.
    FolderLinkFlipper flipper(dir.Join("game/race"), dir.Join("game/parked"), dir.Join("outside"));
    reads.race = RaceUntil(flipper.Goal(tries, kFlipsToMeet), [&] {
      flipper.Look();
      const RaceRead got = read();
      if (got == RaceRead::Inside) ++reads.inside;
      if (got == RaceRead::Outside) ++reads.outside;
    });
    flipper.Stop();
  }
  working.Leave();
  return reads;
}

}  // namespace qvrtest
