#include "tests/source/source_tree.h"

#include <algorithm>
#include <fstream>
#include <sstream>

#ifndef QVR_SOURCE_DIR
#error "the source checks need QVR_SOURCE_DIR, the repository root"
#endif

namespace qvrtest {

const std::vector<std::string>& SourceFolders() {
  static const std::vector<std::string> kFolders = {"platform",  "core",    "graphics", "task", "script", "uiscript",
                                                    "sound",     "model3d", "mahjong",  "net",  "tools",  "app",
                                                    "authoring", "tests",   "bench",    "fuzz", "demo"};
  return kFolders;
}

std::vector<SourceFile> ReadSourceTree() {
  namespace fs = std::filesystem;
  const fs::path root = QVR_SOURCE_DIR;
  std::vector<SourceFile> files;
  for (const std::string& folder : SourceFolders()) {
    if (!fs::is_directory(root / folder)) continue;
    for (const auto& entry : fs::recursive_directory_iterator(root / folder)) {
      const std::string extension = entry.path().extension().string();
      if (!entry.is_regular_file() || (extension != ".h" && extension != ".cpp")) continue;
      std::ifstream in(entry.path(), std::ios::binary);
      std::stringstream text;
      text << in.rdbuf();
      files.push_back({fs::relative(entry.path(), root).generic_string(), text.str()});
    }
  }
  std::sort(files.begin(), files.end(), [](const SourceFile& a, const SourceFile& b) { return a.path < b.path; });
  return files;
}

}  // namespace qvrtest
