#include "core/save_folder_name.h"

#include <cstddef>
#include <vector>

#include "platform/os/fs_path.h"

namespace qn {

bool SaveFolderBelowRoot(std::string_view name, std::string_view root, std::string& below, std::string& why) {
  below.clear();
  why.clear();
  std::string name_linux, root_linux;
  if (!pf::GamePathToLinux(name, name_linux) || !pf::GamePathToLinux(root, root_linux) || root_linux.empty() ||
      root_linux.front() != '/') {
    why = "it is no folder name";
    return false;
  }
  std::vector<std::string_view> parts = pf::LinuxPathComponents(name_linux);
  if (!name_linux.empty() && name_linux.front() == '/') {
    const std::vector<std::string_view> root_parts = pf::LinuxPathComponents(root_linux);
    bool beneath = parts.size() >= root_parts.size();
    for (size_t i = 0; beneath && i < root_parts.size(); ++i) beneath = parts[i] == root_parts[i];
    if (!beneath) {
      why = "it is an absolute name";
      return false;
    }
    parts.erase(parts.begin(), parts.begin() + static_cast<std::ptrdiff_t>(root_parts.size()));
  }
  std::string joined;
  for (std::string_view part : parts) {
    if (part == "..") {
      why = "it climbs with \"..\"";
      return false;
    }
    if (!joined.empty()) joined += '/';
    joined.append(part);
  }
  if (joined.empty()) {
    why = "it names the root of every game's save folders itself";
    return false;
  }
  std::string sjis;
  if (!pf::LinuxPathToGame(joined, sjis)) {
    why = "it is no folder name";
    return false;
  }
  for (char& c : sjis) {
    if (c == '/') c = '\\';
  }
  below = std::move(sjis);
  return true;
}

}  // namespace qn
