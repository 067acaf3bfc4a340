/*
 * Splits resource text, line by line, into a tree of statements. Tokenize cuts a line into words
 * and quoted texts; ParseResourceText puts the result into the innermost open block, going one
 * level down after an opener and back up at "end". Lines without tokens are dropped, which is what
 * lets the readers use tokens[0] unchecked.
 */
#include "platform/ui/resource_text.h"

#include <algorithm>

namespace pf::ui_detail {

namespace {

// Menus nest popups in popups; nothing built in goes deeper than this.
constexpr size_t kMaxDepth = 8;

bool Tokenize(std::string_view line, int number, std::vector<ResourceToken>& out, std::string& error) {
  size_t i = 0;
  while (i < line.size()) {
    const char c = line[i];
    if (c == ' ' || c == '\t' || c == '\r') {
      ++i;
      continue;
    }
    // Starts a comment only where a token could begin: a#b is one word, and a # inside quotes is
    // text.
    if (c == '#') break;
    ResourceToken token;
    if (c == '"') {
      token.quoted = true;
      ++i;
      bool closed = false;
      while (i < line.size()) {
        const char d = line[i++];
        if (d == '"') {
          closed = true;
          break;
        }
        if (d == '\\' && i < line.size()) {
          const char e = line[i++];
          // Any escaped character but n stands for itself, which is how a quote or a backslash
          // gets into a text.
          token.text += e == 'n' ? '\n' : e;
          continue;
        }
        token.text += d;
      }
      if (!closed) {
        error = "line " + std::to_string(number) + ": unclosed quote";
        return false;
      }
    } else {
      while (i < line.size() && line[i] != ' ' && line[i] != '\t' && line[i] != '\r' && line[i] != '"') {
        token.text += line[i++];
      }
    }
    out.push_back(std::move(token));
  }
  return true;
}

}  // namespace

bool ParseResourceText(std::string_view text, const std::vector<std::string_view>& openers,
                       std::vector<ResourceStatement>& out, std::string& error) {
  out.clear();
  // The block being filled at each depth; the bottom is the top level.
  std::vector<std::vector<ResourceStatement>*> stack{&out};
  int number = 0;
  size_t start = 0;
  while (start <= text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string_view::npos) end = text.size();
    const std::string_view line = text.substr(start, end - start);
    start = end + 1;
    ++number;
    ResourceStatement statement;
    statement.line = number;
    if (!Tokenize(line, number, statement.tokens, error)) return false;
    if (statement.tokens.empty()) continue;
    const ResourceToken& first = statement.tokens.front();
    if (!first.quoted && first.text == "end" && statement.tokens.size() == 1) {
      if (stack.size() == 1) {
        error = "line " + std::to_string(number) + ": \"end\" without a block";
        return false;
      }
      stack.pop_back();
      continue;
    }
    // The same word in quotes opens nothing and stays an ordinary statement.
    const bool opens = !first.quoted && std::find(openers.begin(), openers.end(), first.text) != openers.end();
    stack.back()->push_back(std::move(statement));
    if (opens) {
      // The top level takes one place on the stack, so eight blocks can be nested and the ninth
      // fails.
      if (stack.size() > kMaxDepth) {
        error = "line " + std::to_string(number) + ": blocks nested too deep";
        return false;
      }
      // This pointer stays valid because nothing is added to the parent's vector, which could move
      // its elements, until the child block is popped.
      stack.push_back(&stack.back()->back().children);
    }
  }
  if (stack.size() != 1) {
    error = "a block is not closed with \"end\"";
    return false;
  }
  return true;
}

}  // namespace pf::ui_detail
