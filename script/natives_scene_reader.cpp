// Scene readers (natives 323-338, 608): a scene file and a name list that a
// script keeps by a handle, beside its script task's own. The script task
// keeps every reader its script made, so a reader the script forgets goes
// with the task; the handle table holds a reference, and so does each scene
// history that reads the reader's list. A null or stale handle gives 0.
#include <memory>
#include <string>

#include "core/handle_table.h"
#include "script/name_list_refs.h"
#include "script/natives_common.h"
#include "script/natives_texts_support.h"
#include "script/scene_reader.h"
#include "script/script_native_table.h"
#include "script/string_variables.h"

namespace qn {

using SceneReaderRef = std::shared_ptr<qnSceneReader>;

std::shared_ptr<qnSceneReader> FindSceneReader(uint32_t id) {
  const auto* ref = id ? HandleTable::Global().Get<SceneReaderRef>(id, HandleType::kSceneReader) : nullptr;
  return ref ? *ref : nullptr;
}

namespace {

// Names a reader's list takes are at most this long once expanded.
constexpr size_t kReaderNameBytes = 127;

void* ReaderCookie(uint32_t id) { return reinterpret_cast<void*>(uintptr_t{id}); }

void DropReaderId(void* cookie) {
  const auto id = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(cookie));
  delete static_cast<SceneReaderRef*>(HandleTable::Global().Remove(id, HandleType::kSceneReader));
}

qnSceneReader* ReaderOf(uint32_t id) {
  const auto* ref = id ? HandleTable::Global().Get<SceneReaderRef>(id, HandleType::kSceneReader) : nullptr;
  return ref ? ref->get() : nullptr;
}

// 323: a new reader with an empty scene data and name list; its handle.
int32_t NativeNewSceneReader(qnScriptVm*, void* host, const uint32_t*, uint32_t* result) {
  auto* ref = new SceneReaderRef(std::make_shared<qnSceneReader>());
  const uint32_t id = HandleTable::Global().Add(HandleType::kSceneReader, ref);
  if (!id) {
    delete ref;
    return PushResult(result, 0);
  }
  ScriptHost(host)->HoldImage(ReaderCookie(id), DropReaderId);
  return PushResult(result, int32_t(id));
}

// 324 (reader): the handle goes; a history still reading it keeps it alive.
int32_t NativeDeleteSceneReader(qnScriptVm*, void* host, const uint32_t* args, uint32_t*) {
  if (!ReaderOf(args[0])) return kScriptContinue;
  if (!ScriptHost(host)->ReleaseHeldImage(ReaderCookie(args[0]))) DropReaderId(ReaderCookie(args[0]));
  return kScriptContinue;
}

// 325 (reader, name): loads the scene file; 1 or 0.
int32_t NativeLoadReaderScene(qnScriptVm* vm, void*, const uint32_t* args, uint32_t* result) {
  qnSceneReader* reader = ReaderOf(args[0]);
  if (!reader) return PushResult(result, 0);
  return PushResult(result, LoadSceneFile(&reader->scene, ExpandIntoTextBuffer(vm, args[1])));
}

// 326 (reader, scene, line): the line's kind, or the scene or line count.
int32_t NativeReaderLineKind(qnScriptVm*, void*, const uint32_t* args, uint32_t* result) {
  qnSceneReader* reader = ReaderOf(args[0]);
  return PushResult(result, reader ? reader->scene.GetLineKind(Signed(args[1]), Signed(args[2])) : 0);
}

// 327 (reader, destination, scene, line): copies the line's text; its length.
int32_t NativeReaderLineText(qnScriptVm* vm, void*, const uint32_t* args, uint32_t* result) {
  const qnSceneReader* reader = ReaderOf(args[0]);
  if (!reader || !args[1]) return PushResult(result, 0);
  const int64_t n =
      WriteScriptTextCut(vm, args[1], OrEmpty(reader->scene.GetLineText(Signed(args[2]), Signed(args[3]))));
  return PushResult(result, n < 0 ? 0 : int32_t(n));
}

// 338 (reader, destination): copies the current name; the current number.
int32_t NativeReaderCurrentName(qnScriptVm* vm, void*, const uint32_t* args, uint32_t* result) {
  const qnSceneReader* reader = ReaderOf(args[0]);
  if (!reader) return PushResult(result, 0);
  WriteScriptTextCut(vm, args[1], reader->scene.current_name());
  return PushResult(result, reader->scene.current_number());
}

// 608 (reader): the scene count; -1 while no scene file is loaded.
int32_t NativeReaderSceneCount(qnScriptVm*, void*, const uint32_t* args, uint32_t* result) {
  const qnSceneReader* reader = ReaderOf(args[0]);
  if (!reader) return PushResult(result, 0);
  return PushResult(result, reader->scene.loaded() ? reader->scene.scene_count() : -1);
}

std::string_view ReaderName(const qnScriptVm* vm, uint32_t address) {
  const std::string_view name = ExpandIntoTextBuffer(vm, address);
  return name.substr(0, WholeCharsWithin(name, kReaderNameBytes));
}

// 328, 329 (reader, name, value): into the keyed or the ordered list when
// the name is not empty; 1.
template <int (qnNameList::*kAdd)(std::string_view, int32_t)>
int32_t NativeReaderAddName(qnScriptVm* vm, void*, const uint32_t* args, uint32_t* result) {
  qnSceneReader* reader = ReaderOf(args[0]);
  if (!reader) return PushResult(result, 0);
  const std::string_view name = ReaderName(vm, args[1]);
  if (!name.empty()) (reader->names.*kAdd)(name, Signed(args[2]));
  return PushResult(result, 1);
}

// 330, 331 (reader): empties the keyed or the ordered list.
template <int (qnNameList::*kClear)()>
int32_t NativeReaderClearNames(qnScriptVm*, void*, const uint32_t* args, uint32_t*) {
  if (qnSceneReader* reader = ReaderOf(args[0])) (reader->names.*kClear)();
  return kScriptContinue;
}

// 332 (reader, name): the keyed value, or -1.
int32_t NativeReaderFindName(qnScriptVm* vm, void*, const uint32_t* args, uint32_t* result) {
  const qnSceneReader* reader = ReaderOf(args[0]);
  if (!reader) return PushResult(result, 0);
  return PushResult(result, reader->names.FindKeyed(ReaderName(vm, args[1])));
}

// 333 (reader, index, name destination, value destination): the ordered
// entry (clamped to the last); the index used or -1.
int32_t NativeReaderOrderedName(qnScriptVm* vm, void*, const uint32_t* args, uint32_t* result) {
  const qnSceneReader* reader = ReaderOf(args[0]);
  if (!reader) return PushResult(result, 0);
  char name[sizeof(qnNameEntry::name)];
  int32_t value = 0;
  const int32_t used = reader->names.GetOrdered(args[1], name, &value);
  WriteScriptTextCut(vm, args[2], name);
  vm->WriteRange(args[3], &value, sizeof value);
  return PushResult(result, used);
}

// 334 (reader, index, position, key, text): stores the text as written.
int32_t NativeReaderSetText(qnScriptVm* vm, void*, const uint32_t* args, uint32_t* result) {
  qnSceneReader* reader = ReaderOf(args[0]);
  const std::string_view text = vm->ReadText(args[4]);
  if (!reader) return PushResult(result, 0);
  return PushResult(result, reader->names.SetText(args[1], args[2], Signed(args[3]), text.data() ? text : ""));
}

// 335 (reader, index, position, key, destination): 1 when a text was copied.
int32_t NativeReaderGetText(qnScriptVm* vm, void*, const uint32_t* args, uint32_t* result) {
  const qnSceneReader* reader = ReaderOf(args[0]);
  if (!reader) return PushResult(result, 0);
  char text[sizeof(qnNameText::text)];
  const int found = reader->names.GetText(args[1], args[2], Signed(args[3]), text);
  WriteScriptTextCut(vm, args[4], text);
  return PushResult(result, found);
}

// 336 (reader, index, position, text): keeps the current texts of the
// script task's string variables that the text names.
int32_t NativeReaderSnapshot(qnScriptVm* vm, void* host, const uint32_t* args, uint32_t*) {
  qnSceneReader* reader = ReaderOf(args[0]);
  const auto* variables = static_cast<const qnStrVarTable*>(ScriptHost(host)->string_table().object);
  const std::string_view text = vm->ReadText(args[3]);
  if (reader && variables && text.data()) SnapshotStringVars(&reader->names, *variables, args[1], args[2], text);
  return kScriptContinue;
}

// 337 (reader, index, position, text): rewritten in place from the reader's
// list; what it cannot resolve disappears.
int32_t NativeReaderExpand(qnScriptVm* vm, void*, const uint32_t* args, uint32_t*) {
  const qnSceneReader* reader = ReaderOf(args[0]);
  const std::string_view text = vm->ReadText(args[3]);
  if (!reader || !text.data()) return kScriptContinue;
  WriteScriptTextCut(vm, args[3], ExpandNameListRefs(&reader->names, args[1], args[2], text, UnresolvedRef::kRemove));
  return kScriptContinue;
}

}  // namespace

void RegisterSceneReaderNatives(qnScriptNative* table) {
  table[323] = NativeNewSceneReader;
  table[324] = NativeDeleteSceneReader;
  table[325] = NativeLoadReaderScene;
  table[326] = NativeReaderLineKind;
  table[327] = NativeReaderLineText;
  table[328] = NativeReaderAddName<&qnNameList::AddKeyed>;
  table[329] = NativeReaderAddName<&qnNameList::AppendOrdered>;
  table[330] = NativeReaderClearNames<&qnNameList::ClearKeyed>;
  table[331] = NativeReaderClearNames<&qnNameList::ClearOrdered>;
  table[332] = NativeReaderFindName;
  table[333] = NativeReaderOrderedName;
  table[334] = NativeReaderSetText;
  table[335] = NativeReaderGetText;
  table[336] = NativeReaderSnapshot;
  table[337] = NativeReaderExpand;
  table[338] = NativeReaderCurrentName;
  table[608] = NativeReaderSceneCount;
}

}  // namespace qn
