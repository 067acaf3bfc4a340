// The authors' debug tools and the message list (natives 279-283, 287, 288,
// 570-572): each sends one message (281 two) to the tool task whose id is
// word 0. The tools are tasks of their own, made by the script like any
// other; a task id that names none sends to nothing.
#include <memory>

#include "script/natives_common.h"
#include "script/natives_scene.h"
#include "script/scene_reader.h"
#include "script/script_native_table.h"
#include "task/mes_list_messages.h"
#include "task/scene_debug_messages.h"
#include "task/task_numbers.h"

namespace qn {
namespace {

// 281 (task, record): the graphics-parameter record (a copy, so the task
// never reads script memory) and then the script's stack depth. A record
// that does not lie wholly in script memory sends nothing.
int32_t NativeReportGraphicsParams(qnScriptVm* vm, void* host, const uint32_t* args, uint32_t*) {
  qnGraphicsParamRecord record;
  if (!vm->ReadRange(args[1], &record, sizeof(record))) return kScriptContinue;
  ToTask(host, args, kSceneDebugMsgGraphicsParams, 0, TaskParam(&record));
  const int64_t depth = int64_t{vm->sp()} - int64_t{vm->global_size()};
  ToTask(host, args, kSceneDebugMsgStackValue, 0, static_cast<intptr_t>(depth));
  return kScriptContinue;
}

// 282 (task, text): a history line, expanded and cut to fit its 128 bytes.
int32_t NativeAddHistoryLine(qnScriptVm* vm, void* host, const uint32_t* args, uint32_t*) {
  char line[kSceneDebugHistoryLineSize];
  ExpandScriptText(vm, args[1], line, sizeof(line));
  ToTask(host, args, kSceneDebugMsgHistoryAdd, 0, TaskParam(line));
  return kScriptContinue;
}

// 571 (task, reader): the reader's scene data for the message list, or none
// for 0 (or a handle that names no reader). The list keeps a reference.
int32_t NativeMesListSceneData(qnScriptVm*, void* host, const uint32_t* args, uint32_t*) {
  const std::shared_ptr<qnSceneReader> reader = FindSceneReader(args[1]);
  if (!reader) {
    ToTask(host, args, kMesListMsgSceneData, 0, 0);
    return kScriptContinue;
  }
  qnMesListSceneSource source{std::shared_ptr<const qnSceneData>(reader, &reader->scene)};
  ToTask(host, args, kMesListMsgSceneData, 0, TaskParam(&source));
  return kScriptContinue;
}

}  // namespace

void RegisterDebugToolNatives(qnScriptNative* table) {
  table[279] = SendBareNative<kSceneDebugMsgOpen>;
  table[280] = SendValueNative<kSceneDebugMsgShow>;
  table[281] = NativeReportGraphicsParams;
  table[282] = NativeAddHistoryLine;
  table[283] = SendBareNative<kSceneDebugMsgHistoryClear>;
  table[287] = SendBareNative<kTaskMsgSceneList>;
  table[288] = SendValueNative<kTaskMsgSceneListShow>;
  table[570] = SendBareNative<kMesListMsgOpen>;
  table[571] = NativeMesListSceneData;
  table[572] = SendBareNative<kMesListMsgRebuild>;
}

}  // namespace qn
