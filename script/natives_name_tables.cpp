// Name tables (natives 289-293): a lookup from names to two integers that a
// script builds and keeps by a handle. The script task keeps every table its
// script made, so a table the script forgets goes with the task.
#include <cstring>

#include "core/handle_table.h"
#include "script/name_table.h"
#include "script/natives_common.h"
#include "script/natives_texts_support.h"
#include "script/script_native_table.h"

namespace qn {
namespace {

void* NameTableCookie(uint32_t id) { return reinterpret_cast<void*>(uintptr_t{id}); }

void DropNameTableId(void* cookie) {
  const auto id = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(cookie));
  delete static_cast<qnNameTable*>(HandleTable::Global().Remove(id, HandleType::kNameTable));
}

qnNameTable* NameTableOf(uint32_t id) {
  return id ? HandleTable::Global().Get<qnNameTable>(id, HandleType::kNameTable) : nullptr;
}

// 289 (a, b, c): a zero-filled table of a x b x c records; its handle, or 0
// when the product is not a positive count the table takes.
int32_t NativeNewNameTable(qnScriptVm*, void* host, const uint32_t* args, uint32_t* result) {
  const int64_t count = qnNameTable::RecordCountFor(Signed(args[0]), Signed(args[1]), Signed(args[2]));
  if (count <= 0) return PushResult(result, 0);
  auto* table = new qnNameTable(static_cast<size_t>(count));
  const uint32_t id = HandleTable::Global().Add(HandleType::kNameTable, table);
  if (!id) {
    delete table;
    return PushResult(result, 0);
  }
  ScriptHost(host)->HoldImage(NameTableCookie(id), DropNameTableId);
  return PushResult(result, int32_t(id));
}

// 290 (table): releases it.
int32_t NativeDeleteNameTable(qnScriptVm*, void* host, const uint32_t* args, uint32_t*) {
  if (!NameTableOf(args[0])) return kScriptContinue;
  if (!ScriptHost(host)->ReleaseHeldImage(NameTableCookie(args[0]))) DropNameTableId(NameTableCookie(args[0]));
  return kScriptContinue;
}

// 291 (table, name, first, second): into the first free record; a full
// table takes nothing.
int32_t NativeAddTableName(qnScriptVm* vm, void*, const uint32_t* args, uint32_t*) {
  if (qnNameTable* table = NameTableOf(args[0]))
    table->Add(ExpandIntoTextBuffer(vm, args[1]), Signed(args[2]), Signed(args[3]));
  return kScriptContinue;
}

// 292 (table, name, first out, second out): 1 and the values when the name
// is there, else 0; nothing is pushed without a table.
int32_t NativeFindTableName(qnScriptVm* vm, void*, const uint32_t* args, uint32_t* result) {
  const qnNameTable* table = NameTableOf(args[0]);
  if (!table) return kScriptContinue;
  const qnNameTableRecord* r = table->FindName(ExpandIntoTextBuffer(vm, args[1]));
  if (!r) return PushResult(result, 0);
  vm->WriteRange(args[2], &r->first, sizeof(r->first));
  vm->WriteRange(args[3], &r->second, sizeof(r->second));
  return PushResult(result, 1);
}

// 293 (table, first, second, name out): 1 and the name of the first record
// with both values, else 0; nothing is pushed without a table.
int32_t NativeFindTableValues(qnScriptVm* vm, void*, const uint32_t* args, uint32_t* result) {
  const qnNameTable* table = NameTableOf(args[0]);
  if (!table) return kScriptContinue;
  const qnNameTableRecord* r = table->FindValues(Signed(args[1]), Signed(args[2]));
  if (!r) return PushResult(result, 0);
  WriteScriptCString(vm, args[3], std::string_view(r->name, ::strnlen(r->name, sizeof(r->name))));
  return PushResult(result, 1);
}

}  // namespace

void RegisterNameTableNatives(qnScriptNative* table) {
  table[289] = NativeNewNameTable;
  table[290] = NativeDeleteNameTable;
  table[291] = NativeAddTableName;
  table[292] = NativeFindTableName;
  table[293] = NativeFindTableValues;
}

}  // namespace qn
