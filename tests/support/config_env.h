// The machine's folders for a settings object made in a test's temporary
// folder: the game in `game_folder`, every other folder beside it.
#pragma once

#include <string>

#include "core/system_config.h"
#include "tests/support/temp_dir.h"

namespace qvrtest {

inline qnConfigEnvironment ConfigEnvironmentIn(const TempDir& dir, const std::string& game_folder) {
  qnConfigEnvironment env;
  env.current_folder = game_folder;
  env.app_data = dir.Join("appdata");
  env.pictures = dir.Join("pictures");
  return env;
}

}  // namespace qvrtest
