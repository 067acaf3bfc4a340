// Comparing words without regard to the case of ASCII letters: the rule by
// which a game's name matches a name on disk, and by which the engine
// compares keywords and names that scripts and model files write in either
// case ("ON" and "on", "Visible" and "VISIBLE"). The one fold of the engine
// and the platform: every byte but A-Z stands as it is, whatever the locale.
#pragma once

#include <string>
#include <string_view>

namespace pf {

// An ASCII capital as its small letter; every other byte as it is.
inline char FoldAsciiLetter(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// True when the texts have the same bytes once ASCII letters are folded;
// every other byte is compared as it is.
bool EqualIgnoringAsciiCase(std::string_view a, std::string_view b);

// True when `text` begins with `prefix` by the same rule.
bool StartsWithIgnoringAsciiCase(std::string_view text, std::string_view prefix);

// The text with its ASCII capitals made small.
std::string LowerAsciiLetters(std::string_view text);

// The same fold for a text in Shift-JIS, where the second byte of a
// double-byte character may be an ASCII capital's byte ("ア" is 0x83 0x41):
// it belongs to its character and is never folded, so that two different
// characters never match. For names a player or a game writes in Japanese
// (a settings category, a file listed in a folder).
std::string LowerAsciiLettersInSjis(std::string_view text);
bool EqualIgnoringAsciiCaseInSjis(std::string_view a, std::string_view b);

}  // namespace pf
