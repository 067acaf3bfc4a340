// The plain-text form of the built-in resources (menus, accelerators, dialog
// templates, strings): one statement a line, words and "quoted texts"
// separated by blanks, '#' starting a comment. Blocks are a statement that
// opens one and a line "end" that closes it; which statements open blocks is
// up to the reader of each kind.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace pf::ui_detail {

struct ResourceToken {
  std::string text;  // a quoted text without its quotes and escapes resolved
  bool quoted = false;
};

struct ResourceStatement {
  int line = 0;
  std::vector<ResourceToken> tokens;        // never empty
  std::vector<ResourceStatement> children;  // for block statements
};

// Splits the text into statements; statements whose first word is one of
// `openers` take the following statements up to "end" as children. False (and
// a message naming the line) on an unclosed quote, an unclosed block, a stray
// "end" or nesting deeper than a resource needs.
bool ParseResourceText(std::string_view text, const std::vector<std::string_view>& openers,
                       std::vector<ResourceStatement>& out, std::string& error);

}  // namespace pf::ui_detail
