// Fixed-capacity Shift-JIS text fields (the settings record, script blocks):
// bounded copies that never split a double-byte character, and reads of
// fields that may lack their NUL.
#pragma once

#include <cstddef>
#include <string_view>

namespace qn {

// Copies Shift-JIS text into a fixed field of `capacity` bytes, NUL included,
// never splitting a double-byte character; returns the length copied. A text
// read from outside (file, script) may lack a NUL: the source is a view.
size_t CopySjisBounded(char* destination, size_t capacity, std::string_view text);

// Length of a fixed text field that may lack its NUL (scripts write some raw).
inline size_t FieldLength(const char* field, size_t capacity) {
  size_t n = 0;
  while (n < capacity && field[n] != '\0') ++n;
  return n;
}
template <size_t N>
std::string_view FieldText(const char (&field)[N]) {
  return std::string_view(field, FieldLength(field, N));
}

}  // namespace qn
