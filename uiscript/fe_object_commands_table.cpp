// Object commands on scroll bars and sliders, on the table objects, and the
// ones every type takes: deleting, and the transitions of planes.
#include <algorithm>
#include <array>
#include <optional>
#include <string>
#include <vector>

#include "uiscript/fe_chtable2_files.h"
#include "uiscript/fe_control_objects.h"
#include "uiscript/fe_object_command_args.h"
#include "uiscript/fe_object_command_handlers.h"
#include "uiscript/fe_object_types.h"
#include "uiscript/fe_table_objects.h"
#include "uiscript/fe_transition_objects.h"

namespace qn::fe::objcmd {

// One command serves two types: a scroll bar takes all three numbers, while a slider has no page
// and takes the minimum and maximum. Other types in the walk are left alone.
QN_FE_OBJECT_COMMAND(Page) {
  const qnFECommandArgs args(context, text);
  const int32_t minimum = args.Value(1);
  const int32_t maximum = args.Value(2);
  const int32_t page = args.Value(3);
  WalkElements(context, name, index, qnFEWalk::kSkip, [&](qnFEScriptObjBase* object) {
    if (qnFEScriptObjScroll* scroll = AsScroll(object)) {
      scroll->SetRange(minimum, maximum, page);
    } else if (qnFEScriptObjSlider* slider = AsSlider(object)) {
      slider->SetRange(minimum, maximum);
    }
    return true;
  });
  return 0;
}

// Argument 1 receives the result, so the values to search by start at argument 2. How many are
// read depends on the table's type; a table of another type gets an empty list.
QN_FE_OBJECT_COMMAND(Max) {
  qnFEScriptObjTableBase* table = AsTable(OneElement(context, name, index));
  if (!table) return 0;
  const qnFECommandArgs args(context, text);
  std::vector<int32_t> values;
  if (table->type() == kFEObjChTable) {
    // Kind, character, variant.
    for (int32_t k = 2; k <= 4; ++k) values.push_back(args.Value(k));
  } else if (table->type() == kFEObjChTable2) {
    // One is taken off for the result argument: four arguments give a count of 3 and read
    // arguments 2, 3 and 4. With no arguments the count is -1 and the loop does not run. The upper
    // limit bounds the list a script can build.
    const int32_t count = std::min(args.Count() - 1, qn::kFEMaxTableValues);
    for (int32_t k = 0; k < count; ++k) values.push_back(args.Value(2 + k));
  }
  const std::optional<int32_t> result = table->Max(values.data(), static_cast<int32_t>(values.size()));
  // Without a result nothing is stored, so the script's variable keeps its old value.
  if (result) args.Store(1, *result);
  return 0;
}

// The two background tables share no call here, so the type picks the cast. Argument 3 gets 1 or
// 0; for an object of another type it is not written.
QN_FE_OBJECT_COMMAND(Exist) {
  qnFEScriptObjBase* object = OneElement(context, name, index);
  if (!object) return 0;
  const qnFECommandArgs args(context, text);
  const int32_t row = args.Value(1);
  const int32_t column = args.Value(2);
  if (object->type() == kFEObjBgTable) {
    args.Store(3, static_cast<qnFEScriptObjBgTable*>(object)->Exist(row, column) ? 1 : 0);
  } else if (object->type() == kFEObjBgTable2) {
    args.Store(3, static_cast<qnFEScriptObjBgTable2*>(object)->Exist(row, column) ? 1 : 0);
  }
  return 0;
}

QN_FE_OBJECT_COMMAND(ToneTable) {
  const qnFECommandArgs args(context, text);
  if (!args.Has(1)) return 0;
  const std::string file = args.Text(1);
  WalkElements(context, name, index, qnFEWalk::kStop, [&](qnFEScriptObjBase* object) {
    if (object->type() == kFEObjBgTable2) static_cast<qnFEScriptObjBgTable2*>(object)->LoadToneTable(file.c_str());
    return true;
  });
  return 0;
}

// Elements write to the same arguments 1 to 3 in turn, so when several tables are walked, the
// values of the last one visited remain.
QN_FE_OBJECT_COMMAND(GetToneTable) {
  const qnFECommandArgs args(context, text);
  WalkElements(context, name, index, qnFEWalk::kStop, [&](qnFEScriptObjBase* object) {
    if (object->type() != kFEObjBgTable2) return true;
    const std::array<int32_t, 3> tone = static_cast<qnFEScriptObjBgTable2*>(object)->GetTone();
    for (int32_t k = 0; k < 3; ++k) args.StoreOptional(k + 1, tone[static_cast<size_t>(k)]);
    return true;
  });
  return 0;
}

QN_FE_OBJECT_COMMAND(Delete) {
  (void)text;
  // Index -1 means all elements. CountOf gives the count recorded at creation: 4 gives elements 0
  // to 3, and an unknown name gives 0, so last is -1 and the loop does not run.
  const int32_t first = index == -1 ? 0 : index;
  const int32_t last = index == -1 ? context->objects().CountOf(name) - 1 : index;
  // Each deletion may take other elements with it (its subtree), so every
  // element is looked up afresh.
  for (int32_t element = first; element <= last; ++element) {
    if (!context->objects().Find(name, element)) break;
    context->RemoveObjects(name, element);
  }
  return 0;
}

QN_FE_OBJECT_COMMAND(Draw) {
  // A null pointer tells StartDraw that no frame count was given, which differs from a count of 0.
  // The pointer leads into this local, so it holds just for the call.
  const std::optional<int32_t> frames = qnFECommandArgs(context, text).OptionalValue(1);
  StartDraw(*context, name, index, frames ? &*frames : nullptr);
  return 0;
}

QN_FE_OBJECT_COMMAND(Wipe) {
  const qnFECommandArgs args(context, text);
  // As in Draw, an absent frame count is passed on as null, not as 0.
  const std::optional<int32_t> frames = args.OptionalValue(1);
  const std::string pattern = args.Text(2);
  StartWipe(*context, name, index, frames ? &*frames : nullptr, pattern.c_str());
  return 0;
}

}  // namespace qn::fe::objcmd
