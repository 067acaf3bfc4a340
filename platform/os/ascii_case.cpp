/*
 * Compares and lowers texts byte by byte through one ASCII fold, in a plain form and in one that
 * steps over the second byte of Shift-JIS characters.
 */
#include "platform/os/ascii_case.h"

#include "platform/os/fs_path.h"

namespace pf {

bool EqualIgnoringAsciiCase(std::string_view a, std::string_view b) {
  // With the sizes equal, the prefix test covers the whole text.
  return a.size() == b.size() && StartsWithIgnoringAsciiCase(a, b);
}

bool StartsWithIgnoringAsciiCase(std::string_view text, std::string_view prefix) {
  if (text.size() < prefix.size()) return false;
  for (size_t i = 0; i < prefix.size(); ++i) {
    if (FoldAsciiLetter(text[i]) != FoldAsciiLetter(prefix[i])) return false;
  }
  return true;
}

std::string LowerAsciiLetters(std::string_view text) {
  std::string lower(text);
  for (char& c : lower) c = FoldAsciiLetter(c);
  return lower;
}

std::string LowerAsciiLettersInSjis(std::string_view text) {
  std::string lower(text);
  for (size_t i = 0; i < lower.size(); ++i) {
    if (IsSjisLeadByte(static_cast<unsigned char>(lower[i]))) {
      // A lead byte at the very end steps past the size, which simply ends the loop.
      ++i;  // the trail byte is no letter
    } else {
      lower[i] = FoldAsciiLetter(lower[i]);
    }
  }
  return lower;
}

bool EqualIgnoringAsciiCaseInSjis(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    // A lead byte matches only itself, so both texts split into characters
    // at the same places.
    if (FoldAsciiLetter(a[i]) != FoldAsciiLetter(b[i])) return false;
    // The trail byte is compared unfolded: 0x83 0x41 and 0x83 0x61 stay different, though 0x41 and
    // 0x61 fold alike.
    if (IsSjisLeadByte(static_cast<unsigned char>(a[i])) && i + 1 < a.size()) {
      ++i;
      if (a[i] != b[i]) return false;
    }
  }
  return true;
}

}  // namespace pf
