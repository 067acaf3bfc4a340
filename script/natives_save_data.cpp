// Save-data natives (208, 238-255, 385-390, 424, 425, 469, 575, 576): a
// script builds a save container chunk by chunk, one put native per kind of
// game state under a tag of its own choosing, writes it as a save file in
// the task's save folder, and later reads a file back and restores each kind
// from the first chunk with its tag.
//
// Containers are held by handle ids, and the script task keeps them, so a
// container the script forgets goes with the task. Chunks read back are
// outside input: every get native checks the chunk's size against what it
// restores, and a chunk that does not fit gives 0.
#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "core/handle_table.h"
#include "core/save_container.h"
#include "core/shared_buffer.h"
#include "graphics/image.h"
#include "graphics/image_handle.h"
#include "platform/ui/message_box.h"
#include "script/expr_engine.h"
#include "script/motion_saved_form.h"
#include "script/name_list.h"
#include "script/natives_scene.h"
#include "script/natives_texts_support.h"
#include "script/scene_reader.h"
#include "script/script_native_table.h"
#include "script/seen_image_table.h"
#include "script/string_variables.h"
#include "task/task_numbers.h"

namespace qn {
namespace {

// ---- containers by handle ---------------------------------------------------

void* ContainerCookie(uint32_t id) { return reinterpret_cast<void*>(uintptr_t{id}); }

void DestroyContainerId(void* cookie) {
  const auto id = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(cookie));
  delete static_cast<qnSaveContainer*>(HandleTable::Global().Remove(id, HandleType::kSaveContainer));
}

qnSaveContainer* ContainerOf(uint32_t id) {
  return id ? HandleTable::Global().Get<qnSaveContainer>(id, HandleType::kSaveContainer) : nullptr;
}

// Gives the script an id for the container and holds it on the task; the
// id, or 0 (container deleted) when there is no container or no free id.
uint32_t HoldNewContainer(void* host, std::unique_ptr<qnSaveContainer> container) {
  if (!container || !container->GetArea()) return 0;
  const uint32_t id = HandleTable::Global().Add(HandleType::kSaveContainer, container.get());
  if (!id) return 0;
  container.release();
  ScriptHost(host)->HoldImage(ContainerCookie(id), DestroyContainerId);
  return id;
}

// The save folder of the task; empty when none is set, which names no
// folder (the saves are refused).
const char* TaskSaveFolder(void* host) { return ScriptHost(host)->save_folder(); }

// 238 (user value): a new empty container.
int32_t NativeNewContainer(qnScriptVm*, void* host, const uint32_t* args, uint32_t* result) {
  return PushResult(result, Signed(HoldNewContainer(host, std::make_unique<qnSaveContainer>(args[0]))));
}

// 246 (container): destroys it.
int32_t NativeDestroyContainer(qnScriptVm*, void* host, const uint32_t* args, uint32_t*) {
  if (!ContainerOf(args[0])) return kScriptContinue;
  if (!ScriptHost(host)->ReleaseHeldImage(ContainerCookie(args[0]))) DestroyContainerId(ContainerCookie(args[0]));
  return kScriptContinue;
}

// 248 (container): its user value.
int32_t NativeUserValue(qnScriptVm*, void*, const uint32_t* args, uint32_t* result) {
  const qnSaveContainer* container = ContainerOf(args[0]);
  return PushResult(result, container ? Signed(container->GetUserValue()) : 0);
}

// 389 (container): drops every chunk.
int32_t NativeClearContainer(qnScriptVm*, void*, const uint32_t* args, uint32_t* result) {
  qnSaveContainer* container = ContainerOf(args[0]);
  if (!container) return PushResult(result, 0);
  container->Clear();
  return PushResult(result, 1);
}

// 390 (container): a new container with a copy of its chunks.
int32_t NativeCopyContainer(qnScriptVm*, void* host, const uint32_t* args, uint32_t* result) {
  const qnSaveContainer* source = ContainerOf(args[0]);
  if (!source) return PushResult(result, 0);
  auto copy = std::make_unique<qnSaveContainer>();
  if (!copy->CopyFrom(source)) return PushResult(result, 0);
  return PushResult(result, Signed(HoldNewContainer(host, std::move(copy))));
}

// 469 (container, tag): removes the first chunk with the tag.
int32_t NativeRemoveChunk(qnScriptVm*, void*, const uint32_t* args, uint32_t*) {
  if (qnSaveContainer* container = ContainerOf(args[0])) container->RemoveChunk(args[1]);
  return kScriptContinue;
}

// ---- files ------------------------------------------------------------------

// 245 (container, file name): writes the save file; a failure (no room, no
// file, a short write) keeps the previous file and tells the player.
int32_t NativeWriteSaveFile(qnScriptVm* vm, void* host, const uint32_t* args, uint32_t* result) {
  qnSaveContainer* container = ContainerOf(args[0]);
  if (!container) return PushResult(result, 0);
  const int32_t written = container->WriteFile(TaskSaveFolder(host), ExpandIntoTextBuffer(vm, args[1]));
  if (!written) {
    // "セーブデータの作成に失敗しました" / "エラー" in CP932.
    const auto owner = static_cast<pf::HWND>(reinterpret_cast<uintptr_t>(ScriptHost(host)->window()));
    pf::MessageBox(owner,
                   "\x83\x5A\x81\x5B\x83\x75\x83\x66\x81\x5B\x83\x5E\x82\xCC\x8D\xEC\x90\xAC\x82\xC9"
                   "\x8E\xB8\x94\x73\x82\xB5\x82\xDC\x82\xB5\x82\xBD",
                   "\x83\x47\x83\x89\x81\x5B", pf::MB_OK);
  }
  return PushResult(result, written);
}

// 247 (file name): a new container holding the save file; 0 when the file
// is missing, damaged, or its chunks do not tile its area.
int32_t NativeReadSaveFile(qnScriptVm* vm, void* host, const uint32_t* args, uint32_t* result) {
  auto container = std::make_unique<qnSaveContainer>();
  if (!container->ReadFile(TaskSaveFolder(host), ExpandIntoTextBuffer(vm, args[0])) || !container->ChunksAreWhole())
    return PushResult(result, 0);
  return PushResult(result, Signed(HoldNewContainer(host, std::move(container))));
}

// 255 (file name, year, month, day, hour, minute addresses): the local time
// of the save file's last write; an address that does not resolve gets nothing.
int32_t NativeSaveFileTime(qnScriptVm* vm, void* host, const uint32_t* args, uint32_t* result) {
  int32_t parts[5] = {};
  const int32_t found = GetSaveFileTime(TaskSaveFolder(host), ExpandIntoTextBuffer(vm, args[0]), &parts[0], &parts[1],
                                        &parts[2], &parts[3], &parts[4]);
  if (found) {
    for (int i = 0; i < 5; ++i) vm->WriteRange(args[1 + i], &parts[i], sizeof parts[i]);
  }
  return PushResult(result, found);
}

// 208 (file name): asks the root to write the task tree's state file with
// the running script's version word; the script learns nothing of the outcome.
int32_t NativeWriteStateFile(qnScriptVm* vm, void* host, const uint32_t* args, uint32_t* result) {
  const char* name = ExpandIntoTextBuffer(vm, args[0]);
  ScriptHost(host)->Ask(0, kTaskMsgWriteStateFile, static_cast<intptr_t>(vm->Version()), TaskParam(name));
  return PushResult(result, 0);
}

// ---- what the chunks restore ------------------------------------------------

// The scene data and name list of a script task (message 150).
qnNameList* AskTaskNameList(void* host, uint32_t task) {
  void* answer[2] = {nullptr, nullptr};
  ScriptHost(host)->Ask(Signed(task), kScriptMsgSceneAndNames, TaskParam(&answer[0]), TaskParam(&answer[1]));
  return answer[0] && answer[1] ? static_cast<qnNameList*>(answer[1]) : nullptr;
}

qnExprContext* AskTaskContext(void* host, uint32_t task) {
  void* context = nullptr;
  ScriptHost(host)->Ask(Signed(task), kScriptMsgExprContext, 0, TaskParam(&context));
  return static_cast<qnExprContext*>(context);
}

qnSeenImageTable* SavedSeenTable(uint32_t id) {
  return id ? HandleTable::Global().Get<qnSeenImageTable>(id, HandleType::kSeenImageTable) : nullptr;
}

// ---- put natives (container, tag, ...): 1 when a chunk was appended -------------

int32_t AppendSavedChunk(const uint32_t* args, const void* data, size_t size, uint32_t* result) {
  qnSaveContainer* container = ContainerOf(args[0]);
  if (!container || size > kSaveAreaMaxUsed) return PushResult(result, 0);
  return PushResult(result, container->AppendChunk(args[1], data, static_cast<uint32_t>(size)));
}

int32_t AppendNameList(const qnNameList* names, bool ordered, const uint32_t* args, uint32_t* result) {
  if (!names || !ContainerOf(args[0])) return PushResult(result, 0);
  size_t keyed_size = 0, ordered_size = 0;
  names->Serialize(nullptr, &keyed_size, nullptr, &ordered_size);
  std::vector<uint8_t> keyed(keyed_size), ordered_form(ordered_size);
  names->Serialize(keyed.data(), &keyed_size, ordered_form.data(), &ordered_size);
  const std::vector<uint8_t>& form = ordered ? ordered_form : keyed;
  return AppendSavedChunk(args, form.data(), form.size(), result);
}

// 239 (container, tag, task, selector): a script task's keyed (0) or ordered list.
int32_t NativePutTaskNames(qnScriptVm*, void* host, const uint32_t* args, uint32_t* result) {
  return AppendNameList(AskTaskNameList(host, args[2]), args[3] != 0, args, result);
}

// 385 (container, tag, scene reader, selector): the same of a scene reader.
int32_t NativePutReaderNames(qnScriptVm*, void*, const uint32_t* args, uint32_t* result) {
  const std::shared_ptr<qnSceneReader> reader = FindSceneReader(args[2]);
  return AppendNameList(reader ? &reader->names : nullptr, args[3] != 0, args, result);
}

// 240 (container, tag, task, first index, count): the variables that exist
// of that range, 4 bytes each.
int32_t NativePutVariables(qnScriptVm*, void* host, const uint32_t* args, uint32_t* result) {
  const qnExprContext* context = ContainerOf(args[0]) ? AskTaskContext(host, args[2]) : nullptr;
  if (!context) return PushResult(result, 0);
  const int64_t first = Signed(args[3]);
  const int64_t left = first >= 0 ? int64_t{context->variable_count()} - first : 0;
  const int64_t n = std::clamp<int64_t>(Signed(args[4]), 0, std::max<int64_t>(left, 0));
  std::vector<int32_t> values(static_cast<size_t>(n));
  if (n) context->GetVariables(static_cast<int32_t>(first), static_cast<int32_t>(n), values.data());
  return AppendSavedChunk(args, values.data(), values.size() * sizeof(int32_t), result);
}

// 241 (container, tag, image): the picture encoded as HG-2.
int32_t NativePutPicture(qnScriptVm*, void*, const uint32_t* args, uint32_t* result) {
  qnImageHandle* picture = ScriptImageHandle(args[2]);
  if (!picture || !ContainerOf(args[0])) return PushResult(result, 0);
  qnSharedBufferRef encoded;
  const uint32_t size = picture->EncodeHg2(&encoded);
  const int32_t code = size ? AppendSavedChunk(args, encoded.data, size, result) : PushResult(result, 0);
  encoded.Release();
  return code;
}

// 242 (container, tag, other container): the other one's memory image.
int32_t NativePutNested(qnScriptVm*, void*, const uint32_t* args, uint32_t* result) {
  const qnSaveContainer* nested = ContainerOf(args[2]);
  if (!nested || !ContainerOf(args[0])) return PushResult(result, 0);
  std::vector<uint8_t> image(static_cast<size_t>(nested->SaveImage(nullptr)));
  nested->SaveImage(image.data());
  return AppendSavedChunk(args, image.data(), image.size(), result);
}

// 243 (container, tag): the task's string variables.
int32_t NativePutStringVars(qnScriptVm*, void* host, const uint32_t* args, uint32_t* result) {
  const auto* table = static_cast<const qnStrVarTable*>(ScriptHost(host)->string_table().object);
  if (!table || !ContainerOf(args[0])) return PushResult(result, 0);
  // The size it reports carries 8 bytes of spare beyond the form.
  std::vector<uint8_t> form(table->Serialize(nullptr, 0));
  if (form.size() <= 8 || !table->Serialize(form.data(), form.size())) return PushResult(result, 0);
  return AppendSavedChunk(args, form.data(), form.size() - 8, result);
}

// 244 (container, tag, size, address): script memory, all of it there or nothing.
int32_t NativePutRaw(qnScriptVm* vm, void*, const uint32_t* args, uint32_t* result) {
  if (!ContainerOf(args[0])) return PushResult(result, 0);
  const uint8_t* bytes = args[2] ? vm->ResolveRange(args[3], args[2]) : nullptr;
  if (args[2] && !bytes) return PushResult(result, 0);
  return AppendSavedChunk(args, bytes, args[2], result);
}

// 575 (container, tag, 3D view task): the view's scene-state record.
int32_t NativePut3DState(qnScriptVm*, void* host, const uint32_t* args, uint32_t* result) {
  if (!ContainerOf(args[0])) return PushResult(result, 0);
  std::vector<uint8_t> record(kTask3DSceneStateSize);
  if (!ScriptHost(host)->Ask(Signed(args[2]), kTaskMsg3DWriteSceneState, 0, TaskParam(record.data())))
    return PushResult(result, 0);
  return AppendSavedChunk(args, record.data(), record.size(), result);
}

// 387 (container, tag, saved-form holder): the motion set's saved form.
int32_t NativePutMotionForm(qnScriptVm*, void*, const uint32_t* args, uint32_t* result) {
  const qnMotionSavedForm* holder = FindMotionSavedForm(args[2]);
  if (!holder) return PushResult(result, 0);
  return AppendSavedChunk(args, holder->buffer.data, holder->buffer.size, result);
}

// 424 (container, tag, seen-image table): the flat form of its seen tree
// (an empty tree is a chunk of 0 bytes).
int32_t NativePutSeen(qnScriptVm*, void*, const uint32_t* args, uint32_t* result) {
  const qnSeenImageTable* table = SavedSeenTable(args[2]);
  if (!table) return PushResult(result, 0);
  const std::vector<uint8_t> form = table->SerializeSeen();
  return AppendSavedChunk(args, form.data(), form.size(), result);
}

// ---- get natives (container, tag, ...): 0 without the container or the chunk --

struct SavedChunk {
  const uint8_t* data = nullptr;
  uint32_t size = 0;
};

bool FindSavedChunk(const uint32_t* args, SavedChunk* chunk) {
  const qnSaveContainer* container = ContainerOf(args[0]);
  chunk->data = container ? container->FindChunk(args[1], &chunk->size) : nullptr;
  return chunk->data != nullptr;
}

int32_t RestoreNameList(qnNameList* names, bool ordered, const uint32_t* args, uint32_t* result) {
  SavedChunk chunk;
  if (!names || !FindSavedChunk(args, &chunk)) return PushResult(result, 0);
  if (ordered) {
    names->Restore(nullptr, 0, chunk.data, chunk.size);
  } else {
    names->Restore(chunk.data, chunk.size, nullptr, 0);
  }
  return PushResult(result, 1);
}

// 249 (container, tag, task, selector): the task's keyed (0) or ordered list.
int32_t NativeGetTaskNames(qnScriptVm*, void* host, const uint32_t* args, uint32_t* result) {
  return RestoreNameList(AskTaskNameList(host, args[2]), args[3] != 0, args, result);
}

// 386 (container, tag, scene reader, selector): the same of a scene reader.
int32_t NativeGetReaderNames(qnScriptVm*, void*, const uint32_t* args, uint32_t* result) {
  const std::shared_ptr<qnSceneReader> reader = FindSceneReader(args[2]);
  return RestoreNameList(reader ? &reader->names : nullptr, args[3] != 0, args, result);
}

// 250 (container, tag, task, first index): size / 4 variables from the index.
int32_t NativeGetVariables(qnScriptVm*, void* host, const uint32_t* args, uint32_t* result) {
  SavedChunk chunk;
  qnExprContext* context = FindSavedChunk(args, &chunk) ? AskTaskContext(host, args[2]) : nullptr;
  if (!context) return PushResult(result, 0);
  // Chunks lie at any byte offset: copied out before they are read as words.
  std::vector<int32_t> values(chunk.size / sizeof(int32_t));
  if (!values.empty()) std::memcpy(values.data(), chunk.data, values.size() * sizeof(int32_t));
  context->SetVariables(Signed(args[3]), static_cast<int32_t>(values.size()), values.data());
  return PushResult(result, 1);
}

// 251 (container, tag): the picture as a new image the task holds; a 24-bit
// picture becomes 32-bit.
int32_t NativeGetPicture(qnScriptVm*, void* host, const uint32_t* args, uint32_t* result) {
  SavedChunk chunk;
  qnSharedBufferRef bytes;
  if (!FindSavedChunk(args, &chunk) || !chunk.size || !bytes.Allocate(chunk.size)) return PushResult(result, 0);
  std::memcpy(bytes.data, chunk.data, chunk.size);
  qnImageHandle* picture = CreateImageHandleFromMemory(bytes, 0);
  bytes.Release();
  if (picture && picture->image && picture->image->bpp == 3) picture->image->ConvertTo32();
  return PushResult(result, Signed(HoldNewImage(host, picture)));
}

// 252 (container, tag): a new container made from the nested image; 0 when
// its header lies about the bytes behind it.
int32_t NativeGetNested(qnScriptVm*, void* host, const uint32_t* args, uint32_t* result) {
  SavedChunk chunk;
  if (!FindSavedChunk(args, &chunk)) return PushResult(result, 0);
  auto nested = std::make_unique<qnSaveContainer>();
  if (nested->LoadImage(chunk.data, chunk.size) < 0) return PushResult(result, 0);
  return PushResult(result, Signed(HoldNewContainer(host, std::move(nested))));
}

void DeleteStrVarTable(void* p) { delete static_cast<qnStrVarTable*>(p); }

// 253 (container, tag): the task's string variables, marked changed.
int32_t NativeGetStringVars(qnScriptVm*, void* host, const uint32_t* args, uint32_t* result) {
  SavedChunk chunk;
  if (!FindSavedChunk(args, &chunk)) return PushResult(result, 0);
  qnTaskScript* task = ScriptHost(host);
  if (!task->string_table().object) task->string_table().Own(new qnStrVarTable(), DeleteStrVarTable);
  const int restored = static_cast<qnStrVarTable*>(task->string_table().object)->Restore(chunk.data, chunk.size);
  task->set_string_vars_changed(true);
  return PushResult(result, restored);
}

// 254 (container, tag, address, maximum): the chunk's first min(size,
// maximum) bytes; the count copied, 0 when that range of script memory is not there.
int32_t NativeGetRaw(qnScriptVm* vm, void*, const uint32_t* args, uint32_t* result) {
  SavedChunk chunk;
  if (!FindSavedChunk(args, &chunk)) return PushResult(result, 0);
  const uint32_t n = std::min(chunk.size, args[3]);
  if (!n || !vm->WriteRange(args[2], chunk.data, n)) return PushResult(result, 0);
  return PushResult(result, Signed(n));
}

// 576 (container, tag, 3D view task): hands the scene-state record back to
// the view; only a record of the full size is sent, as the view reads all of it.
int32_t NativeGet3DState(qnScriptVm*, void* host, const uint32_t* args, uint32_t* result) {
  SavedChunk chunk;
  if (!FindSavedChunk(args, &chunk) || chunk.size != kTask3DSceneStateSize) return PushResult(result, 0);
  std::vector<uint8_t> record(chunk.data, chunk.data + chunk.size);
  const intptr_t taken =
      ScriptHost(host)->Ask(Signed(args[2]), kTaskMsg3DRestoreSceneState, 0, TaskParam(record.data()));
  return PushResult(result, taken ? 1 : 0);
}

// 388 (container, tag, motion set or 0, time): a new saved-form holder of
// the chunk, restoring the set from it when one is named.
int32_t NativeGetMotionForm(qnScriptVm*, void*, const uint32_t* args, uint32_t* result) {
  SavedChunk chunk;
  if (!FindSavedChunk(args, &chunk)) return PushResult(result, 0);
  return PushResult(result, Signed(NewMotionSavedFormFromBytes(args[2], chunk.data, chunk.size, Signed(args[3]))));
}

// 425 (container, tag, seen-image table): the seen tree replaced by the
// chunk's; 0 for a form the table refuses as damaged.
int32_t NativeGetSeen(qnScriptVm*, void*, const uint32_t* args, uint32_t* result) {
  SavedChunk chunk;
  qnSeenImageTable* table = FindSavedChunk(args, &chunk) ? SavedSeenTable(args[2]) : nullptr;
  if (!table) return PushResult(result, 0);
  return PushResult(result, table->RestoreSeen(chunk.data, chunk.size));
}

}  // namespace

