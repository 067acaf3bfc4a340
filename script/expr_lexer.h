// qnLexer: cuts a Shift-JIS text into the tokens of the expression language
// (C-like operators, integer, float, character and string constants, names
// and the name "@"). Comments and backslash line continuations are skipped;
// line breaks are counted.
//
// Every token's text is cut at kLexTextSize - 1 bytes while the scan goes on
// to the token's real end, so a long name or number never overruns the record.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace qn {

inline constexpr size_t kLexTextSize = 1024;

enum LexClass : int32_t {
  kLexBlank = 3,
  kLexName = 4,
  kLexConstant = 5,
  kLexOperator = 6,  // also the markers # and $ and the line break
  kLexAt = 7,        // the name "@"
};

enum LexCode : int32_t {
  kLexHash = 1,
  kLexDollar = 2,
  kLexLineBreak = 3,
  kLexBlankCode = 4,
  kLexNameCode = 5,
  kLexInteger = 11,  // integer or character constant
  kLexFloat = 12,
  kLexString = 13,
  kLexAtCode = 37,
  kLexNot = 128,
  kLexNotEqual = 129,
  kLexRemainder = 130,
  kLexBitAnd = 131,
  kLexLogicalAnd = 132,
  kLexOpenParen = 133,
  kLexCloseParen = 134,
  kLexMultiply = 135,
  kLexPlus = 136,
  kLexIncrement = 137,
  kLexPostIncrement = 138,  // assigned by the expression engine
  kLexComma = 139,
  kLexMinus = 140,
  kLexDecrement = 141,
  kLexPostDecrement = 142,  // assigned by the expression engine
  kLexArrow = 143,
  kLexDot = 144,
  kLexEllipsis = 145,
  kLexDivide = 146,
  kLexColon = 147,
  kLexSemicolon = 148,
  kLexLess = 149,
  kLexShiftLeft = 150,
  kLexLessEqual = 151,
  kLexAssign = 152,
  kLexRemainderAssign = 153,
  kLexAndAssign = 154,
  kLexMultiplyAssign = 155,
  kLexAddAssign = 156,
  kLexSubtractAssign = 157,
  kLexDivideAssign = 158,
  kLexShiftLeftAssign = 159,
  kLexEqual = 160,
  kLexShiftRightAssign = 161,
  kLexXorAssign = 162,
  kLexOrAssign = 163,
  kLexGreater = 164,
  kLexGreaterEqual = 165,
  kLexShiftRight = 166,
  kLexQuestion = 167,
  kLexOpenBracket = 168,
  kLexCloseBracket = 169,
  kLexXor = 170,
  kLexOpenBrace = 171,
  kLexBitOr = 172,
  kLexLogicalOr = 173,
  kLexCloseBrace = 174,
  kLexComplement = 175,
  kLexUnaryPlus = 176,   // assigned by the expression engine
  kLexUnaryMinus = 177,  // assigned by the expression engine
  kLexEnd = 190,         // end of expression, assigned by the expression engine
};

// Type codes of constants.
enum LexType : int32_t {
  kLexTypeString = 13,
  kLexTypeInteger = 38,
  kLexTypeCharacter = 39,
  kLexTypeFloat = 45,
};

}  // namespace qn

// One token. value holds the integer, or the bit pattern of a float.
// attributes[1] is 1 for a string constant; attributes[2] and [3] are the
// element size (4) of a number.
struct qnLexToken {
  int32_t token_class;
  int32_t code;
  int32_t value;
  int32_t attributes[4];
  int32_t type;
  char text[qn::kLexTextSize];
};

class qnLexer {
 public:
  qnLexer() = default;

  // Copies the NUL-terminated text and starts at its first byte, line 1.
  // 0 (keeping nothing) for a null or empty text.
  int SetSource(const char* text);
  // Reads one token into *token (cleared first): 1 when one was read, 0 at the
  // end, at a byte 0x1A, inside an unterminated block comment, or at a byte
  // that starts no token.
  int NextToken(qnLexToken* token);
  void Destroy();

  int32_t line() const { return line_; }
  size_t position() const { return position_; }
  int32_t previous_code() const { return previous_code_; }

 private:
  char At(size_t i) const { return i < length_ ? source_[i] : '\0'; }
  // Skips continuations and comments; false at the end of a block comment
  // that never closes.
  bool SkipIgnored();
  bool ReadNumber(qnLexToken* token, size_t* end) const;
  size_t ReadCharacter(qnLexToken* token) const;
  size_t ReadString(qnLexToken* token) const;
  size_t ReadOperator(qnLexToken* token);
  size_t ReadName(qnLexToken* token) const;

  // The text and 9 zero bytes after it, so look-ahead never leaves the copy.
  std::vector<char> source_;
  size_t length_ = 0;
  size_t position_ = 0;
  int32_t line_ = 1;
  int32_t previous_code_ = 0;
};
