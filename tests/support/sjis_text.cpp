/*
 * Converts UTF-8 test text to Shift-JIS; a failed conversion is reported as a test failure, but
 * the test goes on.
 */
#include "tests/support/sjis_text.h"

#include <gtest/gtest.h>

#include "platform/os/text_codec.h"

namespace qvrtest {

std::string Sjis(const std::string& utf8) {
  std::string out;
  EXPECT_TRUE(pf::Utf8ToSjis(utf8, out)) << utf8;
  return out;
}

uint16_t SjisCode(const std::string& utf8) {
  std::string s = Sjis(utf8);
  if (s.empty()) return 0;
  // Joins the first two bytes, so 0x82 0xA0 gives 0x82A0, while a lone "A" gives 0x41.
  return s.size() >= 2 ? static_cast<uint16_t>(uint8_t(s[0]) << 8 | uint8_t(s[1])) : uint8_t(s[0]);
}

}  // namespace qvrtest
