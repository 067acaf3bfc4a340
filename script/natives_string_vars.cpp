// The script task's string variables (natives 276-278). Texts are taken
// literally, never expanded as script texts.
#include <cstring>

#include "script/natives_common.h"
#include "script/script_native_table.h"
#include "script/string_variables.h"

namespace qn {
namespace {

void DestroyTable(void* p) { delete static_cast<qnStrVarTable*>(p); }

ScriptTaskObject MakeTable() {
  ScriptTaskObject object;
  object.Own(new qnStrVarTable(), DestroyTable);
  return object;
}

qnStrVarTable* TableOf(void* host) { return static_cast<qnStrVarTable*>(ScriptHost(host)->string_table().object); }

// 276 (id, text): sets the variable, making the task's table when it has none.
int32_t NativeSetStringVar(qnScriptVm* vm, void* host, const uint32_t* args, uint32_t*) {
  const std::string_view text = vm->ReadText(args[1]);
  if (text.data() == nullptr) return kScriptContinue;
  qnTaskScript* task = ScriptHost(host);
  if (task->string_table().object == nullptr) task->string_table() = MakeTable();
  TableOf(host)->Set(Signed(args[0]), std::string(text).c_str());
  task->set_string_vars_changed(true);
  return kScriptContinue;
}

// 277 (id, destination): copies the text with its NUL, and nothing after it,
// so the script's bytes behind a buffer that just fits stay as they are (an
// absent variable writes an empty text; the copy is cut to the destination's
// space); 1 when the variable exists.
int32_t NativeGetStringVar(qnScriptVm* vm, void* host, const uint32_t* args, uint32_t* result) {
  const qnStrVarTable* table = TableOf(host);
  if (table == nullptr) return PushResult(result, 0);
  const char* text = table->Get(Signed(args[0]), nullptr);
  WriteScriptCString(vm, args[1], text != nullptr ? text : "");
  return PushResult(result, text != nullptr ? 1 : 0);
}

// 278 (text): rebuilt in place with every "$str" reference replaced, cut to
// the space the address lies in.
int32_t NativeExpandStringVars(qnScriptVm* vm, void* host, const uint32_t* args, uint32_t*) {
  const qnStrVarTable* table = TableOf(host);
  const ScriptSpan span = vm->Resolve(args[0]);
  if (table == nullptr || span.ptr == nullptr) return kScriptContinue;
  const std::string_view text = vm->ReadText(args[0]);
  const size_t n = std::min(text.size(), kScriptTextBufferSize - 1);
  std::memcpy(qnScriptTextBuffer, text.data(), n);
  qnScriptTextBuffer[n] = '\0';
  table->ExpandRefs(qnScriptTextBuffer, reinterpret_cast<char*>(span.ptr), span.size);
  return kScriptContinue;
}

}  // namespace

void RegisterStringVarNatives(qnScriptNative* table) {
  // Every script task made from now on starts with a table of its own
  // (replaced by its parent's when the parent has one). The table is built
  // before the first script task exists, as each task installs it first.
  SetScriptStringTableMaker(MakeTable);
  table[276] = NativeSetStringVar;
  table[277] = NativeGetStringVar;
  table[278] = NativeExpandStringVars;
}

}  // namespace qn
