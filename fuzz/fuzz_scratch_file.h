// A scratch file per fuzz process: the readers under test open files by
// name, so each input is written to disk first.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>

namespace qvrfuzz {

inline const std::string& ScratchFolder() {
  // Kept for the whole process (never destroyed), so the exit handler that
  // removes the folder can still read its name.
  static const std::string* folder = [] {
    std::random_device random;
    auto path = std::filesystem::temp_directory_path() / ("qvr-fuzz-" + std::to_string(random()));
    std::filesystem::create_directories(path);
    auto* name = new std::string(path.string());
    std::atexit([] {
      std::error_code ignored;
      std::filesystem::remove_all(ScratchFolder(), ignored);
    });
    return name;
  }();
  return *folder;
}

// Writes the input to ScratchFolder()/name and returns the full path.
inline std::string WriteScratch(const std::string& name, const uint8_t* data, size_t size) {
  std::string path = ScratchFolder() + "/" + name;
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  return path;
}

}  // namespace qvrfuzz
