/*
 * Fills script table objects from files and turns a chosen cell into the picture of an IMAGE
 * object. LoadTable reads the file into a shared buffer or, for the data tree, hands the name to a
 * helper. LoadCell asks the loaded table for text and passes it to TakeCellText, which sets the
 * inherited file name. Max and Exist only query the table, so they leave the picture alone. A cell
 * can be found only after a table has been loaded, which is why set-up loads the table first.
 */
#include "uiscript/fe_table_objects.h"

#include <span>
#include <string>
#include <string_view>

#include "core/file_manager.h"
#include "core/shared_buffer.h"
#include "script/natives_resource_path.h"
#include "uiscript/fe_chtable2_files.h"
#include "uiscript/fe_param_record.h"

namespace {

// The value at i, 0 past the count.
int32_t ValueAt(const int32_t* values, int32_t count, int32_t i) { return values && i < count ? values[i] : 0; }

// The whole file through the file manager (folders first, then archives);
// false when it is missing, empty or over the size limit.
bool ReadTableFile(const char* name, qnSharedBufferRef* bytes) {
  // A null or empty name fails here, before the file manager is asked.
  if (!name || !*name) return false;
  return ReadWholeFileInto(kOpenModeFolderFirst, name, qn::kFEMaxTableFileBytes, *bytes);
}

// The same for a name of the "fes" category.
bool ReadFesTableFile(const char* name, qnSharedBufferRef* bytes) {
  // The resolved path must fit in 260 bytes including its terminator; when resolving fails, no
  // read is tried.
  char path[260];
  if (!name || !qn::ResolveScriptResourcePath(name, "fes", path, sizeof path)) return false;
  return ReadTableFile(path, bytes);
}

}  // namespace

// --- shared ---

void qnFEScriptObjTableBase::SetUpFromParameters(const qnFEScriptParamRecord& record) {
  // The result of LoadTable is not used, so the image set-up runs even when the table could not be
  // read.
  if (record.flags & kFEParamFlagTable) LoadTable(record.table.c_str());
  SetUpImage(record);
}

int qnFEScriptObjTableBase::TakeCellText(const char* text) { return SetFileName(text) ? 1 : 0; }

// --- BGTABLE ---

qnFEScriptObjBgTable::qnFEScriptObjBgTable(qnFEScriptObjBase* parent) : qnFEScriptObjTableBase(parent) {
  SetType(kFEObjBgTable);
}

int qnFEScriptObjBgTable::LoadTable(const char* name) {
  qnSharedBufferRef bytes;
  if (!ReadFesTableFile(name, &bytes)) return 0;
  // The outcome is kept in a variable so that the buffer is released on success and failure alike.
  const bool loaded = grid_.Load(bytes.data, bytes.size);
  bytes.Release();
  return loaded ? 1 : 0;
}

int qnFEScriptObjBgTable::LoadCell(const int32_t* values, int32_t count) {
  // One byte more than kCellBytes leaves room for the terminator after a full cell.
  char cell[qnNameGridTable::kCellBytes + 1];
  // Values the script left out count as 0, so a single value 3 selects row 3, column 0.
  if (!grid_.GetCell(ValueAt(values, count, 0), ValueAt(values, count, 1), cell, sizeof cell)) return 0;
  return TakeCellText(cell);
}

std::optional<int32_t> qnFEScriptObjBgTable::Max(const int32_t*, int32_t) const { return grid_.RowCount(); }

int32_t qnFEScriptObjBgTable::Exist(int32_t row, int32_t column) const {
  // The same lookup as in LoadCell, but with no buffer, because just the return value is wanted.
  return grid_.GetCell(row, column, nullptr, 0);
}

// --- BGTABLE2 ---

qnFEScriptObjBgTable2::qnFEScriptObjBgTable2(qnFEScriptObjBase* parent) : qnFEScriptObjTableBase(parent) {
  SetType(kFEObjBgTable2);
}

int qnFEScriptObjBgTable2::LoadTable(const char* name) {
  qnSharedBufferRef bytes;
  // Returning before table_ is touched keeps the earlier table when the file cannot be read.
  if (!ReadTableFile(name, &bytes)) return 0;
  table_.Load(reinterpret_cast<const char*>(bytes.data), bytes.size);
  bytes.Release();
  return 1;
}

int qnFEScriptObjBgTable2::LoadCell(const int32_t* values, int32_t count) {
  char cell[qnMarkedCsvTable::kCellBuffer];
  if (!table_.GetMarkedCell(cell, sizeof cell, ValueAt(values, count, 0), ValueAt(values, count, 1))) return 0;
  return TakeCellText(cell);
}

std::optional<int32_t> qnFEScriptObjBgTable2::Max(const int32_t*, int32_t) const { return table_.marked_count(); }

