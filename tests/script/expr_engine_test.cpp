/*
 * Pins down the integer expression language of qnExprContext: operators, "#" variables, object
 * names and the forms kept between evaluations. Tests seed a context, then compare what Evaluate
 * returns with the state it leaves behind. Statements often build on values stored by earlier
 * ones, so their order matters. One test drives reading, tree building and evaluation by hand, and
 * TreeWalk uses those same stages as the reference for the cached path. The watch handler, the
 * message box answerer and g_settings live outside the context, so the tests that change them also
 * reset them.
 */
#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

#include "core/settings.h"
#include "core/system_config.h"
#include "platform/ui/message_box.h"
#include "script/expr_engine.h"

namespace {

// Malformed text is listed in the same way as valid text, because a failure shows up as the value
// 0 and not as a separate status.
struct ValueCase {
  const char* text;
  int32_t value;
};

// Several operands are chosen so that a wrong grouping changes the result. "10 - 2 - 3" is 5 from
// the left but 11 from the right. "~0 + 1" gives -2 because "~" takes the whole sum, ~(0 + 1),
// whereas "-5 + 3" negates the 5 first.
TEST(ExprEngine, OperatorsAndPrecedence) {
  // Shift counts wrap at 32, so "1 << 33" shifts by 1 and gives 2. Character constants are
  // numbers: 0x10 + 'A' is 16 + 65 = 81. The comma, "?:", floats and strings give 0. Overflow
  // keeps the low 32 bits, so 65536 * 65536, which is 2^32, becomes 0.
  const ValueCase cases[] = {
      {"1 + 2 * 3", 7},
      {"(1 + 2) * 3", 9},
      {"-5 + 3", -2},
      {"10 - 2 - 3", 5},
      {"~0 + 1", -2},
      {"~0", -1},
      {"!0", 1},
      {"!7", 0},
      {"+4", 4},
      {"- -4", 4},
      {"7 / 2", 3},
      {"-7 / 2", -3},
      {"7 % 3", 1},
      {"-7 % 3", -1},
      {"1 << 4", 16},
      {"-16 >> 2", -4},
      {"1 << 33", 2},
      {"6 & 3", 2},
      {"6 ^ 3", 5},
      {"6 | 3", 7},
      {"1 < 2", 1},
      {"2 <= 1", 0},
      {"2 > 1", 1},
      {"1 >= 1", 1},
      {"3 == 3", 1},
      {"3 != 3", 0},
      {"2 && 3", 1},
      {"0 || 0", 0},
      {"1 + 2 == 3 && 4 < 5", 1},
      {"2 * (3 + 4) - 1", 13},
      {"0x10 + 'A'", 81},
      {"1, 2", 0},
      {"1 ? 2 : 3", 0},
      {"2.5", 0},
      {"\"text\"", 0},
      {"", 0},
      {"   ", 0},
      {"1 +", 0},
      {"* 3", 0},
      {"(1 + 2", 0},
      // Arithmetic never traps.
      {"5 / 0", 0},
      {"5 % 0", 0},
      {"-2147483647 - 1", INT_MIN},
      {"(-2147483647 - 1) / -1", INT_MIN},
      {"(-2147483647 - 1) % -1", 0},
      {"2147483647 + 1", INT_MIN},
      {"65536 * 65536", 0},
      {"-(-2147483647 - 1)", INT_MIN},
  };
  qnExprContext context(16);
  // No case names a variable, so sharing one context carries nothing from one case to the next.
  for (const ValueCase& c : cases) EXPECT_EQ(context.Evaluate(c.text), c.value) << c.text;
}

TEST(ExprEngine, VariablesAndAssignments) {
  // The statements share these variables and run in order: #1 and #2 keep 7 for the indirect reads
  // below, and #3 goes 4, 5, 6, 7, 6, 5.
  qnExprContext context(8);
  EXPECT_EQ(context.Evaluate("#1 = #2 = 7"), 7);
  EXPECT_EQ(context.GetVariable(1), 7);
  EXPECT_EQ(context.GetVariable(2), 7);
  EXPECT_TRUE(context.changed());

  context.SetVariable(3, 4);
  // The parentheses make this a postfix increment: the old value 4 is returned and 5 is stored.
  EXPECT_EQ(context.Evaluate("(#3)++"), 4);
  EXPECT_EQ(context.GetVariable(3), 5);
  EXPECT_EQ(context.Evaluate("++#3"), 6);
  // The record before ++ is a constant, so this is a prefix increment.
  EXPECT_EQ(context.Evaluate("#3++"), 7);
  EXPECT_EQ(context.Evaluate("(#3)--"), 7);
  EXPECT_EQ(context.Evaluate("--#3"), 5);

  context.SetVariable(0, 2);
  // #0 holds 2, so this and "##0" both read #2, which is 7. "$2" reads that variable too, hence 7
  // + 7 = 14.
  EXPECT_EQ(context.Evaluate("#(#0)"), 7);
  EXPECT_EQ(context.Evaluate("##0"), 7);
  EXPECT_EQ(context.Evaluate("$2 + #2"), 14);

  // Each row starts from what the row before it stored in #4: 36 / 5 is 7, 7 % 4 is 3, 3 + 10 is
  // 13, and so on. Reordering rows breaks the expected numbers.
  const struct {
    const char* text;
    int32_t result;
    int32_t stored;
  } compound[] = {
      {"#4 = 12", 12, 12},  {"#4 *= 3", 36, 36}, {"#4 /= 5", 7, 7},    {"#4 %= 4", 3, 3},
      {"#4 += 10", 13, 13}, {"#4 -= 1", 12, 12}, {"#4 <<= 2", 48, 48}, {"#4 >>= 3", 6, 6},
      {"#4 &= 3", 2, 2},    {"#4 ^= 7", 5, 5},   {"#4 |= 8", 13, 13},  {"#4 /= 0", 0, 0},
  };
  for (const auto& c : compound) {
    EXPECT_EQ(context.Evaluate(c.text), c.result) << c.text;
    EXPECT_EQ(context.GetVariable(4), c.stored) << c.text;
  }

  // An assignment to something that is not a variable changes nothing.
  EXPECT_EQ(context.Evaluate("3 = 4"), 0);
  // With no variable to store to, the increment gives 0, not 6.
  EXPECT_EQ(context.Evaluate("++5"), 0);
  // Out of the array: reads 0, writes nothing, never faults.
  EXPECT_EQ(context.Evaluate("#8"), 0);
  EXPECT_EQ(context.Evaluate("#(-1)"), 0);
  // "#" binds tighter than unary minus, so this is -(#) with no index, then -1.
  EXPECT_EQ(context.Evaluate("#-1"), -1);
  // The result is the assigned value even though the index lies outside the array and nothing is
  // stored.
  EXPECT_EQ(context.Evaluate("#100000 = 5"), 5);
  // The read half gives 0 for this index, so the result is 0 + 1.
  EXPECT_EQ(context.Evaluate("#2147483647 += 1"), 1);
}

TEST(ExprEngine, CurrentValueAndObjectNames) {
  qnExprContext context(32);
  context.set_current_value(21);
  EXPECT_EQ(context.Evaluate("@ * 2"), 42);
  EXPECT_EQ(context.Evaluate("#@ = 9"), 9);  // "@" can stand where an index goes
  EXPECT_EQ(context.GetVariable(21), 9);

  // No current map: every name is 0.
  context.SetObjectName("button", 2, 77);
  EXPECT_EQ(context.Evaluate("button[2]"), 0);

  // A key can be added once; the repeat reports 0. Names set from here on go to the scope that is
  // current.
  ASSERT_EQ(context.AddScope(5), 1);
  EXPECT_EQ(context.AddScope(5), 0);
  context.SetObjectName("button", 2, 77);
  context.SetObjectName("button", 0, 11);
  context.SetObjectName("a_very_long_object_name_beyond_31_bytes", 0, 33);
  EXPECT_EQ(context.Evaluate("button[2]"), 77);
  EXPECT_EQ(context.Evaluate("button[1 + 1] + 1"), 78);
  // A name without brackets means index 0.
  EXPECT_EQ(context.Evaluate("button"), 11);
  EXPECT_EQ(context.Evaluate("button[3]"), 0);
  EXPECT_EQ(context.Evaluate("other"), 0);
  EXPECT_EQ(context.Evaluate("a_very_long_object_name_beyond_31_bytes_and_more"), 33);  // both cut at 31

  ASSERT_EQ(context.AddScope(6), 1);  // the new scope becomes current
  EXPECT_EQ(context.Evaluate("button[2]"), 0);
  EXPECT_EQ(context.SelectScope(9), 0);
  // Switching away did not clear scope 5, so its names are found again once it is selected.
  ASSERT_EQ(context.SelectScope(5), 1);
  EXPECT_EQ(context.Evaluate("button[2]"), 77);
  context.RemoveObjectName("button", 2);
  EXPECT_EQ(context.Evaluate("button[2]"), 0);
  // Scope 5 is the current one when it is removed. Scope 6 still exists but never had a "button",
  // so the name reads 0 afterwards.
  EXPECT_EQ(context.RemoveScope(5), 1);
  EXPECT_EQ(context.RemoveScope(5), 0);
  EXPECT_EQ(context.Evaluate("button"), 0);
}

TEST(ExprEngine, LongAndMalformedExpressionsStaySafe) {
  qnExprContext context(4);
  std::string sum = "1";
  for (int i = 0; i < 299; ++i) sum += "+1";
  // 599 tokens: only the first 256 are read; 255 is a dangling "+" .
  EXPECT_EQ(context.Evaluate(sum.c_str()), 0);
  std::string shorter = "1";
  // One number plus 127 pairs makes 255 tokens, which fits the limit of 256 and ends on an
  // operand, so the full sum comes out.
  for (int i = 0; i < 127; ++i) shorter += "+1";  // 255 tokens
  EXPECT_EQ(context.Evaluate(shorter.c_str()), 128);

  // Operators without their operands give 0 and change no variable; a bare
  // "#" is 0, so "##" reads variable 0; of loose operands the last one is the
  // root.
  struct Malformed {
    const char* text;
    int32_t value;
  } malformed[] = {{")", 0}, {"]", 0},    {"[", 0},   {"(((", 0}, {")))+", 0}, {"#", 0},  {"##", 5},
                   {"~", 0}, {"++", 0},   {"a[", 0},  {"[]", 0},  {"1]2", 0},  {"{}", 0}, {"}{", 0},
                   {"=", 0}, {"#1 =", 0}, {"@@@", 0}, {"--#", 0}, {"1 2 3", 3}};
  const std::vector<int32_t> variables = {5, 6, 7, 8};
  for (const Malformed& m : malformed) {
    // Reset before each text, so a stray write by one case cannot hide or cause a failure in the
    // next. It also gives "##" its 5, the value of variable 0.
    for (int i = 0; i < 4; ++i) context.SetVariable(i, variables[size_t(i)]);
    EXPECT_EQ(context.Evaluate(m.text), m.value) << m.text;
    std::vector<int32_t> after(4);
    for (int i = 0; i < 4; ++i) after[size_t(i)] = context.GetVariable(i);
    EXPECT_EQ(after, variables) << m.text;
  }
}

TEST(ExprEngine, VariableArrayInterfaces) {
  qnExprContext context(4);
  // Index 4 is one past the end. The call reports 0, yet the changed flag is still raised.
  EXPECT_EQ(context.SetVariable(4, 1), 0);
  EXPECT_TRUE(context.changed());
  context.set_changed(false);
  // A null source is refused and, unlike the bad index above, leaves the flag down.
  EXPECT_EQ(context.SetVariables(0, 4, nullptr), 0);
  EXPECT_FALSE(context.changed());
  const int32_t values[] = {1, 2, 3, 4, 5};
  // The count is cut at the end of the array: of five values, two fit, so #2 becomes 1 and #3
  // becomes 2.
  EXPECT_EQ(context.SetVariables(2, 5, values), 2);
  EXPECT_TRUE(context.changed());
  EXPECT_EQ(context.SetVariables(4, 1, values), 0);
  EXPECT_EQ(context.SetVariables(-1, 1, values), 0);
  int32_t out[5] = {9, 9, 9, 9, 9};
  // Three variables remain from index 1: 0, 1 and 2. The fourth output slot keeps its 9, which
  // shows that nothing is written past the returned count.
  EXPECT_EQ(context.GetVariables(1, 5, out), 3);
  EXPECT_EQ(out[0], 0);
  EXPECT_EQ(out[1], 1);
  EXPECT_EQ(out[2], 2);
  EXPECT_EQ(out[3], 9);
  EXPECT_EQ(context.GetVariables(4, 1, out), 0);
  EXPECT_EQ(context.GetVariables(0, 1, nullptr), 0);

  // The backup holds 0, 0, 1, 2. Restoring must undo writes made by an expression as well as by
  // the setters.
  context.BackupVariables();
  context.Evaluate("#0 = #1 = #2 = #3 = 50");
  context.RestoreVariables();
  EXPECT_EQ(context.GetVariables(0, 4, out), 4);
  EXPECT_EQ(out[0], 0);
  EXPECT_EQ(out[2], 1);
  EXPECT_EQ(out[3], 2);
}

TEST(ExprEngine, StepByStepEvaluationForDrivingCallers) {
  qnExprContext context(8);
  context.SetVariable(5, 40);
  // The stages depend on each other: set the source, tokenize, settle the operator forms for that
  // token count, build the tree, then evaluate its root.
  ASSERT_EQ(context.lexer().SetSource("#5 + 2"), 1);
  int count = 0;
  ASSERT_EQ(context.Tokenize(&count), 1);
  // The tokens are "#", "5", "+" and "2"; blanks are not counted.
  EXPECT_EQ(count, 4);
  context.ResolveOperatorForms(count);
  qnExprToken* root = context.BuildTree(count);
  ASSERT_NE(root, nullptr);
  qnExprResult result{};
  EXPECT_EQ(context.EvaluateNode(root, &result), 42);
  EXPECT_EQ(result.is_variable, 0);
  EXPECT_EQ(result.index_or_value, 42);

  ASSERT_EQ(context.lexer().SetSource("#5"), 1);
  ASSERT_EQ(context.Tokenize(&count), 1);
  context.ResolveOperatorForms(count);
  root = context.BuildTree(count);
  // The return value is what #5 holds, while the result record names the variable itself by its
  // index, 5.
  EXPECT_EQ(context.EvaluateNode(root, &result), 40);
  EXPECT_EQ(result.is_variable, 1);
  EXPECT_EQ(result.index_or_value, 5);

  // The source is accepted, but a control character yields no token, so the failure appears in
  // Tokenize.
  ASSERT_EQ(context.lexer().SetSource("\x01"), 1);
  EXPECT_EQ(context.Tokenize(&count), 0);
}

// The handler is a plain function that receives just an index, so what it sees is collected in a
// global.
std::vector<int32_t> g_watched;
void RecordWatch(int32_t index) { g_watched.push_back(index); }

TEST(ExprEngine, WatchedVariablesGoThroughTheWatch) {
  qnExprContext context(1024);
  g_watched.clear();
  qn::SetExprWatchHandler(RecordWatch);
  context.Evaluate("#610 = 1");
  context.Evaluate("#611 += 1");
  context.Evaluate("#612 = 1");
  context.Evaluate("++#613");
  context.SetVariable(610, 3);  // only expression assignments are watched
  // The handler is not tied to a context. Left in place, it would also be called by later tests.
  qn::SetExprWatchHandler(nullptr);
  EXPECT_EQ(g_watched, (std::vector<int32_t>{610, 611, 613}));
}

TEST(ExprEngine, WatchShowsABoxOnlyInDebugMode) {
  std::vector<std::string> boxes;
  // Answers the box in place of a user and records text and caption joined by "|".
  pf::SetMessageBoxAnswerer([&](const pf::MessageBoxRequest& request) {
    boxes.push_back(request.text_utf8 + "|" + request.caption_utf8);
    return 1;
  });
  qnSettings settings{};
  // The pointer must go back before this function returns, because the settings object is a local.
  qnSettings* saved = g_settings;
  g_settings = &settings;
  qnExprContext context(1024);
  context.Evaluate("#610 = 1");
  EXPECT_TRUE(boxes.empty());
  settings.debug_mode = 1;
  context.Evaluate("#610 = 2");
  // Restored ahead of the ASSERT below, which leaves the function at once when it fails.
  g_settings = saved;
  pf::SetMessageBoxAnswerer(nullptr);
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0], "変数更新 : 610|update");
  EXPECT_EQ(context.GetVariable(610), 2);
}

