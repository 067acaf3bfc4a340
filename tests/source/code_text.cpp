#include "tests/source/code_text.h"

#include <algorithm>
#include <cctype>
#include <climits>
#include <cstdlib>
#include <set>

namespace qvrtest {
namespace {

// A bracketed list longer than this is taken for an unclosed one: it keeps
// a stray bracket from making every scan run to the end of the file.
constexpr size_t kLongestList = 1 << 16;

bool IsOpening(char c) { return c == '(' || c == '{' || c == '['; }
bool IsClosing(char c) { return c == ')' || c == '}' || c == ']'; }

std::string Blank(std::string_view text, bool literals) {
  std::string out(text);
  auto blank = [&](size_t from, size_t to) {
    for (size_t k = from; k < std::min(to, out.size()); ++k) {
      if (out[k] != '\n') out[k] = ' ';
    }
  };
  size_t i = 0;
  while (i < text.size()) {
    const char c = text[i];
    const char next = i + 1 < text.size() ? text[i + 1] : '\0';
    if (c == '/' && next == '/') {
      // To the end of the line, and on over lines that end in a backslash.
      size_t end = i;
      while (end < text.size() && text[end] != '\n') end += text[end] == '\\' && end + 1 < text.size() ? 2 : 1;
      blank(i, end);
      i = end;
    } else if (c == '/' && next == '*') {
      const size_t close = text.find("*/", i + 2);
      const size_t end = close == std::string_view::npos ? text.size() : close + 2;
      blank(i, end);
      i = end;
    } else if (c == '"' || c == '\'') {
      size_t prefix = i;
      while (prefix > 0 && IsIdentifierChar(text[prefix - 1])) --prefix;
      const std::string_view before = text.substr(prefix, i - prefix);
      if (c == '\'' && !before.empty() && std::isdigit(static_cast<unsigned char>(before[0]))) {
        ++i;  // a digit separator (1'000)
        continue;
      }
      if (c == '"' && (before == "R" || before == "u8R" || before == "uR" || before == "UR" || before == "LR")) {
        const size_t open = text.find('(', i + 1);
        if (open == std::string_view::npos) break;
        const std::string delimiter = ")" + std::string(text.substr(i + 1, open - i - 1)) + "\"";
        const size_t close = text.find(delimiter, open + 1);
        const size_t end = close == std::string_view::npos ? text.size() : close + delimiter.size();
        if (literals) blank(i + 1, end - 1);
        i = end;
        continue;
      }
      size_t end = i + 1;
      while (end < text.size() && text[end] != c && text[end] != '\n') end += text[end] == '\\' ? 2 : 1;
      if (literals) blank(i + 1, end);
      i = end + 1;
    } else {
      ++i;
    }
  }
  return out;
}

}  // namespace

std::string WithoutComments(std::string_view text) { return Blank(text, false); }

std::string CodeOnly(std::string_view text) { return Blank(text, true); }

bool IsIdentifierChar(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; }

char CharAt(std::string_view text, size_t at) { return at < text.size() ? text[at] : '\0'; }

bool IsIdentifierStart(char c) { return std::isalpha(static_cast<unsigned char>(c)) || c == '_'; }

size_t SkipSpaces(std::string_view text, size_t at) {
  while (at < text.size() && (text[at] == ' ' || text[at] == '\t')) ++at;
  return at;
}

size_t SkipWhitespace(std::string_view text, size_t at) {
  while (at < text.size() && std::isspace(static_cast<unsigned char>(text[at]))) ++at;
  return at;
}

std::string_view NameBefore(std::string_view text, size_t end) {
  while (end > 0 && (text[end - 1] == ' ' || text[end - 1] == '\t')) --end;
  size_t start = end;
  while (start > 0 && IsIdentifierChar(text[start - 1])) --start;
  if (start == end || std::isdigit(static_cast<unsigned char>(text[start]))) return {};
  return text.substr(start, end - start);
}

int LineOf(std::string_view text, size_t offset) {
  return 1 + static_cast<int>(std::count(text.begin(), text.begin() + std::min(offset, text.size()), '\n'));
}

std::optional<BracketedList> SplitList(std::string_view text, size_t open) {
  const char close = text[open] == '<' ? '>' : text[open] == '(' ? ')' : text[open] == '{' ? '}' : ']';
  const bool angle = close == '>';
  BracketedList list;
  int depth = 0;
  size_t start = open + 1;
  const size_t last = std::min(text.size(), open + kLongestList);
  for (size_t i = open + 1; i < last; ++i) {
    const char c = text[i];
    if (IsOpening(c) || (angle && c == '<')) {
      ++depth;
    } else if (c == ';' && depth == 0) {
      return std::nullopt;
    } else if ((IsClosing(c) || (angle && c == '>')) && depth > 0) {
      --depth;
    } else if ((c == ',' && depth == 0) || c == close) {
      std::string_view item = text.substr(start, i - start);
      while (!item.empty() && std::isspace(static_cast<unsigned char>(item.front()))) item.remove_prefix(1);
      while (!item.empty() && std::isspace(static_cast<unsigned char>(item.back()))) item.remove_suffix(1);
      if (!item.empty() || c == ',') list.items.push_back(item);
      if (c == close) {
        list.close = i;
        return list;
      }
      start = i + 1;
    } else if (IsClosing(c)) {
      return std::nullopt;
    }
  }
  return std::nullopt;
}

size_t MatchingBracket(std::string_view text, size_t open) {
  int depth = 0;
  const size_t last = std::min(text.size(), open + 8 * kLongestList);
  for (size_t i = open; i < last; ++i) {
    if (IsOpening(text[i])) ++depth;
    if (IsClosing(text[i]) && --depth == 0) return i;
  }
  return std::string_view::npos;
}

bool ReadIntegerLiteral(std::string_view text, size_t at, long* value, size_t* end_out) {
  size_t end = at;
  int base = 10;
  const std::string_view head = text.substr(at, 2);
  if (head == "0x" || head == "0X") {
    base = 16;
    end += 2;
  } else if (head == "0b" || head == "0B") {
    base = 2;
    end += 2;
  } else if (at < text.size() && text[at] == '0') {
    base = 8;
  }
  const size_t digits = end;
  while (end < text.size() && (std::isxdigit(static_cast<unsigned char>(text[end])) || text[end] == '\'')) ++end;
  std::string literal(text.substr(digits, end - digits));
  std::erase(literal, '\'');
  while (end < text.size() && std::string_view("uUlLzZ").find(text[end]) != std::string_view::npos) ++end;
  if (literal.empty() || (end < text.size() && (IsIdentifierChar(text[end]) || text[end] == '.'))) return false;
  const std::string_view allowed = base == 16 ? "0123456789abcdefABCDEF" : base == 2 ? "01" : "0123456789";
  if (literal.find_first_not_of(allowed) != std::string::npos) return false;
  // Numbers too large for a message saturate; they match none.
  *value = static_cast<long>(std::min<unsigned long long>(std::strtoull(literal.c_str(), nullptr, base), LONG_MAX));
  if (end_out) *end_out = end;
  return true;
}

std::string_view StripParenthesesAndCasts(std::string_view text) {
  static const std::set<std::string_view> kIntegerTypes = {
      "int",    "long",     "unsigned",  "int32_t", "uint32_t", "int64_t", "uint64_t", "int16_t",    "uint16_t",
      "size_t", "intptr_t", "uintptr_t", "UINT",    "pf::UINT", "WPARAM",  "LPARAM",   "pf::WPARAM", "pf::LPARAM"};
  auto trim = [](std::string_view t) {
    while (!t.empty() && std::isspace(static_cast<unsigned char>(t.front()))) t.remove_prefix(1);
    while (!t.empty() && std::isspace(static_cast<unsigned char>(t.back()))) t.remove_suffix(1);
    return t;
  };
  text = trim(text);
  for (bool changed = true; changed && !text.empty();) {
    changed = false;
    if (text.front() == '(') {
      const size_t close = MatchingBracket(text, 0);
      if (close == text.size() - 1) {
        text = trim(text.substr(1, close - 1));  // (x)
        changed = true;
      } else if (close != std::string_view::npos) {
        const std::string_view type = trim(text.substr(1, close - 1));
        const std::string_view rest = trim(text.substr(close + 1));
        if (kIntegerTypes.count(type) && !rest.empty() && (IsIdentifierChar(rest.front()) || rest.front() == '(')) {
          text = rest;  // (int32_t)x
          changed = true;
        }
      }
      continue;
    }
    const size_t open = text.find_first_of("<(");
    if (open == std::string_view::npos || text.back() != ')') continue;
    const std::string_view word = trim(text.substr(0, open));
    size_t paren = open;
    if (text[open] == '<') {
      if (word != "static_cast") continue;
      paren = text.find('(', open);  // static_cast<T>(x)
      if (paren == std::string_view::npos) continue;
    } else if (!kIntegerTypes.count(word)) {
      continue;  // int32_t(x); any other name is a call
    }
    if (MatchingBracket(text, paren) != text.size() - 1) continue;
    text = trim(text.substr(paren + 1, text.size() - paren - 2));
    changed = true;
  }
  return text;
}

bool IsWholeLiteral(std::string_view text) {
  text = StripParenthesesAndCasts(text);
  long value = 0;
  size_t end = 0;
  return ReadIntegerLiteral(text, 0, &value, &end) && end == text.size();
}

namespace {

// Precedence climbing over the operators of an integer constant.
class ConstantEvaluator {
 public:
  explicit ConstantEvaluator(std::string_view text) : text_(text) {}

