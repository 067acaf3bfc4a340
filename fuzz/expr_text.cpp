// Any bytes as an expression text: the lexer must read every token within its
// buffers, and the evaluator must build and evaluate whatever tree the tokens
// give without faulting, looping or touching memory outside the context.
#include <cstddef>
#include <cstdint>
#include <string>

#include "script/expr_engine.h"

namespace {
void IgnoreWatch(int32_t) {}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 8192) return 0;  // the game's expressions are short; keep runs fast
  const std::string text(reinterpret_cast<const char*>(data), size);

  qnLexer lexer;
  if (lexer.SetSource(text.c_str()) != 0) {
    qnLexToken token;
    while (lexer.NextToken(&token) != 0) {
    }
  }

  qn::SetExprWatchHandler(IgnoreWatch);
  static qnExprContext context(1024);
  context.set_current_value(static_cast<int32_t>(size));
  if (context.AddScope(1) == 0) context.SelectScope(1);
  context.SetObjectName("obj", 2, 7);
  context.Evaluate(text.c_str());
  return 0;
}
