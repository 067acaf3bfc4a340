// The test-side front end of the assembler: an error fails the current test.
// Kept apart from the assembler so that the demo game's build, which runs
// without GoogleTest, can use the assembler itself.
#include <gtest/gtest.h>

#include "tests/support/qns_assembler.h"

namespace qvrtest {

std::vector<uint8_t> AssembleQns(std::string_view source) {
  QnsBuilder builder;
  std::string error;
  EXPECT_TRUE(builder.Assemble(source, &error)) << error;
  return builder.File();
}

}  // namespace qvrtest
