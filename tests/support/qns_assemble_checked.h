// The assembler's text form for tests: an error fails the current test.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "authoring/qns_assembler.h"

namespace qvrtest {

// The text form assembled into a file; fails the current test on an error.
std::vector<uint8_t> AssembleQns(std::string_view source);

// `text` as the inside of a quoted string of the text form, which takes a
// backslash doubled (a game's names hold them).
std::string QnsQuoted(std::string_view text);

}  // namespace qvrtest
