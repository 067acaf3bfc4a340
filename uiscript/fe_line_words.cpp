#include "uiscript/fe_line_words.h"

#include <string>

#include "core/util_number.h"

namespace qn::fe {

int ReadIntegerList(std::string_view word, int32_t* values, int capacity) {
  // The parser reads up to a terminator the word itself does not have.
  const std::string text(word);
  const char* p = text.c_str();
  int read = 0;
  while (read < capacity) {
    int used = 0;
    int32_t value = 0;
    if (!qn::ParseInteger(&used, p, &value)) break;
    values[read++] = value;
    p += used;
    if (*p != ',') break;
    ++p;
  }
  return read;
}

}  // namespace qn::fe
