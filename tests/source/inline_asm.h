// Inline assembly outside platform/ is the system's work by another road,
// and leaves no name in the object: it is found in the text. Comments,
// string and character literals (raw strings too) are no code.
#pragma once

#include <string>
#include <vector>

namespace qvrtest {

// The lines (from 1) of `text` that use the keyword asm, __asm or __asm__.
std::vector<int> InlineAsmLines(const std::string& text);

}  // namespace qvrtest
