// The gallery register commands: cgreg_init loads the seen pictures from a
// save and the gallery's table; the others ask which pictures of an entry
// the player has seen. Without a register they all give 0.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/file_manager.h"
#include "core/save_container.h"
#include "core/shared_buffer.h"
#include "script/seen_image_table.h"
#include "uiscript/fe_script_context.h"
#include "uiscript/fe_system_command_rows.h"

namespace qn::fesys {
namespace {

// A gallery table larger than this is no table a game ships.
constexpr uint64_t kMaxGalleryTableBytes = 64ull << 20;

// A gallery entry by number (a word starting with a digit or '$') or by
// name within a group.
struct GalleryEntry {
  bool by_number = false;
  int32_t number = 0;
  int32_t group = 0;
  std::string name;
};

bool ReadGalleryEntry(qnFEScriptContext* context, const char* text, int32_t entry_word, int32_t group_word,
                      GalleryEntry* entry) {
  const std::string word = Word(context, text, entry_word);
  if (word.empty()) return false;
  entry->by_number = (word[0] >= '0' && word[0] <= '9') || word[0] == '$';
  if (entry->by_number) {
    entry->number = context->EvaluateText(word.c_str());
  } else {
    entry->name = word;
    WordValue(context, text, group_word, &entry->group);
  }
  return true;
}

// Word k as a variable index and the gallery entry; false when either is missing.
bool ReadVariableAndEntry(qnFEScriptContext* context, const char* text, int32_t variable_word, int32_t entry_word,
                          int32_t group_word, int32_t* variable, GalleryEntry* entry) {
  return WordValue(context, text, variable_word, variable) &&
         ReadGalleryEntry(context, text, entry_word, group_word, entry);
}

// What the register says of an entry, asked by number or by group and name.
using EntryByNumber = int32_t (qnSeenImageTable::*)(int32_t number) const;
using EntryByName = int32_t (qnSeenImageTable::*)(int32_t group, std::string_view name) const;

// Reads the variable (word variable_word) and the entry (word entry_word,
// its group word 3) and stores the register's answer for the entry in the
// variable: 0 without a register. Nothing is stored when either word is missing.
void StoreEntryAnswer(qnFEScriptContext* context, const char* text, int32_t variable_word, int32_t entry_word,
                      EntryByNumber by_number, EntryByName by_name) {
  int32_t variable = 0;
  GalleryEntry entry;
  if (!ReadVariableAndEntry(context, text, variable_word, entry_word, 3, &variable, &entry)) return;
  const qnSeenImageTable* cg = context->system().cg_register.get();
  int32_t answer = 0;
  if (cg) answer = entry.by_number ? (cg->*by_number)(entry.number) : (cg->*by_name)(entry.group, entry.name);
  StoreVariable(context, variable, answer);
}

}  // namespace

int32_t CgRegInit(qnFEScriptContext* context, char*, int32_t*, const char* text, int32_t*) {
  std::unique_ptr<qnSeenImageTable>& cg = context->system().cg_register;
  cg.reset();
  const std::string save_file = Word(context, text, 1);
  const std::string tag_word = Word(context, text, 2);
  const std::string table_file = Word(context, text, 3);
  if (save_file.empty() || tag_word.empty() || table_file.empty()) return 0;

  auto table = std::make_unique<qnSeenImageTable>();
  const auto tag = static_cast<uint32_t>(context->EvaluateText(tag_word.c_str()));
  // The save's name stays inside the save folder, the table's inside the
  // game's folders and archives: both come from the script.
  qnSaveContainer save;
  if (save.ReadFile(SaveFolderOf(context), save_file.c_str())) {
    uint32_t size = 0;
    if (const uint8_t* seen = save.FindChunk(tag, &size)) table->RestoreSeen(seen, size);
  }
  qnSharedBufferRef bytes;
  if (ReadWholeFileInto(kOpenModeFolderFirst, table_file.c_str(), kMaxGalleryTableBytes, bytes)) {
    table->SetTable(bytes.data, bytes.size);
  }
  bytes.Release();
  cg = std::move(table);
  return 0;
}

int32_t CgReg(qnFEScriptContext* context, char*, int32_t*, const char* text, int32_t*) {
  int32_t variable = 0;
  if (!WordValue(context, text, 1, &variable)) return 0;
  const std::string spec = Word(context, text, 2);
  const qnSeenImageTable* cg = context->system().cg_register.get();
  int32_t seen = 0;
  std::string key;
  std::vector<int32_t> codes;
  if (cg && !spec.empty() && SplitImageVariantSpec(spec, &key, &codes)) seen = cg->IsSeen(key, codes);
  StoreVariable(context, variable, seen);
  return 0;
}

int32_t CgRegAny(qnFEScriptContext* context, char*, int32_t*, const char* text, int32_t*) {
  StoreEntryAnswer(context, text, 1, 2, &qnSeenImageTable::AnySeenByNumber, &qnSeenImageTable::AnySeen);
  return 0;
}

int32_t CgRegNum(qnFEScriptContext* context, char*, int32_t*, const char* text, int32_t*) {
  StoreEntryAnswer(context, text, 2, 1, &qnSeenImageTable::CountSeenValuesByNumber, &qnSeenImageTable::CountSeenValues);
  return 0;
}

int32_t CgRegMax(qnFEScriptContext* context, char*, int32_t*, const char* text, int32_t*) {
  StoreEntryAnswer(context, text, 2, 1, &qnSeenImageTable::CountValuesByNumber, &qnSeenImageTable::CountValues);
  return 0;
}

int32_t CgRegTable(qnFEScriptContext* context, char*, int32_t*, const char* text, int32_t*) {
  const std::string name = Word(context, text, 1);
  int32_t variable = 0;
  if (name.empty() || !WordValue(context, text, 2, &variable)) return 0;
  int32_t unused = 0;
  WordValue(context, text, 3, &unused);
  const qnSeenImageTable* cg = context->system().cg_register.get();
  StoreVariable(context, variable, cg && cg->has_table() ? cg->GetEntryNumber(name) : 0);
  return 0;
}

}  // namespace qn::fesys
