// Shift-JIS texts and character codes written in tests as UTF-8.
#pragma once

#include <cstdint>
#include <string>

namespace qvrtest {

// The text in code page 932; a text that does not convert fails the test.
std::string Sjis(const std::string& utf8);
// The 16-bit code of one character: lead * 256 + trail, or its single byte.
uint16_t SjisCode(const std::string& utf8);

}  // namespace qvrtest
