// Sets or removes environment variables for the length of a test and puts the
// previous values back afterwards (for code that must read HOME and XDG_*).
#pragma once

#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace qvrtest {

class ScopedEnv {
 public:
  ScopedEnv() = default;
  ~ScopedEnv();
  ScopedEnv(const ScopedEnv&) = delete;
  ScopedEnv& operator=(const ScopedEnv&) = delete;

  void Set(const std::string& name, const std::string& value);
  void Unset(const std::string& name);

 private:
  void Remember(const std::string& name);
  std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
};

// A home folder in `root` with an XDG layout: every XDG_* variable that the
// platform reads is cleared, HOME = root/home and XDG_CONFIG_HOME =
// root/home/.config, so tests see only what they write there.
void StubXdgEnvironment(ScopedEnv& env, const std::string& root);

}  // namespace qvrtest
