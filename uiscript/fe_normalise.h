// The clean-up every plain-text UI script goes through before its includes
// are read: line splitting, comments, blanks, the "if(" spelling and
// one-line conditionals.
#pragma once

#include <string_view>
#include <vector>

#include "uiscript/fe_line_info.h"

namespace qn::fe {

// Cuts the text at CR LF, CR or LF (each break counts once) and appends one
// line per piece, empty pieces between breaks included; a break at the very
// end adds no empty line. Records are left empty.
void SplitTextLines(std::string_view text, std::vector<qnFESourceLine>& out);

// The normalisation of one file's lines, in this order: every record gets
// the file-name part and the line number; comments (/* */ also across
// lines, and // to the end of the line) are removed; tabs become spaces;
// runs of spaces become one; one leading and one trailing space go; "if("
// at the start, or the first " if(", gains a space; empty lines are dropped
// (the others keep their numbers); spaces inside parentheses are removed;
// then one-line conditionals are split (SplitSingleLineIfs).
void NormaliseLines(std::vector<qnFESourceLine>& lines, const char* file_part);

// "if <cond> <statement>" becomes "if <cond>", "<statement>", "endif" (the
// statement split again when it is itself a one-line if); "else <statement>"
// becomes "else", "<statement>", "endif". The new lines keep the record of
// the line they came from, so errors in them name its file and line.
void SplitSingleLineIfs(std::vector<qnFESourceLine>& lines);

// 1 when the word equals the keyword, ignoring ASCII letter case.
bool WordIs(std::string_view word, std::string_view keyword);

}  // namespace qn::fe
