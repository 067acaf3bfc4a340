/*
 * Ties a script's source, its object table and a numbered scope of the shared expression context
 * together, and fills them from a script file. ParseFile loads the source first and then lets the
 * block parsers read it. Each element DefineAndName makes is queued in awaiting_ and registered
 * under its name, so later expressions resolve to its value. Code that evaluates or registers
 * names selects this context's scope beforehand, because other contexts may use the same
 * expression context.
 */
#include "uiscript/fe_script_context.h"

#include <atomic>
#include <cstdarg>
#include <cstring>
#include <vector>

#include "core/util_number.h"
#include "script/expr_engine.h"
#include "uiscript/fe_format.h"
#include "uiscript/fe_object_reference.h"

namespace {

// Scopes of object names are keyed by number; each context takes a number
// of its own from this range.
std::atomic<int32_t> g_next_scope{0x46450001};

}  // namespace

qnFEScriptContext::qnFEScriptContext(qnExprContext* expr) : expr_(expr), scope_id_(0) {
  if (!expr_) return;
  // A result of 0 from AddScope means the number was refused, so the next one is tried.
  do {
    scope_id_ = g_next_scope.fetch_add(1);
  } while (expr_->AddScope(scope_id_) == 0);
  SetVariable("_EXITCODE_", -1);
  for (const char* name : {"_CLICK_L_", "_CLICK_R_", "_SCRL_U_", "_SCRL_D_"}) SetVariable(name, 0);
}

qnFEScriptContext::~qnFEScriptContext() {
  if (expr_) expr_->RemoveScope(scope_id_);
}

void qnFEScriptContext::SelectScope() const {
  if (expr_) expr_->SelectScope(scope_id_);
}

int32_t qnFEScriptContext::Evaluate(const std::string& text) const {
  if (expr_) return expr_->Evaluate(text.c_str());
  return qn::TextToInt(text.c_str());
}

void qnFEScriptContext::ReportAtReadingLine(const char* format, ...) const {
  va_list args;
  va_start(args, format);
  const std::string message = qn::fe::FormatMessageV(format, args);
  va_end(args);
  if (reading_line_ >= 0) {
    source_.ReportLineError(reading_line_, "%s", message.c_str());
  } else {
    source_.ReportError("%s", message.c_str());
  }
}

bool qnFEScriptContext::TakeParseElements(uint64_t elements) {
  // Compared with what is left rather than with a sum, so a huge count cannot wrap the 64-bit
  // total and slip through. With 10 elements left, 10 are accepted and 11 refused.
  if (elements > qn::kFEMaxParseElements - parse_elements_) return false;
  parse_elements_ += elements;
  return true;
}

int qnFEScriptContext::ParseFile(const char* name) {
  if (!name || !*name) return 0;
  SelectScope();
  parse_elements_ = 0;
  if (!source_.LoadFile(name)) return 0;
  ParseKeyBlocks();
  // DEFINE goes before OBJECT, since value lines set up elements that must exist by then.
  ParseDefines();
  ParseObjects();
  ParseSubcommands();
  return 1;
}

int qnFEScriptContext::ParseObjectReference(const char* word, std::string* name, int32_t* index) {
  std::string index_text;
  if (!qn::fe::SplitObjectReference(word, name, &index_text, &source_)) return 0;
  if (name->empty()) return 0;
  *index = Evaluate(index_text);
  // A bare name with three elements keeps -1 and so means all of them; with one element, or none
  // yet, it means element 0.
  if (*index == -1 && objects_.CountOf(name->c_str()) <= 1) *index = 0;
  return 1;
}

int qnFEScriptContext::DefineAndName(const char* name, int32_t type, int32_t count, qnFEScriptObjBase* parent) {
  // A name defined again keeps the elements it has; only the elements made
  // now await their engine side, since a second one for an object already
  // shown would show it twice.
  std::vector<int32_t> made;
  if (!objects_.Create(name, type, count, parent, &made)) return 0;
  for (const int32_t j : made) {
    awaiting_.push_back({name, j});
    const qnFEScriptObjBase* object = objects_.Find(name, j);
    if (expr_ && object) expr_->SetObjectName(name, j, object->value());
  }
  return 1;
}

int qnFEScriptContext::DefineObjects(const char* name, int32_t type, int32_t count, qnFEScriptObjBase* parent) {
  SelectScope();
  return DefineAndName(name, type, count, parent);
}

const std::vector<int32_t>& qnFEScriptContext::PreloadEntries() const {
  // The list is rebuilt when the source's generation differs; the stored one starts at UINT64_MAX
  // so that the first call builds it.
  if (preload_generation_ == source_.generation()) return preload_entries_;
  preload_entries_.clear();
  const int32_t length = source_.BlockLength("PRELOAD");
  for (int32_t line = 0; line < length; ++line) {
    const char* text = source_.GetBlockLine("PRELOAD", line, nullptr, 0);
    if (text && text[0] != '#') preload_entries_.push_back(line);
  }
  preload_generation_ = source_.generation();
  return preload_entries_;
}

int qnFEScriptContext::GetPreloadEntry(int32_t n, char* destination, size_t capacity) const {
  const std::vector<int32_t>& entries = PreloadEntries();
  if (n < 0 || static_cast<size_t>(n) >= entries.size()) return 0;
  return source_.GetBlockLine("PRELOAD", entries[static_cast<size_t>(n)], destination, capacity) ? 1 : 0;
}

const qnFESubcommand* qnFEScriptContext::FindSubcommand(const char* name) const {
  if (!name) return nullptr;
  const auto it = subcommands_.find(std::string_view(name));
  return it == subcommands_.end() ? nullptr : &it->second;
}
