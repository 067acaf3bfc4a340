// The assembler's text form for tests: an error fails the current test.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "authoring/qns_assembler.h"

namespace qvrtest {

// The text form assembled into a file; fails the current test on an error.
std::vector<uint8_t> AssembleQns(std::string_view source);

}  // namespace qvrtest
