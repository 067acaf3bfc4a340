// Input and script loading: the natives through which a script talks to the
// input task (each sends one input message, 109-134, to the id the root
// gives for the input task) and starts a compiled script in a script task.
#include <cstring>
#include <string>

#include "script/natives_common.h"
#include "script/natives_resource_path.h"
#include "script/script_native_table.h"
#include "task/input_messages.h"
#include "task/task_numbers.h"

namespace qn {
namespace {

int32_t InputTaskId(qnTaskScript* host) { return static_cast<int32_t>(host->Ask(0, kTaskMsgInputTaskId)); }

// Sends one message to the input task and answers its out word (which
// starts at 0, the answer when there is no input task).
intptr_t ToInput(void* host, qnTaskMessageType message, intptr_t p1, intptr_t p2) {
  qnTaskScript* task = ScriptHost(host);
  return task->Ask(InputTaskId(task), message, p1, p2);
}

// A script text copied with its NUL, so that the receiver never reads past
// script memory; false when the address resolves to nothing.
bool CopyScriptText(const qnScriptVm* vm, uint32_t address, std::string* out) {
  const std::string_view text = vm->ReadText(address);
  if (!text.data()) return false;
  out->assign(text);
  return true;
}

// 144 (sender id, value, rectangle or 0, value)
int32_t NativeAddReceiver(qnScriptVm* vm, void* host, const uint32_t* args, uint32_t*) {
  qnTaskScript* task = ScriptHost(host);
  qnInputReceiverRecord record{task->id(), 0, Signed(args[3]), {0, 0, 0, 0}, 0};
  // A rectangle that does not lie in script memory counts as none.
  if (args[2]) vm->ReadRange(args[2], record.rect, sizeof record.rect);
  const int32_t input = InputTaskId(task);
  intptr_t ignored = 0;
  task->Send(Signed(args[0]), input, kInputMsgRegisterReceiver, Signed(args[1]), TaskParam(&record), 0, &ignored);
  return kScriptContinue;
}

// 145: the host's receivers go.
int32_t NativeRemoveReceivers(qnScriptVm*, void* host, const uint32_t*, uint32_t*) {
  ToInput(host, kInputMsgUnregisterReceiver, 0, ScriptHost(host)->id());
  return kScriptContinue;
}

// 146, 148, 154, 403: two words passed on as they are.
template <qnTaskMessageType kMessage>
int32_t NativeTwoWords(qnScriptVm*, void* host, const uint32_t* args, uint32_t*) {
  ToInput(host, kMessage, Signed(args[0]), Signed(args[1]));
  return kScriptContinue;
}

// 147 (task id, rectangle or 0)
int32_t NativeReceiverRect(qnScriptVm* vm, void* host, const uint32_t* args, uint32_t*) {
  int32_t rect[4];
  const bool given = args[1] && vm->ReadRange(args[1], rect, sizeof rect);
  ToInput(host, kInputMsgSetReceiverRect, Signed(args[0]), given ? TaskParam(rect) : 0);
  return kScriptContinue;
}

// 149 (address of x, address of y): the input task writes the pointer
// position there; both must be words of script memory, else nothing is asked.
int32_t NativePointerPosition(qnScriptVm* vm, void* host, const uint32_t* args, uint32_t*) {
  uint8_t* x = vm->ResolveRange(args[0], 4);
  uint8_t* y = vm->ResolveRange(args[1], 4);
  if (!x || !y) return kScriptContinue;
  int32_t px = 0, py = 0;
  std::memcpy(&px, x, 4);
  std::memcpy(&py, y, 4);
  ToInput(host, kInputMsgPointerPosition, TaskParam(&px), TaskParam(&py));
  std::memcpy(x, &px, 4);
  std::memcpy(y, &py, 4);
  return kScriptContinue;
}

// 150 (x, y, value)
int32_t NativeMovePointer(qnScriptVm*, void* host, const uint32_t* args, uint32_t*) {
  ToInput(host, kInputMsgAutoMovePointer, Signed(args[2]), PackInputPoint(Signed(args[0]), Signed(args[1])));
  return kScriptContinue;
}

// 151 (text): opens the name-entry dialog with that text.
int32_t NativeNameEntryOpen(qnScriptVm* vm, void* host, const uint32_t* args, uint32_t*) {
  std::string text;
  if (CopyScriptText(vm, args[0], &text)) ToInput(host, kInputMsgNameEntryStart, 0, TaskParam(text.c_str()));
  return kScriptContinue;
}

// 152: the dialog's state word.
int32_t NativeNameEntryState(qnScriptVm*, void* host, const uint32_t*, uint32_t* result) {
  return PushResult(result, static_cast<int32_t>(ToInput(host, kInputMsgNameEntryState, 0, 0)));
}

// 153 (text destination): the entered text, cut to the destination's space.
int32_t NativeNameEntryText(qnScriptVm* vm, void* host, const uint32_t* args, uint32_t*) {
  std::memset(qnScriptTextBuffer, 0, kScriptTextBufferSize);
  ToInput(host, kInputMsgNameEntryText, 0, TaskParam(qnScriptTextBuffer));
  qnScriptTextBuffer[kScriptTextBufferSize - 1] = 0;
  vm->WriteText(args[0], qnScriptTextBuffer);
  return kScriptContinue;
}

// 285 (button): its state.
int32_t NativeButtonState(qnScriptVm*, void* host, const uint32_t* args, uint32_t* result) {
  return PushResult(result, static_cast<int32_t>(ToInput(host, kInputMsgButtonState, Signed(args[0]), 0)));
}

// 286, 404: no arguments.
template <qnTaskMessageType kMessage>
int32_t NativeNoArguments(qnScriptVm*, void* host, const uint32_t*, uint32_t*) {
  ToInput(host, kMessage, 0, 0);
  return kScriptContinue;
}

// 395 (image name, x, y): the cursor image with its hot spot.
int32_t NativeCursorImage(qnScriptVm* vm, void* host, const uint32_t* args, uint32_t*) {
  std::string name;
  if (CopyScriptText(vm, args[0], &name))
    ToInput(host, kInputMsgCursorImage, TaskParam(name.c_str()), PackInputPoint(Signed(args[1]), Signed(args[2])));
  return kScriptContinue;
}

// 396: the input task's cursor flag.
int32_t NativeCursorFlag(qnScriptVm*, void* host, const uint32_t*, uint32_t* result) {
  int32_t flag = 0;
  ToInput(host, kInputMsgCursorVisible, 0, TaskParam(&flag));
  return PushResult(result, flag);
}

// 401 (shape)
int32_t NativeCursorShape(qnScriptVm*, void* host, const uint32_t* args, uint32_t*) {
  ToInput(host, kInputMsgCursorShape, 0, Signed(args[0]));
  return kScriptContinue;
}

// 140, 142: push 0.
int32_t NativeZero(qnScriptVm*, void*, const uint32_t*, uint32_t* result) { return PushResult(result, 0); }

// 143 (task id, script name, run now): loads the script into that task,
// which shares the caller's variable block. With run now the new script's
// first slice runs inside this call and the caller's slice ends.
int32_t NativeLoadScript(qnScriptVm* vm, void* host, const uint32_t* args, uint32_t*) {
  qnTaskScript* task = ScriptHost(host);
  char name[kScriptTextBuffer2Size];
  ExpandScriptText(vm, args[1], name, sizeof name);
  ResolveScriptResourcePath(name, "qns", qnScriptTextBuffer, kScriptTextBufferSize);
  const int32_t target = Signed(args[0]);
  const bool run_now = args[2] != 0;
  // The path is copied: the started script's own natives reuse the buffer.
  std::string path = qnScriptTextBuffer;
  task->Ask(target, kTaskMsgStartScript, run_now ? Signed(args[2]) : 0, TaskParam(path.c_str()));
  task->Ask(target, kTaskMsgScriptVariableBlock, task->variable_block_size(), TaskParam(task->variable_block()));
  return run_now ? kScriptWait : kScriptContinue;
}

}  // namespace

void RegisterInputNatives(qnScriptNative* table) {
  table[140] = NativeZero;
  table[142] = NativeZero;
  table[143] = NativeLoadScript;
  table[144] = NativeAddReceiver;
  table[145] = NativeRemoveReceivers;
  table[146] = NativeTwoWords<kInputMsgReceiverPriority>;
  table[147] = NativeReceiverRect;
  table[148] = NativeTwoWords<kInputMsgDeviceMask>;
  table[149] = NativePointerPosition;
  table[150] = NativeMovePointer;
  table[151] = NativeNameEntryOpen;
  table[152] = NativeNameEntryState;
  table[153] = NativeNameEntryText;
  table[154] = NativeTwoWords<kInputMsgCursorAutoHide>;
  table[285] = NativeButtonState;
  table[286] = NativeNoArguments<kInputMsgClearHover>;
  table[395] = NativeCursorImage;
  table[396] = NativeCursorFlag;
  table[401] = NativeCursorShape;
  table[403] = NativeTwoWords<kInputMsgButtonEnable>;
  table[404] = NativeNoArguments<kInputMsgButtonEnableAll>;
}

}  // namespace qn
