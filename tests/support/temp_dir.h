// A scratch folder for one test, removed with everything in it afterwards.
#pragma once

#include <string>

namespace qvrtest {

class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  const std::string& path() const { return path_; }
  // path() + "/" + relative
  std::string Join(const std::string& relative) const;
  // Writes a file (creating its folders) and returns its full path.
  std::string WriteFile(const std::string& relative, const std::string& bytes) const;
  static std::string ReadFile(const std::string& full_path);

 private:
  std::string path_;
};

}  // namespace qvrtest
