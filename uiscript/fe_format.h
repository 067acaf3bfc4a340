// printf-style formatting into a string of any length, for error lines, and
// the bounded quote of script text those lines name.
#pragma once

#include <cstdarg>
#include <cstddef>
#include <string>
#include <string_view>

namespace qn::fe {

std::string FormatMessageV(const char* format, va_list args);
std::string FormatMessage(const char* format, ...) __attribute__((format(printf, 1, 2)));

// How much of a line or word an error line quotes: a line a script may hold
// runs to megabytes, and an error names it by its head. A line buffer's size
// (kFEWordSize), so that every line a script can run is quoted whole.
inline constexpr size_t kQuoteHeadBytes = 512;

// The text an error line shows for a script's line or word: the whole of it
// when it is at most kQuoteHeadBytes long, else its head, cut on a character
// boundary, then "..." and, where the text's size is known, that size
// ("abc... (4194304 bytes)"). A text given by its start is read no further
// than its head: a parser may report one line of megabytes once per word.
class Quote {
 public:
  explicit Quote(std::string_view text);
  explicit Quote(const char* text);
  const char* c_str() const { return text_; }

 private:
  // Copies the head of the text; true when the text goes on past it.
  bool CopyHead(std::string_view text);

  char text_[kQuoteHeadBytes + 48];
};

}  // namespace qn::fe
