// The words of a script line as every reader of the line counts them, and
// the integers a word holds.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

namespace qn::fe {

// The pieces between single spaces. An empty piece between two spaces is a
// word; one after a final space (or an empty line) is none.
inline std::vector<std::string_view> SplitWords(std::string_view line) {
  std::vector<std::string_view> words;
  size_t start = 0;
  while (start < line.size()) {
    const size_t space = line.find(' ', start);
    if (space == std::string_view::npos) {
      words.push_back(line.substr(start));
      break;
    }
    words.push_back(line.substr(start, space - start));
    start = space + 1;
  }
  return words;
}

// Reads up to capacity comma-separated integers (the engine's integer form)
// into values, as far as they parse; the number read.
int ReadIntegerList(std::string_view word, int32_t* values, int capacity);

}  // namespace qn::fe
