#include "tests/support/folder_link_flipper.h"

#include <filesystem>
#include <system_error>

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

}  // namespace qvrtest
