#include "tests/support/thread_stacks.h"

#include <map>
#include <sstream>
#include <string_view>
#include <utility>
#include <vector>

namespace qvrtest {

namespace {

// "Thread 30 (Thread 0x7f... (LWP 17241) "qvr"):" gives qvr.
std::string ThreadName(const std::string& line) {
  const size_t close = line.rfind('"');
  if (close == std::string::npos || close == 0) return "?";
  const size_t open = line.rfind('"', close - 1);
  return open == std::string::npos ? "?" : line.substr(open + 1, close - open - 1);
}

// "#5  0x000055 in pf::WaitForMany(std::span<...>, bool) [clone .constprop.0] ()"
// gives pf::WaitForMany; a frame with no address ("#0  poll (fds=...) at
// poll.c:29") gives its function as well.
std::string FrameFunction(const std::string& line) {
  size_t at = line.find_first_of(' ');
  if (at == std::string::npos) return "?";
  at = line.find_first_not_of(' ', at);
  if (at == std::string::npos) return "?";
  if (line.compare(at, 2, "0x") == 0) {
    const size_t in = line.find(" in ", at);
    if (in == std::string::npos) return "?";
    at = in + 4;
  }
  // A namespace without a name is the one parenthesis that belongs to the
  // name; the first other one outside a template's brackets opens the
  // arguments.
  std::string name = line.substr(at);
  constexpr std::string_view kAnonymous = "(anonymous namespace)";
  for (size_t found = name.find(kAnonymous); found != std::string::npos; found = name.find(kAnonymous, found))
    name.replace(found, kAnonymous.size(), "{anonymous}");
  int depth = 0;
  for (size_t i = 0; i < name.size(); ++i) {
    if (name[i] == '<') ++depth;
    if (name[i] == '>' && depth > 0) --depth;
    if (name[i] == '(' && depth == 0) return i == 0 ? "?" : name.substr(0, name.find_last_not_of(' ', i - 1) + 1);
  }
  return name;
}

// The C and C++ libraries' own frames (names beginning with an underscore:
// the waits inside a condition variable, the calls inside std::thread)
// say nothing about where the program stands.
bool IsLibraryInternal(const std::string& function) { return !function.empty() && function[0] == '_'; }

}  // namespace

std::string SummariseBacktraces(const std::string& debugger_output) {
  // Stacks in the order they first came, each with the threads' name and count.
  std::vector<std::pair<std::string, std::string>> stacks;  // name, frames
  std::istringstream lines(debugger_output);
  for (std::string line; std::getline(lines, line);) {
    if (line.rfind("Thread ", 0) == 0 && line.find("(LWP") != std::string::npos) {
      stacks.emplace_back(ThreadName(line), "");
    } else if (line.rfind('#', 0) == 0 && !stacks.empty()) {
      const std::string function = FrameFunction(line);
      if (IsLibraryInternal(function)) continue;
      std::string& frames = stacks.back().second;
      frames += (frames.empty() ? "" : " < ") + function;
    }
  }
  // Alike stacks of alike-named threads, in the order they first came.
  struct Told {
    std::string name, frames;
    int threads = 0;
  };
  std::vector<Told> told;
  std::map<std::pair<std::string, std::string>, size_t> where;
  for (const auto& [name, frames] : stacks) {
    const auto [it, added] = where.emplace(std::make_pair(name, frames), told.size());
    if (added) told.push_back({name, frames});
    ++told[it->second].threads;
  }
  std::string out;
  for (const Told& t : told)
    out += "\"" + t.name + "\"" + (t.threads > 1 ? " x" + std::to_string(t.threads) : "") + ": " + t.frames + "\n";
  return out;
}

}  // namespace qvrtest
