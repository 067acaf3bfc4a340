/*
 * Keeps one constructor per task type and makes new tasks from that table. CreateTaskByType picks
 * the lowest free id, fills the argument fields the type asks for from the root, and lets
 * Construct look up and call the entry. A refusal leaves a status that DescribeFailure can turn
 * into a sentence. The new task comes back without a parent; linking it is left to the caller.
 */
#include "task/task_factory.h"

#include <cstdio>

#include "task/task_base.h"
#include "task/task_numbers.h"
#include "task/task_top.h"

// A type out of range or without a class name is dropped silently; IsRegistered tells whether an
// entry went in. A null constructor empties the slot again.
void qnTaskFactory::Register(int32_t type, qnTaskConstructor ctor) {
  if (type < 0 || type > kTaskTypeLast || !TaskTypeClassName(type)) return;
  entries_[static_cast<size_t>(type)] = ctor;
}

bool qnTaskFactory::IsRegistered(int32_t type) const {
  return type >= 0 && type <= kTaskTypeLast && entries_[static_cast<size_t>(type)] != nullptr;
}

qnTaskBase* qnTaskFactory::Construct(int32_t type, const qnTaskCreateArgs& args, qnTaskCreateStatus* status) const {
  qnTaskCreateStatus ignored;
  if (!status) status = &ignored;
  if (!TaskTypeClassName(type)) {
    *status = qnTaskCreateStatus::kNoSuchType;
    return nullptr;
  }
  // Refused before the table is read, so even a registered entry for the root type is not called.
  if (type == kTaskTypeTop) {
    *status = qnTaskCreateStatus::kRootOnly;
    return nullptr;
  }
  qnTaskConstructor ctor = entries_[static_cast<size_t>(type)];
  if (!ctor) {
    *status = qnTaskCreateStatus::kClassNotAvailable;
    return nullptr;
  }
  qnTaskBase* task = ctor(args);
  *status = task ? qnTaskCreateStatus::kCreated : qnTaskCreateStatus::kConstructionFailed;
  return task;
}

std::string qnTaskFactory::DescribeFailure(int32_t type, qnTaskCreateStatus status) {
  const char* cls = TaskTypeClassName(type);
  char text[160];
  // The cases that print cls without a fallback are set in Construct and CreateTaskByType only
  // once a class name was found; new callers must keep that pairing.
  switch (status) {
    case qnTaskCreateStatus::kCreated:
      std::snprintf(text, sizeof text, "task type %d (%s) was created", type, cls ? cls : "?");
      break;
    case qnTaskCreateStatus::kNoSuchType: std::snprintf(text, sizeof text, "task type %d has no class", type); break;
    case qnTaskCreateStatus::kClassNotAvailable:
      std::snprintf(text, sizeof text, "task type %d (%s) is not available: its library registered no entry", type,
                    cls);
      break;
    case qnTaskCreateStatus::kConstructionFailed:
      std::snprintf(text, sizeof text, "task type %d (%s) failed to construct", type, cls);
      break;
    case qnTaskCreateStatus::kRootOnly:
      std::snprintf(text, sizeof text, "task type %d (%s) is the tree's root and is made only once", type, cls);
      break;
    case qnTaskCreateStatus::kParentNotLive:
      std::snprintf(text, sizeof text, "task type %d: the parent is not a live task", type);
      break;
    case qnTaskCreateStatus::kParentRefused:
      std::snprintf(text, sizeof text, "task type %d: the parent did not take the new task", type);
      break;
  }
  return text;
}

// With the root at id 0 and entries 1, 2 and 4 the answer is 3; if 3 is a cleared entry, it is 5.
// Nothing reserves the id, so link the new task before making another.
int32_t FindLowestFreeTaskId(const qnTaskBase* root) {
  // The root's map holds every descendant, live or cleared.
  return root->LowestFreeId();
}

qnTaskBase* CreateTaskByType(const char* name, qnTaskTop* root, int32_t type, int32_t* out_id,
                             qnTaskCreateStatus* status) {
  qnTaskCreateStatus ignored;
  if (!status) status = &ignored;
  if (!root->factory()) {
    *status = TaskTypeClassName(type) ? qnTaskCreateStatus::kClassNotAvailable : qnTaskCreateStatus::kNoSuchType;
    return nullptr;
  }
  qnTaskCreateArgs args;
  args.name = name ? name : "";
  args.id = FindLowestFreeTaskId(root);
  args.frame_rate = root->frame_rate();
  args.settings = root->settings();
  const uint32_t inputs = TaskTypeConstructorInputs(type);
  qnTaskScreenPort* port = root->screen_port();
  if (inputs & kTaskInputScreen) {
    args.screen_port = port;
    args.screen = port ? port->GetScreen() : nullptr;
  }
  if (inputs & kTaskInputWindow) args.window = root->window();
  if (inputs & kTaskInputScriptContext) {
    args.save_folder = root->save_folder();
    args.variable_block = root->variable_block();
    args.variable_block_size = root->variable_block_size();
  }
  if ((inputs & kTaskInputScreenWindow) && port) args.screen_window = port->GetWindow();

  qnTaskBase* task = root->factory()->Construct(type, args, status);
  if (!task) return nullptr;
  if (out_id) *out_id = args.id;
  // Set after the constructor has run, so a constructor cannot read these values from its task.
  // kTaskMsgBroadcastType selects receivers by this type.
  task->set_task_type(type);
  task->set_frame_time(root->frame_time());
  return task;
}
