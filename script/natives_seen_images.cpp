// Seen-image natives (419-423, 458, 459): a script's own seen-image table,
// the gallery's table blob read from a picture-category file and the record
// of which picture variants were shown. The script holds the table by a
// handle id; the script task keeps it, so a table the script forgets goes
// with the task.
#include <string>
#include <vector>

#include "core/handle_table.h"
#include "script/natives_common.h"
#include "script/natives_tables_support.h"
#include "script/natives_texts_support.h"
#include "script/script_native_table.h"
#include "script/seen_image_table.h"

namespace qn {
namespace {

void* SeenTableCookie(uint32_t id) { return reinterpret_cast<void*>(uintptr_t{id}); }

void DestroySeenTableId(void* cookie) {
  const auto id = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(cookie));
  delete static_cast<qnSeenImageTable*>(HandleTable::Global().Remove(id, HandleType::kSeenImageTable));
}

qnSeenImageTable* SeenTableOf(uint32_t id) {
  return id ? HandleTable::Global().Get<qnSeenImageTable>(id, HandleType::kSeenImageTable) : nullptr;
}

// 419: a new empty table; pushes its id (0 when none can be made).
int32_t NativeNewSeenTable(qnScriptVm*, void* host, const uint32_t*, uint32_t* result) {
  auto* table = new qnSeenImageTable();
  const uint32_t id = HandleTable::Global().Add(HandleType::kSeenImageTable, table);
  if (!id) {
    delete table;
    return PushResult(result, 0);
  }
  ScriptHost(host)->HoldImage(SeenTableCookie(id), DestroySeenTableId);
  return PushResult(result, static_cast<int32_t>(id));
}

// 420 (table): destroys it.
int32_t NativeDestroySeenTable(qnScriptVm*, void* host, const uint32_t* args, uint32_t*) {
  if (!SeenTableOf(args[0])) return kScriptContinue;
  if (!ScriptHost(host)->ReleaseHeldImage(SeenTableCookie(args[0]))) DestroySeenTableId(SeenTableCookie(args[0]));
  return kScriptContinue;
}

// 421 (table): forgets every seen picture.
int32_t NativeClearSeen(qnScriptVm*, void*, const uint32_t* args, uint32_t*) {
  if (qnSeenImageTable* table = SeenTableOf(args[0])) table->ClearSeen();
  return kScriptContinue;
}

// The key of a large variant's normal picture: "ev01l_a" gives "ev01_a" (an
// "l" or "L" after a digit and before the first such "_"); empty when the key
// names no large variant.
std::string NormalVariantKey(const std::string& key) {
  for (size_t i = 2; i < key.size(); ++i) {
    if (key[i] == '_' && (key[i - 1] == 'l' || key[i - 1] == 'L') && key[i - 2] >= '0' && key[i - 2] <= '9')
      return key.substr(0, i - 1) + key.substr(i);
  }
  return {};
}

// 422 (table, variant string): marks "name,variant,codes..." seen, and a large
// variant's normal picture with it.
int32_t NativeMarkSeen(qnScriptVm* vm, void*, const uint32_t* args, uint32_t*) {
  qnSeenImageTable* table = SeenTableOf(args[0]);
  if (!table) return kScriptContinue;
  std::string key;
  std::vector<int32_t> codes;
  if (!SplitImageVariantSpec(ExpandIntoTextBuffer(vm, args[1]), &key, &codes)) return kScriptContinue;
  table->MarkSeen(key, codes);
  const std::string normal = NormalVariantKey(key);
  if (!normal.empty()) table->MarkSeen(normal, codes);
  return kScriptContinue;
}

// 423 (table, variant string): 1 when that picture variant was seen.
int32_t NativeIsSeen(qnScriptVm* vm, void*, const uint32_t* args, uint32_t* result) {
  const qnSeenImageTable* table = SeenTableOf(args[0]);
  std::string key;
  std::vector<int32_t> codes;
  if (!table || !SplitImageVariantSpec(ExpandIntoTextBuffer(vm, args[1]), &key, &codes)) return PushResult(result, 0);
  return PushResult(result, table->IsSeen(key, codes));
}

// 458 (table, name): the table blob from the picture-category file; a
// missing file changes nothing.
int32_t NativeLoadSeenBlob(qnScriptVm* vm, void*, const uint32_t* args, uint32_t*) {
  qnSeenImageTable* table = SeenTableOf(args[0]);
  std::vector<uint8_t> bytes;
  if (table && ReadScriptResourceWhole(ExpandIntoTextBuffer(vm, args[1]), "image", &bytes))
    table->SetTable(bytes.data(), bytes.size());
  return kScriptContinue;
}

// 459 (table, group key, name): marks every picture of the entry seen.
int32_t NativeMarkEntrySeen(qnScriptVm* vm, void*, const uint32_t* args, uint32_t*) {
  if (qnSeenImageTable* table = SeenTableOf(args[0]))
    table->MarkEntrySeen(Signed(args[1]), ExpandIntoTextBuffer(vm, args[2]));
  return kScriptContinue;
}

}  // namespace

void RegisterSeenImageNatives(qnScriptNative* table) {
  table[419] = NativeNewSeenTable;
  table[420] = NativeDestroySeenTable;
  table[421] = NativeClearSeen;
  table[422] = NativeMarkSeen;
  table[423] = NativeIsSeen;
  table[458] = NativeLoadSeenBlob;
  table[459] = NativeMarkEntrySeen;
}

}  // namespace qn
