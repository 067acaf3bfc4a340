// Object commands on buttons: enabling, locking, their key-grid cell, the
// control that key navigation steps from them, and focus requests.
#include <string>

#include "uiscript/fe_button_object.h"
#include "uiscript/fe_control_objects.h"
#include "uiscript/fe_object_command_args.h"
#include "uiscript/fe_object_command_handlers.h"
#include "uiscript/fe_object_types.h"
#include "uiscript/fe_script_request.h"

namespace qn::fe::objcmd {

QN_FE_OBJECT_COMMAND(Enable) {
  // Reduced to 0 or 1 so that SetEnabled sees a difference only when the state really changes: 5
  // enables just as 1 does. A missing argument counts as 0 and disables.
  const int32_t enabled = qnFECommandArgs(context, text).Value(1) != 0 ? 1 : 0;
  WalkElements(context, name, index, qnFEWalk::kSkip, [&](qnFEScriptObjBase* object) {
    const int32_t type = object->type();
    if (type == kFEObjButton || type == kFEObjScroll || type == kFEObjSlider) object->SetEnabled(enabled);
    return true;
  });
  return 0;
}

QN_FE_OBJECT_COMMAND(Lock) {
  const int32_t locked = qnFECommandArgs(context, text).Value(1);
  WalkElements(context, name, index, qnFEWalk::kSkip, [&](qnFEScriptObjBase* object) {
    // The number goes on as written, without the reduction to 0 or 1 that Enable makes.
    if (qnFEScriptObjButton* button = AsButton(object)) button->SetLocked(locked);
    return true;
  });
  return 0;
}

QN_FE_OBJECT_COMMAND(KeyBlock) {
  const qnFECommandArgs args(context, text);
  // Missing arguments become -1, so a line that gives only 2 passes 2, -1, -1.
  const int32_t block = args.Value(1, -1);
  const int32_t column = args.Value(2, -1);
  const int32_t row = args.Value(3, -1);
  WalkElements(context, name, index, qnFEWalk::kSkip, [&](qnFEScriptObjBase* object) {
    if (qnFEScriptObjButton* button = AsButton(object)) button->SetKeyBlock(block, column, row);
    return true;
  });
  return 0;
}

QN_FE_OBJECT_COMMAND(Attach) {
  std::string target;
  int32_t element = 0;
  // Only an object that is there can be stepped; anything else detaches.
  bool resolves = qnFECommandArgs(context, text).Reference(1, &target, &element);
  // Done before the lookup, so a reference to a whole array steps to its first element.
  if (element == -1) element = 0;
  resolves = resolves && context->objects().Find(target.c_str(), element) != nullptr;
  // The target was resolved once, so every button of the walk gets the same one. A missing element
  // ends the walk, while an object that is no button is passed over.
  WalkElements(context, name, index, qnFEWalk::kStop, [&](qnFEScriptObjBase* object) {
    qnFEScriptObjButton* button = AsButton(object);
    if (!button) return true;
    if (resolves) {
      button->AttachObject(target.c_str(), element);
    } else {
      button->DetachObject();
    }
    return true;
  });
  return 0;
}

QN_FE_OBJECT_COMMAND(SetActive) {
  // The result is dropped, but evaluating still carries out whatever the argument's expression
  // does.
  qnFECommandArgs(context, text).Value(1);
  if (!AsButton(OneElement(context, name, index))) return 0;
  // Focus does not move here: the request names the button by object name and index and waits in
  // the context's queue.
  context->QueueRequest(MakeFEObjectRequest(qn::kFERequestFocus, name, index));
  return 0;
}

QN_FE_OBJECT_COMMAND(NoActive) {
  qnFECommandArgs(context, text).Value(1);
  if (!AsButton(OneElement(context, name, index))) return 0;
  // Differs from SetActive only in the kind of request queued.
  context->QueueRequest(MakeFEObjectRequest(qn::kFERequestDefaultFocus, name, index));
  return 0;
}

}  // namespace qn::fe::objcmd
