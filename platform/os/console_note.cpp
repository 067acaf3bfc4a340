/*
 * Builds each console line in memory, prefix and newline included, and writes it to stderr with
 * one call. Formatted notes take the same way, so the values put into them are escaped too.
 */
#include "platform/os/console_note.h"

#include <cstdarg>
#include <cstdio>
#include <vector>

namespace pf {

std::string EscapeControlCharacters(std::string_view text) {
  static const char kHex[] = "0123456789ABCDEF";
  std::string out;
  out.reserve(text.size());
  for (const char c : text) {
    // Where char is signed, a byte from 0x80 up would be negative and be escaped as a control
    // character.
    const unsigned char byte = static_cast<unsigned char>(c);
    if (byte >= 0x20 && byte != 0x7F) {
      out += c;
    } else if (c == '\n') {
      out += "\\n";
    } else if (c == '\r') {
      out += "\\r";
    } else if (c == '\t') {
      out += "\\t";
    } else {
      // The two halves of the byte give the digits: 0x1B becomes "\x1B".
      out += "\\x";
      out += kHex[byte >> 4];
      out += kHex[byte & 15];
    }
  }
  return out;
}

void WriteConsoleNote(std::string_view note) {
  const std::string line = "qvr: " + EscapeControlCharacters(note) + "\n";
  std::fwrite(line.data(), 1, line.size(), stderr);
  std::fflush(stderr);
}

void ConsoleNote(const char* format, ...) {
  va_list values;
  va_start(values, format);
  va_list again;
  // Measuring uses up the first argument list, so the second pass needs its own copy.
  va_copy(again, values);
  const int length = std::vsnprintf(nullptr, 0, format, values);
  va_end(values);
  std::string note;
  if (length > 0) {
    // One byte more than the length, for the terminating null that vsnprintf writes.
    std::vector<char> text(static_cast<size_t>(length) + 1);
    std::vsnprintf(text.data(), text.size(), format, again);
    note.assign(text.data(), static_cast<size_t>(length));
  }
  va_end(again);
  WriteConsoleNote(note);
}

}  // namespace pf
