/*
 * Reads integers from text, offers bit helpers and converts floats to fixed point. One parser
 * returns an unsigned magnitude with the sign kept apart; its callers narrow and negate that in
 * unsigned arithmetic, where wrapping is defined.
 */
#include "core/util_number.h"

#include <bit>
#include <cmath>

namespace qn {
namespace {

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// The shared parser; unsigned arithmetic so that long digit runs wrap instead
// of overflowing.
bool Parse(const char* text, int& used, uint64_t& magnitude, bool& negative) {
  if (!text) return false;
  int i = 0;
  negative = false;
  if (text[i] == '+' || text[i] == '-') negative = text[i++] == '-';
  if (text[i] < '0' || text[i] > '9') return false;
  magnitude = 0;
  if (text[i] == '0' && (text[i + 1] == 'x' || text[i + 1] == 'X')) {
    i += 2;
    for (int d; (d = HexDigit(text[i])) >= 0; ++i) magnitude = magnitude * 16 + static_cast<uint64_t>(d);
  } else {
    for (; text[i] >= '0' && text[i] <= '9'; ++i) magnitude = magnitude * 10 + static_cast<uint64_t>(text[i] - '0');
    // "12.5" fails instead of reading as 12, while "12a" succeeds with two characters used.
    if (text[i] == '.') return false;
  }
  used = i;
  return true;
}

}  // namespace

int ParseInteger(int* used, const char* text, int32_t* value) {
  int count = 0;
  uint64_t magnitude = 0;
  bool negative = false;
  if (!Parse(text, count, magnitude, negative)) return 0;
  // Keeping the low 32 bits makes "4294967295" come out as -1.
  uint32_t low = static_cast<uint32_t>(magnitude);
  if (used) *used = count;
  if (value) *value = static_cast<int32_t>(negative ? 0u - low : low);
  return 1;
}

int32_t TextToInt(const char* text) {
  int32_t value = 0;
  return ParseInteger(nullptr, text, &value) ? value : 0;
}

int64_t TextToInt64(const char* text) {
  int count = 0;
  uint64_t magnitude = 0;
  bool negative = false;
  if (!Parse(text, count, magnitude, negative)) return 0;
  return static_cast<int64_t>(negative ? 0u - magnitude : magnitude);
}

int CountSetBits(uint32_t value) { return std::popcount(value); }

uint32_t HighestSetBit(uint32_t value) { return value == 0 ? 0 : std::bit_floor(value); }

int32_t FloatToFixed15(float x) {
  if (std::isnan(x)) return 0;
  // Flooring keeps the fraction at 0 or above, so it can be ORed in: -1.25 splits into -2 and
  // 0.75, giving 0xFFFF0000 | 0x6000, which is -40960 or -1.25 * 32768.
  double whole = std::floor(static_cast<double>(x));
  double fraction = static_cast<double>(x) - whole;
  // Guards the cast, which is undefined beyond the 64-bit range; finite floats this large have
  // only zeros in the bits kept, so 0 gives the same result.
  int64_t integer = std::fabs(whole) < 9.0e18 ? static_cast<int64_t>(whole) : 0;
  uint32_t bits =
      static_cast<uint32_t>(static_cast<uint64_t>(integer) << 15) | static_cast<uint32_t>(fraction * 32768.0);
  return static_cast<int32_t>(bits);
}

}  // namespace qn
