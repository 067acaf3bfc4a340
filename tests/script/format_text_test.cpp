// FormatText: references to data, local and host addresses, nested texts,
// and script data that tries to be a printf format.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "script/script_vm.h"
#include "tests/support/qns_test_natives.h"

namespace {

struct FormatCase {
  const char* name;
  const char* text;
  const char* expected;
};

// Memory for every case: G0 = 5, G4 = 0xABC, G8 = 0 (a %c of NUL), G12 = "<%s[G12]>"
// (refers to itself), host offset 8 = "x%d[G0]y" (a nested reference); the
// test puts 3.14159f at local 40.
std::unique_ptr<qvrtest::TestScript> FormatFixture() {
  auto s = qvrtest::LoadTestScript(R"(
    .globals 128
    .string 12 "<%s[G12]>"
    set G0 5
    set G4 0xABC
    end
  )");
  if (!s->holder->machine()) return s;
  s->vm().Run();
  s->vm().WriteText(qn::kScriptHostBit | 8, "x%d[G0]y");
  return s;
}

const FormatCase kFormatCases[] = {
    {"Integer", "n=%d[G0]", "n=5"},
    {"FloatAtLocal", "%5.2f[L40]", " 3.14"},
    {"NestedHostText", "(%s[H8])", "(x5y)"},
    {"WideTextLetterIsText", "%S[H8]", "x5y"},
    {"LonePercentAtEnd", "100%", "100%"},
    {"DoublePercent", "100%%", "100%"},
    {"UnknownKindCopied", "%[X1]", "%[X1]"},
    {"UnknownKindAfterConversion", "%d[X1]", "%d[X1]"},
    {"MissingCloseBracket", "%d[G0", "%d[G0"},
    {"Hex", "%08X[G4]", "00000ABC"},
    {"LeftAligned", "[%-4d[G0]]", "[5   ]"},
    {"LengthModifiersDropped", "%ld %I64d %lld %hd[G0]", "%ld %I64d %lld 5"},
    {"LiteralTailBeforeBracket", "%d pts[G0]", "5 pts"},
    {"CharOfNulEndsTheResult", "a%c[G8]b", "ab"},
    {"UnresolvedAddressIsZero", "%d[G99999]", "0"},
    {"UnresolvedTextIsEmpty", "<%s[G99999]>", "<>"},
    {"DoubleByteCharacterKept", "\x82\xA0%d[G0]",
     "\x82\xA0"
     "5"},
    {"FloatExponent", "%.1e[L40]", "3.1e+00"},
    // Script data that would be dangerous as a printf format stays text.
    {"WriteConversionCopied", "%n[G0]", "%n[G0]"},
    {"TwoConversionsNotAFormat", "%s%d[G0]", "%s5"},
    {"StarWidthCopied", "%*d[G0]", "%*d[G0]"},
    {"PositionalCopied", "%1$d[G0]", "%1$d[G0]"},
    {"SelfReferenceStopsAtTheDepthLimit", "%s[G12]", "<<<<%s[G12]>>>>"},
};

TEST(FormatText, ExpandsReferencesAndKeepsEverythingElseLiteral) {
  auto s = FormatFixture();
  ASSERT_NE(s->holder->machine(), nullptr);
  // Locals: argBase is the global size; L40 names data address 168.
  ASSERT_EQ(s->vm().arg_base(), 128u);
  float pi = 3.14159f;
  ASSERT_TRUE(s->vm().WriteRange(128 + 40, &pi, 4));
  for (const FormatCase& c : kFormatCases) {
    char out[256];
    const size_t n = s->vm().FormatText(c.text, out, sizeof out);
    EXPECT_STREQ(out, c.expected) << c.name;
    EXPECT_EQ(n, std::strlen(out)) << c.name;
  }
}

TEST(FormatText, OutputIsCutAtItsCapacity) {
  auto s = FormatFixture();
  ASSERT_NE(s->holder->machine(), nullptr);
  char out[8];
  std::memset(out, '#', sizeof out);
  EXPECT_EQ(s->vm().FormatText("%d[G0]%d[G0]%d[G0]%d[G0]%d[G0]%d[G0]%d[G0]%d[G0]%d[G0]", out, 4), 3u);
  EXPECT_STREQ(out, "555");
  EXPECT_EQ(out[4], '#');
  EXPECT_EQ(s->vm().FormatText("%600d[G0]", out, sizeof out), 7u);  // width beyond the result size is bounded
  EXPECT_STREQ(out, "       ");
  EXPECT_EQ(s->vm().FormatText("abc", out, 1), 0u);
  EXPECT_STREQ(out, "");
  EXPECT_EQ(s->vm().FormatText("abc", nullptr, 0), 0u);
}

TEST(FormatText, TextsAreReadOnlyInsideTheirSpace) {
  auto s = FormatFixture();
  ASSERT_NE(s->holder->machine(), nullptr);
  qnScriptVm& vm = s->vm();
  // A text with no NUL up to the end of the data area.
  const uint32_t size = vm.data_size();
  std::memset(vm.data() + size - 4, 'z', 4);
  char out[64];
  vm.FormatText("[%s[G" + std::to_string(size - 4) + "]]", out, sizeof out);
  EXPECT_STREQ(out, "[zzzz]");
}

// Texts that name other texts many times: the work of one call is bounded
// over every nesting level, and references past the bound stay text.
TEST(FormatText, ReferencesBeyondTheWorkBoundAreCopiedAsText) {
  auto s = FormatFixture();
  ASSERT_NE(s->holder->machine(), nullptr);
  qnScriptVm& vm = s->vm();
  auto repeat = [](const std::string& piece, int n) {
    std::string out;
    for (int i = 0; i < n; ++i) out += piece;
    return out;
  };
  // A text at a heap address that refers to itself 160 times and yields
  // nothing per reference: without a bound 160 x 160 x 160 expansions.
  const std::string self_text = repeat("%.0s[G@]", 160) + "%d[G0]";
  // Room for the address written in place of each "@" (at most ten digits).
  const uint32_t self = vm.AllocHeapBlock(static_cast<uint32_t>(self_text.size() * 11));
  ASSERT_NE(self, qn::kScriptNoAddress);
  std::string at = std::to_string(self);
  std::string stored = self_text;
  for (size_t p = stored.find('@'); p != std::string::npos; p = stored.find('@')) stored.replace(p, 1, at);
  ASSERT_TRUE(vm.WriteText(self, stored));

  struct Case {
    const char* name;
    std::string text;
    std::string expected_prefix;
    size_t expected_length;
  } cases[] = {
      {"FlatReferencesPastTheBound", repeat("%d[G0]", 200), repeat("5", 128) + repeat("%d[G0]", 72), 128 + 72 * 6},
      // One reference on each of three levels, then 125 on the deepest: the
      // rest of every level is text, cut to one formatted datum (511 bytes).
      {"SelfReferenceManyTimesOver", "%s[G" + at + "]", "%.0s[G" + at + "]%.0s[G" + at + "]", 511},
  };
  for (const Case& c : cases) {
    std::vector<char> out(4096);
    const size_t n = vm.FormatText(c.text, out.data(), out.size());
    EXPECT_EQ(n, c.expected_length) << c.name;
    EXPECT_EQ(std::string(out.data(), n).substr(0, c.expected_prefix.size()), c.expected_prefix) << c.name;
  }
}

}  // namespace
