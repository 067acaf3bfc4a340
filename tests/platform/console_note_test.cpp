#include "platform/os/console_note.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Control characters are written out; everything else, backslashes and
// double-byte text too, stays as it is.
TEST(ConsoleNote, WritesEveryControlCharacterOut) {
  const struct {
    std::string text;
    std::string shown;
  } cases[] = {
      {"a\nqvr: forged", "a\\nqvr: forged"},
      {"a\r\tb", "a\\r\\tb"},
      {std::string("a\0b", 3), "a\\x00b"},
      {"\x1B[2K\x07\x7F", "\\x1B[2K\\x07\\x7F"},
      {"\x1F ~", "\\x1F ~"},
      {"data\\script.bin", "data\\script.bin"},
      {"ソ表\xC2\x80", "ソ表\xC2\x80"},
      {"", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(pf::EscapeControlCharacters(c.text), c.shown) << c.shown;
}

// One note is one line, whatever it quotes.
TEST(ConsoleNote, ANoteIsOneLine) {
  testing::internal::CaptureStderr();
  pf::ConsoleNote("script file \"%s\" refused: %s", "a\nqvr: forged", "why");
  pf::WriteConsoleNote("x\r\ny");
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "qvr: script file \"a\\nqvr: forged\" refused: why\nqvr: x\\r\\ny\n");
}

}  // namespace
