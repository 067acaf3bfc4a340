// Natives that run and steer a UI script (447-451, 630-632): they only send
// the UI-script task (type 34) its messages 282 to 290. The first argument
// is the UI-script task's id.
//
// A name or line that does not fit the field the message carries is not
// sent: a cut object name, block name or parameter line could name another
// object or block than the script meant.
#include <cstring>
#include <string>

#include "script/natives_common.h"
#include "script/natives_resource_path.h"
#include "script/natives_scene.h"
#include "script/script_native_table.h"
#include "task/fe_script_messages.h"

namespace qn {
namespace {

// The longest text the natives expand: longer ones are refused whole.
constexpr size_t kUiScriptExpandSize = 1024;
// What the UI-script task takes: block names of 259 bytes, parameter lines
// of 255, object names of 31, each with its NUL.
constexpr size_t kUiScriptBlockNameSize = 260;
constexpr size_t kUiScriptLineSize = 256;

// The expanded text, or false when it does not fit `capacity` bytes with
// its NUL.
bool ExpandUiScriptText(const qnScriptVm* vm, uint32_t address, size_t capacity, std::string* out) {
  char buffer[kUiScriptExpandSize];
  ExpandScriptText(vm, address, buffer, sizeof buffer);
  const size_t length = strnlen(buffer, sizeof buffer);
  if (length + 1 > capacity || length + 1 >= sizeof buffer) return false;
  out->assign(buffer, length);
  return true;
}

// 447 (task, name): the UI script shares this script's game variables, so
// the expression context goes first; then the file is loaded.
int32_t NativeUiScriptLoad(qnScriptVm* vm, void* host, const uint32_t* args, uint32_t*) {
  qnTaskScript* task = ScriptHost(host);
  const int32_t target = Signed(args[0]);
  std::string name;
  const bool named = ExpandUiScriptText(vm, args[1], kUiScriptBlockNameSize, &name);
  task->Ask(target, kFEScriptMsgCreateContext, 0, TaskParam(task->expression_context().object));
  if (!named || !ResolveScriptResourcePath(name.c_str(), "fes", qnScriptTextBuffer, kUiScriptBlockNameSize))
    return kScriptContinue;
  task->Ask(target, kFEScriptMsgLoadFile, 0, TaskParam(qnScriptTextBuffer));
  return kScriptContinue;
}

// 450 (task, block name): the UI script's main run jumps to the block.
int32_t NativeUiScriptJump(qnScriptVm* vm, void* host, const uint32_t* args, uint32_t*) {
  std::string block;
  if (ExpandUiScriptText(vm, args[1], kUiScriptBlockNameSize, &block))
    ScriptHost(host)->Ask(Signed(args[0]), kFEScriptMsgJumpToBlock, 0, TaskParam(block.c_str()));
  return kScriptContinue;
}

// 630 (task, event, object name, element): the block "object.event" for the
// element, or the block "event" when the object name is empty.
int32_t NativeUiScriptRunEvent(qnScriptVm* vm, void* host, const uint32_t* args, uint32_t*) {
  std::string event;
  std::string name;
  if (!ExpandUiScriptText(vm, args[1], kUiScriptExpandSize - 1, &event) ||
      !ExpandUiScriptText(vm, args[2], sizeof(qnFEScriptObjectRef::name), &name))
    return kScriptContinue;
  qnFEScriptObjectRef object{};
  std::memcpy(object.name, name.data(), name.size());
  object.index = Signed(args[3]);
  ScriptHost(host)->Ask(Signed(args[0]), kFEScriptMsgRunEvent, name.empty() ? 0 : TaskParam(&object),
                        TaskParam(event.c_str()));
  return kScriptContinue;
}

// 631 (task, type, name, count): count objects of the type under the name.
int32_t NativeUiScriptDefine(qnScriptVm* vm, void* host, const uint32_t* args, uint32_t*) {
  std::string name;
  if (!ExpandUiScriptText(vm, args[2], sizeof(qnFEScriptDefineBlock::name), &name)) return kScriptContinue;
  qnFEScriptDefineBlock block{};
  std::memcpy(block.name, name.data(), name.size());
  block.count = Signed(args[3]);
  ScriptHost(host)->Ask(Signed(args[0]), kFEScriptMsgDefineObjects, TaskParam(&block), Signed(args[1]));
  return kScriptContinue;
}

// 632 (task, header line, value line): one line of object parameters.
int32_t NativeUiScriptParameters(qnScriptVm* vm, void* host, const uint32_t* args, uint32_t*) {
  std::string header;
  std::string line;
  if (ExpandUiScriptText(vm, args[1], kUiScriptLineSize, &header) &&
      ExpandUiScriptText(vm, args[2], kUiScriptLineSize, &line))
    ScriptHost(host)->Ask(Signed(args[0]), kFEScriptMsgParameterLine, TaskParam(header.c_str()),
                          TaskParam(line.c_str()));
  return kScriptContinue;
}

}  // namespace

void RegisterUiScriptTaskNatives(qnScriptNative* table) {
  table[447] = NativeUiScriptLoad;
  table[448] = SendBareNative<kFEScriptMsgStart>;       // (task): the UI script starts
  table[449] = SendValueNative<kFEScriptMsgImageList>;  // (task, image list): its pictures are layers there
  table[450] = NativeUiScriptJump;
  table[451] = SendValueNative<kFEScriptMsgSaveObject>;  // (task, value): the UI script's _SAVEOBJ_
  table[630] = NativeUiScriptRunEvent;
  table[631] = NativeUiScriptDefine;
  table[632] = NativeUiScriptParameters;
}

}  // namespace qn
