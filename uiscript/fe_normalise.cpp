#include "uiscript/fe_normalise.h"

#include <cstring>
#include <string>
#include <utility>

#include "core/util_text.h"
#include "platform/os/ascii_case.h"

namespace qn::fe {
namespace {

// Bytes of the character at i; a lead byte whose trail is missing counts alone.
size_t CharAt(const std::string& text, size_t i) {
  size_t n = CharLength(text.c_str() + i);
  return n == 0 ? 1 : n;
}

// Every pass below rewrites a line in place in a single scan (what it keeps
// is never longer than what it has read), so a line costs time in
// proportion to its length whatever it holds, and no pass allocates.

// Comments may span lines: the flag carries over. A line that ends inside a
// comment loses the rest of it; a line that starts inside one loses
// everything up to the closing "*/".
void StripComments(std::vector<qnFESourceLine>& lines) {
  bool in_comment = false;
  for (qnFESourceLine& line : lines) {
    std::string& text = line.text;
    size_t kept = 0;
    size_t i = 0;
    while (i < text.size()) {
      const bool pair = i + 1 < text.size();
      if (in_comment) {
        if (pair && text[i] == '*' && text[i + 1] == '/') {
          in_comment = false;
          i += 2;
        } else {
          i += CharAt(text, i);
        }
        continue;
      }
      if (pair && text[i] == '/' && text[i + 1] == '/') break;
      if (pair && text[i] == '/' && text[i + 1] == '*') {
        in_comment = true;
        i += 2;
        continue;
      }
      for (size_t n = CharAt(text, i); n > 0; --n) text[kept++] = text[i++];
    }
    text.resize(kept);
  }
}

// Tabs become spaces, runs of spaces one space, then one leading and one
// trailing space go. A trail byte is 0x40 or above, so a tab or a space is
// always a character of its own.
void CleanSpaces(std::string& text) {
  size_t kept = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    if (c == '\t') c = ' ';
    if (c == ' ' && kept > 0 && text[kept - 1] == ' ') continue;
    text[kept++] = c;
  }
  text.resize(kept);
  if (!text.empty() && text.back() == ' ') text.pop_back();
  if (!text.empty() && text.front() == ' ') text.erase(0, 1);
}

// "if(" at the start, else the first " if(", gains a space before its '('.
// A space or '(' is never the trail byte of a double-byte character, so a
// plain byte search finds only whole characters.
void SpaceIfParenthesis(std::string& text) {
  if (text.compare(0, 3, "if(") == 0) {
    text.insert(2, 1, ' ');
    return;
  }
  const size_t at = text.find(" if(");
  if (at != std::string::npos) text.insert(at + 3, 1, ' ');
}

// Inside parentheses every space goes. The depth may fall below 0 on a
// stray ')': spaces are kept until it is above 0 again. Parentheses and
// spaces are never trail bytes either.
void RemoveSpacesInParentheses(std::string& text) {
  if (text.find('(') == std::string::npos) return;
  size_t kept = 0;
  int64_t depth = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '(') ++depth;
    if (c == ')') --depth;
    if (c == ' ' && depth > 0) continue;
    text[kept++] = c;
  }
  text.resize(kept);
}

}  // namespace

bool WordIs(std::string_view word, std::string_view keyword) { return pf::EqualIgnoringAsciiCase(word, keyword); }

namespace {

// Hands each line of the text to `line`: the pieces that "\r\n", "\r" or
// "\n" end, then what follows the last end unless that is empty.
template <typename F>
void ForEachTextLine(std::string_view text, F&& line) {
  size_t start = 0;
  size_t i = 0;
  while (i < text.size()) {
    const char c = text[i];
    if (c != '\r' && c != '\n') {
      ++i;
      continue;
    }
    line(text.substr(start, i - start));
    i += (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ? 2 : 1;
    start = i;
  }
  if (start < text.size()) line(text.substr(start));
}

}  // namespace

size_t CountTextLines(std::string_view text) {
  size_t lines = 0;
  ForEachTextLine(text, [&lines](std::string_view) { ++lines; });
  return lines;
}

void SplitTextLines(std::string_view text, std::vector<qnFESourceLine>& out) {
  // One allocation for the whole list: growing it step by step would copy
  // every line record several times over.
  size_t breaks = 0;
  for (char c : text) breaks += c == '\n' || c == '\r';
  out.reserve(out.size() + breaks + 1);
  ForEachTextLine(text, [&out](std::string_view line) { out.push_back({std::string(line), {}}); });
}

namespace {

// Where a one-line conditional is cut: after word 1 of an "if" that has a
// word 2, after word 0 of an "else" that has a word 1; npos otherwise.
size_t SplitPoint(std::string_view text) {
  const size_t first = text.find(' ');
  if (first == std::string_view::npos || first + 1 >= text.size()) return std::string_view::npos;
  const std::string_view word0 = text.substr(0, first);
  if (WordIs(word0, "else")) return first;
  if (!WordIs(word0, "if")) return std::string_view::npos;
  const size_t second = text.find(' ', first + 1);
  return (second != std::string_view::npos && second + 1 < text.size()) ? second : std::string_view::npos;
}

// How many times a line is cut. The scan moves along the line and never
// copies it, so a line of any number of conditionals costs time in
// proportion to its length.
size_t CutsOf(std::string_view text) {
  size_t cuts = 0;
  for (size_t cut = SplitPoint(text); cut != std::string_view::npos; cut = SplitPoint(text)) {
    text.remove_prefix(cut + 1);
    ++cuts;
  }
  return cuts;
}

}  // namespace

bool SplitSingleLineIfs(std::vector<qnFESourceLine>& lines, size_t max_added, size_t* added) {
  if (added) *added = 0;
  size_t cuts = 0;
  for (const qnFESourceLine& line : lines) cuts += CutsOf(line.text);
  if (cuts == 0) return true;
  // Each cut adds the statement's line and an "endif".
  if (cuts > max_added / 2) return false;
  std::vector<qnFESourceLine> out;
  out.reserve(lines.size() + 2 * cuts);
  for (qnFESourceLine& line : lines) {
    std::string_view rest(line.text);
    size_t endifs = 0;
    for (size_t cut = SplitPoint(rest); cut != std::string_view::npos; cut = SplitPoint(rest)) {
      out.push_back({std::string(rest.substr(0, cut)), line.info});
      rest.remove_prefix(cut + 1);
      ++endifs;
    }
    if (endifs == 0) {
      out.push_back(std::move(line));
      continue;
    }
    out.push_back({std::string(rest), line.info});
    for (size_t i = 0; i < endifs; ++i) out.push_back({"endif", line.info});
  }
  lines.swap(out);
  if (added) *added = 2 * cuts;
  return true;
}

bool NormaliseLines(std::vector<qnFESourceLine>& lines, const char* file_part, size_t max_added, size_t* added) {
  for (size_t i = 0; i < lines.size(); ++i) {
    qnFELineInfo& info = lines[i].info;
    info = {};
    std::strncpy(info.file, file_part ? file_part : "", sizeof info.file - 1);
    info.line = static_cast<int32_t>(i + 1);
  }
  StripComments(lines);
  size_t kept = 0;
  for (qnFESourceLine& line : lines) {
    CleanSpaces(line.text);
    SpaceIfParenthesis(line.text);
    if (line.text.empty()) continue;
    RemoveSpacesInParentheses(line.text);
    if (&lines[kept] != &line) lines[kept] = std::move(line);
    ++kept;
  }
  lines.resize(kept);
  return SplitSingleLineIfs(lines, max_added, added);
}

}  // namespace qn::fe
