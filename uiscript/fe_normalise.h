// The clean-up every plain-text UI script goes through before its includes
// are read: line splitting, comments, blanks, the "if(" spelling and
// one-line conditionals.
#pragma once

#include <cstddef>
#include <string_view>
#include <vector>

#include "uiscript/fe_line_info.h"

namespace qn::fe {

// Cuts the text at CR LF, CR or LF (each break counts once) and appends one
// line per piece, empty pieces between breaks included; a break at the very
// end adds no empty line. Records are left empty.
void SplitTextLines(std::string_view text, std::vector<qnFESourceLine>& out);
// The number of lines SplitTextLines makes of the text.
size_t CountTextLines(std::string_view text);

// The normalisation of one file's lines, in this order: every record gets
// the file-name part and the line number; comments (/* */ also across
// lines, and // to the end of the line) are removed; tabs become spaces;
// runs of spaces become one; one leading and one trailing space go; "if("
// at the start, or the first " if(", gains a space; empty lines are dropped
// (the others keep their numbers); spaces inside parentheses are removed;
// then one-line conditionals are split (SplitSingleLineIfs, with its limit
// and its count of added lines).
bool NormaliseLines(std::vector<qnFESourceLine>& lines, const char* file_part, size_t max_added, size_t* added);

// "if <cond> <statement>" becomes "if <cond>", "<statement>", "endif" (the
// statement split again when it is itself a one-line if); "else <statement>"
// becomes "else", "<statement>", "endif". The new lines keep the record of
// the line they came from, so errors in them name its file and line.
// false, with the lines as they were, when the splits would add more than
// max_added lines; otherwise *added (when given) is the number added.
bool SplitSingleLineIfs(std::vector<qnFESourceLine>& lines, size_t max_added, size_t* added);

// 1 when the word equals the keyword, ignoring ASCII letter case.
bool WordIs(std::string_view word, std::string_view keyword);

}  // namespace qn::fe
