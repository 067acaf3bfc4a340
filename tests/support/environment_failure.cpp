/*
 * Keeps a mutex-guarded list of prefixed lines that messages are later searched for, and
 * separately recognises a tool's failed X connection from its output.
 */
#include "tests/support/environment_failure.h"

#include <algorithm>
#include <cctype>

namespace qvrtest {

std::string EnvironmentNotes::Note(const std::string& what) {
  std::string line = "environment failure: " + what;
  std::lock_guard<std::mutex> lock(mutex_);
  lines_.push_back(line);
  return line;
}

std::string EnvironmentNotes::All() const {
  std::lock_guard<std::mutex> lock(mutex_);
  std::string all;
  for (const std::string& line : lines_) all += line + "\n";
  return all;
}

bool EnvironmentNotes::CarriedBy(const std::string& message) const {
  std::lock_guard<std::mutex> lock(mutex_);
  // The whole line must appear unchanged, prefix included; with no lines kept, the answer is
  // false.
  return std::any_of(lines_.begin(), lines_.end(),
                     [&](const std::string& line) { return message.find(line) != std::string::npos; });
}

void EnvironmentNotes::Clear() {
  std::lock_guard<std::mutex> lock(mutex_);
  lines_.clear();
}

bool SaysNoDisplay(const std::string& tool_output) {
  std::string lower = tool_output;
  // Taking unsigned char matters: std::tolower is undefined for negative values other than EOF,
  // which non-ASCII bytes can give.
  std::transform(lower.begin(), lower.end(), lower.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return lower.find("open display") != std::string::npos;
}

}  // namespace qvrtest
