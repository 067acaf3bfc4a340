// The words of a script line as every reader of the line counts them: the
// pieces between single spaces. An empty piece between two spaces is a word;
// one after a final space (or an empty line) is none.
#pragma once

#include <string_view>
#include <vector>

namespace qn::fe {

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

}  // namespace qn::fe
