// Any bytes as an expression text: the lexer must read every token within its
// buffers, and the evaluator must build and evaluate whatever tree the tokens
// give without faulting, looping or touching memory outside the context. The
// compact form kept for a text must give what walking a fresh tree gives,
// the first time and again.
#include <cstddef>
#include <cstdint>
#include <string>

#include "script/expr_engine.h"

namespace {
void IgnoreWatch(int32_t) {}

void Prepare(qnExprContext& context, size_t size) {
  context.set_current_value(static_cast<int32_t>(size));
  if (context.AddScope(1) == 0) context.SelectScope(1);
  context.SetObjectName("obj", 2, 7);
}

int32_t TreeWalk(qnExprContext& context, const char* text) {
  if (context.lexer().SetSource(text) == 0) return 0;
  int count = 0;
  if (context.Tokenize(&count) == 0) return 0;
  context.ResolveOperatorForms(count);
  qnExprToken* root = context.BuildTree(count);
  if (root == nullptr) return 0;
  qnExprResult result{};
  return context.EvaluateNode(root, &result);
}

void CheckSame(const qnExprContext& a, const qnExprContext& b, int32_t value_a, int32_t value_b) {
  if (value_a != value_b) __builtin_trap();
  for (int32_t i = 0; i < a.variable_count(); ++i) {
    if (a.GetVariable(i) != b.GetVariable(i)) __builtin_trap();
  }
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 8192) return 0;  // the game's expressions are short; keep runs fast
  const std::string text(reinterpret_cast<const char*>(data), size);

  qnLexer lexer;
  if (lexer.SetSource(text.c_str()) != 0) {
    qnLexToken token;
    while (lexer.NextToken(&token) != 0) {}
  }

  qn::SetExprWatchHandler(IgnoreWatch);
  static qnExprContext context(1024);
  static qnExprContext walked(1024);
  Prepare(context, size);
  Prepare(walked, size);
  for (int round = 0; round < 2; ++round) {
    const int32_t value = context.Evaluate(text.c_str());
    CheckSame(context, walked, value, TreeWalk(walked, text.c_str()));
  }
  return 0;
}