// --- the compact form kept for each text ------------------------------------

// The value by walking the tree of a fresh read of the text.
int32_t TreeWalk(qnExprContext& context, const char* text) {
  // Any stage that fails gives 0, the value Evaluate reports for malformed text, so the two can be
  // compared directly.
  if (context.lexer().SetSource(text) == 0) return 0;
  int count = 0;
  if (context.Tokenize(&count) == 0) return 0;
  context.ResolveOperatorForms(count);
  qnExprToken* root = context.BuildTree(count);
  if (root == nullptr) return 0;
  qnExprResult result{};
  return context.EvaluateNode(root, &result);
}

// Gives two contexts the same start: #0 is -7, #1 is -4, #2 is -1, #3 is 2 and so on. The scope
// has to exist before the object names are set.
void PrepareContext(qnExprContext& context) {
  for (int i = 0; i < 16; ++i) context.SetVariable(i, i * 3 - 7);
  context.set_current_value(3);
  context.AddScope(1);
  context.SetObjectName("obj", 2, 70);
  context.SetObjectName("obj", 0, 50);
  context.SetObjectName("obj", 9, 90);
}

// Runs the same texts on two contexts, one through Evaluate and one through TreeWalk. Variables
// are not reset between texts or rounds, so both contexts must drift in step, and repeated rounds
// give Evaluate texts it has already seen.
TEST(ExprEngineCache, EvaluatesAsTheTreeOfAFreshReadDoes) {
  const char* const texts[] = {
      "#1 = #2 = 7",
      "(#3)++",
      "++#3",
      "#3++",
      "(#3)--",
      "--#3",
      "#(#0)",
      "##0",
      "$2 + #2",
      "#1 += 5",
      "#1 -= #2 * 2",
      "#1 *= 3",
      "#1 /= 0",
      "#1 %= 4",
      "#1 <<= 2",
      "#1 >>= 1",
      "#1 &= 6",
      "#1 ^= 5",
      "#1 |= 8",
      "5 = 3",
      "#1 =",
      "= 4",
      "@ + 1",
      "#@",
      "#@ = @",
      "obj[2] + obj",
      "obj[#4]",
      "obj[1+1] * 2",
      "nothing[3]",
      "#1[2]",
      "3[4]",
      "(1, 2)",
      "#1 = (#2 = 3) + #2",
      "#(#1 = 2) = 9",
      "-#1",
      "!#1",
      "~#1",
      "+#1",
      "1 ? #1 = 2 : 3",
      "#1 = 2, #2 = 3",
      "#2++ + #2++",
      "((#1)++)++",
      "#5 = #5 + 1",
      "(#5)++ * #5",
      "#1 = 'A'",
      "#1 = 2.5",
      "#1 = \"s\"",
      "#100 = 4",
      "#-1",
      "#1 && #2 || !#3",
      "@@",
      "#1++ #2",
      "++",
      "--#",
      "#++",
      "#",
      "#)",
      "]",
      "[",
      "obj[",
      "a.b",
      "a->b",
      "{1}",
      "#(@ + 1) -= @",
      "#1 = #1 / -1",
      "(#1 + #2 * #3 - #4 / (#5 + 1)) % 97 + (#6 << 2) - (#7 >> 1) + (#8 & 255) + (#9 | 16) - (#10 ^ 5)",
      "#4 = obj[#4 = 2] + #4",
      "obj[2] = 5",
      "-obj[9]",
      "#(obj[2] - 60)",
  };
  qnExprContext cached(16);
  qnExprContext walked(16);
  PrepareContext(cached);
  PrepareContext(walked);
  for (int round = 0; round < 3; ++round) {
    for (const char* text : texts) {
      // The current value moves between rounds: "@" is read when evaluated.
      cached.set_current_value(round + 3);
      walked.set_current_value(round + 3);
      EXPECT_EQ(cached.Evaluate(text), TreeWalk(walked, text)) << text << " round " << round;
      for (int i = 0; i < 16; ++i) {
        // Stops at the first difference, since contexts that have parted would make the later
        // comparisons meaningless.
        ASSERT_EQ(cached.GetVariable(i), walked.GetVariable(i)) << text << " variable " << i;
      }
    }
  }
}