  std::optional<long> Evaluate() {
    const long value = Binary(0);
    at_ = SkipWhitespace(text_, at_);
    if (!ok_ || at_ != text_.size()) return std::nullopt;
    return value;
  }

 private:
  // Operators from the loosest: | ^ & << >> + - * / %.
  static int Precedence(std::string_view op) {
    if (op == "|") return 1;
    if (op == "^") return 2;
    if (op == "&") return 3;
    if (op == "<<" || op == ">>") return 4;
    if (op == "+" || op == "-") return 5;
    if (op == "*" || op == "/" || op == "%") return 6;
    return 0;
  }

  std::string_view Operator() {
    at_ = SkipWhitespace(text_, at_);
    if (at_ >= text_.size()) return {};
    const std::string_view two = text_.substr(at_, 2);
    if (two == "<<" || two == ">>") return two;
    if (two == "||" || two == "&&") return {};
    return std::string_view("|^&+-*/%").find(text_[at_]) != std::string_view::npos ? text_.substr(at_, 1)
                                                                                   : std::string_view();
  }

  long Binary(int loosest) {
    long left = Unary();
    for (std::string_view op = Operator(); ok_ && !op.empty() && Precedence(op) > loosest; op = Operator()) {
      at_ += op.size();
      const long right = Binary(Precedence(op));
      left = Apply(op, left, right);
    }
    return left;
  }

