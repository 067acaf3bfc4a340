/*
 * Reads the arguments of one object command line on demand and turns element references into
 * objects. Each call expands its word of the line afresh and nothing is cached, so a handler that
 * needs one value for a whole walk must read it beforehand. Numbers come from the context's
 * expression evaluation, and results go back through the context's expression variables, if it has
 * any.
 */
#include "uiscript/fe_object_command_args.h"

#include "script/expr_engine.h"
#include "uiscript/fe_object_reference.h"
#include "uiscript/fe_object_types.h"

// The test for k >= 1 keeps argument 0 from reading the command word itself.
bool qnFECommandArgs::Has(int32_t k) const {
  char word[qn::kFEWordSize];
  return k >= 1 && context_->source().GetWordExpanded(text_, k + 1, word, sizeof word) != 0;
}

std::string qnFECommandArgs::Text(int32_t k) const {
  char word[qn::kFEWordSize];
  if (k < 1 || !context_->source().GetWordExpanded(text_, k + 1, word, sizeof word)) return {};
  return word;
}

int32_t qnFECommandArgs::Value(int32_t k, int32_t fallback) const { return OptionalValue(k).value_or(fallback); }

// Keeps a missing argument apart from one that evaluates to 0, which Value alone cannot do with
// its default fallback.
std::optional<int32_t> qnFECommandArgs::OptionalValue(int32_t k) const {
  char word[qn::kFEWordSize];
  if (k < 1 || !context_->source().GetWordExpanded(text_, k + 1, word, sizeof word)) return std::nullopt;
  return context_->EvaluateText(word);
}

int32_t qnFECommandArgs::Count() const {
  // A line of kFEWordSize bytes holds fewer words than that.
  int32_t count = 0;
  while (count + 1 < static_cast<int32_t>(qn::kFEWordSize) && Has(count + 1)) ++count;
  // With two arguments, Has(1) and Has(2) succeed, Has(3) fails and the result is 2.
  return count;
}

void qnFECommandArgs::StoreOptional(int32_t k, int32_t value) const {
  if (const std::optional<int32_t> variable = OptionalValue(k)) {
    if (qnExprContext* expr = context_->expr()) expr->SetVariable(*variable, value);
  }
}

void qnFECommandArgs::Store(int32_t k, int32_t value) const {
  // A missing argument evaluates to 0 here, so the value goes to variable 0; StoreOptional stores
  // nothing instead.
  if (qnExprContext* expr = context_->expr()) expr->SetVariable(Value(k), value);
}

bool qnFECommandArgs::Reference(int32_t k, std::string* name, int32_t* index) const {
  char word[qn::kFEWordSize];
  if (k < 1 || !context_->source().GetWordExpanded(text_, k + 1, word, sizeof word)) return false;
  std::string index_text;
  if (!qn::fe::SplitObjectReference(word, name, &index_text, &context_->source()) || name->empty()) return false;
  *index = context_->EvaluateText(index_text.c_str());
  // A name with at most one element turns -1 into 0, so a plain object counts as its own first
  // element; an array of three keeps -1.
  if (*index == -1 && context_->objects().CountOf(name->c_str()) <= 1) *index = 0;
  return true;
}

namespace qn::fe {

qnFEScriptObjBase* OneElement(qnFEScriptContext* context, const char* name, int32_t index) {
  if (index == -1) return nullptr;
  return context->objects().Find(name, index);
}

bool IsPictureType(int32_t type) {
  return type == kFEObjImage || type == kFEObjButton || type == kFEObjPanel || type == kFEObjSavePanel;
}

bool IsSizedImageType(int32_t type) { return type == kFEObjCImage || IsPictureType(type); }

}  // namespace qn::fe