// One text, four states: 5 * 2 + 0 = 10, then 6 * 2 + 0 = 12, then 12 + 100 = 112 once obj[6]
// exists, then 12 again under a new empty scope. Keeping a result instead of the form would fail
// here.
TEST(ExprEngineCache, ASecondEvaluationReadsTheStateOfItsOwnTime) {
  qnExprContext context(8);
  context.SetVariable(1, 5);
  EXPECT_EQ(context.Evaluate("#1 * 2 + obj[#1]"), 10);
  context.SetVariable(1, 6);
  EXPECT_EQ(context.Evaluate("#1 * 2 + obj[#1]"), 12);
  ASSERT_EQ(context.AddScope(1), 1);
  context.SetObjectName("obj", 6, 100);
  EXPECT_EQ(context.Evaluate("#1 * 2 + obj[#1]"), 112);
  ASSERT_EQ(context.AddScope(2), 1);
  EXPECT_EQ(context.Evaluate("#1 * 2 + obj[#1]"), 12);

  // Side effects happen on every evaluation.
  EXPECT_EQ(context.Evaluate("#2 += 3"), 3);
  EXPECT_EQ(context.Evaluate("#2 += 3"), 6);
  // Cleared so that the flag checked below can come only from the increment.
  context.set_changed(false);
  EXPECT_EQ(context.Evaluate("(#2)++"), 6);
  EXPECT_TRUE(context.changed());
  EXPECT_EQ(context.GetVariable(2), 7);
}

