// loadlist and loadlist2: an image object takes a picture named in the
// script's gallery register: any listed picture, or only the ones the
// player has seen.
#include <cctype>
#include <string>

#include "script/seen_image_table.h"
#include "uiscript/fe_image_objects.h"
#include "uiscript/fe_object_command_args.h"
#include "uiscript/fe_object_command_handlers.h"

namespace qn::fe::objcmd {

namespace {

// Argument 2 names a gallery entry by number (a word beginning with "$" or a
// digit, evaluated) or by name, in the group argument 4 gives; argument 3
// picks the value. Argument 4 is the cell as well.
void LoadListedPicture(qnFEScriptContext* context, const char* text, const char* name, int32_t index, bool seen_only) {
  qnFEScriptObjBase* object = OneElement(context, name, index);
  const qnSeenImageTable* table = context->system().cg_register.get();
  if (!object || !IsPictureType(object->type()) || !table) return;
  const qnFECommandArgs args(context, text);
  args.Value(1);
  const std::string entry = args.Text(2);
  const int32_t value_index = args.Value(3);
  const int32_t group_and_cell = args.Value(4);
  const bool by_number = !entry.empty() && (entry[0] == '$' || std::isdigit(static_cast<unsigned char>(entry[0])));
  std::string value;
  bool copied = false;
  if (by_number) {
    const int32_t number = context->EvaluateText(entry.c_str());
    copied = seen_only ? table->GetSeenValueByNumber(number, value_index, &value)
                       : table->CopyValueByNumber(number, static_cast<uint32_t>(value_index), &value);
  } else {
    copied = seen_only ? table->GetSeenValue(group_and_cell, entry, value_index, &value)
                       : table->CopyValue(group_and_cell, entry, static_cast<uint32_t>(value_index), &value);
  }
  if (!copied) return;
  qnFEScriptObjImage* image = AsImage(object);
  image->SetFileName(value.c_str());
  image->SetCell(group_and_cell);
}

}  // namespace

QN_FE_OBJECT_COMMAND(LoadList) {
  LoadListedPicture(context, text, name, index, false);
  return 0;
}

QN_FE_OBJECT_COMMAND(LoadSeenList) {
  LoadListedPicture(context, text, name, index, true);
  return 0;
}

}  // namespace qn::fe::objcmd
