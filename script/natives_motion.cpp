// Motion natives (294-317, 440, 514, 535, 586): compiled scripts create and
// drive motion sets by handle, for example to compute a picture's path frame
// by frame and apply the resulting motion state to a plane themselves. The
// script owns a set it creates and destroys it with 295.
//
// Every native but 294 takes the set's (or the saved-form holder's) handle
// first; a handle that names nothing (0, stale, or of another kind) does
// nothing and pushes 0 where the native pushes a result. Script memory is
// read and written through the machine's checked ranges only.
#include <cstring>
#include <vector>

#include "script/motion_saved_form.h"
#include "script/natives_common.h"
#include "script/natives_resource_path.h"
#include "script/script_float.h"
#include "script/script_native_table.h"
#include "script/script_object_set.h"

namespace qn {
namespace {

qnScriptObjectSet* SetOf(const uint32_t* args) { return FindMotionSet(args[0]); }

// The script text at the address as a path of the motion category, in
// `path` (capacity bytes); false when it does not resolve.
bool MotionPath(const qnScriptVm* vm, uint32_t address, char* path, size_t capacity) {
  ExpandScriptText(vm, address, qnScriptTextBuffer, kScriptTextBufferSize);
  return ResolveScriptResourcePath(qnScriptTextBuffer, kMotionCategory, path, capacity) != 0;
}

// 294: a new empty set.
int32_t NativeMotionSetCreate(qnScriptVm*, void*, const uint32_t*, uint32_t* result) {
  return PushResult(result, static_cast<int32_t>(NewMotionSet()));
}

// 295 (set): destroys the set (which also empties the motion-script cache).
int32_t NativeMotionSetDestroy(qnScriptVm*, void*, const uint32_t* args, uint32_t*) {
  DeleteMotionSet(args[0]);
  return kScriptContinue;
}

// 296 (set), 297 (set, id), 298 (set, group), 303 (set), 305 (set, id,
// time), 308 (set, factor), 312 (set, id), 313 (set, group), 314 (set),
// 586 (set, value).
int32_t NativeMotionClear(qnScriptVm*, void*, const uint32_t* args, uint32_t*) {
  if (qnScriptObjectSet* set = SetOf(args)) set->Clear();
  return kScriptContinue;
}
int32_t NativeMotionRemove(qnScriptVm*, void*, const uint32_t* args, uint32_t*) {
  if (qnScriptObjectSet* set = SetOf(args)) set->Remove(Signed(args[1]));
  return kScriptContinue;
}
int32_t NativeMotionRemoveGroup(qnScriptVm*, void*, const uint32_t* args, uint32_t*) {
  if (qnScriptObjectSet* set = SetOf(args)) set->RemoveGroup(Signed(args[1]));
  return kScriptContinue;
}
int32_t NativeMotionCommit(qnScriptVm*, void*, const uint32_t* args, uint32_t*) {
  if (qnScriptObjectSet* set = SetOf(args)) set->CommitWorkingState();
  return kScriptContinue;
}
int32_t NativeMotionStartTime(qnScriptVm*, void*, const uint32_t* args, uint32_t*) {
  if (qnScriptObjectSet* set = SetOf(args)) set->SetStartTime(Signed(args[1]), Signed(args[2]));
  return kScriptContinue;
}
int32_t NativeMotionTimeFactor(qnScriptVm*, void*, const uint32_t* args, uint32_t*) {
  if (qnScriptObjectSet* set = SetOf(args)) set->SetTimeFactor(AsFloat(args[1]));
  return kScriptContinue;
}
int32_t NativeMotionStop(qnScriptVm*, void*, const uint32_t* args, uint32_t*) {
  if (qnScriptObjectSet* set = SetOf(args)) set->Stop(Signed(args[1]));
  return kScriptContinue;
}
int32_t NativeMotionStopGroup(qnScriptVm*, void*, const uint32_t* args, uint32_t*) {
  if (qnScriptObjectSet* set = SetOf(args)) set->StopGroup(Signed(args[1]));
  return kScriptContinue;
}
int32_t NativeMotionStopAll(qnScriptVm*, void*, const uint32_t* args, uint32_t*) {
  if (qnScriptObjectSet* set = SetOf(args)) set->StopAll();
  return kScriptContinue;
}
int32_t NativeMotionUserWord(qnScriptVm*, void*, const uint32_t* args, uint32_t*) {
  if (qnScriptObjectSet* set = SetOf(args)) set->SetUserWord(Signed(args[1]));
  return kScriptContinue;
}

// 307 (set, time, started-only flag), 440 (set), 309 (set, id), 310 (set,
// group), 311 (set), 514 (set, name).
int32_t NativeMotionAdvance(qnScriptVm*, void*, const uint32_t* args, uint32_t* result) {
  qnScriptObjectSet* set = SetOf(args);
  return PushResult(result, set ? set->Advance(Signed(args[1]), Signed(args[2])) : 0);
}
int32_t NativeMotionFinishAll(qnScriptVm*, void*, const uint32_t* args, uint32_t* result) {
  qnScriptObjectSet* set = SetOf(args);
  return PushResult(result, set ? set->FinishAll() : 0);
}
int32_t NativeMotionIsActive(qnScriptVm*, void*, const uint32_t* args, uint32_t* result) {
  qnScriptObjectSet* set = SetOf(args);
  return PushResult(result, set ? set->IsActive(Signed(args[1])) : 0);
}
int32_t NativeMotionIsGroupActive(qnScriptVm*, void*, const uint32_t* args, uint32_t* result) {
  qnScriptObjectSet* set = SetOf(args);
  return PushResult(result, set ? set->IsGroupActive(Signed(args[1])) : 0);
}
int32_t NativeMotionIsAnyActive(qnScriptVm*, void*, const uint32_t* args, uint32_t* result) {
  qnScriptObjectSet* set = SetOf(args);
  return PushResult(result, set ? set->IsAnyActive() : 0);
}
int32_t NativeMotionHasName(qnScriptVm* vm, void*, const uint32_t* args, uint32_t* result) {
  qnScriptObjectSet* set = SetOf(args);
  char path[kScriptTextBuffer2Size];
  if (!set || !MotionPath(vm, args[1], path, sizeof path)) return PushResult(result, 0);
  return PushResult(result, set->HasName(path));
}

// The parameter words of 304, 306 and 535: at most 256 are read (the set
// keeps no more); false when the count is negative or the words do not lie
// in script memory.
bool ReadMotionParams(const qnScriptVm* vm, uint32_t address, int32_t count, std::vector<int32_t>* out) {
  if (count < 0) return false;
  out->resize(static_cast<size_t>(count < kMotionParamCount ? count : kMotionParamCount));
  return out->empty() || vm->ReadRange(address, out->data(), out->size() * sizeof(int32_t));
}

// 304 (set, name, parameters, count, data, data size, group) and 535 (the
// same and the object start): the new id, 0 when the motion is not added.
// The data address is read only for a non-zero size.
int32_t AddMotion(qnScriptVm* vm, const uint32_t* args, uint32_t object_start, uint32_t* result) {
  qnScriptObjectSet* set = SetOf(args);
  char path[kScriptTextBuffer2Size];
  std::vector<int32_t> params;
  if (!set || !MotionPath(vm, args[1], path, sizeof path) || !ReadMotionParams(vm, args[2], Signed(args[3]), &params))
    return PushResult(result, 0);
  const int32_t data_size = Signed(args[5]);
  const uint8_t* data = nullptr;
  if (data_size != 0) {
    data = data_size > 0 ? vm->ResolveRange(args[4], static_cast<uint64_t>(data_size)) : nullptr;
    if (!data) return PushResult(result, 0);
  }
  return PushResult(result, set->Add(params.data(), data, path, static_cast<int32_t>(params.size()), data_size,
                                     Signed(args[6]), 0, object_start));
}
int32_t NativeMotionAdd(qnScriptVm* vm, void*, const uint32_t* args, uint32_t* result) {
  return AddMotion(vm, args, 0, result);
}
int32_t NativeMotionAddFrom(qnScriptVm* vm, void*, const uint32_t* args, uint32_t* result) {
  return AddMotion(vm, args, args[7], result);
}

// 306 (set, id, parameters, count).
int32_t NativeMotionSetParams(qnScriptVm* vm, void*, const uint32_t* args, uint32_t*) {
  qnScriptObjectSet* set = SetOf(args);
  std::vector<int32_t> params;
  if (set && ReadMotionParams(vm, args[2], Signed(args[3]), &params))
    set->SetParams(Signed(args[1]), static_cast<int32_t>(params.size()), params.data());
  return kScriptContinue;
}

// The eight parts of a motion state as 299-302 pass them: an address each,
// except the colour, which 299 and 301 take by value.
struct MotionStatePart {
  uint32_t offset;
  uint32_t bytes;
};
constexpr MotionStatePart kMotionStateParts[8] = {
    {kMotionStateVector0, 12}, {kMotionStateBase, 12},  {kMotionStatePosition, 12}, {kMotionStateMatrix, 64},
    {kMotionStateScale, 12},   {kMotionStateColour, 4}, {kMotionStateRotation, 12}, {kMotionStateVector1, 12},
};
constexpr int kColourPart = 5;

// 299, 301 (set, eight parts): the state is set only when every part lies in
// script memory.
template <bool kBase>
int32_t NativeMotionPutState(qnScriptVm* vm, void*, const uint32_t* args, uint32_t*) {
  qnScriptObjectSet* set = SetOf(args);
  if (!set) return kScriptContinue;
  qnMotionState state;
  auto* bytes = reinterpret_cast<uint8_t*>(&state);
  for (int i = 0; i < 8; ++i) {
    const MotionStatePart& part = kMotionStateParts[i];
    if (i == kColourPart) {
      std::memcpy(bytes + part.offset, &args[1 + i], part.bytes);
    } else if (!vm->ReadRange(args[1 + i], bytes + part.offset, part.bytes)) {
      return kScriptContinue;
    }
  }
  if (kBase) {
    set->SetBaseState(state);
  } else {
    set->SetWorkingState(state);
  }
  return kScriptContinue;
}

// 300, 302 (set, eight addresses): each part that fits where its address
// points is written there.
template <bool kBase>
int32_t NativeMotionGetState(qnScriptVm* vm, void*, const uint32_t* args, uint32_t*) {
  qnScriptObjectSet* set = SetOf(args);
  if (!set) return kScriptContinue;
  const qnMotionState& state = kBase ? set->base_state() : set->working_state();
  const auto* bytes = reinterpret_cast<const uint8_t*>(&state);
  for (int i = 0; i < 8; ++i)
    vm->WriteRange(args[1 + i], bytes + kMotionStateParts[i].offset, kMotionStateParts[i].bytes);
  return kScriptContinue;
}

// 315 (set, now), 316 (holder, now), 317 (holder): the holders of saved
// forms that the save-data natives store.
int32_t NativeMotionSavedFormCreate(qnScriptVm*, void*, const uint32_t* args, uint32_t* result) {
  return PushResult(result, static_cast<int32_t>(NewMotionSavedForm(args[0], Signed(args[1]))));
}
int32_t NativeMotionSavedFormRefresh(qnScriptVm*, void*, const uint32_t* args, uint32_t* result) {
  return PushResult(result, RefreshMotionSavedForm(args[0], Signed(args[1])));
}
int32_t NativeMotionSavedFormDelete(qnScriptVm*, void*, const uint32_t* args, uint32_t*) {
  DeleteMotionSavedForm(args[0]);
  return kScriptContinue;
}

}  // namespace

void RegisterMotionNatives(qnScriptNative* table) {
  table[294] = NativeMotionSetCreate;
  table[295] = NativeMotionSetDestroy;
  table[296] = NativeMotionClear;
  table[297] = NativeMotionRemove;
  table[298] = NativeMotionRemoveGroup;
  table[299] = NativeMotionPutState<true>;
  table[300] = NativeMotionGetState<true>;
  table[301] = NativeMotionPutState<false>;
  table[302] = NativeMotionGetState<false>;
  table[303] = NativeMotionCommit;
  table[304] = NativeMotionAdd;
  table[305] = NativeMotionStartTime;
  table[306] = NativeMotionSetParams;
  table[307] = NativeMotionAdvance;
  table[308] = NativeMotionTimeFactor;
  table[309] = NativeMotionIsActive;
  table[310] = NativeMotionIsGroupActive;
  table[311] = NativeMotionIsAnyActive;
  table[312] = NativeMotionStop;
  table[313] = NativeMotionStopGroup;
  table[314] = NativeMotionStopAll;
  table[315] = NativeMotionSavedFormCreate;
  table[316] = NativeMotionSavedFormRefresh;
  table[317] = NativeMotionSavedFormDelete;
  table[440] = NativeMotionFinishAll;
  table[514] = NativeMotionHasName;
  table[535] = NativeMotionAddFrom;
  table[586] = NativeMotionUserWord;
}

}  // namespace qn
