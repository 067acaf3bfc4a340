/*
 * Matches file names against list patterns in two walks, one over the whole texts and one over
 * their endings; both must succeed.
 */
#include "core/file_name_wildcard.h"

#include <cstring>
#include <string>

#include "core/util_text.h"
#include "platform/os/game_name_parts.h"

namespace qn {
namespace {

// One comparison of MatchFileNameWildcard.
bool MatchWalk(const char* name, const char* pattern) {
  for (;;) {
    if (*name == '\0' && *pattern == '\0') return true;
    if (*name == '\0' || *pattern == '\0') return false;
    if (*pattern == '*') return true;
    size_t name_char = CharLength(name);
    size_t pattern_char = CharLength(pattern);
    if (!(pattern_char == 1 && *pattern == '?') &&
        (name_char != pattern_char || std::memcmp(name, pattern, name_char) != 0))
      return false;
    name += name_char;
    pattern += pattern_char;
  }
}

}  // namespace

int MatchFileNameWildcard(const char* file_name, const char* pattern) {
  if (!file_name || !pattern) return 0;
  if (!MatchWalk(file_name, pattern)) return 0;
  const std::string name_ending(pf::GameNameEnding(file_name));
  const std::string pattern_ending(pf::GameNameEnding(pattern));
  // The first walk stops at '*', so "*.vls" accepts any non-empty name there. This walk over the
  // endings is what tells "a.vls" from "a.txt".
  return MatchWalk(name_ending.c_str(), pattern_ending.c_str()) ? 1 : 0;
}

}  // namespace qn