  long Apply(std::string_view op, long a, long b) {
    long out = 0;
    if (op == "+" && !__builtin_add_overflow(a, b, &out)) return out;
    if (op == "-" && !__builtin_sub_overflow(a, b, &out)) return out;
    if (op == "*" && !__builtin_mul_overflow(a, b, &out)) return out;
    if ((op == "/" || op == "%") && b != 0 && !(a == LONG_MIN && b == -1)) return op == "/" ? a / b : a % b;
    if ((op == "<<" || op == ">>") && a >= 0 && b >= 0 && b < 62) {
      if (op == ">>") return a >> b;
      if (a <= (LONG_MAX >> b)) return a << b;
    }
    if (op == "&") return a & b;
    if (op == "|") return a | b;
    if (op == "^") return a ^ b;
    ok_ = false;
    return 0;
  }

  long Unary() {
    at_ = SkipWhitespace(text_, at_);
    if (at_ >= text_.size()) {
      ok_ = false;
      return 0;
    }
    const char c = text_[at_];
    if (c == '-' || c == '+' || c == '~') {
      ++at_;
      const long operand = Unary();
      if (c == '~') return ~operand;
      if (c == '-' && operand == LONG_MIN) ok_ = false;
      return c == '-' && ok_ ? -operand : operand;
    }
    if (c == '(') {
      const size_t close = MatchingBracket(text_, at_);
      if (close == std::string_view::npos) {
        ok_ = false;
        return 0;
      }
      const std::optional<long> inner = EvaluateConstant(text_.substr(at_ + 1, close - at_ - 1));
      at_ = close + 1;
      if (!inner) ok_ = false;
      return inner.value_or(0);
    }
    long value = 0;
    size_t end = 0;
    if (!std::isdigit(static_cast<unsigned char>(c)) || !ReadIntegerLiteral(text_, at_, &value, &end)) {
      ok_ = false;
      return 0;
    }
    at_ = end;
    return value;
  }

  std::string_view text_;
  size_t at_ = 0;
  bool ok_ = true;
};

}  // namespace

std::optional<long> EvaluateConstant(std::string_view text) {
  text = StripParenthesesAndCasts(text);
  if (text.empty()) return std::nullopt;
  return ConstantEvaluator(text).Evaluate();
}

std::vector<CodeBlock> CodeBlocks(std::string_view code) {
  std::vector<CodeBlock> blocks;
  struct Open {
    size_t at;
    bool code;
    size_t index;  // in blocks, for a code block
  };
  std::vector<Open> stack;
  std::vector<size_t> open_code;  // the code blocks open at this point, indices
  for (size_t i = 0; i < code.size(); ++i) {
    if (code[i] == '{') {
      bool is_code = !stack.empty() && stack.back().code;
      if (!is_code) {
        // A function's body follows its parameters or a qualifier; a
        // lambda's its capture. A namespace, class, enum or initialiser
        // follows a name.
        size_t before = i;
        while (before > 0 && std::isspace(static_cast<unsigned char>(code[before - 1]))) --before;
        const char last = before > 0 ? code[before - 1] : '\0';
        const std::string_view word = NameBefore(code, before);
        is_code = last == ')' || last == ']' || word == "const" || word == "noexcept" || word == "override" ||
                  word == "final" || word == "mutable" || word == "try";
      }
      size_t index = std::string::npos;
      if (is_code) {
        index = blocks.size();
        blocks.push_back({i, code.size(), open_code.empty() ? std::string::npos : open_code.back()});
        open_code.push_back(index);
      }
      stack.push_back({i, is_code, index});
    } else if (code[i] == '}' && !stack.empty()) {
      if (stack.back().code) {
        blocks[stack.back().index].close = i;
        open_code.pop_back();
      }
      stack.pop_back();
    }
  }
  return blocks;
}

size_t InnermostBlock(const std::vector<CodeBlock>& blocks, size_t offset) {
  // The last block to open before the offset, or one around it.
  size_t b = static_cast<size_t>(std::upper_bound(blocks.begin(), blocks.end(), offset,
                                                  [](size_t o, const CodeBlock& block) { return o <= block.open; }) -
                                 blocks.begin());
  for (b = b == 0 ? std::string::npos : b - 1; b != std::string::npos; b = blocks[b].parent) {
    if (offset < blocks[b].close) return b;
  }
  return std::string::npos;
}

}  // namespace qvrtest
