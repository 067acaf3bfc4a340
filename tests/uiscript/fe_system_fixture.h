// A UI script for the system-command tests: a game folder with a save
// folder, the settings object, a seeded random generator (and a twin of its
// integer draws for the expected values), and lines run one at a time.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "core/file_manager.h"
#include "core/random.h"
#include "core/system_config.h"
#include "tests/support/config_env.h"
#include "tests/support/save_folder_base.h"
#include "tests/support/sjis_text.h"
#include "tests/support/temp_dir.h"
#include "tests/support/working_folder.h"
#include "tests/uiscript/fe_objects_fixture.h"

namespace qvrtest {

class FeSystemScript : public FeObjectScript {
 protected:
  static constexpr uint32_t kSeed = 20261215;

  void SetUp() override {
    FeObjectScript::SetUp();
    game_ = dir_.Join("game");
    save_ = dir_.Join("game/save");
    std::filesystem::create_directories(save_);
    game_folder_.Enter(game_);
    CreateSystemConfig(ConfigEnvironmentIn(dir_, game_));
    // The saves of these tests lie in the game's own folder, below the test's
    // folder, the base of the save folders.
    save_base_.emplace(dir_.path());
    ASSERT_TRUE(context_.objects().SetSaveFolder(save_.c_str()));
    random_.Seed(kSeed);
    twin_.Seed(kSeed);
  }
  void TearDown() override {
    save_base_.reset();
    DestroySystemConfig();
    FeObjectScript::TearDown();
    game_folder_.Leave();
  }

  // Runs one line (written in UTF-8) in block START: its line result.
  int32_t Run(const std::string& line) {
    char block[32] = "START";
    int32_t index = 1;
    int32_t jumped = 0;
    const std::string text = Sjis(line);
    return context_.ExecuteLine(&jumped, block, &index, text.c_str());
  }
  // Every request queued so far, oldest first.
  std::vector<qnFEScriptRequest> Requests() {
    std::vector<qnFEScriptRequest> out;
    qnFEScriptRequest request;
    while (context_.PopRequest(&request)) out.push_back(request);
    return out;
  }
  int32_t Var(int32_t i) const { return expr_.GetVariable(i); }
  void SetVar(int32_t i, int32_t value) { expr_.SetVariable(i, value); }
  static qnSettings& Settings() { return g_system_config->settings(); }

  TempDir dir_;
  std::string game_;
  std::string save_;
  qnFileManager manager_;
  qnRandom random_;
  qn::MersenneTwister twin_;

 private:
  std::optional<SaveFolderBaseFor> save_base_;
  WorkingFolder game_folder_;
};

}  // namespace qvrtest
