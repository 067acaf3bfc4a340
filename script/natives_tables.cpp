// Table natives (405-416, 594-597): name grids and character tables read
// whole from files of the category "fes", and grouped name tables read from a
// file the script names. The script holds a table by a handle id; the script
// task keeps every table it loaded, so tables a script forgets go with it.
#include <array>
#include <memory>
#include <string>
#include <variant>
#include <vector>

#include "core/file_manager.h"
#include "core/handle_table.h"
#include "script/bg_table.h"
#include "script/char_table.h"
#include "script/name_grid_table.h"
#include "script/natives_common.h"
#include "script/natives_resource_path.h"
#include "script/natives_tables_support.h"
#include "script/natives_texts_support.h"
#include "script/script_file_access.h"
#include "script/script_native_table.h"

namespace qn {

bool ReadScriptResourceWhole(const char* name, const char* category, std::vector<uint8_t>* out) {
  char path[kScriptTextBuffer2Size];
  if (!ResolveScriptResourcePath(name, category, path, sizeof path)) return false;
  return ReadScriptFileWhole(path, kOpenModeFolderFirst, out);
}

bool ReadScriptFileWhole(const char* path, uint32_t mode, std::vector<uint8_t>* out) {
  qnFileManager* manager = qnFileManager::Instance();
  if (!manager || !path || !path[0]) return false;
  std::unique_ptr<qnFileBase> file(manager->OpenFile(mode, path));
  if (!file) return false;
  const int32_t size = file->GetSize();
  if (size < 0 || static_cast<uint32_t>(size) > kMaxScriptTableFileBytes) return false;
  out->assign(static_cast<size_t>(size), 0);
  const int32_t read = size ? file->Read(out->data(), static_cast<uint32_t>(size)) : 0;
  file->Close();
  return read == size;
}

bool ReadConfinedScriptFile(void* host, const char* name, std::vector<uint8_t>* out) {
  ScriptFilePlace place;
  if (!ConfineScriptFile(ScriptHost(host)->save_folder(), name, place)) return false;
  // A name of the game folder is a game file: through the file manager, whose
  // folders open it beneath themselves. A full name in the save folder is
  // read beneath the save folder, where it was checked.
  if (place.folder == ScriptFileFolder::kGame)
    return ReadScriptFileWhole(name, kOpenModeFolderFirst | kOpenMemoryCopyA, out);
  qnFile file;
  if (!file.OpenBeneath(place.base, place.below, name)) return false;
  const int32_t size = file.GetSize();
  if (size < 0 || static_cast<uint32_t>(size) > kMaxScriptTableFileBytes) return false;
  out->assign(static_cast<size_t>(size), 0);
  return (size ? file.Read(out->data(), static_cast<uint32_t>(size)) : 0) == size;
}

namespace {

using ScriptTable = std::variant<qnNameGridTable, qnCharTable, qnBgTable>;

void* TableCookie(uint32_t id) { return reinterpret_cast<void*>(uintptr_t{id}); }

void DestroyTableId(void* cookie) {
  const auto id = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(cookie));
  delete static_cast<ScriptTable*>(HandleTable::Global().Remove(id, HandleType::kTable));
}

template <typename T>
T* TableOf(uint32_t id) {
  auto* table = id ? HandleTable::Global().Get<ScriptTable>(id, HandleType::kTable) : nullptr;
  return table ? std::get_if<T>(table) : nullptr;
}

// A new id for the table, kept by the script task; 0 when none can be made.
int32_t HoldTable(void* host, ScriptTable* table) {
  const uint32_t id = HandleTable::Global().Add(HandleType::kTable, table);
  if (!id) {
    delete table;
    return 0;
  }
  ScriptHost(host)->HoldImage(TableCookie(id), DestroyTableId);
  return static_cast<int32_t>(id);
}

void FreeTable(void* host, uint32_t id) {
  if (!id || !HandleTable::Global().Find(id, HandleType::kTable)) return;
  if (!ScriptHost(host)->ReleaseHeldImage(TableCookie(id))) DestroyTableId(TableCookie(id));
}

// 412 (name): a name grid; 0 when the file is missing, empty or shorter
// than its row count.
int32_t NativeLoadNameGrid(qnScriptVm* vm, void* host, const uint32_t* args, uint32_t* result) {
  std::vector<uint8_t> bytes;
  if (!ReadScriptResourceWhole(ExpandIntoTextBuffer(vm, args[0]), "fes", &bytes) || bytes.empty())
    return PushResult(result, 0);
  auto* table = new ScriptTable(std::in_place_type<qnNameGridTable>);
  if (!std::get<qnNameGridTable>(*table).Load(bytes.data(), bytes.size())) {
    delete table;
    return PushResult(result, 0);
  }
  return PushResult(result, HoldTable(host, table));
}

// 405 (name): a character table; the handle is given even when the file is
// missing or of another size than a character table (the table is then empty).
int32_t NativeLoadCharTable(qnScriptVm* vm, void* host, const uint32_t* args, uint32_t* result) {
  std::vector<uint8_t> bytes;
  auto* table = new ScriptTable(std::in_place_type<qnCharTable>);
  if (ReadScriptResourceWhole(ExpandIntoTextBuffer(vm, args[0]), "fes", &bytes))
    std::get<qnCharTable>(*table).Load(bytes.data(), bytes.size());
  return PushResult(result, HoldTable(host, table));
}

// 406, 413 (grid or character table): frees it.
int32_t NativeFreeTable(qnScriptVm*, void* host, const uint32_t* args, uint32_t*) {
  if (TableOf<qnNameGridTable>(args[0]) || TableOf<qnCharTable>(args[0])) FreeTable(host, args[0]);
  return kScriptContinue;
}

// 407, 414 (grid or character table): a grid's stated row count or the
// number of characters in use.
int32_t NativeTableFirstWord(qnScriptVm*, void*, const uint32_t* args, uint32_t* result) {
  if (const auto* grid = TableOf<qnNameGridTable>(args[0])) return PushResult(result, grid->FirstWord());
  if (const auto* chars = TableOf<qnCharTable>(args[0])) return PushResult(result, chars->CharactersInUse());
  return PushResult(result, 0);
}

// 408 (character table, character): the variants in use.
int32_t NativeCountVariants(qnScriptVm*, void*, const uint32_t* args, uint32_t* result) {
  const auto* chars = TableOf<qnCharTable>(args[0]);
  return PushResult(result, chars ? chars->CountVariants(Signed(args[1])) : 0);
}

// 409, 410 (character table, character, variant): the record's count of
// code sets A or B.
template <size_t kOffset>
int32_t NativeCodeSetCount(qnScriptVm*, void*, const uint32_t* args, uint32_t* result) {
  const auto* chars = TableOf<qnCharTable>(args[0]);
  if (!chars || args[1] >= uint32_t(qnCharTable::kCharacters) || args[2] >= uint32_t(qnCharTable::kVariants))
    return PushResult(result, 0);
  return PushResult(result, chars->RecordWord(Signed(args[1]), Signed(args[2]), kOffset));
}

// 411 (character table, character, variant, set A, set B, destination):
// the layered-image code string, cut to the destination's space.
int32_t NativeComposeCodeList(qnScriptVm* vm, void*, const uint32_t* args, uint32_t* result) {
  const auto* chars = TableOf<qnCharTable>(args[0]);
  const auto list =
      chars ? chars->CodeList(Signed(args[1]), Signed(args[2]), Signed(args[3]), Signed(args[4])) : std::nullopt;
  if (!list) return PushResult(result, 0);
  WriteScriptTextCut(vm, args[5], *list);
  return PushResult(result, 1);
}

// 415 (grid, row, column): 1 when that cell holds a name.
int32_t NativeGridHasCell(qnScriptVm*, void*, const uint32_t* args, uint32_t* result) {
  const auto* grid = TableOf<qnNameGridTable>(args[0]);
  return PushResult(result, grid ? grid->GetCell(Signed(args[1]), Signed(args[2]), nullptr, 0) : 0);
}

// 416 (grid, row, column, destination): copies the cell's name.
int32_t NativeGridCell(qnScriptVm* vm, void*, const uint32_t* args, uint32_t* result) {
  const auto* grid = TableOf<qnNameGridTable>(args[0]);
  char name[qnNameGridTable::kCellBytes + 1];
  if (!grid || !grid->GetCell(Signed(args[1]), Signed(args[2]), name, sizeof name)) return PushResult(result, 0);
  WriteScriptTextCut(vm, args[3], name);
  return PushResult(result, 1);
}

// 594 (name): a grouped table read from the named file, which must lie in
// the game or save folder; 0 when it cannot be read.
int32_t NativeLoadGroupTable(qnScriptVm* vm, void* host, const uint32_t* args, uint32_t* result) {
  std::vector<uint8_t> bytes;
  if (!ReadConfinedScriptFile(host, ExpandIntoTextBuffer(vm, args[0]), &bytes)) return PushResult(result, 0);
  auto* table = new ScriptTable(std::in_place_type<qnBgTable>);
  std::get<qnBgTable>(*table).Load(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
  return PushResult(result, HoldTable(host, table));
}

// 595 (table): deletes it.
int32_t NativeFreeGroupTable(qnScriptVm*, void* host, const uint32_t* args, uint32_t*) {
  if (TableOf<qnBgTable>(args[0])) FreeTable(host, args[0]);
  return kScriptContinue;
}

// 596, 597 (table, name, three addresses): the values of the group, or of
// the member's group; 1 when found.
template <bool kMember>
int32_t NativeGroupValues(qnScriptVm* vm, void*, const uint32_t* args, uint32_t* result) {
  const auto* table = TableOf<qnBgTable>(args[0]);
  if (!table) return PushResult(result, 0);
  const std::string name = ExpandIntoTextBuffer(vm, args[1]);
  qnBgTable::Values values{};
  const int found = kMember ? table->GetMemberGroupValues(name, &values) : table->GetGroupValues(name, &values);
  if (!found) return PushResult(result, 0);
  for (size_t i = 0; i < values.size(); ++i) vm->WriteRange(args[2 + i], &values[i], sizeof values[i]);
  return PushResult(result, 1);
}

}  // namespace

void RegisterTableNatives(qnScriptNative* table) {
  table[405] = NativeLoadCharTable;
  table[406] = NativeFreeTable;
  table[407] = NativeTableFirstWord;
  table[408] = NativeCountVariants;
  table[409] = NativeCodeSetCount<qnCharTable::kCountAOffset>;
  table[410] = NativeCodeSetCount<qnCharTable::kCountBOffset>;
  table[411] = NativeComposeCodeList;
  table[412] = NativeLoadNameGrid;
  table[413] = NativeFreeTable;
  table[414] = NativeTableFirstWord;
  table[415] = NativeGridHasCell;
  table[416] = NativeGridCell;
  table[594] = NativeLoadGroupTable;
  table[595] = NativeFreeGroupTable;
  table[596] = NativeGroupValues<false>;
  table[597] = NativeGroupValues<true>;
}

}  // namespace qn
