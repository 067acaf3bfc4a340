/*
 * Runs tables of inputs through the number parser, the bit helpers and the conversion to fixed
 * point. Parsing stops at the first character that does not belong to the number and reports how
 * many were used, but a decimal number followed by a point is refused.
 */
#include "core/util_number.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>

namespace {

TEST(ParseInteger, Cases) {
  struct Case {
    std::string text;
    int ok;
    int32_t value;
    int used;
  } cases[] = {
      {"12.5", 0, 0, 0},        {"-0x1F", 1, -31, 5}, {"+7abc", 1, 7, 2}, {"0x", 1, 0, 2},
      {"0XfF", 1, 255, 4},      {"-", 0, 0, 0},       {"x12", 0, 0, 0},   {"", 0, 0, 0},
      {"007", 1, 7, 3},         {"12,5", 1, 12, 2},   {"0x1.5", 1, 1, 3}, {"-2147483648", 1, INT32_MIN, 11},
      {"4294967297", 1, 1, 10},  // wraps like 32-bit arithmetic
  };
  // For "-0x1F" the parser uses 5 characters and gives -(16 + 15) = -31. Both outputs start at
  // -99, a value no case expects, so a write on failure would show.
  for (const Case& c : cases) {
    int used = -99;
    int32_t value = -99;
    EXPECT_EQ(qn::ParseInteger(&used, c.text.c_str(), &value), c.ok) << c.text;
    if (c.ok) {
      EXPECT_EQ(value, c.value) << c.text;
      EXPECT_EQ(used, c.used) << c.text;
      EXPECT_EQ(qn::TextToInt(c.text.c_str()), c.value) << c.text;
    } else {
      EXPECT_EQ(value, -99) << c.text;  // untouched on failure
      EXPECT_EQ(qn::TextToInt(c.text.c_str()), 0) << c.text;
    }
  }
  EXPECT_EQ(qn::ParseInteger(nullptr, nullptr, nullptr), 0);
  // This value needs 47 bits, so it would be lost if the parser worked in 32.
  EXPECT_EQ(qn::TextToInt64("-0x7FFFFFFFFFFF"), -0x7FFFFFFFFFFFll);
  EXPECT_EQ(qn::TextToInt64("9000000000"), 9000000000ll);
  EXPECT_EQ(qn::TextToInt64("9.5"), 0);
}

TEST(Bits, Cases) {
  struct Case {
    uint32_t value;
    int count;
    uint32_t highest;
  } cases[] = {{0, 0, 0}, {0x00F0, 4, 0x0080}, {1, 1, 1}, {0xFFFFFFFF, 32, 0x80000000}, {0x80000001, 2, 0x80000000}};
  for (const Case& c : cases) {
    EXPECT_EQ(qn::CountSetBits(c.value), c.count) << c.value;
    EXPECT_EQ(qn::HighestSetBit(c.value), c.highest) << c.value;
  }
}

TEST(FloatToFixed15, Cases) {
  struct Case {
    float x;
    int32_t fixed;
  } cases[] = {
      {1.0f, 0x8000},    {0.5f, 0x4000},   {-1.0f, -0x8000}, {-0.5f, -0x4000},      // floor(-0.5) = -1, + 0.5
      {-1.25f, -0xA000}, {2.75f, 0x16000}, {0.0f, 0},        {1.0f / 65536.0f, 0},  // below one step: truncated
  };
  // One is 0x8000, so 2.75 becomes 2.75 * 32768 = 90112 = 0x16000.
  for (const Case& c : cases) EXPECT_EQ(qn::FloatToFixed15(c.x), c.fixed) << c.x;
  EXPECT_EQ(qn::FloatToFixed15(std::numeric_limits<float>::quiet_NaN()), 0);
}

}  // namespace