void RegisterSaveDataNatives(qnScriptNative* table) {
  table[208] = NativeWriteStateFile;
  table[238] = NativeNewContainer;
  table[239] = NativePutTaskNames;
  table[240] = NativePutVariables;
  table[241] = NativePutPicture;
  table[242] = NativePutNested;
  table[243] = NativePutStringVars;
  table[244] = NativePutRaw;
  table[245] = NativeWriteSaveFile;
  table[246] = NativeDestroyContainer;
  table[247] = NativeReadSaveFile;
  table[248] = NativeUserValue;
  table[249] = NativeGetTaskNames;
  table[250] = NativeGetVariables;
  table[251] = NativeGetPicture;
  table[252] = NativeGetNested;
  table[253] = NativeGetStringVars;
  table[254] = NativeGetRaw;
  table[255] = NativeSaveFileTime;
  table[385] = NativePutReaderNames;
  table[386] = NativeGetReaderNames;
  table[387] = NativePutMotionForm;
  table[388] = NativeGetMotionForm;
  table[389] = NativeClearContainer;
  table[390] = NativeCopyContainer;
  table[424] = NativePutSeen;
  table[425] = NativeGetSeen;
  table[469] = NativeRemoveChunk;
  table[575] = NativePut3DState;
  table[576] = NativeGet3DState;
}

}  // namespace qn
