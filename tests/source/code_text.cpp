/*
 * Blanks comments, and on request the insides of literals, out of C++ text, and finds names and
 * line numbers in it. One scanner does both kinds of blanking and writes spaces over a copy of
 * equal length, so an offset found in the result also fits the input. Joining lines does shorten
 * the text, so it records where each break was removed for the line lookup to add back.
 */
#include "tests/source/code_text.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>

namespace qvrtest {
namespace {

// Literals are stepped over even when `literals` is false, so the slashes in "a//b" start no
// comment. The scan reads `text` and writes only to `out`.
std::string Blank(std::string_view text, bool literals) {
  std::string out(text);
  auto blank = [&](size_t from, size_t to) {
    for (size_t k = from; k < std::min(to, out.size()); ++k) {
      if (out[k] != '\n') out[k] = ' ';
    }
  };
  size_t i = 0;
  while (i < text.size()) {
    const char c = text[i];
    const char next = i + 1 < text.size() ? text[i + 1] : '\0';
    if (c == '/' && next == '/') {
      // To the end of the line, and on over lines that end in a backslash.
      size_t end = i;
      while (end < text.size() && text[end] != '\n') end += text[end] == '\\' && end + 1 < text.size() ? 2 : 1;
      blank(i, end);
      i = end;
    } else if (c == '/' && next == '*') {
      const size_t close = text.find("*/", i + 2);
      const size_t end = close == std::string_view::npos ? text.size() : close + 2;
      blank(i, end);
      i = end;
    } else if (c == '"' || c == '\'') {
      size_t prefix = i;
      while (prefix > 0 && IsIdentifierChar(text[prefix - 1])) --prefix;
      const std::string_view before = text.substr(prefix, i - prefix);
      // In 1'000 the word before the quote is "1", which starts with a digit, so no literal opens
      // here.
      if (c == '\'' && !before.empty() && std::isdigit(static_cast<unsigned char>(before[0]))) {
        ++i;  // a digit separator (1'000)
        continue;
      }
      if (c == '"' && (before == "R" || before == "u8R" || before == "uR" || before == "UR" || before == "LR")) {
        const size_t open = text.find('(', i + 1);
        if (open == std::string_view::npos) break;
        // R"x(a)x" ends only at )x", so quotes and backslashes inside it mean nothing.
        const std::string delimiter = ")" + std::string(text.substr(i + 1, open - i - 1)) + "\"";
        const size_t close = text.find(delimiter, open + 1);
        const size_t end = close == std::string_view::npos ? text.size() : close + delimiter.size();
        if (literals) blank(i + 1, end - 1);
        i = end;
        continue;
      }
      size_t end = i + 1;
      while (end < text.size() && text[end] != c && text[end] != '\n') end += text[end] == '\\' ? 2 : 1;
      // An escape's two-character step can carry `end` past the text; `blank` clamps it.
      if (literals) blank(i + 1, end);
      i = end + 1;
    } else {
      ++i;
    }
  }
  return out;
}

}  // namespace

std::string WithoutComments(std::string_view text) { return Blank(text, false); }

std::string CodeOnly(std::string_view text) { return Blank(text, true); }

bool IsIdentifierChar(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; }

bool IsIdentifierStart(char c) { return std::isalpha(static_cast<unsigned char>(c)) || c == '_'; }

size_t SkipWhitespace(std::string_view text, size_t at) {
  while (at < text.size() && std::isspace(static_cast<unsigned char>(text[at]))) ++at;
  return at;
}

std::string_view NameBefore(std::string_view text, size_t end) {
  while (end > 0 && (text[end - 1] == ' ' || text[end - 1] == '\t')) --end;
  size_t start = end;
  while (start > 0 && IsIdentifierChar(text[start - 1])) --start;
  // A number such as 42 is no name. The result is a view into the caller's text.
  if (start == end || std::isdigit(static_cast<unsigned char>(text[start]))) return {};
  return text.substr(start, end - start);
}

int LineOf(std::string_view text, size_t offset) {
  return 1 + static_cast<int>(std::count(text.begin(), text.begin() + std::min(offset, text.size()), '\n'));
}

JoinedLines JoinLines(std::string_view text) {
  JoinedLines joined;
  joined.text.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\\') {
      const size_t next = i + 1 < text.size() && text[i + 1] == '\r' ? i + 2 : i + 1;
      if (next < text.size() && text[next] == '\n') {
        // Breaks removed in a row record the same offset, once each.
        joined.joins.push_back(joined.text.size());
        i = next;
        continue;
      }
    }
    joined.text += text[i];
  }
  return joined;
}

int JoinedLines::LineOf(size_t offset) const {
  const auto before = std::upper_bound(joins.begin(), joins.end(), offset) - joins.begin();
  return qvrtest::LineOf(text, offset) + static_cast<int>(before);
}

}  // namespace qvrtest
