// Argument 1 of every native but 470 is the handle: an id of the engine's
// handle table, so a stale or foreign id finds nothing and the native acts
// as on handle 0 (does nothing, delivers 0 or -1). Array arguments are
// script addresses; an array is read or written only when all of it lies
// in the script's memory, otherwise nothing goes through it.
#include <array>
#include <cstdint>
#include <vector>

#include "core/handle_table.h"
#include "mahjong/mahjong_entry_codes.h"
#include "mahjong/mahjong_natives.h"
#include "mahjong/mahjong_script.h"
#include "mahjong/mahjong_tiles.h"
#include "script/natives_common.h"
#include "script/script_native_table.h"

namespace qn {

namespace {

// Most values a script may send with one command; no command reads more.
constexpr int32_t kMaxCommandValues = 256;

using Args = const uint32_t*;

void* Cookie(uint32_t id) { return reinterpret_cast<void*>(uintptr_t{id}); }

void DestroyScriptId(void* cookie) {
  const auto id = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(cookie));
  auto* script = static_cast<qnMahjongScript*>(HandleTable::Global().Remove(id, HandleType::kMahjongScript));
  if (script) script->Destroy();
  delete script;
}

qnMahjongScript* ScriptOf(uint32_t id) {
  return id ? HandleTable::Global().Get<qnMahjongScript>(id, HandleType::kMahjongScript) : nullptr;
}

int32_t Deliver(uint32_t* result, int32_t value) { return PushResult(result, value); }

bool ReadInts(const qnScriptVm* vm, uint32_t address, int32_t count, int32_t* out) {
  return count >= 0 && vm->ReadRange(address, out, uint64_t(count) * 4);
}

void WriteInts(qnScriptVm* vm, uint32_t address, const int32_t* values, size_t count) {
  if (count > 0) vm->WriteRange(address, values, uint64_t(count) * 4);
}

void WriteInt(qnScriptVm* vm, uint32_t address, int32_t value) { vm->WriteRange(address, &value, 4); }

// The result-pushing natives of one integer: (handle) -> value.
template <int32_t (qnMahjongScript::*Operation)()>
int32_t Simple(qnScriptVm*, void*, Args args, uint32_t* result) {
  qnMahjongScript* s = ScriptOf(args[0]);
  return Deliver(result, s ? (s->*Operation)() : 0);
}

// (handle, value) -> value.
template <int32_t (qnMahjongScript::*Operation)(int32_t)>
int32_t OfOne(qnScriptVm*, void*, Args args, uint32_t* result) {
  qnMahjongScript* s = ScriptOf(args[0]);
  return Deliver(result, s ? (s->*Operation)(Signed(args[1])) : 0);
}

// 470: a new interface object; its id.
int32_t NewScript(qnScriptVm*, void* host, Args, uint32_t* result) {
  auto* script = new qnMahjongScript();
  const uint32_t id = HandleTable::Global().Add(HandleType::kMahjongScript, script);
  if (!id) {
    delete script;
    return Deliver(result, 0);
  }
  // An object the script forgets goes with its task.
  if (host) ScriptHost(host)->HoldImage(Cookie(id), DestroyScriptId);
  return Deliver(result, static_cast<int32_t>(id));
}

// 471
int32_t DestroyScript(qnScriptVm*, void* host, Args args, uint32_t*) {
  if (!ScriptOf(args[0])) return kScriptContinue;
  if (!host || !ScriptHost(host)->ReleaseHeldImage(Cookie(args[0]))) DestroyScriptId(Cookie(args[0]));
  return kScriptContinue;
}

// 472 (handle, players, round limit, first dealer, red fives ×3, addr types, addr points)
int32_t StartGame(qnScriptVm* vm, void*, Args args, uint32_t*) {
  qnMahjongScript* s = ScriptOf(args[0]);
  if (!s) return kScriptContinue;
  const int32_t players = Signed(args[1]) == 2 ? 2 : 4;
  const int32_t red_fives[3] = {Signed(args[4]), Signed(args[5]), Signed(args[6])};
  int32_t types[3] = {};
  int32_t points[4] = {};
  const bool have_types = ReadInts(vm, args[7], players - 1, types);
  const bool have_points = ReadInts(vm, args[8], 4, points);
  s->StartGame(players, Signed(args[2]), Signed(args[3]), red_fives, have_types ? types : nullptr,
               have_points ? points : nullptr);
  return kScriptContinue;
}

// 474, 483, 488, 489: commands without a result.
int32_t Discard(qnScriptVm*, void*, Args args, uint32_t*) {
  if (qnMahjongScript* s = ScriptOf(args[0])) s->Discard(Signed(args[1]));
  return kScriptContinue;
}
int32_t RollDice(qnScriptVm*, void*, Args args, uint32_t*) {
  if (qnMahjongScript* s = ScriptOf(args[0])) s->RollDice(Signed(args[1]), Signed(args[2]));
  return kScriptContinue;
}
int32_t ChooseOption(qnScriptVm*, void*, Args args, uint32_t*) {
  if (qnMahjongScript* s = ScriptOf(args[0])) s->ChooseOption(Signed(args[1]));
  return kScriptContinue;
}
int32_t ArrangeDeal(qnScriptVm*, void*, Args args, uint32_t*) {
  if (qnMahjongScript* s = ScriptOf(args[0])) s->ArrangeDeal(Signed(args[1]), Signed(args[2]), Signed(args[3]));
  return kScriptContinue;
}

// 477-479 (handle, side or player, addr): the tile words and their count.
template <std::vector<int32_t> (qnMahjongScript::*Operation)(int32_t)>
int32_t TileList(qnScriptVm* vm, void*, Args args, uint32_t* result) {
  qnMahjongScript* s = ScriptOf(args[0]);
  if (!s) return Deliver(result, 0);
  const std::vector<int32_t> tiles = (s->*Operation)(Signed(args[1]));
  WriteInts(vm, args[2], tiles.data(), tiles.size());
  return Deliver(result, static_cast<int32_t>(tiles.size()));
}

// 482 (handle, location, addr area, addr owner, addr index)
int32_t UnpackTileLocation(qnScriptVm* vm, void*, Args args, uint32_t*) {
  if (!ScriptOf(args[0])) return kScriptContinue;
  const TileLocation at = UnpackLocation(args[1]);
  WriteInt(vm, args[2], static_cast<int32_t>(at.area));
  WriteInt(vm, args[3], at.owner);
  WriteInt(vm, args[4], at.index);
  return kScriptContinue;
}

// 486 (handle, index, addr of 4)
int32_t DecodeCandidate(qnScriptVm* vm, void*, Args args, uint32_t* result) {
  qnMahjongScript* s = ScriptOf(args[0]);
  int32_t parts[4];
  const int32_t ok = s ? s->DecodeCandidate(Signed(args[1]), parts) : 0;
  if (ok) WriteInts(vm, args[2], parts, 4);
  return Deliver(result, ok);
}

// 487 (handle, kind mask, index, addr of 4)
int32_t DecodeOption(qnScriptVm* vm, void*, Args args, uint32_t* result) {
  qnMahjongScript* s = ScriptOf(args[0]);
  int32_t parts[4];
  const int32_t ok = s ? s->DecodeOption(Signed(args[1]), Signed(args[2]), parts) : 0;
  if (ok) WriteInts(vm, args[3], parts, 4);
  return Deliver(result, ok);
}

// 490 (handle, index, addr item, addr han)
int32_t GetScoreItem(qnScriptVm* vm, void*, Args args, uint32_t* result) {
  qnMahjongScript* s = ScriptOf(args[0]);
  int32_t item = 0, han = 0;
  const int32_t ok = s ? s->GetScoreItem(Signed(args[1]), &item, &han) : 0;
  if (ok) {
    WriteInt(vm, args[2], item);
    WriteInt(vm, args[3], han);
  }
  return Deliver(result, ok);
}

// 491 (handle, indicator, lower)
int32_t GetDoraIndicator(qnScriptVm*, void*, Args args, uint32_t* result) {
  qnMahjongScript* s = ScriptOf(args[0]);
  return Deliver(result, s ? s->GetDoraIndicator(Signed(args[1]), Signed(args[2])) : -1);
}

// 493 (handle, player): the hand index; -1 without an object.
int32_t GetCpuChoice(qnScriptVm*, void*, Args args, uint32_t* result) {
  qnMahjongScript* s = ScriptOf(args[0]);
  return Deliver(result, s ? s->GetCpuChoice(Signed(args[1])) : -1);
}

// 494 (handle, player, addr points, minipoints, han, limit level, multiple)
int32_t GetHandScore(qnScriptVm* vm, void*, Args args, uint32_t*) {
  qnMahjongScript* s = ScriptOf(args[0]);
  if (!s) return kScriptContinue;
  std::array<int32_t, 5> values{};
  int32_t* outputs[5] = {&values[0], &values[1], &values[2], &values[3], &values[4]};
  s->GetHandScore(Signed(args[1]), outputs);
  for (int i = 0; i < 5; ++i) WriteInt(vm, args[2 + i], values[static_cast<size_t>(i)]);
  return kScriptContinue;
}

// 496 (handle, addr round wind, addr hand in round, addr first dealer, addr of 4 seats)
int32_t GetRoundInfo(qnScriptVm* vm, void*, Args args, uint32_t*) {
  qnMahjongScript* s = ScriptOf(args[0]);
  if (!s) return kScriptContinue;
  int32_t wind = 0, hand = 0, dealer = 0, seats[4] = {};
  s->GetRoundInfo(&wind, &hand, &dealer, seats);
  WriteInt(vm, args[1], wind);
  WriteInt(vm, args[2], hand);
  WriteInt(vm, args[3], dealer);
  WriteInts(vm, args[4], seats, 4);
  return kScriptContinue;
}

// 498 (handle, hand index, addr)
int32_t GetWaitsAfterDiscard(qnScriptVm* vm, void*, Args args, uint32_t* result) {
  qnMahjongScript* s = ScriptOf(args[0]);
  if (!s) return Deliver(result, 0);
  const std::vector<int32_t> waits = s->GetWaitsAfterDiscard(Signed(args[1]));
  WriteInts(vm, args[2], waits.data(), waits.size());
  return Deliver(result, static_cast<int32_t>(waits.size()));
}

// 501
int32_t HoldEvent(qnScriptVm*, void*, Args args, uint32_t*) {
  if (qnMahjongScript* s = ScriptOf(args[0])) s->HoldEvent();
  return kScriptContinue;
}

// 502 (handle, addr of 4)
int32_t GetPointChanges(qnScriptVm* vm, void*, Args args, uint32_t* result) {
  qnMahjongScript* s = ScriptOf(args[0]);
  if (!s) return Deliver(result, 0);
  int32_t changes[4];
  const int32_t any = s->GetPointChanges(changes);
  WriteInts(vm, args[1], changes, 4);
  return Deliver(result, any);
}

// 503 (handle, addr of one value per player)
int32_t SetPointChanges(qnScriptVm* vm, void*, Args args, uint32_t* result) {
  qnMahjongScript* s = ScriptOf(args[0]);
  if (!s) return Deliver(result, 0);
  int32_t values[4] = {};
  if (!ReadInts(vm, args[1], s->GetPlayerCount(), values)) return Deliver(result, 0);
  return Deliver(result, s->SetPointChanges(values));
}

// 505 (handle, command, count, addr): a count below 0, above the most any
// command reads, or running past the script's memory is refused.
int32_t SendCommandValues(qnScriptVm* vm, void*, Args args, uint32_t* result) {
  qnMahjongScript* s = ScriptOf(args[0]);
  const int32_t count = Signed(args[2]);
  if (!s || count < 0 || count > kMaxCommandValues) return Deliver(result, 0);
  std::vector<int32_t> values(static_cast<size_t>(count));
  if (count > 0 && !ReadInts(vm, args[3], count, values.data())) return Deliver(result, 0);
  return Deliver(result, s->SendCommandValues(Signed(args[1]), count, values.data()));
}

// 509 (handle, position, kind)
int32_t CountTurnActionsForTile(qnScriptVm*, void*, Args args, uint32_t* result) {
  qnMahjongScript* s = ScriptOf(args[0]);
  return Deliver(result, s ? s->CountTurnActionsForTile(Signed(args[1]), Signed(args[2])) : 0);
}

// 510 (handle, ignored, index, addr of 4)
int32_t DecodePendingAction(qnScriptVm* vm, void*, Args args, uint32_t* result) {
  qnMahjongScript* s = ScriptOf(args[0]);
  int32_t parts[4];
  const int32_t ok = s ? s->DecodePendingAction(Signed(args[2]), parts) : 0;
  if (ok) WriteInts(vm, args[3], parts, 4);
  return Deliver(result, ok);
}

// 512 (handle, addr of 14)
int32_t GetDeadWallTiles(qnScriptVm* vm, void*, Args args, uint32_t* result) {
  qnMahjongScript* s = ScriptOf(args[0]);
  int32_t tiles[14];
  const int32_t ok = s ? s->GetDeadWallTiles(tiles) : 0;
  if (ok) WriteInts(vm, args[1], tiles, 14);
  return Deliver(result, ok);
}

// 506 (handle, index): the candidate word, -1 without one.
int32_t GetCandidate(qnScriptVm*, void*, Args args, uint32_t* result) {
  qnMahjongScript* s = ScriptOf(args[0]);
  return Deliver(result, s ? s->GetCandidate(Signed(args[1])) : -1);
}

int32_t GetEventParam(qnScriptVm*, void*, Args args, uint32_t* result) {
  qnMahjongScript* s = ScriptOf(args[0]);
  return Deliver(result, s ? s->GetEventParam(Signed(args[1])) : 0);
}

int32_t GetEventParamCount(qnScriptVm*, void*, Args args, uint32_t* result) {
  qnMahjongScript* s = ScriptOf(args[0]);
  return Deliver(result, s ? s->GetEventParamCount() : 0);
}

}  // namespace

