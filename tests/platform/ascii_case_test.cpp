#include "platform/os/ascii_case.h"

#include <gtest/gtest.h>

namespace {

TEST(EqualIgnoringAsciiCase, FoldsAsciiLettersAlone) {
  struct Case {
    const char* a;
    const char* b;
    bool equal;
  } cases[] = {
      {"on", "ON", true},       {"Visible", "vISIBLE", true},
      {"", "", true},           {"off", "of", false},  // a prefix is not the word
      {"stop", "stops", false}, {"@", "`", false},     // the bytes beside the letters are not folded
      {"[", "{", false},        {"\x82\x60scene", "\x82\x60SCENE", true},  // other bytes stand as they are
  };
  for (const Case& c : cases) {
    EXPECT_EQ(pf::EqualIgnoringAsciiCase(c.a, c.b), c.equal) << c.a << " / " << c.b;
    EXPECT_EQ(pf::EqualIgnoringAsciiCase(c.b, c.a), c.equal) << c.b << " / " << c.a;
  }
}

}  // namespace
