// Inline assembly outside platform/ is the system's work by another road,
// and leaves no name in the object: it is found in the text. Comments,
// string and character literals (raw strings too) are no code; a keyword
// pasted together by a macro (a##sm) escapes it.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "tests/source/build_records.h"

namespace qvrtest {

// The lines (from 1) of `text` that use the keyword asm, __asm or __asm__,
// read as the compiler joins its lines (a backslash that ends a line).
std::vector<int> InlineAsmLines(const std::string& text);

// The inline assembly in every file an object outside the folders that may
// use the system read (`files_read`, by object): its sources, the tree's
// headers however reached, the platform's too (an inline function of theirs
// is compiled into the object), and the files generated into the build
// folder; the system's own headers are not the tree's. A fault each,
// "<file>:<line>: ...", the file relative to the tree ("the build
// folder's <file>" for a generated one). `read` counts the files read.
std::vector<std::string> InlineAsmFaults(const BuildRecords& records,
                                         const std::map<std::string, std::vector<std::string>>& files_read, int* read);

}  // namespace qvrtest
