// Ranges and item specs as object commands read them.
#include <gtest/gtest.h>

#include "script/expr_engine.h"
#include "uiscript/fe_argument_forms.h"
#include "uiscript/fe_script_context.h"

namespace {

// Both outputs start at -99, so the empty forms prove that ParseRange writes 0 to them and does
// not leave them alone. With variable 3 set to 4, "[$3-($3+2)]" runs from 4 to 6.
TEST(FeArgumentForms, Ranges) {
  qnExprContext expr(16);
  qnFEScriptContext context(&expr);
  expr.SetVariable(3, 4);
  struct Case {
    const char* text;
    // In "[-2-2]" the first minus is a sign and the second separates the ends. A single value,
    // with or without brackets, is both first and last.
    int32_t first, last;
  } const cases[] = {{"[5]", 5, 5}, {"[1-3]", 1, 3},  {"[$3-($3+2)]", 4, 6}, {"[-2-2]", -2, 2},
                     {"7", 7, 7},   {"($3*2)", 8, 8}, {"[]", 0, 0},          {"", 0, 0}};
  for (const Case& c : cases) {
    int32_t first = -99, last = -99;
    qn::fe::ParseRange(&context, c.text, &first, &last);
    EXPECT_EQ(first, c.first) << c.text;
    EXPECT_EQ(last, c.last) << c.text;
  }
}

TEST(FeArgumentForms, ItemSpecs) {
  qnExprContext expr(16);
  qnFEScriptContext context(&expr);
  struct Case {
    const char* text;
    bool ok;
    int32_t kind, number, value;
  } const cases[] = {{"FLAG.12:1", true, 0, 12, 1},     {"FLAG.(3+4)", true, 0, 7, 0}, {"FLAG", true, 0, 0, 0},
                     {"DATE_Y:2024", true, 3, 0, 2024}, {"DATE_N:30", true, 7, 0, 30}, {"DATE_M.5:2", true, 4, 0, 2},
                     {"DATE_X:1", false, 0, 0, 0},      {"flag.1:1", false, 0, 0, 0}};
  for (const Case& c : cases) {
    // Starting from -1 shows that a missing number or value is written as 0, as for plain "FLAG".
    qnFEItemSpec spec{-1, -1, -1};
    ASSERT_EQ(qn::fe::ParseItemSpec(&context, c.text, &spec), c.ok) << c.text;
    // After a refusal the fields are not checked. An unknown DATE_ letter and lower-case "flag"
    // are both refused.
    if (!c.ok) continue;
    EXPECT_EQ(spec.kind, c.kind) << c.text;
    EXPECT_EQ(spec.number, c.number) << c.text;
    EXPECT_EQ(spec.value, c.value) << c.text;
  }
}

}  // namespace
