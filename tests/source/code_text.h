// Reading C++ text as the checks need it: the code without its comments
// and literals, the words and bracketed lists in it, and integer literals
// in every form the compiler takes. Every offset into a text these
// functions give stays an offset into the text they were given.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace qvrtest {

// The text with its comments put out as spaces (line breaks kept): what the
// preprocessor reads, "#include" names and all.
std::string WithoutComments(std::string_view text);

// The text with its comments and the contents of its string and character
// literals put out as spaces (the quotes and line breaks kept): what the
// compiler reads as code, so a word in a comment or a text is no name.
std::string CodeOnly(std::string_view text);

bool IsIdentifierChar(char c);
// text[at], or '\0' past its end.
char CharAt(std::string_view text, size_t at);
bool IsIdentifierStart(char c);

// Past the spaces and tabs at text[at...]; the second form past line breaks too.
size_t SkipSpaces(std::string_view text, size_t at);
size_t SkipWhitespace(std::string_view text, size_t at);

// The identifier that ends just before text[end] (spaces skipped), or "".
std::string_view NameBefore(std::string_view text, size_t end);

// The line (counted from 1) of an offset.
int LineOf(std::string_view text, size_t offset);

// The items of the bracketed list whose opening bracket ('(', '{', '[' or
// '<') is at text[open], each trimmed, and where its closing bracket is;
// nothing when the list does not close before the statement ends. "()"
// has no items.
struct BracketedList {
  std::vector<std::string_view> items;
  size_t close = 0;
};
std::optional<BracketedList> SplitList(std::string_view text, size_t open);

// The offset of the bracket that closes the one at text[open] ('(', '{' or
// '['), or npos.
size_t MatchingBracket(std::string_view text, size_t open);

// The integer literal at text[at...] as C++ reads it (decimal, hex, octal or
// binary, with digit separators and a suffix), or false when none stands
// there whole. `end` gets where it ends.
bool ReadIntegerLiteral(std::string_view text, size_t at, long* value, size_t* end = nullptr);

// The text without its outer parentheses and the casts around it
// ("(static_cast<int32_t>((40)))" is "40"), trimmed.
std::string_view StripParenthesesAndCasts(std::string_view text);

// True when the text is an integer literal and nothing else, in
// parentheses or not.
bool IsWholeLiteral(std::string_view text);

// The value of a constant expression of integer literals (in any base, in
// parentheses, cast, with + - * / % << >> & | ^ ~), or nothing when the
// text names anything or is no such expression: "(32 + 8)" is 40.
std::optional<long> EvaluateConstant(std::string_view text);

// The code blocks of a text (function bodies, the blocks inside them, a
// lambda's): a name declared in one is seen only inside it. Namespaces,
// classes and enums are no code blocks: what they declare is seen from
// outside too. Sorted by where they open.
struct CodeBlock {
  size_t open = 0, close = 0;         // the braces' offsets
  size_t parent = std::string::npos;  // the code block around it, an index
};
std::vector<CodeBlock> CodeBlocks(std::string_view code);

// The index of the innermost code block that holds the offset, or npos
// when none does.
size_t InnermostBlock(const std::vector<CodeBlock>& blocks, size_t offset);

}  // namespace qvrtest