int32_t qnFEScriptObjBgTable2::Exist(int32_t n, int32_t column) const { return table_.HasMarkedCell(n, column); }

int qnFEScriptObjBgTable2::LoadToneTable(const char* name) {
  // Unlike LoadTable, this drops the old table before reading, so after a failed read GetTone
  // answers 100, 100, 100.
  tones_.reset();
  qnSharedBufferRef bytes;
  if (!ReadTableFile(name, &bytes)) return 0;
  tones_ = std::make_unique<qnBgTable>();
  tones_->Load(std::string_view(reinterpret_cast<const char*>(bytes.data), bytes.size));
  bytes.Release();
  return 1;
}

std::array<int32_t, 3> qnFEScriptObjBgTable2::GetTone() const {
  qnBgTable::Values values{100, 100, 100};
  // The lookup goes by the current file name, so loading another cell can change the tone. The
  // values are set again after a failed lookup, so nothing it may have written reaches the caller.
  if (tones_ && !tones_->GetMemberGroupValues(file_name(), &values)) values = {100, 100, 100};
  return values;
}

// --- CHTABLE ---

qnFEScriptObjChTable::qnFEScriptObjChTable(qnFEScriptObjBase* parent) : qnFEScriptObjTableBase(parent) {
  SetType(kFEObjChTable);
}

int qnFEScriptObjChTable::LoadTable(const char* name) {
  qnSharedBufferRef bytes;
  if (!ReadFesTableFile(name, &bytes)) return 0;
  const int loaded = table_.Load(bytes.data, bytes.size);
  bytes.Release();
  return loaded;
}

int qnFEScriptObjChTable::LoadCell(const int32_t* values, int32_t count) {
  // Values 5, 1 ask for character 5, variant 1 and index 0 in both code sets.
  const std::optional<std::string> codes = table_.CodeList(ValueAt(values, count, 0), ValueAt(values, count, 1),
                                                           ValueAt(values, count, 2), ValueAt(values, count, 3));
  if (!codes) return 0;
  return TakeCellText(codes->c_str());
}

// The first value picks the question and the others narrow it: 2, 5, 1 reads the set-A count of
// character 5, variant 1. With no values the kind is 0, which counts the characters in use.
std::optional<int32_t> qnFEScriptObjChTable::Max(const int32_t* values, int32_t count) const {
  const int32_t character = ValueAt(values, count, 1);
  const int32_t variant = ValueAt(values, count, 2);
  switch (ValueAt(values, count, 0)) {
    case 0: return table_.CharactersInUse();
    case 1: return table_.CountVariants(character);
    // A record outside the table, negative numbers included, reads as 0.
    case 2: return table_.RecordWord(character, variant, qnCharTable::kCountAOffset);
    case 3: return table_.RecordWord(character, variant, qnCharTable::kCountBOffset);
    // No value, rather than 0, lets the caller tell an unknown kind from a count of zero.
    default: return std::nullopt;
  }
}

// --- CHTABLE2 ---

qnFEScriptObjChTable2::qnFEScriptObjChTable2(qnFEScriptObjBase* parent) : qnFEScriptObjTableBase(parent) {
  SetType(kFEObjChTable2);
}

int qnFEScriptObjChTable2::LoadTable(const char* name) { return qn::fe::LoadChTable2Tree(&tree_, name); }

int qnFEScriptObjChTable2::LoadCell(const int32_t* values, int32_t count) {
  std::string file;
  // A failed composition returns before TakeCellText, so the picture stays as it was.
  if (!qn::fe::ComposeChTable2File(tree_, values, count, &file)) return 0;
  return TakeCellText(file.c_str());
}

std::optional<int32_t> qnFEScriptObjChTable2::Max(const int32_t* values, int32_t count) const {
  // A negative count must be refused before the cast to size_t, which would turn -1 into a huge
  // length. A count of 0 is accepted even with null values and gives an empty path.
  if (count < 0 || count > qn::kFEMaxTableValues || (count > 0 && !values)) return std::nullopt;
  return tree_.CountChildrenAtPath(std::span<const int32_t>(values, static_cast<size_t>(count)));
}

namespace qn::fe {

// The cast relies on the type value that each of the four constructors above sets. A new table
// class needs its own case here, or it is answered with null.
qnFEScriptObjTableBase* AsTable(qnFEScriptObjBase* object) {
  if (!object) return nullptr;
  switch (object->type()) {
    case kFEObjBgTable:
    case kFEObjBgTable2:
    case kFEObjChTable:
    case kFEObjChTable2: return static_cast<qnFEScriptObjTableBase*>(object);
    default: return nullptr;
  }
}

}  // namespace qn::fe
