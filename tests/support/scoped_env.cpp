/*
 * Saves a variable's old value before each change and replays the saved values on destruction. The
 * object must therefore outlive the code that reads the changed environment.
 */
#include "tests/support/scoped_env.h"

#include <cstdlib>

namespace qvrtest {

ScopedEnv::~ScopedEnv() {
  // Newest first, so a name changed twice ends at its oldest value: 0 set to 1, then 2, saves 0, 1
  // and restores 1, then 0.
  for (auto it = saved_.rbegin(); it != saved_.rend(); ++it) {
    if (it->second) {
      setenv(it->first.c_str(), it->second->c_str(), 1);
    } else {
      unsetenv(it->first.c_str());
    }
  }
}

void ScopedEnv::Remember(const std::string& name) {
  const char* old = std::getenv(name.c_str());
  // Copied because a later setenv may invalidate getenv's pointer; nullopt keeps unset apart from
  // empty.
  saved_.emplace_back(name, old ? std::optional<std::string>(old) : std::nullopt);
}

void ScopedEnv::Set(const std::string& name, const std::string& value) {
  Remember(name);
  setenv(name.c_str(), value.c_str(), 1);
}

void ScopedEnv::Unset(const std::string& name) {
  Remember(name);
  unsetenv(name.c_str());
}

void StubXdgEnvironment(ScopedEnv& env, const std::string& root) {
  for (const char* name :
       {"XDG_DATA_HOME", "XDG_DATA_DIRS", "XDG_DESKTOP_DIR", "XDG_DOCUMENTS_DIR", "XDG_PICTURES_DIR", "TMPDIR"}) {
    env.Unset(name);
  }
  env.Set("HOME", root + "/home");
  env.Set("XDG_CONFIG_HOME", root + "/home/.config");
}

}  // namespace qvrtest