void RegisterMahjongNatives() {
  const std::pair<uint32_t, qnScriptNative> natives[] = {
      {470, NewScript},
      {471, DestroyScript},
      {472, StartGame},
      {473, Simple<&qnMahjongScript::Poll>},
      {474, Discard},
      {475, Simple<&qnMahjongScript::GetPlayerCount>},
      {476, Simple<&qnMahjongScript::GetCurrentPlayer>},
      {477, TileList<&qnMahjongScript::GetWallSide>},
      {478, TileList<&qnMahjongScript::GetDiscards>},
      {479, TileList<&qnMahjongScript::GetHandTiles>},
      {480, GetEventParam},
      {481, GetEventParamCount},
      {482, UnpackTileLocation},
      {483, RollDice},
      {484, Simple<&qnMahjongScript::GetTurnActionFlags>},
      {485, OfOne<&qnMahjongScript::FilterOptionsByKind>},
      {486, DecodeCandidate},
      {487, DecodeOption},
      {488, ChooseOption},
      {489, ArrangeDeal},
      {490, GetScoreItem},
      {491, GetDoraIndicator},
      {492, Simple<&qnMahjongScript::GetWallRemaining>},
      {493, GetCpuChoice},
      {494, GetHandScore},
      {495, OfOne<&qnMahjongScript::GetPoints>},
      {496, GetRoundInfo},
      {497, OfOne<&qnMahjongScript::IsReadyHand>},
      {498, GetWaitsAfterDiscard},
      {499, Simple<&qnMahjongScript::GetRepeatCount>},
      {500, Simple<&qnMahjongScript::GetDepositCount>},
      {501, HoldEvent},
      {502, GetPointChanges},
      {503, SetPointChanges},
      {504, Simple<&qnMahjongScript::GetDoraIndicatorCount>},
      {505, SendCommandValues},
      {506, GetCandidate},
      {507, OfOne<&qnMahjongScript::FilterTurnActionsByTile>},
      {508, Simple<&qnMahjongScript::GetPendingActionKinds>},
      {509, CountTurnActionsForTile},
      {510, DecodePendingAction},
      {511, OfOne<&qnMahjongScript::SelectTurnAction>},
      {512, GetDeadWallTiles},
      {513, OfOne<&qnMahjongScript::GetFirstOption>},
  };
  static_assert(sizeof natives / sizeof natives[0] == 44);
  for (const auto& [number, native] : natives) SetScriptTaskNative(number, native);
}

}  // namespace qn
