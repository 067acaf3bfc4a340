// Integer-only printf-style filling of script formats.
#include "uiscript/fe_integer_format.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "core/util_text.h"

namespace qn::fe {
namespace {

// Widths and precisions beyond this only pad a text that is cut anyway.
constexpr int kMaxFieldWidth = 255;

// Reads decimal digits at `at`, held at kMaxFieldWidth; -1 when there are none.
int ReadFieldNumber(std::string_view format, size_t* at) {
  int value = -1;
  while (*at < format.size() && format[*at] >= '0' && format[*at] <= '9') {
    value = std::min(kMaxFieldWidth, std::max(value, 0) * 10 + (format[*at] - '0'));
    ++*at;
  }
  return value;
}

// One conversion starting at the '%' at `at`: appends its text and returns
// where the format goes on, or 0 when the '%' starts no integer conversion.
size_t FormatOneConversion(std::string_view format, size_t at, std::span<const int32_t> values, size_t* next_value,
                           std::string* out) {
  size_t i = at + 1;
  std::string spec = "%";
  while (i < format.size() && std::strchr("-+ #0", format[i]) && format[i] != '\0') spec += format[i++];
  const int width = ReadFieldNumber(format, &i);
  if (width >= 0) spec += std::to_string(width);
  if (i < format.size() && format[i] == '.') {
    ++i;
    spec += '.' + std::to_string(std::max(ReadFieldNumber(format, &i), 0));
  }
  // Length modifiers change nothing: every value is a 32-bit integer.
  while (i < format.size() && std::strchr("hlLqjzt", format[i]) && format[i] != '\0') ++i;
  if (i >= format.size() || !std::strchr("diouxXc", format[i]) || format[i] == '\0') return 0;
  const char conversion = format[i];
  spec += conversion;
  const int32_t value = *next_value < values.size() ? values[(*next_value)++] : 0;
  char buffer[2 * kMaxFieldWidth + 64];
  int n = 0;
  if (conversion == 'd' || conversion == 'i' || conversion == 'c') {
    n = std::snprintf(buffer, sizeof buffer, spec.c_str(), value);
  } else {
    n = std::snprintf(buffer, sizeof buffer, spec.c_str(), static_cast<uint32_t>(value));
  }
  if (n > 0) out->append(buffer, std::min<size_t>(static_cast<size_t>(n), sizeof buffer - 1));
  return i + 1;
}

}  // namespace

std::string CutText(std::string_view text, size_t limit) {
  const std::string whole(text);
  size_t end = 0;
  while (end < whole.size()) {
    const size_t step = whole[end] == '\0' ? 1 : std::max<size_t>(CharLength(whole.c_str() + end), 1);
    if (end + step > limit) break;
    end += step;
  }
  return whole.substr(0, end);
}

std::string FormatIntegers(std::string_view format, std::span<const int32_t> values, size_t limit) {
  std::string out;
  size_t next_value = 0;
  size_t i = 0;
  while (i < format.size() && out.size() <= limit) {
    if (format[i] != '%') {
      out += format[i++];
      continue;
    }
    if (i + 1 < format.size() && format[i + 1] == '%') {
      out += '%';
      i += 2;
      continue;
    }
    const size_t after = FormatOneConversion(format, i, values, &next_value, &out);
    if (after == 0) {
      out += format[i++];
    } else {
      i = after;
    }
  }
  return CutText(out, limit);
}

}  // namespace qn::fe
