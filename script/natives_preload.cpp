// Preload natives (434-438): a script names the files it will need soon, with
// priorities, so that the file manager can read them ahead. While the file
// manager does not preload (or there is none), 434, 435, 436 and 438 change
// nothing and 437 answers that everything is loaded.
#include <cstdint>

#include "core/file_manager.h"
#include "script/natives_common.h"
#include "script/script_native_table.h"

namespace qn {
namespace {

// 434: the list is emptied.
int32_t NativeClearPreloads(qnScriptVm*, void*, const uint32_t*, uint32_t*) {
  if (qnFileManager* files = qnFileManager::Instance()) files->ClearPreloadList();
  return kScriptContinue;
}

// 435 (name, category, priority): the resource path of the name in the
// category, left in the shared text buffer where the file manager reads it,
// joins the list with the priority (or its entry takes the priority).
int32_t NativeRequestPreload(qnScriptVm* vm, void*, const uint32_t* args, uint32_t*) {
  qnFileManager* files = qnFileManager::Instance();
  if (!files) return kScriptContinue;
  char name[kScriptTextBuffer2Size];
  ExpandScriptText(vm, args[0], name, sizeof name);
  ExpandScriptText(vm, args[1], qnScriptTextBuffer2, kScriptTextBuffer2Size);
  if (ResolveResourcePath(name, qnScriptTextBuffer2, qnScriptTextBuffer, kScriptTextBufferSize))
    files->RequestPreload(Signed(args[2]));
  return kScriptContinue;
}

// 436: the list is sorted by priority and the reading starts.
int32_t NativeStartPreload(qnScriptVm*, void*, const uint32_t*, uint32_t*) {
  if (qnFileManager* files = qnFileManager::Instance()) files->StartPreload();
  return kScriptContinue;
}

// 437 (priority): 1 when everything up to that priority is loaded.
int32_t NativeIsPreloaded(qnScriptVm*, void*, const uint32_t* args, uint32_t* result) {
  const qnFileManager* files = qnFileManager::Instance();
  return PushResult(result, files ? files->IsPreloadedTo(Signed(args[0])) : 1);
}

// 438: every priority falls by 1; entries below 0 leave the list.
int32_t NativeAgePreloads(qnScriptVm*, void*, const uint32_t*, uint32_t*) {
  if (qnFileManager* files = qnFileManager::Instance()) files->AgePreloadList();
  return kScriptContinue;
}

}  // namespace

void RegisterPreloadNatives(qnScriptNative* table) {
  table[434] = NativeClearPreloads;
  table[435] = NativeRequestPreload;
  table[436] = NativeStartPreload;
  table[437] = NativeIsPreloaded;
  table[438] = NativeAgePreloads;
}

}  // namespace qn
