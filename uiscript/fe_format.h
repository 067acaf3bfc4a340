// printf-style formatting into a string of any length, for error lines that
// quote script text of any size.
#pragma once

#include <cstdarg>
#include <string>

namespace qn::fe {

std::string FormatMessageV(const char* format, va_list args);
std::string FormatMessage(const char* format, ...) __attribute__((format(printf, 1, 2)));

}  // namespace qn::fe
