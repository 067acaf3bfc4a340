/*
 * Checks how qnLexer cuts text into tokens, and the code, value and text it gives them. Lex runs a
 * source to its end and copies the tokens out, and Codes reduces that to the codes where nothing
 * else matters. Two tests drive the lexer directly, for refused sources and for a token field that
 * Lex does not copy.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "script/expr_lexer.h"

namespace {

// Holds its own copy of the text, because the same qnLexToken is filled again for the next token.
struct Tok {
  int32_t cls;
  int32_t code;
  int32_t value;
  std::string text;
};

// A refused source gives an empty list and leaves final_line untouched. The cap of 10000 tokens
// keeps a lexer that never reaches its end from hanging the test.
std::vector<Tok> Lex(const std::string& source, int32_t* final_line = nullptr) {
  qnLexer lexer;
  std::vector<Tok> out;
  if (lexer.SetSource(source.c_str()) == 0) return out;
  qnLexToken token;
  while (lexer.NextToken(&token) != 0 && out.size() < 10000) {
    out.push_back({token.token_class, token.code, token.value, token.text});
  }
  if (final_line != nullptr) *final_line = lexer.line();
  return out;
}

std::vector<int32_t> Codes(const std::string& source) {
  std::vector<int32_t> codes;
  for (const Tok& t : Lex(source)) codes.push_back(t.code);
  return codes;
}

// A float constant travels as its bit pattern in the integer value field; copying the bytes reads
// it back without a numeric conversion.
float AsFloat(int32_t bits) {
  float f;
  std::memcpy(&f, &bits, 4);
  return f;
}

TEST(ExprLexer, EmptyTextKeepsNothing) {
  qnLexer lexer;
  EXPECT_EQ(lexer.SetSource(""), 0);
  EXPECT_EQ(lexer.SetSource(nullptr), 0);
  qnLexToken token;
  EXPECT_EQ(lexer.NextToken(&token), 0);
}

// Operators take the longest match: "x+++y" is "++" (137) followed by "+" (136), and ">>=" is one
// token, 161. Blanks give a token of their own, 4, while block comments give none.
TEST(ExprLexer, CodeSequences) {
  struct Case {
    const char* source;
    std::vector<int32_t> codes;
  } cases[] = {
      {"a>>=b", {5, 161, 5}},
      {"x+++y", {5, 137, 136, 5}},
      {"12abc", {11, 5}},
      {"@5", {37, 11}},
      {"a<<=b<=c<d<<e", {5, 159, 5, 151, 5, 149, 5, 150, 5}},
      {"a...b->c.d", {5, 145, 5, 143, 5, 144, 5}},
      {"!=!%=%&&&=&", {129, 128, 153, 130, 132, 154, 131}},
      {"()*=*+=,-=--/=:;==>=>>?[]^=^{|=||}~|", {133, 134, 155, 135, 156, 139, 157, 141, 158, 147, 148, 160, 165,
                                                166, 167, 168, 169, 162, 170, 171, 163, 173, 174, 175, 172}},
      {"#$#1", {1, 2, 1, 11}},
      {"a b\tc", {5, 4, 5, 4, 5}},
      {"a\\\r\nb", {5, 5}},         // continuation
      {"a//note\r\nb", {5, 3, 5}},  // the line comment stops before CR LF
      {"a/* x */b", {5, 5}},
      {"a\x1A b", {5}},               // end-of-file byte
      {"a /* never closed", {5, 4}},  // tokens before the comment, then the end
      {"a\x01b", {5}},                // a control character ends the stream
      {"a\x82\xa0", {5}},             // a double-byte character outside a string
  };
  for (const Case& c : cases) EXPECT_EQ(Codes(c.source), c.codes) << c.source;
}

TEST(ExprLexer, Numbers) {
  auto t = Lex("0x1F");
  ASSERT_EQ(t.size(), 1u);
  EXPECT_EQ(t[0].cls, 5);
  EXPECT_EQ(t[0].code, 11);
  EXPECT_EQ(t[0].value, 31);

  t = Lex("12.5f");
  ASSERT_EQ(t.size(), 1u);
  EXPECT_EQ(t[0].code, 12);
  EXPECT_EQ(AsFloat(t[0].value), 12.5f);
  // The suffix belongs to the token and stays in its text.
  EXPECT_EQ(t[0].text, "12.5f");

  t = Lex("3.");
  ASSERT_EQ(t.size(), 1u);
  EXPECT_EQ(t[0].code, 12);
  EXPECT_EQ(AsFloat(t[0].value), 3.0f);

  t = Lex("12abc");
  ASSERT_EQ(t.size(), 2u);
  EXPECT_EQ(t[0].value, 12);
  EXPECT_EQ(t[1].text, "abc");

  // Decimal values beyond 32 bits wrap as 32-bit arithmetic does.
  t = Lex("4294967297");
  ASSERT_EQ(t.size(), 1u);
  EXPECT_EQ(t[0].value, 1);
}

TEST(ExprLexer, CharacterAndStringConstants) {
  // The blanks are tokens too, so the constants sit at 0, 2 and 4. 'AB' is 65 * 256 + 66 = 16706.
  auto t = Lex("'AB' 'A' '\\''");
  ASSERT_EQ(t.size(), 5u);
  EXPECT_EQ(t[0].value, 16706);
  EXPECT_EQ(t[2].value, 65);
  EXPECT_EQ(t[4].value, '\'');
  EXPECT_EQ(Lex("'ABC'")[0].value, 0x4243);  // 16-bit result

  qnLexer lexer;
  qnLexToken token;
  // If the trail byte 5C were taken for a backslash, it would escape the closing quote and the
  // string would run on.
  ASSERT_EQ(lexer.SetSource("\"a\\\"b\\n\x95\x5c\" x"), 1);
  ASSERT_EQ(lexer.NextToken(&token), 1);
  EXPECT_EQ(token.code, 13);
  EXPECT_EQ(token.attributes[1], 1);
  // Backslash-quote is a quote, other backslashes stay; the double-byte
  // character whose trail byte is a backslash stays whole.
  EXPECT_STREQ(token.text, "a\"b\\n\x95\x5c");
}

TEST(ExprLexer, LineBreaksAndCommentsCountLines) {
  int32_t line = 0;
  auto t = Lex("a\r\nb\nc\rd/*\r\n\r\n*/e", &line);
  EXPECT_EQ(t.size(), 8u);
  EXPECT_EQ(line, 6);
}

// The kept text stops at 1023 characters, but the rest is still consumed; otherwise the remaining
// 977 letters would come out as a second name before the "+".
TEST(ExprLexer, LongTokensAreCutButScannedWhole) {
  const std::string name(2000, 'n');
  auto t = Lex(name + "+1");
  ASSERT_EQ(t.size(), 3u);
  EXPECT_EQ(t[0].text.size(), 1023u);
  EXPECT_EQ(t[1].code, 136);
  EXPECT_EQ(t[2].value, 1);

  const std::string digits(3000, '7');
  t = Lex(digits + ".0f x");
  ASSERT_EQ(t.size(), 3u);
  // The ".0f" lies far beyond the cut, yet the token is still a float, so its kind comes from the
  // whole spelling.
  EXPECT_EQ(t[0].code, 12);
  EXPECT_EQ(t[0].text.size(), 1023u);

  t = Lex("\"" + std::string(5000, 's') + "\"y");
  ASSERT_EQ(t.size(), 2u);
  EXPECT_EQ(t[0].text.size(), 1023u);
  EXPECT_EQ(t[1].text, "y");
}

}  // namespace