// Two rounds bring back texts that may have been dropped meanwhile; with #1 at 2, text number i
// must give 2 * i.
TEST(ExprEngineCache, MoreTextsThanTheCacheHoldsAndLongTextsStayRight) {
  qnExprContext context(4);
  context.SetVariable(1, 2);
  for (int round = 0; round < 2; ++round) {
    for (size_t i = 0; i < qn::kExprCachedPrograms + 50; ++i) {
      const std::string text = "#1 * " + std::to_string(i);
      ASSERT_EQ(context.Evaluate(text.c_str()), static_cast<int32_t>(2 * i)) << text;
    }
  }
  // Long texts alike at both ends and in length differ in the middle.
  const std::string head = "#1 + 1 + 1 + 1 + 1 + 1 + 1 + 1 + ";
  const std::string tail = " + 2 + 2 + 2 + 2 + 2 + 2 + 2 + 2";
  EXPECT_EQ(context.Evaluate((head + "100" + tail).c_str()), 2 + 7 + 100 + 16);
  EXPECT_EQ(context.Evaluate((head + "200" + tail).c_str()), 2 + 7 + 200 + 16);
  // The first text again, after its near twin: 125, then 225, then 125. Telling texts apart by
  // length and ends alone would return the wrong one.
  EXPECT_EQ(context.Evaluate((head + "100" + tail).c_str()), 2 + 7 + 100 + 16);

  std::string spaced = "#1";
  // Pads the text beyond the cached size. It must still evaluate correctly, and follow #1 when
  // that changes from 2 to 4.
  spaced.append(qn::kExprCachedTextSize, ' ');
  spaced += "+ 1";
  EXPECT_EQ(context.Evaluate(spaced.c_str()), 3);
  context.SetVariable(1, 4);
  EXPECT_EQ(context.Evaluate(spaced.c_str()), 5);
}

