/*
 * Bridges the start-script hook table to the task system. Each hook receives a qnGameTaskManager,
 * gets the qnTaskManager behind it through TasksOf, and turns the call into a script creation, a
 * variable block assignment or a task message. The hooks keep no state of their own between calls.
 */
#include "script/script_start_hooks.h"

#include "core/start_script_hooks.h"
#include "script/script_task_messages.h"
#include "script/script_task_start.h"
#include "task/engine_task_manager.h"
#include "task/task_numbers.h"

namespace {

// Yields null both for a null manager and for one that is not a qnEngineTaskManager, since
// dynamic_cast gives null in either case.
qnTaskManager* TasksOf(qnGameTaskManager* manager) {
  auto* engine = dynamic_cast<qnEngineTaskManager*>(manager);
  return engine ? engine->tasks() : nullptr;
}

int32_t CreateStartScriptTask(qnGameTaskManager* manager, const char* script_name) {
  // The variable block follows in its own step, once it is made.
  return qn::CreateStartScript(TasksOf(manager), script_name, nullptr, 0);
}

// Without a task manager the block is dropped silently; the void return gives the caller no sign
// of it.
void SetVariableBlock(qnGameTaskManager* manager, uint32_t size, void* block) {
  if (qnTaskManager* tasks = TasksOf(manager)) tasks->SetScriptVariableBlock(size, block);
}

// The id is passed twice: first as the addressee, then as the message's first parameter, with mode
// as the second.
void RunStartScript(qnGameTaskManager* manager, int32_t task_id, int32_t mode) {
  if (qnTaskManager* tasks = TasksOf(manager)) tasks->SendToTask(kTaskMsgRunScript, task_id, task_id, mode);
}

void StopScripts(qnGameTaskManager* manager) {
  if (qnTaskManager* tasks = TasksOf(manager)) tasks->SendToScriptTasks(kTaskMsgStopScripts, 0, 0);
}

// A result of 0 is ambiguous: it can mean no task manager, an unlisted request, or the task's own
// answer.
intptr_t DebugRequest(qnGameTaskManager* manager, qnScriptDebugRequest request, int32_t task_id, intptr_t p1,
                      intptr_t p2) {
  qnTaskManager* tasks = TasksOf(manager);
  if (!tasks) return 0;
  switch (request) {
    // Here p1 is the function and p2 the user value, hence the swap; the other cases forward p1
    // and p2 in order.
    case qnScriptDebugRequest::kRegisterBreakCallback:
      // The task keeps the user value first and the function second.
      return tasks->SendToTask(kScriptMsgBreakCallback, task_id, p2, p1);
    case qnScriptDebugRequest::kFillRecord: return tasks->SendToTask(kScriptMsgSymbolFirst, task_id, p1, p2);
    case qnScriptDebugRequest::kFillRecord2: return tasks->SendToTask(kScriptMsgSymbolSecond, task_id, p1, p2);
    case qnScriptDebugRequest::kFillBreakReport: return tasks->SendToTask(kScriptMsgSourceLine, task_id, p1, p2);
    case qnScriptDebugRequest::kUpdateRecord: return tasks->SendToTask(kScriptMsgSymbolValue, task_id, p1, p2);
    case qnScriptDebugRequest::kUpdateWord: return tasks->SendToTask(kScriptMsgConvertAddress, task_id, p1, p2);
    // Goes to the script tasks as a group, so task_id is ignored.
    case qnScriptDebugRequest::kSetBreakpoints: return tasks->SendToScriptTasks(kScriptMsgBreakpoints, p1, p2);
  }
  return 0;
}

}  // namespace

namespace qn {

void RegisterStartScriptHooks() {
  // Static because only the address is handed over, so the table must outlive this call.
  static const qnStartScriptHooks hooks{CreateStartScriptTask, SetVariableBlock, RunStartScript, StopScripts,
                                        DebugRequest};
  qn::SetStartScriptHooks(&hooks);
}

}  // namespace qn
