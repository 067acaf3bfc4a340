// Comparing words without regard to the case of ASCII letters, as the
// engine compares keywords and names that scripts and model files write in
// either case ("ON" and "on", "Visible" and "VISIBLE").
#pragma once

#include <string_view>

namespace qn {

// True when the texts have the same bytes once ASCII letters are folded;
// every other byte is compared as it is.
bool EqualIgnoringAsciiCase(std::string_view a, std::string_view b);

}  // namespace qn
