#include "tests/support/environment_failure.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <mutex>

namespace qvrtest {

namespace {

std::mutex& NotesMutex() {
  static std::mutex mutex;
  return mutex;
}

std::string& Notes() {
  static std::string notes;
  return notes;
}

}  // namespace

void NoteEnvironmentFailure(const std::string& what) {
  std::fprintf(stderr, "environment failure: %s\n", what.c_str());
  std::lock_guard<std::mutex> lock(NotesMutex());
  Notes() += what + "\n";
}

std::string NotedEnvironmentFailures() {
  std::lock_guard<std::mutex> lock(NotesMutex());
  return Notes();
}

void ClearEnvironmentFailures() {
  std::lock_guard<std::mutex> lock(NotesMutex());
  Notes().clear();
}

bool SaysNoDisplay(const std::string& tool_output) {
  std::string lower = tool_output;
  std::transform(lower.begin(), lower.end(), lower.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return lower.find("open display") != std::string::npos;
}

}  // namespace qvrtest
