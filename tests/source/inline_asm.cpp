#include "tests/source/inline_asm.h"

#include <cctype>

namespace qvrtest {

namespace {

bool IsWordChar(char c) { return std::isalnum(static_cast<unsigned char>(c)) != 0 || c == '_'; }

}  // namespace

std::vector<int> InlineAsmLines(const std::string& text) {
  std::vector<int> lines;
  int line = 1;
  size_t i = 0;
  const auto skip_to = [&](size_t end) {
    for (; i < end && i < text.size(); ++i) line += text[i] == '\n' ? 1 : 0;
  };
  while (i < text.size()) {
    const char c = text[i];
    if (text.compare(i, 2, "//") == 0) {
      skip_to(text.find('\n', i) == std::string::npos ? text.size() : text.find('\n', i));
    } else if (text.compare(i, 2, "/*") == 0) {
      const size_t end = text.find("*/", i + 2);
      skip_to(end == std::string::npos ? text.size() : end + 2);
    } else if (c == 'R' && i + 1 < text.size() && text[i + 1] == '"' &&
               (i == 0 || !IsWordChar(text[i - 1]) || text[i - 1] == '8' || text[i - 1] == 'u' || text[i - 1] == 'U' ||
                text[i - 1] == 'L')) {
      // R"delim( ... )delim"
      const size_t open = text.find('(', i + 2);
      if (open == std::string::npos) break;
      const std::string close = ")" + text.substr(i + 2, open - i - 2) + "\"";
      const size_t end = text.find(close, open);
      skip_to(end == std::string::npos ? text.size() : end + close.size());
    } else if (c == '"' || c == '\'') {
      size_t end = i + 1;
      while (end < text.size() && text[end] != c && text[end] != '\n') end += text[end] == '\\' ? 2 : 1;
      skip_to(end + 1);
    } else if (IsWordChar(c)) {
      size_t end = i;
      while (end < text.size() && IsWordChar(text[end])) ++end;
      const std::string word = text.substr(i, end - i);
      // A digit separator (1'000) is part of a number, not a character literal.
      if (word == "asm" || word == "__asm" || word == "__asm__") lines.push_back(line);
      skip_to(end);
      if (std::isdigit(static_cast<unsigned char>(word[0])) != 0) {
        while (i < text.size() && (text[i] == '\'' || IsWordChar(text[i]))) skip_to(i + 1);
      }
    } else {
      skip_to(i + 1);
    }
  }
  return lines;
}

}  // namespace qvrtest
