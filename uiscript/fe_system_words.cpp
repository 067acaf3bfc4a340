// The word helpers the system commands share: words of the line, their
// values, and stores into integer variables.
#include "core/random.h"
#include "script/expr_engine.h"
#include "uiscript/fe_script_context.h"
#include "uiscript/fe_system_command_rows.h"

namespace qn::fesys {

std::string Word(qnFEScriptContext* context, const char* text, int32_t k) {
  char word[qn::kFEWordSize];
  if (!context->source().GetWordExpanded(text, k, word, sizeof word)) return {};
  return word;
}

bool WordValue(qnFEScriptContext* context, const char* text, int32_t k, int32_t* value) {
  const std::string word = Word(context, text, k);
  if (word.empty()) return false;
  *value = context->EvaluateText(word.c_str());
  return true;
}

void StoreVariable(qnFEScriptContext* context, int32_t index, int32_t value) {
  if (qnExprContext* expr = context->expr()) expr->SetVariable(index, value);
}

uint32_t NextRandom() {
  qnRandom* random = qnRandom::Instance();
  return random ? random->NextInt() : 0;
}

}  // namespace qn::fesys
