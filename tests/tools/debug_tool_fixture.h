// What the debug tools' task tests share: a game folder of their own as the
// current folder (with a "scene" category whose folder holds scene files),
// the user's registry in a scratch home, and waits, bounded, for what a
// tool's dialog thread does.
#pragma once

#include <cstring>
#include <filesystem>
#include <functional>
#include <string>

#include "core/file_manager.h"
#include "core/file_manager_config.h"
#include "tests/support/scoped_env.h"
#include "tests/support/temp_dir.h"

namespace qvrtest {

// The one resource category the tools look up: "scene", in the folder scene/.
class SceneCategoryConfig : public qnFileManagerConfig {
 public:
  SceneCategoryConfig() {
    std::strcpy(category_.int_, "scene.int");
    std::strcpy(category_.ext, "vls");
    std::strcpy(category_.dir, "scene");
    std::strcpy(category_.name, "scene");
  }
  std::string GetGameCode() const override { return "GAME"; }
  int FindResourceCategory(const char* name, const char*) const override {
    return std::string(name) == "scene" ? 0 : -1;
  }
  const qnResourceCategory* GetResourceCategory(int index) const override { return index == 0 ? &category_ : nullptr; }

 private:
  qnResourceCategory category_ = {};
};

class DebugToolGame {
 public:
  DebugToolGame() {
    StubXdgEnvironment(env_, dir.path());
    std::filesystem::create_directories(dir.Join("game/scene"));
    previous_ = std::filesystem::current_path();
    std::filesystem::current_path(dir.Join("game"));
    files.SetConfig(&config_);
    files.Mount("scene.int", "vls", "scene", nullptr);
  }
  ~DebugToolGame() {
    files.SetConfig(nullptr);
    std::filesystem::current_path(previous_);
  }
  void Write(const std::string& name, const std::string& bytes) { dir.WriteFile("game/" + name, bytes); }

  TempDir dir;
  qnFileManager files;

 private:
  ScopedEnv env_;
  SceneCategoryConfig config_;
  std::filesystem::path previous_;
};

// Runs `step` (a frame of the tree, say) until `done` holds, at most about
// five seconds; whether it held.
bool RunUntil(
    const std::function<bool()>& done, const std::function<void()>& step = [] {});

}  // namespace qvrtest
