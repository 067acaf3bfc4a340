// Reading C++ text as the checks need it: the code without its comments
// and literals, and the words in it. Every offset into a text these
// functions give stays an offset into the text they were given.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace qvrtest {

// The text with its comments put out as spaces (line breaks kept): what the
// preprocessor reads, "#include" names and all.
std::string WithoutComments(std::string_view text);

// The text with its comments and the contents of its string and character
// literals put out as spaces (the quotes and line breaks kept): what the
// compiler reads as code, so a word in a comment or a text is no name.
std::string CodeOnly(std::string_view text);

bool IsIdentifierChar(char c);
bool IsIdentifierStart(char c);

// Past the spaces, tabs and line breaks at text[at...].
size_t SkipWhitespace(std::string_view text, size_t at);

// The identifier that ends just before text[end] (spaces skipped), or "".
std::string_view NameBefore(std::string_view text, size_t end);

// The line (counted from 1) of an offset.
int LineOf(std::string_view text, size_t offset);

// The text with each backslash that ends a line taken out with its line
// break, as the compiler joins the lines before it reads a word: a word
// split over two lines so is one word. `LineOf` gives the line of the text
// as it was given on which an offset of the joined text stands.
struct JoinedLines {
  std::string text;
  std::vector<size_t> joins;  // the offsets in `text` where a line break was taken out

  int LineOf(size_t offset) const;
};
JoinedLines JoinLines(std::string_view text);

}  // namespace qvrtest
