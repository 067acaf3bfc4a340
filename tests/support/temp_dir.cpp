#include "tests/support/temp_dir.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <stdexcept>

namespace qvrtest {

TempDir::TempDir() {
  std::string base = (std::filesystem::temp_directory_path() / "qvr-test-XXXXXX").string();
  if (!mkdtemp(base.data())) throw std::runtime_error("mkdtemp failed");
  path_ = base;
}

TempDir::~TempDir() {
  std::error_code ec;
  std::filesystem::remove_all(path_, ec);
}

std::string TempDir::Join(const std::string& relative) const { return path_ + "/" + relative; }

std::string TempDir::WriteFile(const std::string& relative, const std::string& bytes) const {
  std::filesystem::path full = Join(relative);
  std::filesystem::create_directories(full.parent_path());
  std::ofstream out(full, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  if (!out) throw std::runtime_error("cannot write " + full.string());
  return full.string();
}

std::string TempDir::ReadFile(const std::string& full_path) {
  // Read in blocks into room reserved for the file's size: desktop tests read
  // a whole screen capture many times a second, and a string stream would
  // copy each several times over.
  std::string bytes;
  std::error_code ec;
  const uintmax_t size = std::filesystem::file_size(full_path, ec);
  if (!ec) bytes.reserve(static_cast<size_t>(size));
  std::ifstream in(full_path, std::ios::binary);
  char block[1 << 16];
  while (in.read(block, sizeof(block)) || in.gcount() > 0) bytes.append(block, static_cast<size_t>(in.gcount()));
  return bytes;
}

}  // namespace qvrtest
