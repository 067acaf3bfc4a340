// Kept apart from the assembler so that the demo game's build, which runs
// without GoogleTest, can use the assembler itself.
#include "tests/support/qns_assemble_checked.h"

#include <gtest/gtest.h>

namespace qvrtest {

std::vector<uint8_t> AssembleQns(std::string_view source) {
  qvrauthor::QnsBuilder builder;
  std::string error;
  EXPECT_TRUE(builder.Assemble(source, &error)) << error;
  return builder.File();
}

std::string QnsQuoted(std::string_view text) {
  std::string quoted;
  for (const char c : text) quoted += c == '\\' ? std::string("\\\\") : std::string(1, c);
  return quoted;
}

}  // namespace qvrtest
