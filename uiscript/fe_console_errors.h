// The console lines of a UI-script task's errors. The game shows the player
// none of them; the console names each fault once, so that its author finds
// it. A main block runs again every frame, and a fault with it: the same
// error line is printed once, and a script with many faults prints the first
// kMaxConsoleErrors and then a line saying that the rest are left out.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <unordered_set>

namespace qn::fe {

inline constexpr size_t kMaxConsoleErrors = 32;

class ConsoleErrors {
 public:
  // The file the task loads (Shift-JIS), named on every later line.
  void SetScript(const char* path) { script_ = path ? path : ""; }

  // The console line (UTF-8, without its line end) for an error line of the
  // script (Shift-JIS), or nothing when it has been printed before or the
  // rest are left out.
  std::optional<std::string> Take(const char* message);

  // An error callback for the script's context: prints what Take gives to
  // stderr. The context is a ConsoleErrors.
  static void Print(void* context, const char* message);

 private:
  std::string script_;
  std::unordered_set<std::string> printed_;
  bool capped_ = false;
};

}  // namespace qn::fe
