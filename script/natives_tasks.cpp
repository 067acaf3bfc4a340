// Tasks, events and script control (natives 66-77): how scripts create and
// delete tasks, find their place in the tree, post events to other script
// tasks, wait for events and copy memory between machines.
#include <cstring>

#include "script/natives_common.h"
#include "script/script_native_table.h"
#include "script/script_task_messages.h"
#include "task/task_numbers.h"

namespace qn {
namespace {

// 66 (task type, parent id, name): a child of the parent under the expanded
// name, which then gets the host's kept text; the new id or 0.
int32_t NativeCreateTask(qnScriptVm* vm, void* host, const uint32_t* args, uint32_t* result) {
  qnTaskScript* task = ScriptHost(host);
  ExpandScriptText(vm, args[2], qnScriptTextBuffer, kScriptTextBufferSize);
  const intptr_t made = task->Ask(Signed(args[1]), kTaskMsgCreate, Signed(args[0]), TaskParam(qnScriptTextBuffer));
  const auto* created = TaskParamPtr<qnTaskBase>(made);
  if (!created) return PushResult(result, 0);
  const int32_t new_id = created->id();
  task->Ask(new_id, kTaskMsgSetText, 0, TaskParam(task->kept_text()));
  return PushResult(result, new_id);
}

// 67 (task id): delete request.
int32_t NativeDeleteTask(qnScriptVm*, void* host, const uint32_t* args, uint32_t*) {
  ScriptHost(host)->Ask(Signed(args[0]), kTaskMsgDelete);
  return kScriptContinue;
}

// 68: the host's id.
int32_t NativeOwnId(qnScriptVm*, void* host, const uint32_t*, uint32_t* result) {
  return PushResult(result, ScriptHost(host)->id());
}

// 69 / 70 (task id, code, p1, p2): the event at once (the target's run
// result; 0 when nothing answers) or queued for the target's next update.
int32_t SendEvent(void* host, const uint32_t* args, uint32_t* result, qnTaskMessageType message) {
  qnTaskScript* task = ScriptHost(host);
  qnScriptEvent event{task->id(), Signed(args[1]), Signed(args[2]), Signed(args[3])};
  return PushResult(result, static_cast<int32_t>(task->Ask(Signed(args[0]), message, 0, TaskParam(&event), 1)));
}
int32_t NativeEventNow(qnScriptVm*, void* host, const uint32_t* args, uint32_t* result) {
  return SendEvent(host, args, result, kScriptMsgEventNow);
}
int32_t NativeEventQueued(qnScriptVm*, void* host, const uint32_t* args, uint32_t* result) {
  return SendEvent(host, args, result, kScriptMsgEventQueued);
}

// 71 (record address): wait for an event. A record that does not lie wholly
// in script memory cannot receive one: the call then answers 0 at once, as a
// wait that no event reached, and the slice ends as for a wait.
int32_t NativeWaitEvent(qnScriptVm* vm, void*, const uint32_t* args, uint32_t* result) {
  if (!vm->BeginEventWait(args[0])) {
    *result = 0;
    return kScriptPushYield;
  }
  return kScriptWait;
}

// 72 / 73: byte count bytes between the host's machine and another task's.
// Both ranges are checked whole; when either does not fit, nothing is copied.
void CopyBetween(const qnScriptVm* from, uint32_t from_address, qnScriptVm* to, uint32_t to_address, uint32_t count) {
  if (!from || !to) return;
  const uint8_t* source = from->ResolveRange(from_address, count);
  uint8_t* destination = to->ResolveRange(to_address, count);
  if (source && destination && count) std::memmove(destination, source, count);
}
qnScriptVm* MachineOf(qnTaskScript* host, uint32_t task_id) {
  qnScriptVm* other = nullptr;
  host->Ask(Signed(task_id), kScriptMsgMachine, 0, TaskParam(&other));
  return other;
}
// 72 (task id, source in that task, count, destination in the host)
int32_t NativeCopyFromTask(qnScriptVm* vm, void* host, const uint32_t* args, uint32_t*) {
  CopyBetween(MachineOf(ScriptHost(host), args[0]), args[1], vm, args[3], args[2]);
  return kScriptContinue;
}
// 73 (task id, destination in that task, count, source in the host)
int32_t NativeCopyToTask(qnScriptVm* vm, void* host, const uint32_t* args, uint32_t*) {
  CopyBetween(vm, args[3], MachineOf(ScriptHost(host), args[0]), args[1], args[2]);
  return kScriptContinue;
}

// 74 (task id): its type number, -1 when nothing answered.
int32_t NativeTaskType(qnScriptVm*, void* host, const uint32_t* args, uint32_t* result) {
  return PushResult(result,
                    static_cast<int32_t>(ScriptHost(host)->Ask(Signed(args[0]), kTaskMsgQueryType, 0, 0, 0, -1)));
}

// 75 (n): the n-th direct child in ascending id order, -1 when there are fewer.
int32_t NativeNthChild(qnScriptVm*, void* host, const uint32_t* args, uint32_t* result) {
  qnTaskScript* task = ScriptHost(host);
  const int64_t wanted = Signed(args[0]);
  int64_t seen = 0;
  int32_t found = -1;
  for (const auto& [child_id, via] : task->routes()) {
    if (!via || via->id() != child_id || via->parent() != task) continue;
    if (seen++ == wanted) {
      found = child_id;
      break;
    }
  }
  return PushResult(result, found);
}

// 76: the parent's id.
int32_t NativeParentId(qnScriptVm*, void* host, const uint32_t*, uint32_t* result) {
  return PushResult(result, ScriptHost(host)->parent_id());
}

// 77 (task id): 1 when the root knows the id.
int32_t NativeIsKnownId(qnScriptVm*, void* host, const uint32_t* args, uint32_t* result) {
  return PushResult(result, static_cast<int32_t>(ScriptHost(host)->Ask(0, kTaskMsgIsKnownId, Signed(args[0]))));
}

}  // namespace

void RegisterScriptTaskNatives(qnScriptNative* table) {
  table[66] = NativeCreateTask;
  table[67] = NativeDeleteTask;
  table[68] = NativeOwnId;
  table[69] = NativeEventNow;
  table[70] = NativeEventQueued;
  table[71] = NativeWaitEvent;
  table[72] = NativeCopyFromTask;
  table[73] = NativeCopyToTask;
  table[74] = NativeTaskType;
  table[75] = NativeNthChild;
  table[76] = NativeParentId;
  table[77] = NativeIsKnownId;
}

}  // namespace qn
