// Button natives (95-99, 102-110, 394): the button part of the plane
// protocol (messages 64-70, 76, 77, to a plane task, which does nothing for
// task id 0) and the button task's messages (76, 79-84, sent to the given id
// unchecked), and the pointer-over question to the input task (107).
#include <cstring>

#include "graphics/image_handle.h"
#include "script/natives_scene.h"
#include "script/script_native_table.h"
#include "task/button_messages.h"
#include "task/input_messages.h"
#include "task/input_task.h"
#include "task/plane_messages.h"
#include "task/task_numbers.h"

namespace qn {
namespace {

// 96 (code, address of 12 words): the plane becomes a button with those
// state images; its own copy of the 48 bytes, which must lie wholly in
// script memory (else nothing is sent).
int32_t NativeButtonImages(qnScriptVm* vm, void* host, const uint32_t* args, uint32_t*) {
  if (!args[0]) return kScriptContinue;
  int32_t states[12];
  if (!vm->ReadRange(args[2], states, sizeof states)) return kScriptContinue;
  ToTask(host, args, kPlaneMsgStateTable, TaskParam(states), Signed(args[1]));
  return kScriptContinue;
}

// 95 (code): a button that reports to this script task.
int32_t NativeButtonForScript(qnScriptVm*, void* host, const uint32_t* args, uint32_t*) {
  if (args[0]) ToTask(host, args, kPlaneMsgRegisterButton, ScriptHost(host)->id(), Signed(args[1]));
  return kScriptContinue;
}

// 98: the button state (bit 31 while disabled); 0 (normal) when no plane
// answers.
int32_t NativeGetState(qnScriptVm*, void* host, const uint32_t* args, uint32_t* result) {
  if (!args[0]) return PushResult(result, 0);
  return PushResult(result, static_cast<int32_t>(ToTask(host, args, kPlaneMsgGetState)));
}

// 104 (x, y, width, height, a5, a6): the hit rectangle of a button task.
int32_t NativeButtonRect(qnScriptVm*, void* host, const uint32_t* args, uint32_t*) {
  // The far corner wraps as 32-bit arithmetic does; scripts never pass sizes near the limit.
  int32_t record[6] = {Signed(args[1]),           Signed(args[2]), Signed(args[1] + args[3]),
                       Signed(args[2] + args[4]), Signed(args[5]), Signed(args[6])};
  ToTask(host, args, kPlaneMsgRegisterButton, 0, TaskParam(record));
  return kScriptContinue;
}

// 394 (address of an image handle, or 0): the button's hit mask from that
// picture's alpha. The handle is read from script memory and named through
// the handle table; the input task gets a view of the picture's pixels. An
// address of 0, a handle that names no 32-bit picture, or an address outside
// script memory sends 0, which removes the mask.
int32_t NativeHitMask(qnScriptVm* vm, void* host, const uint32_t* args, uint32_t*) {
  uint32_t handle_id = 0;
  if (args[1]) vm->ReadRange(args[1], &handle_id, 4);
  const qnImageHandle* handle = ScriptImageHandle(handle_id);
  uint32_t width = 0, height = 0;
  qnInputImageView view{};
  if (handle && handle->GetBytesPerPixel() == 4 && handle->GetSize(&width, &height) && width && height) {
    view = {handle->GetPixels(), static_cast<int32_t>(width), static_cast<int32_t>(height),
            static_cast<int32_t>(handle->GetStride())};
  }
  ToTask(host, args, kButtonMsgHitMask, 0, view.pixels ? TaskParam(&view) : 0);
  return kScriptContinue;
}

// 107: 1 while the pointer is over the task (the input task's answer), 0
// when there is no input task.
int32_t NativeIsPointerOver(qnScriptVm*, void* host, const uint32_t* args, uint32_t* result) {
  qnTaskScript* task = ScriptHost(host);
  const int32_t input = static_cast<int32_t>(task->Ask(0, kTaskMsgInputTaskId));
  return PushResult(result, static_cast<int32_t>(task->Ask(input, kInputMsgGetHover, Signed(args[0]))));
}

}  // namespace

void RegisterButtonNatives(qnScriptNative* table) {
  table[96] = NativeButtonImages;
  table[95] = NativeButtonForScript;
  table[99] = SendBareNative<kPlaneMsgUnregisterButton, TaskIdZero::kSkip>;
  table[97] = SendValueNative<kPlaneMsgSetState, TaskIdZero::kSkip>;
  table[98] = NativeGetState;
  table[102] = SendValueNative<kPlaneMsgTooltipTask, TaskIdZero::kSkip>;
  table[103] = SendValueNative<kPlaneMsgTooltipFlag, TaskIdZero::kSkip>;
  table[104] = NativeButtonRect;
  table[105] = SendValueNative<kButtonMsgEnable>;
  table[106] = SendValueNative<kButtonMsgHover>;
  table[108] = SendValueNative<kButtonMsgTakeResult>;
  // 109: the input task's current event word, 0 when nothing answers.
  table[109] = AnswerNative<kButtonMsgEventBits, 0>;
  table[110] = SendValueNative<kButtonMsgNotifyTarget>;
  table[394] = NativeHitMask;
  table[107] = NativeIsPointerOver;
}

}  // namespace qn
