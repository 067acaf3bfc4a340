#include "tests/support/folder_link_flipper.h"

#include <filesystem>
#include <system_error>

#include "tests/support/temp_dir.h"
#include "tests/support/working_folder.h"

namespace qvrtest {

FolderLinkFlipper::FolderLinkFlipper(std::string folder, std::string parked, std::string target, int max_flips)
    : folder_(std::move(folder)), parked_(std::move(parked)), target_(std::move(target)) {
  thread_ = std::thread([this, max_flips] { Run(max_flips); });
}

FolderLinkFlipper::~FolderLinkFlipper() { Stop(); }

void FolderLinkFlipper::Stop() {
  stop_.store(true);
  if (thread_.joinable()) thread_.join();
}

void FolderLinkFlipper::Run(int max_flips) {
  namespace fs = std::filesystem;
  std::error_code ec;
  for (int flip = 0; flip < max_flips && !stop_.load(); ++flip) {
    fs::rename(folder_, parked_, ec);
    if (ec) break;
    fs::create_directory_symlink(target_, folder_, ec);
    if (!ec) links_made_.fetch_add(1);
    fs::remove(folder_, ec);
    fs::rename(parked_, folder_, ec);
    if (ec) break;
  }
}

RaceReads ReadWhileFolderLinkFlips(const TempDir& dir, int tries, const std::function<RaceRead()>& read) {
  RaceReads reads;
  WorkingFolder working;
  working.Enter(dir.Join("game"));
  {
    FolderLinkFlipper flipper(dir.Join("game/race"), dir.Join("game/parked"), dir.Join("outside"), 10 * tries);
    for (int i = 0; i < tries; ++i) {
      const RaceRead got = read();
      if (got == RaceRead::Inside) ++reads.inside;
      if (got == RaceRead::Outside) ++reads.outside;
    }
    flipper.Stop();
    reads.links_made = flipper.links_made();
  }
  working.Leave();
  return reads;
}

}  // namespace qvrtest
