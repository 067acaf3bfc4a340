/*
 * Cuts a private copy of an expression text into tokens, one for each successful NextToken call.
 * After SetSource, a call skips continued lines and comments, tries the readers for numbers,
 * quoted text, operators and names in turn, and moves position_ past what was taken. The readers
 * report the end of their token instead of moving position_, so a failed attempt leaves the place
 * to the next reader. Blanks and line breaks come out as tokens of their own.
 */
#include "script/expr_lexer.h"

#include <charconv>
#include <cstring>

#include "core/util_text.h"
#include "platform/os/ascii_case.h"

namespace {

// The codes are also indexes into the expression engine's precedence table, so renumbering an
// operator means changing both tables.
struct OperatorForm {
  int32_t code;
  const char* text;
};

// Longest forms first, so the first match is the longest one.
constexpr OperatorForm kOperators[] = {
    {145, "..."}, {159, "<<="}, {161, ">>="}, {129, "!="}, {132, "&&"}, {137, "++"}, {141, "--"}, {143, "->"},
    {150, "<<"},  {151, "<="},  {153, "%="},  {154, "&="}, {155, "*="}, {156, "+="}, {157, "-="}, {158, "/="},
    {160, "=="},  {162, "^="},  {163, "|="},  {165, ">="}, {166, ">>"}, {173, "||"}, {1, "#"},    {2, "$"},
    {128, "!"},   {130, "%"},   {131, "&"},   {133, "("},  {134, ")"},  {135, "*"},  {136, "+"},  {139, ","},
    {140, "-"},   {144, "."},   {146, "/"},   {147, ":"},  {148, ";"},  {149, "<"},  {152, "="},  {164, ">"},
    {167, "?"},   {168, "["},   {169, "]"},   {170, "^"},  {171, "{"},  {172, "|"},  {174, "}"},  {175, "~"},
};

bool IsDigit(char c) { return c >= '0' && c <= '9'; }
bool IsHexDigit(char c) { return IsDigit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }
// Bytes from 0x80 up fail these ranges whether char is signed or not, so double-byte text outside
// quotes forms no names.
bool IsNameStart(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_'; }
bool IsNameChar(char c) { return IsNameStart(c) || IsDigit(c); }
// Holds for characters that IsHexDigit accepts: 'b' and 'B' both give 11.
int HexValue(char c) {
  if (IsDigit(c)) return c - '0';
  return pf::FoldAsciiLetter(c) - 'a' + 10;
}

// Copies source[begin, end) into the token's text, cut to fit.
void SetText(qnLexToken* token, const char* source, size_t begin, size_t end) {
  // Just the stored text is cut; the reader still moves past the whole token.
  size_t n = end - begin;
  if (n > qn::kLexTextSize - 1) n = qn::kLexTextSize - 1;
  std::memcpy(token->text, source + begin, n);
  token->text[n] = '\0';
}

}  // namespace

// When it returns 0, the former source and position stay in place.
int qnLexer::SetSource(const char* text) {
  if (text == nullptr || text[0] == '\0') return 0;
  size_t length = std::strlen(text);
  // The zero bytes behind the text stop the digit and name loops, which test no length, and leave
  // room for lookahead such as At(p + 2).
  source_.assign(length + 9, '\0');
  std::memcpy(source_.data(), text, length);
  length_ = length;
  position_ = 0;
  line_ = 1;
  previous_code_ = 0;
  return 1;
}

// With the length at 0, NextToken returns 0 until SetSource is given a new text.
void qnLexer::Destroy() {
  source_.clear();
  source_.shrink_to_fit();
  length_ = 0;
  position_ = 0;
}

// Loops because one comment or continued line may follow another. Returns false for a block
// comment that is never closed, with position_ moved to the end so that later calls find nothing.
bool qnLexer::SkipIgnored() {
  for (;;) {
    size_t p = position_;
    // A backslash before CR LF joins two lines: the three bytes vanish without a line break token,
    // and line_ is not raised.
    if (At(p) == '\\' && At(p + 1) == '\r' && At(p + 2) == '\n') {
      position_ = p + 3;
    } else if (At(p) == '/' && At(p + 1) == '/') {
      // Stops in front of the CR LF, so the line break still becomes a token and is counted in
      // ReadOperator. A lone LF does not end the comment.
      p += 2;
      while (p < length_ && !(At(p) == '\r' && At(p + 1) == '\n')) ++p;
      position_ = p;
    } else if (At(p) == '/' && At(p + 1) == '*') {
      p += 2;
      int32_t lines = 0;
      for (;;) {
        if (p >= length_) {
          position_ = length_;
          line_ += lines;
          return false;
        }
        if (At(p) == '*' && At(p + 1) == '/') break;
        // Line breaks inside the comment produce no token, so they are counted here.
        if (At(p) == '\r' && At(p + 1) == '\n') {
          ++lines;
          p += 2;
        } else {
          ++p;
        }
      }
      position_ = p + 2;
      line_ += lines;
    } else {
      return true;
    }
  }
}

int qnLexer::NextToken(qnLexToken* token) {
  if (token == nullptr) return 0;
  // Every reader stops at the text's NUL, so of the 1024-byte text only the
  // first byte is cleared: clearing all of it for every token was most of the
  // cost of evaluating an expression.
  token->token_class = token->code = token->value = token->type = 0;
  std::memset(token->attributes, 0, sizeof token->attributes);
  token->text[0] = '\0';
  // The byte 0x1A ends the text just as its real end does.
  if (position_ >= length_ || At(position_) == 0x1A) return 0;
  if (!SkipIgnored()) return 0;
  // Tested again because skipping a comment may have reached the end.
  if (position_ >= length_ || At(position_) == 0x1A) return 0;

  const char c = At(position_);
  size_t end = 0;
  // One token for each blank: two spaces give two tokens.
  if (c == ' ' || c == '\t') {
    token->token_class = qn::kLexBlank;
    token->code = qn::kLexBlankCode;
    SetText(token, source_.data(), position_, position_ + 1);
    end = position_ + 1;
  } else if (static_cast<unsigned char>(c) >= 48 && static_cast<unsigned char>(c) <= 127 && ReadNumber(token, &end)) {
    // read
  } else if (c == '\'') {
    end = ReadCharacter(token);
  } else if (c == '"') {
    end = ReadString(token);
  } else if ((end = ReadOperator(token)) != 0) {
    // read
  } else if ((end = ReadName(token)) != 0) {
    // read
  } else {
    // position_ has not moved past the unreadable byte, so further calls fail at the same place.
    return 0;
  }
  position_ = end;
  previous_code_ = token->code;
  return 1;
}

// Fills the token on success alone; after false, NextToken hands the still cleared token to the
// other readers.
bool qnLexer::ReadNumber(qnLexToken* token, size_t* end) const {
  const char* s = source_.data();
  const size_t start = position_;
  // Integer: hexadecimal after 0x, else decimal; one followed by '.' is not one.
  size_t p = start;
  // Unsigned, so long numbers wrap modulo 2^32: 4294967295 and 0xFFFFFFFF both become -1.
  uint32_t value = 0;
  bool integer = false;
  // A hex digit must follow the x: 0x1F is 31, while "0xg" gives 0 and leaves "xg" for the next
  // token.
  if (At(p) == '0' && (At(p + 1) == 'x' || At(p + 1) == 'X') && IsHexDigit(At(p + 2))) {
    p += 2;
    while (IsHexDigit(At(p))) value = value * 16 + static_cast<uint32_t>(HexValue(At(p++)));
    integer = true;
  } else if (IsDigit(At(p))) {
    while (IsDigit(At(p))) value = value * 10 + static_cast<uint32_t>(At(p++) - '0');
    integer = true;
  }
  // For 3.5 the loop above has read 3; the '.' rejects it, and the text is read again from the
  // start as a float.
  if (integer && At(p) != '.') {
    token->token_class = qn::kLexConstant;
    token->code = qn::kLexInteger;
    token->type = qn::kLexTypeInteger;
    token->value = static_cast<int32_t>(value);
    token->attributes[2] = token->attributes[3] = 4;
    SetText(token, s, start, p);
    *end = p;
    return true;
  }
  // Float: digits, then '.' and digits (an f after them is taken) or an f.
  p = start;
  if (!IsDigit(At(p))) return false;
  while (IsDigit(At(p))) ++p;
  size_t number_end;
  if (At(p) == '.') {
    ++p;
    while (IsDigit(At(p))) ++p;
    // Marks the end of the digits, while p may also pass an f: "1.5f" converts as 1.5 but keeps
    // its f in the token text.
    number_end = p;
    if (At(p) == 'f' || At(p) == 'F') ++p;
  } else if (At(p) == 'f' || At(p) == 'F') {
    number_end = p;
    ++p;
  } else {
    return false;
  }
  float f = 0.0f;
  // from_chars does not take "3." as a whole, but its value is the digits'.
  const char* last = s + number_end;
  if (last[-1] == '.') --last;
  auto parsed = std::from_chars(s + start, last, f);
  if (parsed.ec == std::errc::result_out_of_range) f = __builtin_huge_valf();
  token->token_class = qn::kLexConstant;
  token->code = qn::kLexFloat;
  token->type = qn::kLexTypeFloat;
  // The value field carries the bits of the float, not a rounded number, so the code must be
  // checked before value is used, as EvaluateNode does.
  std::memcpy(&token->value, &f, sizeof(f));
  token->attributes[2] = token->attributes[3] = 4;
  SetText(token, s, start, p);
  *end = p;
  return true;
}

// The value is made of the last two bytes: 'AB' gives 0x4142, and in 'ABC' the A is pushed out,
// leaving 0x4243. Without a closing quote the token runs to the end of the text.
size_t qnLexer::ReadCharacter(qnLexToken* token) const {
  size_t p = position_ + 1;
  uint32_t value = 0;
  size_t n = 0;
  while (p < length_ && At(p) != '\'') {
    if (At(p) == '\\' && (At(p + 1) == '\'' || At(p + 1) == '\\')) ++p;
    // The unsigned cast makes bytes from 0x80 up count as 128 to 255 instead of negative numbers.
    const unsigned char ch = static_cast<unsigned char>(At(p++));
    value = ((value << 8) + ch) & 0xFFFFu;
    if (n < qn::kLexTextSize - 1) token->text[n++] = static_cast<char>(ch);
  }
  token->text[n] = '\0';
  if (p < length_) ++p;  // the closing quote
  token->token_class = qn::kLexConstant;
  token->code = qn::kLexInteger;
  token->type = qn::kLexTypeCharacter;
  token->value = static_cast<int32_t>(value);
  token->attributes[2] = token->attributes[3] = 4;
  return p;
}

size_t qnLexer::ReadString(qnLexToken* token) const {
  size_t p = position_ + 1;
  size_t n = 0;
  while (p < length_ && At(p) != '"') {
    // Pairs are taken whole before the backslash test, so a second byte that equals a backslash is
    // not mistaken for an escape.
    if (qn::IsDoubleByteChar(source_.data() + p)) {
      // Stores both bytes or neither, so cutting a long string does not split a character.
      if (n + 2 <= qn::kLexTextSize - 1) {
        token->text[n++] = At(p);
        token->text[n++] = At(p + 1);
      }
      p += 2;
      continue;
    }
    // A backslash is dropped just in front of a quote; sequences such as \n stay in the text as
    // two characters.
    if (At(p) == '\\' && At(p + 1) == '"') ++p;
    if (n < qn::kLexTextSize - 1) token->text[n++] = At(p);
    ++p;
  }
  token->text[n] = '\0';
  if (p < length_) ++p;  // the closing quote
  token->token_class = qn::kLexConstant;
  token->code = qn::kLexString;
  token->type = qn::kLexTypeString;
  token->attributes[1] = 1;
  return p;
}

size_t qnLexer::ReadOperator(qnLexToken* token) {
  const size_t p = position_;
  if (At(p) == '\n' || At(p) == '\r') {
    // CR LF makes one token and counts as one line; a lone CR or LF does too.
    const size_t end = (At(p) == '\r' && At(p + 1) == '\n') ? p + 2 : p + 1;
    token->token_class = qn::kLexOperator;
    token->code = qn::kLexLineBreak;
    SetText(token, source_.data(), p, end);
    ++line_;
    return end;
  }
  const char first = At(p);
  for (const OperatorForm& form : kOperators) {
    // Most forms differ in their first byte: that test alone keeps the scan
    // cheap for the expressions evaluated on every frame.
    if (form.text[0] != first) continue;
    const size_t n = std::strlen(form.text);
    if (p + n <= length_ && std::memcmp(source_.data() + p, form.text, n) == 0) {
      token->token_class = qn::kLexOperator;
      token->code = form.code;
      SetText(token, source_.data(), p, p + n);
      return p + n;
    }
  }
  return 0;
}

size_t qnLexer::ReadName(qnLexToken* token) const {
  const size_t start = position_;
  // Gets a class of its own here; the expression engine then turns it into an integer constant.
  if (At(start) == '@') {
    token->token_class = qn::kLexAt;
    token->code = qn::kLexAtCode;
    SetText(token, source_.data(), start, start + 1);
    return start + 1;
  }
  if (!IsNameStart(At(start))) return 0;
  size_t p = start + 1;
  while (IsNameChar(At(p))) ++p;
  token->token_class = qn::kLexName;
  token->code = qn::kLexNameCode;
  SetText(token, source_.data(), start, p);
  return p;
}
