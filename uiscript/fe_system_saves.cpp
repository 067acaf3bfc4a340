// The save-file commands: saveexist tests a numbered save, datasave writes
// a save container that the script's save natives made, known by its
// handle, as a numbered save. Neither reports a failure to the script.
#include <cstdio>
#include <string>

#include "core/handle_table.h"
#include "core/save_container.h"
#include "uiscript/fe_script_context.h"
#include "uiscript/fe_system_command_rows.h"

namespace qn::fesys {

std::string NumberedSaveName(int32_t number) {
  char name[32];
  std::snprintf(name, sizeof name, "save%04d.dat", number);
  return name;
}

const char* SaveFolderOf(qnFEScriptContext* context) { return context->objects().save_folder(); }

int32_t SaveExist(qnFEScriptContext* context, char*, int32_t*, const char* text, int32_t*) {
  int32_t number = 0;
  int32_t variable = 0;
  if (!WordValue(context, text, 1, &number) || !WordValue(context, text, 2, &variable)) return 0;
  int32_t user_value = -1;
  WordValue(context, text, 3, &user_value);
  qnSaveContainer save;
  int32_t exists = save.ReadFile(SaveFolderOf(context), NumberedSaveName(number).c_str());
  if (exists && user_value != -1 && save.GetUserValue() != static_cast<uint32_t>(user_value)) exists = 0;
  StoreVariable(context, variable, exists ? 1 : 0);
  return 0;
}

int32_t DataSave(qnFEScriptContext* context, char*, int32_t*, const char* text, int32_t*) {
  int32_t number = 0;
  int32_t handle = 0;
  if (!WordValue(context, text, 1, &number) || !WordValue(context, text, 2, &handle)) return 0;
  // The script's word is an id of the save natives' containers, never an
  // address: any other word finds nothing and writes nothing.
  qnSaveContainer* save =
      HandleTable::Global().Get<qnSaveContainer>(static_cast<uint32_t>(handle), HandleType::kSaveContainer);
  if (save) save->WriteFile(SaveFolderOf(context), NumberedSaveName(number).c_str());
  return 0;
}

}  // namespace qn::fesys
