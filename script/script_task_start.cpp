/*
 * Brings up the first script task and sends it its script path and variable block. The root gets
 * the block before the task exists, and the task is marked as the game's start before the start
 * message goes out.
 */
#include "script/script_task_start.h"

#include "script/natives_resource_path.h"
#include "script/script_task.h"
#include "task/task_manager.h"
#include "task/task_numbers.h"

namespace qn {

int32_t CreateStartScript(qnTaskManager* manager, const char* start_script, void* variable_block,
                          uint32_t variable_block_size) {
  if (!manager || !manager->root()) return -1;
  manager->SetScriptVariableBlock(variable_block_size, variable_block);
  const int32_t id = manager->CreateStartScriptTask();
  if (id < 0) return -1;
  qnTaskBase* task = nullptr;
  if (manager->root()->FindTask(id, &task) && task) {
    if (auto* script = dynamic_cast<qnTaskScript*>(task)) script->MarkAsGameStart();
  }
  // A path that does not resolve is sent as empty text, so the task is still made and its id
  // returned.
  char path[260];
  if (!ResolveScriptResourcePath(start_script ? start_script : "", "qns", path, sizeof path)) path[0] = 0;
  manager->SendToTask(kTaskMsgStartScript, id, 0, TaskParam(path));
  manager->SendToTask(kTaskMsgScriptVariableBlock, id, static_cast<intptr_t>(variable_block_size),
                      TaskParam(variable_block));
  return id;
}

}  // namespace qn
