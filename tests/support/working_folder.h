// The folder a test runs in, as the engine runs in its game's folder: Enter
// makes the folder and goes into it, Leave goes back to where the test was.
#pragma once

#include <filesystem>
#include <string>

namespace qvrtest {

class WorkingFolder {
 public:
  void Enter(const std::string& path) {
    std::filesystem::create_directories(path);
    previous_ = std::filesystem::current_path();
    std::filesystem::current_path(path);
  }
  void Leave() { std::filesystem::current_path(previous_); }

 private:
  std::filesystem::path previous_;
};

}  // namespace qvrtest
