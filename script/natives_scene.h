// Helpers shared by the natives that drive scene tasks (image planes, text
// planes, buttons, the message window, the wallpaper task and the 3D view)
// and the UI-script task, and the registration of the scene families.
#pragma once

#include <cstdint>

#include "core/handle_table.h"
#include "script/natives_common.h"
#include "script/script_native_table.h"

struct qnImageHandle;

namespace qn {

void RegisterTextPlaneNatives(qnScriptNative* table);
void RegisterMessageWindowNatives(qnScriptNative* table);
void RegisterPlaneNatives(qnScriptNative* table);
void RegisterButtonNatives(qnScriptNative* table);
void RegisterScreenTileNatives(qnScriptNative* table);
void RegisterImageListNatives(qnScriptNative* table);
void RegisterImageBufferNatives(qnScriptNative* table);
void RegisterRenderEffectNatives(qnScriptNative* table);
void RegisterImageFileNatives(qnScriptNative* table);
void RegisterView3DNatives(qnScriptNative* table);

// The picture a script's image handle names (kImage ids hold a
// qnImageHandle); null for 0 and for stale or foreign ids.
inline qnImageHandle* ScriptImageHandle(uint32_t id) {
  return id ? HandleTable::Global().Get<qnImageHandle>(id, HandleType::kImage) : nullptr;
}

// Gives the script an id for a new picture (the script takes its one use)
// and holds it on the script task; the id, or 0 when there is no picture or
// no free id.
uint32_t HoldNewImage(void* host, qnImageHandle* handle);

// Sends from the host to the task whose id is argument word 0 and answers
// the out word, which starts at `initial` (the answer when nothing handles it).
inline intptr_t ToTask(void* host, const uint32_t* args, qnTaskMessageType type, intptr_t p1 = 0, intptr_t p2 = 0,
                       intptr_t p3 = 0, intptr_t initial = 0) {
  return ScriptHost(host)->Ask(Signed(args[0]), type, p1, p2, p3, initial);
}

// What a native does with a task id of 0: most plane natives send nothing;
// the others send to id 0 (the root, which answers none of these messages).
enum class TaskIdZero { kSend, kSkip };

// Natives whose whole work is one message to the task in word 0: without a
// value, with word 1 as p2, or with words 1 and 2 as p1 and p2.
template <qnTaskMessageType kType, TaskIdZero kZero = TaskIdZero::kSend>
int32_t SendBareNative(qnScriptVm*, void* host, const uint32_t* args, uint32_t*) {
  if (kZero == TaskIdZero::kSend || args[0]) ToTask(host, args, kType);
  return kScriptContinue;
}
template <qnTaskMessageType kType, TaskIdZero kZero = TaskIdZero::kSend>
int32_t SendValueNative(qnScriptVm*, void* host, const uint32_t* args, uint32_t*) {
  if (kZero == TaskIdZero::kSend || args[0]) ToTask(host, args, kType, 0, Signed(args[1]));
  return kScriptContinue;
}
template <qnTaskMessageType kType>
int32_t SendPairNative(qnScriptVm*, void* host, const uint32_t* args, uint32_t*) {
  ToTask(host, args, kType, Signed(args[1]), Signed(args[2]));
  return kScriptContinue;
}

// Word 1 expanded into the shared text buffer, whose address goes as p2.
template <qnTaskMessageType kType, intptr_t kP1 = 0>
int32_t SendExpandedTextNative(qnScriptVm* vm, void* host, const uint32_t* args, uint32_t*) {
  ExpandScriptText(vm, args[1], qnScriptTextBuffer, kScriptTextBufferSize);
  ToTask(host, args, kType, kP1, TaskParam(qnScriptTextBuffer));
  return kScriptContinue;
}
// Pushes the task's answer, or kNoAnswer when nothing handles the message.
template <qnTaskMessageType kType, int32_t kNoAnswer>
int32_t AnswerNative(qnScriptVm*, void* host, const uint32_t* args, uint32_t* result) {
  return PushResult(result, static_cast<int32_t>(ToTask(host, args, kType, 0, 0, 0, kNoAnswer)));
}

}  // namespace qn
