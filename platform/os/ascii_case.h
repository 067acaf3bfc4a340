// Comparing words without regard to the case of ASCII letters: the rule by
// which a game's name matches a name on disk, and by which the engine
// compares keywords and names that scripts and model files write in either
// case ("ON" and "on", "Visible" and "VISIBLE").
#pragma once

#include <string_view>

namespace pf {

// An ASCII capital as its small letter; every other byte as it is.
inline char FoldAsciiLetter(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// True when the texts have the same bytes once ASCII letters are folded;
// every other byte is compared as it is.
bool EqualIgnoringAsciiCase(std::string_view a, std::string_view b);

}  // namespace pf
