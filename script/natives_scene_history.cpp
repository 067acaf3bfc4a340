// Scene-history readers (natives 379-384): a message-history screen's
// window of read pages over a scene reader's ordered list. The history
// keeps a reference to the reader, so deleting the reader first is safe; the
// script task keeps every history its script made, so one the script
// forgets goes with the task.
#include <algorithm>
#include <memory>
#include <string>

#include "core/handle_table.h"
#include "script/natives_common.h"
#include "script/natives_texts_support.h"
#include "script/scene_history.h"
#include "script/scene_reader.h"
#include "script/script_native_table.h"

namespace qn {
namespace {

void* HistoryCookie(uint32_t id) { return reinterpret_cast<void*>(uintptr_t{id}); }

void DropHistoryId(void* cookie) {
  const auto id = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(cookie));
  delete static_cast<qnSceneHistory*>(HandleTable::Global().Remove(id, HandleType::kSceneHistory));
}

qnSceneHistory* HistoryOf(uint32_t id) {
  return id ? HandleTable::Global().Get<qnSceneHistory>(id, HandleType::kSceneHistory) : nullptr;
}

// 379 (scene reader, n): a history of n pages (at most kMaxTracks), placed
// on the newest; its handle, or 0 for no reader or n below 1.
int32_t NativeNewSceneHistory(qnScriptVm*, void* host, const uint32_t* args, uint32_t* result) {
  std::shared_ptr<qnSceneReader> reader = FindSceneReader(args[0]);
  const int32_t n = Signed(args[1]);
  if (!reader || n <= 0) return PushResult(result, 0);
  auto* history = new qnSceneHistory(std::move(reader), std::min(n, qnSceneHistory::kMaxTracks), LoadSceneFile);
  const uint32_t id = HandleTable::Global().Add(HandleType::kSceneHistory, history);
  if (!id) {
    delete history;
    return PushResult(result, 0);
  }
  ScriptHost(host)->HoldImage(HistoryCookie(id), DropHistoryId);
  return PushResult(result, int32_t(id));
}

// 380 (history): deletes it.
int32_t NativeDeleteSceneHistory(qnScriptVm*, void* host, const uint32_t* args, uint32_t*) {
  if (!HistoryOf(args[0])) return kScriptContinue;
  if (!ScriptHost(host)->ReleaseHeldImage(HistoryCookie(args[0]))) DropHistoryId(HistoryCookie(args[0]));
  return kScriptContinue;
}

// 381 (history, direction): one page back (0) or forward; 1 when it moved.
int32_t NativeStepSceneHistory(qnScriptVm*, void*, const uint32_t* args, uint32_t* result) {
  qnSceneHistory* history = HistoryOf(args[0]);
  return PushResult(result, history && history->Step(args[1] != 0) ? 1 : 0);
}

// The track, when it holds a page.
qnSceneHistory::Track* PageTrack(uint32_t history_id, uint32_t track) {
  qnSceneHistory* history = HistoryOf(history_id);
  qnSceneHistory::Track* t = history ? history->track(Signed(track)) : nullptr;
  return t && t->has_text ? t : nullptr;
}

// 382 (history, track, message destination, speaker destination): the
// page's message lines joined into the first, its speaker lines into the
// second (either may be 0); 1 when the page has such a line.
int32_t NativeSceneHistoryTexts(qnScriptVm* vm, void*, const uint32_t* args, uint32_t* result) {
  qnSceneHistory::Track* t = PageTrack(args[0], args[1]);
  if (!t) return PushResult(result, 0);
  std::string message, speaker;
  bool any = false;
  const int32_t lines = t->data.GetLineKind(t->scene, -1);
  for (int32_t l = 0; l < lines; ++l) {
    const int32_t kind = t->data.GetLineKind(t->scene, l);
    if (kind != kSceneLineMessage && kind != kSceneLineSpeaker) continue;
    (kind == kSceneLineMessage ? message : speaker) += OrEmpty(t->data.GetLineText(t->scene, l));
    any = true;
  }
  if (args[2]) WriteScriptTextCut(vm, args[2], message);
  if (args[3]) WriteScriptTextCut(vm, args[3], speaker);
  return PushResult(result, any ? 1 : 0);
}

// 383 (history, track, destination, k): the text of the page's k-th line of
// code 0x30; 1 when there is one.
int32_t NativeSceneHistoryLine(qnScriptVm* vm, void*, const uint32_t* args, uint32_t* result) {
  qnSceneHistory* history = HistoryOf(args[0]);
  qnSceneHistory::Track* t = history ? history->track(Signed(args[1])) : nullptr;
  if (!t) return PushResult(result, 0);
  if (args[2]) WriteScriptTextCut(vm, args[2], "");
  const int32_t lines = t->scene < 0 ? 0 : t->data.GetLineKind(t->scene, -1);
  for (int32_t l = 0, seen = 0; l < lines; ++l) {
    if (t->data.GetLineKind(t->scene, l) != kSceneLineHistoryNote || seen++ != Signed(args[3])) continue;
    if (args[2]) WriteScriptTextCut(vm, args[2], OrEmpty(t->data.GetLineText(t->scene, l)));
    return PushResult(result, 1);
  }
  return PushResult(result, 0);
}

// 384 (history, track, entry destination, scene destination): where the
// page lies; 1 when the track holds one.
int32_t NativeSceneHistoryPosition(qnScriptVm* vm, void*, const uint32_t* args, uint32_t* result) {
  const qnSceneHistory::Track* t = PageTrack(args[0], args[1]);
  if (!t) return PushResult(result, 0);
  vm->WriteRange(args[2], &t->entry, sizeof t->entry);
  vm->WriteRange(args[3], &t->scene, sizeof t->scene);
  return PushResult(result, 1);
}

}  // namespace

void RegisterSceneHistoryNatives(qnScriptNative* table) {
  table[379] = NativeNewSceneHistory;
  table[380] = NativeDeleteSceneHistory;
  table[381] = NativeStepSceneHistory;
  table[382] = NativeSceneHistoryTexts;
  table[383] = NativeSceneHistoryLine;
  table[384] = NativeSceneHistoryPosition;
}

}  // namespace qn
