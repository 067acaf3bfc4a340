// The script task's own scene data and name list (natives 219-235), and the
// small natives of the same block: 236 and 432 (nothing), 237 (frees a heap
// block), 322 (a scene file exists) and 539 (an index spec into an array).
//
// The scene data and the name list are made by 219; until then the natives
// that need them give 0 or do nothing. Texts written back to the script are
// cut to the space their address lies in.
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "core/file_manager.h"
#include "script/expr_engine.h"
#include "script/name_list.h"
#include "script/name_list_refs.h"
#include "script/natives_common.h"
#include "script/natives_resource_path.h"
#include "script/natives_texts_support.h"
#include "script/scene_data.h"
#include "script/scene_reader.h"
#include "script/script_native_table.h"
#include "script/string_variables.h"

namespace qn {

int LoadSceneFile(qnSceneData* scene, const char* name) {
  char path[kScriptTextBuffer2Size];
  if (!name || !ResolveScriptResourcePath(name, "scene", path, sizeof path)) return 0;
  return scene->Load(path);
}

namespace {

qnSceneData* TaskSceneData(void* host) { return static_cast<qnSceneData*>(ScriptHost(host)->scene_data().object); }
qnNameList* TaskNameList(void* host) { return static_cast<qnNameList*>(ScriptHost(host)->name_list().object); }

void DestroySceneData(void* p) { delete static_cast<qnSceneData*>(p); }
void DestroyNameList(void* p) { delete static_cast<qnNameList*>(p); }

// The scene data and name list of another script task (message 150).
void AskSceneAndNames(void* host, uint32_t task, qnSceneData** scene, qnNameList** names) {
  void* answer[2] = {nullptr, nullptr};
  ScriptHost(host)->Ask(Signed(task), kScriptMsgSceneAndNames, TaskParam(&answer[0]), TaskParam(&answer[1]));
  if (scene) *scene = static_cast<qnSceneData*>(answer[0]);
  if (names) *names = static_cast<qnNameList*>(answer[1]);
}

// 219: a fresh, empty scene data and name list for the task.
int32_t NativeNewSceneData(qnScriptVm*, void* host, const uint32_t*, uint32_t*) {
  ScriptHost(host)->scene_data().Own(new qnSceneData(), DestroySceneData);
  ScriptHost(host)->name_list().Own(new qnNameList(), DestroyNameList);
  return kScriptContinue;
}

// 220 (name): loads the scene file; 1 or 0.
int32_t NativeLoadSceneData(qnScriptVm* vm, void* host, const uint32_t* args, uint32_t* result) {
  qnSceneData* scene = TaskSceneData(host);
  if (!scene) return PushResult(result, 0);
  return PushResult(result, LoadSceneFile(scene, ExpandIntoTextBuffer(vm, args[0])));
}

// 221 (scene, line): the line's kind, the scene count (scene < 0) or the
// scene's line count (line < 0).
int32_t NativeSceneLineKind(qnScriptVm*, void* host, const uint32_t* args, uint32_t* result) {
  qnSceneData* scene = TaskSceneData(host);
  return PushResult(result, scene ? scene->GetLineKind(Signed(args[0]), Signed(args[1])) : 0);
}

// 222 (destination, scene, line): copies the line's text and gives its
// length; a line that does not exist writes an empty text and gives 0.
int32_t NativeSceneLineText(qnScriptVm* vm, void* host, const uint32_t* args, uint32_t* result) {
  const qnSceneData* scene = TaskSceneData(host);
  if (!scene) return PushResult(result, 0);
  const int64_t written =
      WriteScriptTextCut(vm, args[0], OrEmpty(scene->GetLineText(Signed(args[1]), Signed(args[2]))));
  return PushResult(result, written < 0 ? 0 : int32_t(written));
}

// 235 (destination): copies the current name; gives the current number.
int32_t NativeSceneCurrentName(qnScriptVm* vm, void* host, const uint32_t* args, uint32_t* result) {
  const qnSceneData* scene = TaskSceneData(host);
  if (!scene) return PushResult(result, 0);
  WriteScriptTextCut(vm, args[0], scene->current_name());
  return PushResult(result, scene->current_number());
}

// 223, 224 (name, value): into the keyed or the ordered list, when the name
// is not empty; 1, or 0 without a name list.
template <int (qnNameList::*kAdd)(std::string_view, int32_t)>
int32_t NativeAddName(qnScriptVm* vm, void* host, const uint32_t* args, uint32_t* result) {
  qnNameList* names = TaskNameList(host);
  if (!names) return PushResult(result, 0);
  const char* name = ExpandIntoTextBuffer(vm, args[0]);
  if (name[0]) (names->*kAdd)(name, Signed(args[1]));
  return PushResult(result, 1);
}

// 225, 226: empties the keyed or the ordered list.
template <int (qnNameList::*kClear)()>
int32_t NativeClearNames(qnScriptVm*, void* host, const uint32_t*, uint32_t*) {
  if (qnNameList* names = TaskNameList(host)) (names->*kClear)();
  return kScriptContinue;
}

// 227 (name): the keyed value, or -1.
int32_t NativeFindName(qnScriptVm* vm, void* host, const uint32_t* args, uint32_t* result) {
  const qnNameList* names = TaskNameList(host);
  if (!names) return PushResult(result, 0);
  return PushResult(result, names->FindKeyed(ExpandIntoTextBuffer(vm, args[0])));
}

// 228 (index, name destination, value destination): the ordered entry
// (clamped to the last); the index used or -1.
int32_t NativeOrderedName(qnScriptVm* vm, void* host, const uint32_t* args, uint32_t* result) {
  const qnNameList* names = TaskNameList(host);
  if (!names) return PushResult(result, 0);
  char name[sizeof(qnNameEntry::name)];
  int32_t value = 0;
  const int32_t used = names->GetOrdered(args[0], name, &value);
  WriteScriptTextCut(vm, args[1], name);
  vm->WriteRange(args[2], &value, sizeof value);
  return PushResult(result, used);
}

// 229 (index, position, key, text): stores the text as written.
int32_t NativeSetNameText(qnScriptVm* vm, void* host, const uint32_t* args, uint32_t* result) {
  qnNameList* names = TaskNameList(host);
  const std::string_view text = vm->ReadText(args[3]);
  if (!names) return PushResult(result, 0);
  return PushResult(result, names->SetText(args[0], args[1], Signed(args[2]), text.data() ? text : ""));
}

// 230 (index, position, key, destination): the stored text, or the one of
// the greatest earlier position; 1 when one was found.
int32_t NativeGetNameText(qnScriptVm* vm, void* host, const uint32_t* args, uint32_t* result) {
  const qnNameList* names = TaskNameList(host);
  if (!names) return PushResult(result, 0);
  char text[sizeof(qnNameText::text)];
  const int found = names->GetText(args[0], args[1], Signed(args[2]), text);
  WriteScriptTextCut(vm, args[3], text);
  return PushResult(result, found);
}

// 231 (index, position, text): keeps the current texts of the string
// variables the text names.
int32_t NativeSnapshotStringVars(qnScriptVm* vm, void* host, const uint32_t* args, uint32_t*) {
  qnNameList* names = TaskNameList(host);
  const auto* variables = static_cast<const qnStrVarTable*>(ScriptHost(host)->string_table().object);
  const std::string_view text = vm->ReadText(args[2]);
  if (names && variables && text.data()) SnapshotStringVars(names, *variables, args[0], args[1], text);
  return kScriptContinue;
}

// Rewrites the text at the address with the list's stored texts.
void ExpandInPlace(qnScriptVm* vm, const qnNameList* names, uint32_t index, uint32_t position, uint32_t address,
                   UnresolvedRef unresolved) {
  const std::string_view text = vm->ReadText(address);
  if (!text.data()) return;
  WriteScriptTextCut(vm, address, ExpandNameListRefs(names, index, position, text, unresolved));
}

// 232 (index, position, text): expanded from the task's own list; what it
// cannot resolve disappears.
int32_t NativeExpandOwnRefs(qnScriptVm* vm, void* host, const uint32_t* args, uint32_t*) {
  if (const qnNameList* names = TaskNameList(host))
    ExpandInPlace(vm, names, args[0], args[1], args[2], UnresolvedRef::kRemove);
  return kScriptContinue;
}

// 233 (task, index, position, text): expanded from another script task's
// list; what it cannot resolve stays.
int32_t NativeExpandRefsFrom(qnScriptVm* vm, void* host, const uint32_t* args, uint32_t*) {
  if (!TaskNameList(host)) return kScriptContinue;
  qnNameList* other = nullptr;
  AskSceneAndNames(host, args[0], nullptr, &other);
  ExpandInPlace(vm, other, args[1], args[2], args[3], UnresolvedRef::kKeep);
  return kScriptContinue;
}

// 234 (task): both lists become copies of another script task's.
int32_t NativeCopyNameLists(qnScriptVm*, void* host, const uint32_t* args, uint32_t* result) {
  qnNameList* own = TaskNameList(host);
  qnNameList* other = nullptr;
  AskSceneAndNames(host, args[0], nullptr, &other);
  if (!own || !other) return PushResult(result, 0);
  if (own == other) return PushResult(result, 1);
  size_t keyed_size = 0, ordered_size = 0;
  other->Serialize(nullptr, &keyed_size, nullptr, &ordered_size);
  // A list's blob may be empty; Restore still wants a blob to rebuild from.
  std::vector<uint8_t> keyed(keyed_size + 1), ordered(ordered_size + 1);
  other->Serialize(keyed.data(), nullptr, ordered.data(), nullptr);
  own->Restore(keyed.data(), keyed_size, ordered.data(), ordered_size);
  return PushResult(result, 1);
}

// 236, 432: nothing; 0.
int32_t NativeSceneNothing(qnScriptVm*, void*, const uint32_t*, uint32_t* result) { return PushResult(result, 0); }

// 237 (address): frees the heap block that starts there.
int32_t NativeReleaseHeapBlock(qnScriptVm* vm, void*, const uint32_t* args, uint32_t*) {
  vm->FreeHeapBlock(args[0]);
  return kScriptContinue;
}

// 322 (name): 1 when the scene file exists.
int32_t NativeSceneFileExists(qnScriptVm* vm, void*, const uint32_t* args, uint32_t* result) {
  char path[kScriptTextBuffer2Size];
  if (!ResolveScriptResourcePath(ExpandIntoTextBuffer(vm, args[0]), "scene", path, sizeof path))
    return PushResult(result, 0);
  return PushResult(result, ResourceFileExists(path) ? 1 : 0);
}

int32_t EvaluateSpecPart(qnExprContext* context, std::string_view text) {
  return context->Evaluate(std::string(text).c_str());
}

// 539 (spec, array, capacity): an expression, "[a,b,...]" or "[first-last]"
// evaluated into at most `capacity` int32 values (cut to the array's room);
// the number written. A task without an expression context writes nothing.
int32_t NativeExpandIndexSpec(qnScriptVm* vm, void* host, const uint32_t* args, uint32_t* result) {
  auto* context = static_cast<qnExprContext*>(ScriptHost(host)->expression_context().object);
  const std::string_view spec = vm->ReadText(args[0]);
  const ScriptSpan array = vm->Resolve(args[1]);
  if (!context || !spec.data() || !array.ptr) return PushResult(result, 0);
  const uint32_t capacity = std::min<uint32_t>(Signed(args[2]) < 0 ? 0 : args[2], array.size / 4);
  uint32_t count = 0;
  auto put = [&](int32_t value) { vm->WriteRange(args[1] + 4 * count++, &value, sizeof value); };

  if (spec.empty() || spec[0] != '[') {
    if (capacity > 0) put(EvaluateSpecPart(context, spec));
    return PushResult(result, int32_t(count));
  }
  const size_t close = spec.find(']');
  const std::string_view inner = spec.substr(1, close == std::string_view::npos ? close : close - 1);
  if (inner.find(',') != std::string_view::npos) {
    for (size_t at = 0; at <= inner.size() && count < capacity;) {
      const size_t comma = std::min(inner.find(',', at), inner.size());
      put(EvaluateSpecPart(context, inner.substr(at, comma - at)));
      at = comma + 1;
    }
    return PushResult(result, int32_t(count));
  }
  const size_t dash = inner.find('-');
  const int32_t first = EvaluateSpecPart(context, inner.substr(0, dash));
  const int32_t last = dash == std::string_view::npos ? 0 : EvaluateSpecPart(context, inner.substr(dash + 1));
  for (int64_t v = first; v <= last && count < capacity; ++v) put(int32_t(v));
  return PushResult(result, int32_t(count));
}

}  // namespace

void RegisterSceneDataNatives(qnScriptNative* table) {
  table[219] = NativeNewSceneData;
  table[220] = NativeLoadSceneData;
  table[221] = NativeSceneLineKind;
  table[222] = NativeSceneLineText;
  table[223] = NativeAddName<&qnNameList::AddKeyed>;
  table[224] = NativeAddName<&qnNameList::AppendOrdered>;
  table[225] = NativeClearNames<&qnNameList::ClearKeyed>;
  table[226] = NativeClearNames<&qnNameList::ClearOrdered>;
  table[227] = NativeFindName;
  table[228] = NativeOrderedName;
  table[229] = NativeSetNameText;
  table[230] = NativeGetNameText;
  table[231] = NativeSnapshotStringVars;
  table[232] = NativeExpandOwnRefs;
  table[233] = NativeExpandRefsFrom;
  table[234] = NativeCopyNameLists;
  table[235] = NativeSceneCurrentName;
  table[236] = NativeSceneNothing;
  table[237] = NativeReleaseHeapBlock;
  table[322] = NativeSceneFileExists;
  table[432] = NativeSceneNothing;
  table[539] = NativeExpandIndexSpec;
}

}  // namespace qn