qnExprContext* g_reentered = nullptr;
int g_reentered_sum = 0;
// Evaluates more distinct texts than the cache holds while an outer expression is still running.
// None of them assigns a variable, so the watch does not call itself.
void EvaluateManyTextsInTheWatch(int32_t) {
  for (size_t i = 0; i < qn::kExprCachedPrograms + 10; ++i) {
    g_reentered_sum += g_reentered->Evaluate(("1 + " + std::to_string(i)).c_str());
  }
}

TEST(ExprEngineCache, AWatchThatEvaluatesWhileAnExpressionRunsDropsNothingInUse) {
  qnExprContext context(1024);
  // Fills the cache first, so the texts evaluated inside the watch have to displace entries.
  for (size_t i = 0; i < qn::kExprCachedPrograms; ++i) context.Evaluate(("2 * " + std::to_string(i)).c_str());
  context.SetVariable(1, 30);
  g_reentered = &context;
  g_reentered_sum = 0;
  qn::SetExprWatchHandler(EvaluateManyTextsInTheWatch);
  // The assignment runs the watch, then the rest of the same expression.
  EXPECT_EQ(context.Evaluate("(#610 = 5) + #1 * 2 + #1 + #1 + #1"), 155);
  qn::SetExprWatchHandler(nullptr);
  g_reentered = nullptr;
  const int n = static_cast<int>(qn::kExprCachedPrograms) + 10;
  // The sum of 1 + i for i from 0 to n - 1, as left by a single run of the watch. For n = 3 it
  // would be 1 + 2 + 3 = 6.
  EXPECT_EQ(g_reentered_sum, n + n * (n - 1) / 2);
  EXPECT_EQ(context.Evaluate("(#610 = 5) + #1 * 2 + #1 + #1 + #1"), 155);
}

}  // namespace
