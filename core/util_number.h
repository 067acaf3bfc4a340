// Number parsing and bit helpers.
#pragma once

#include <cstdint>

namespace qn {

// An optional '+' or '-', then a decimal digit is required. "0x"/"0X" after
// that digit reads hexadecimal digits (either case) up to the first non-digit;
// otherwise decimal digits, and a '.' right after them fails. The value is
// negated for '-' (32-bit wrap-around for values that do not fit). Stores the
// count of characters used and the value and returns 1; 0 on failure (outputs
// untouched). Either output may be null.
int ParseInteger(int* used, const char* text, int32_t* value);
// The same rules; the value, or 0 on failure.
int32_t TextToInt(const char* text);
// The same rules with 64-bit arithmetic.
int64_t TextToInt64(const char* text);

int CountSetBits(uint32_t value);
// The highest set bit as a single-bit mask; 0 for 0.
uint32_t HighestSetBit(uint32_t value);
// 17.15 fixed point: floor(x) shifted left by 15, ORed with the truncated
// (x - floor(x)) * 32768. Wraps for |x| of 65536 and more; NaN gives 0.
int32_t FloatToFixed15(float x);

}  // namespace qn
