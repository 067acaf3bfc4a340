// The repository's own sources, read by the checks that keep its rules:
// every .h and .cpp below the engine, test, benchmark, fuzz and demo folders.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace qvrtest {

struct SourceFile {
  std::string path;  // relative to the repository root, with '/'
  std::string text;
};

// The folders the checks read, relative to the repository root.
const std::vector<std::string>& SourceFolders();

// Every source file below the folders, sorted by path.
std::vector<SourceFile> ReadSourceTree();

}  // namespace qvrtest
