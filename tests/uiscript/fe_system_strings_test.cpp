// strvar, setstbl and getstbl: string variables filled from a script's
// format and the script's own table of texts.
#include <gtest/gtest.h>

#include <string>

#include "script/string_variables.h"
#include "tests/uiscript/fe_system_fixture.h"

namespace {

using qvrtest::Sjis;

class FeSystemStrings : public qvrtest::FeSystemScript {
 protected:
  void SetUp() override {
    FeSystemScript::SetUp();
    context_.AttachStrVarTable(&str_vars_);
  }
  void TearDown() override {
    context_.AttachStrVarTable(nullptr);
    FeSystemScript::TearDown();
  }
  std::string Str(int32_t id) const {
    std::string text;
    return str_vars_.Get(id, &text) ? text : std::string("<absent>");
  }

  qnStrVarTable str_vars_;
};

TEST_F(FeSystemStrings, StrVarFillsIntegerConversionsAndKeepsEveryOtherPercentAsText) {
  struct Case {
    std::string line;
    std::string expected;
  };
  const Case cases[] = {
      {"strvar 5 plain", "plain"},
      {"strvar 5 100%", "100%"},  // no values: the format as it stands
      {"strvar 5 %d%%", "%d%%"},  // the same
      {"strvar 5 %d 7", "7"},
      {"strvar 5 %03d-%x-%X-%u 7 255 255 (0-1)", "007-ff-FF-4294967295"},
      {"strvar 5 %o|%#x 8 255", "10|0xff"},
      {"strvar 5 [%-4d][%+d][%5.3d] 7 7 7", "[7   ][+7][  007]"},
      {"strvar 5 %ld/%hd/%lld 1 2 3", "1/2/3"},            // length modifiers change nothing
      {"strvar 5 %d,%d,%d,%d,%d 1 2 3 4 5", "1,2,3,4,0"},  // four values at most
      {"strvar 5 %d-%d 9", "9-0"},                         // missing values are 0
      {"strvar 5 %s/%p/%n/%f/%*d/%% 1 2 3", "%s/%p/%n/%f/%*d/%"},
      {"strvar 5 %c 65", "A"},
      {"strvar 5 100%", "100%"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    EXPECT_EQ(Run(c.line), 0);
    EXPECT_EQ(Str(5), c.expected);
  }
}

TEST_F(FeSystemStrings, StrVarHoldsAtMost255BytesAndNeverHalfACharacter) {
  struct Case {
    std::string line;
    size_t size;
  };
  const Case cases[] = {
      {"strvar 1 " + std::string(400, 'a'), 255},
      {"strvar 1 %300d 5", 255},
      {"strvar 1 x%2147483647d 5", 255},
      {"strvar 1 " + std::string(220, 'b') + "%d%d%d%d 2147483647 2147483647 2147483647 2147483647", 255},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line.substr(0, 30));
    Run(c.line);
    EXPECT_EQ(Str(1).size(), c.size);
  }
  // 128 two-byte characters are 256 bytes: the last one does not fit whole.
  std::string kana;
  for (int i = 0; i < 128; ++i) kana += "あ";
  Run("strvar 2 " + kana);
  EXPECT_EQ(Str(2), Sjis(kana).substr(0, 254));
  Run("strvar 3 a" + kana + " 1");
  EXPECT_EQ(Str(3), "a" + Sjis(kana).substr(0, 254));
}

TEST_F(FeSystemStrings, StrVarWithoutAFormatOrATableDoesNothing) {
  Run("strvar 5");
  EXPECT_EQ(Str(5), "<absent>");
  context_.AttachStrVarTable(nullptr);
  Run("strvar 5 text");
  EXPECT_EQ(Str(5), "<absent>");
}

TEST_F(FeSystemStrings, TheStringTableKeepsTextsByNumberForGetstbl) {
  Run("setstbl 3 hello");
  Run("setstbl (2+2) world");
  Run("getstbl 0 3");
  Run("getstbl ($9=1) 4");
  EXPECT_EQ(Str(3), "hello");
  EXPECT_EQ(Str(4), "world");
  EXPECT_EQ(Var(9), 1);  // the first word is evaluated
  Run("setstbl 3");      // no text: the key goes
  Run("getstbl 0 3");
  EXPECT_EQ(Str(3), "");
  Run("getstbl 0 8");  // never set
  EXPECT_EQ(Str(8), "");
  Run("setstbl 3 again");
  context_.AttachStrVarTable(nullptr);
  Run("getstbl 0 3");  // no string variables: nothing stored
  EXPECT_EQ(Str(3), "");
}

}  // namespace
