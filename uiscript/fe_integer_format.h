// printf-style filling of a format a script wrote, with integer values only.
// The format is outside input: only the integer conversions (d i o u x X c,
// with flags, width and precision) take a value, so no conversion can read
// a value as an address or write through one; any other '%' stays as text.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace qn::fe {

// The filled text, at most `limit` bytes, cut before a double-byte
// character that would not fit whole. Conversions past the values take 0;
// "%%" is a percent sign.
std::string FormatIntegers(std::string_view format, std::span<const int32_t> values, size_t limit);

// The text cut to at most `limit` bytes on a character boundary.
std::string CutText(std::string_view text, size_t limit);

}  // namespace qn::fe
