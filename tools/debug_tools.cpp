/*
 * Puts the task types of the three debug tools into one factory, each through its own registration
 * function.
 */
#include "tools/debug_tools.h"

#include "tools/mes_list_task.h"
#include "tools/scene_debug_task.h"
#include "tools/scene_list_task.h"

namespace qn {
void RegisterDebugToolTaskTypes(qnTaskFactory& factory) {
  RegisterSceneDebugTaskType(factory);
  RegisterSceneListTaskType(factory);
  RegisterMesListTaskType(factory);
}
}  // namespace qn
