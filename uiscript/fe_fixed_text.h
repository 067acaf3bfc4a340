// A text field of fixed size, as the script records keep names and file
// names. A text that does not fit is refused whole, never cut: a cut name
// could silently become another object's name.
#pragma once

#include <cstddef>
#include <cstring>
#include <string_view>

template <size_t N>
struct qnFEFixedText {
  char text[N] = {};

  // Stores the text with its NUL; false (field unchanged) when it needs N
  // bytes or more.
  bool Assign(std::string_view value) {
    if (!Fits(value)) return false;
    std::memcpy(text, value.data(), value.size());
    std::memset(text + value.size(), 0, N - value.size());
    return true;
  }
  // Whether Assign takes the text.
  static bool Fits(std::string_view value) { return value.size() < N && value.find('\0') == std::string_view::npos; }
  void Clear() { std::memset(text, 0, N); }
  const char* c_str() const { return text; }
  bool empty() const { return text[0] == '\0'; }
  std::string_view view() const { return {text, strnlen(text, N)}; }
};
