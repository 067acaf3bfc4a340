/*
 * Finds the asm keywords in C++ text with a small hand-written scanner and turns each hit into a
 * fault. InlineAsmFaults picks the files from the build records and from what each object read,
 * then gives each file's text to InlineAsmLines. The scanner steps over comments and literals, so
 * a keyword counts only where it stands as code.
 */
#include "tests/source/inline_asm.h"

#include <algorithm>
#include <cctype>
#include <fstream>
#include <set>
#include <sstream>

#include "tests/source/code_text.h"
#include "tests/source/system_symbols.h"

namespace qvrtest {

namespace {

bool IsWordChar(char c) { return std::isalnum(static_cast<unsigned char>(c)) != 0 || c == '_'; }

}  // namespace

// Each branch moves i past one whole token. The raw string test stands before the word test, since
// R is a word character and would otherwise be taken as a name, leaving the quote to open an
// ordinary literal.
std::vector<int> InlineAsmLines(const std::string& given) {
  // The lines as the compiler joins them: a keyword split over a backslash
  // that ends a line is one word.
  const JoinedLines joined = JoinLines(given);
  const std::string& text = joined.text;
  std::vector<int> lines;
  size_t i = 0;
  // Moves i only forward and at most to the end of the text, so an end + 1 past an unclosed
  // literal is harmless.
  const auto skip_to = [&](size_t end) { i = std::max(i, std::min(end, text.size())); };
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
      // For R"x(asm)x" the delimiter is x and the end looked for is )x", so quotes and newlines
      // inside the string do not close it.
      const std::string close = ")" + text.substr(i + 2, open - i - 2) + "\"";
      const size_t end = text.find(close, open);
      skip_to(end == std::string::npos ? text.size() : end + close.size());
    } else if (c == '"' || c == '\'') {
      // A backslash takes the next character with it, so \" does not close the literal. A newline
      // does, so a stray quote hides no more than the rest of its line.
      size_t end = i + 1;
      while (end < text.size() && text[end] != c && text[end] != '\n') end += text[end] == '\\' ? 2 : 1;
      skip_to(end + 1);
    } else if (IsWordChar(c)) {
      size_t end = i;
      while (end < text.size() && IsWordChar(text[end])) ++end;
      const std::string word = text.substr(i, end - i);
      // A digit separator (1'000) is part of a number, not a character literal.
      if (word == "asm" || word == "__asm" || word == "__asm__") lines.push_back(joined.LineOf(i));
      skip_to(end);
      // In 1'000 the word is 1 and this loop takes the rest. Left alone, the apostrophe would open
      // a character literal and hide the code after it.
      if (std::isdigit(static_cast<unsigned char>(word[0])) != 0) {
        while (i < text.size() && (text[i] == '\'' || IsWordChar(text[i]))) skip_to(i + 1);
      }
    } else {
      skip_to(i + 1);
    }
  }
  return lines;
}

std::vector<std::string> InlineAsmFaults(const BuildRecords& records,
                                         const std::map<std::string, std::vector<std::string>>& files_read, int* read) {
  const std::string build = RealPath(records.build_root), source = RealPath(records.source_root);
  // Real paths in a set: a header read by many objects or under several names is scanned once, and
  // the set's size is the count reported.
  std::set<std::string> files;
  for (const auto& [path, object] : records.objects) {
    SymbolUser user;
    if (!SymbolUserOf(object.folder, &user)) continue;
    const auto found = files_read.find(path);
    if (found == files_read.end()) continue;
    for (const std::string& file : found->second) {
      const std::string real = RealPath(file);
      if (!PathBelow(real, build).empty() || !PathBelow(real, source).empty()) files.insert(real);
    }
  }
  *read = static_cast<int>(files.size());
  std::vector<std::string> faults;
  for (const std::string& file : files) {
    std::ifstream in(file);
    std::stringstream text;
    text << in.rdbuf();
    // A generated file by its place in the build folder, which may lie in
    // the tree.
    const std::string generated = PathBelow(file, build);
    const std::string name = !generated.empty() ? "the build folder's " + generated : PathBelow(file, source);
    for (int line : InlineAsmLines(text.str())) {
      faults.push_back(name + ":" + std::to_string(line) +
                       ": inline assembly in what an object outside platform/ compiles is the platform's to write, in "
                       "its own sources");
    }
  }
  return faults;
}

}  // namespace qvrtest
