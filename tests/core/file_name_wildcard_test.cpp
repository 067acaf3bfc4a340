#include "core/file_name_wildcard.h"

#include <gtest/gtest.h>

namespace {

TEST(MatchFileNameWildcard, Cases) {
  struct Case {
    const char* name;
    const char* pattern;
    int match;
  } cases[] = {
      {"a.vls", "*.vls", 1},        {"a.bmp", "*.vls", 0},     {"abc", "abc*", 0}, {"abcd", "abc*", 1},
      {"abc.txt", "a?c.txt", 1},    {"ABC.txt", "abc.txt", 0}, {"ab", "a?c", 0},   {"a.b", "*", 0},
      {"\x83\x5C.txt", "?.txt", 1},  // one double-byte character for one '?'
      {"\x95\x5C.vls", "*.vls", 1},  // 表: its second byte is no separator before the ending
  };
  for (const Case& c : cases)
    EXPECT_EQ(qn::MatchFileNameWildcard(c.name, c.pattern), c.match) << c.name << " " << c.pattern;
}

}  // namespace
