// A resource resolver for tests of natives that read game files by
// category: scripts resolve as the script-task fixture keeps them
// ("SCRIPT/<name>.qns"), every other category keeps the name as it stands,
// so a test names its files by their path in the game folder.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include "script/natives_resource_path.h"

namespace qvrtest {

inline int32_t ResolveTableFilesForTests(const char* name, const char* category, char* destination, size_t capacity) {
  std::string path = name;
  if (std::strcmp(category, "qns") == 0 && path.find_first_of("/\\") == std::string::npos) {
    if (path.find('.') == std::string::npos) path += ".qns";
    path = "SCRIPT/" + path;
  }
  if (path.empty() || path.size() + 1 > capacity) return 0;
  std::memcpy(destination, path.c_str(), path.size() + 1);
  return 1;
}

}  // namespace qvrtest
