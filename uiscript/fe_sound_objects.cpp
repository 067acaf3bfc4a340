/*
 * Keeps the state a script gives a sound, and a play list of such sounds, as plain values with
 * change flags; nothing is played here. Setters raise the flags and the Take methods hand them
 * over once. Level and pan also make a round trip through the motion state, packed before a motion
 * runs and read back as it advances. In a table, order_ maps slots to entries and position_ is a
 * slot, not an entry; choosing a slot copies its entry into the sound. Size the table before
 * filling it, since sizing blanks every entry.
 */
#include "uiscript/fe_sound_objects.h"

#include <numeric>
#include <utility>

#include "core/random.h"
#include "script/script_object_set.h"
#include "uiscript/fe_image_objects.h"
#include "uiscript/fe_param_record.h"

// --- qnFEScriptObjSound ---

qnFEScriptObjSound::qnFEScriptObjSound(qnFEScriptObjBase* parent) : qnFEScriptObjBase(parent) { SetType(kFEObjSound); }

// Null counts as the empty name. The flag goes up even for the name already held, so setting the
// same file again asks for a new load.
bool qnFEScriptObjSound::SetFileName(const char* name) {
  if (!file_name_.Assign(name ? name : "")) return false;
  file_changed_ = 1;
  return true;
}

// The comparison has to come before the store, while the old value is still there. Writing an
// equal value raises no mark and clears none.
void qnFEScriptObjSound::SetChannel(int32_t channel) {
  if (channel != channel_) SetChanged(1);
  channel_ = channel;
}

void qnFEScriptObjSound::SetLoopCount(int32_t count) {
  if (count != loop_count_) SetChanged(1);
  loop_count_ = count;
}

void qnFEScriptObjSound::SetSoundType(int32_t type) {
  if (type != sound_type_) SetChanged(1);
  sound_type_ = type;
}

void qnFEScriptObjSound::SetLevel(int32_t level) {
  if (level != level_) SetChanged(1);
  level_ = level;
}

void qnFEScriptObjSound::SetPan(int32_t pan) {
  if (pan != pan_) SetChanged(1);
  pan_ = pan;
}

// Play and stop exclude each other: each request clears the other. The state flag goes up even
// when play was already requested, so a repeated play is noticed.
void qnFEScriptObjSound::RequestPlay() {
  play_requested_ = 1;
  stop_requested_ = 0;
  play_state_changed_ = 1;
  SetChanged(1);
}

void qnFEScriptObjSound::RequestStop() {
  play_requested_ = 0;
  stop_requested_ = 1;
  play_state_changed_ = 1;
}

// Reading clears the flag, so a second call returns 0 until the file is set again; a second reader
// would miss the change.
int32_t qnFEScriptObjSound::TakeFileChanged() {
  const int32_t changed = file_changed_;
  file_changed_ = 0;
  return changed;
}

int32_t qnFEScriptObjSound::TakePlayStateChanged() {
  const int32_t changed = play_state_changed_;
  play_state_changed_ = 0;
  return changed;
}

// Fields without their flag keep their present values. A file or group name that is too long is
// dropped without notice and the earlier one stays.
void qnFEScriptObjSound::SetUpFromParameters(const qnFEScriptParamRecord& record) {
  const uint32_t flags = record.flags;
  if (flags & kFEParamFlagFile) SetFileName(record.file.c_str());
  if (flags & kFEParamFlagStype) SetSoundType(record.stype);
  if (flags & kFEParamFlagChannel) SetChannel(record.channel);
  if (flags & kFEParamFlagType) fixed_level_ = record.type;
  if (flags & kFEParamFlagGroup) SetGroupName(record.group.c_str());
}

void qnFEScriptObjSound::WriteMotionState() {
  qnMotionState state{};
  state.position[0] = static_cast<float>(pan_);
  // The default level 100 (0x64) becomes 0x64000000. Only the low byte survives, so a level of 256
  // would be written as 0.
  state.colour = static_cast<uint32_t>(level_ & 0xff) << 24;
  motions().SetBaseState(state);
}

qnFEChannelState qnFEScriptObjSound::ChannelState() const {
  qnFEChannelState state;
  state.colour = static_cast<uint32_t>(level_ & 0xff) << 24;
  return state;
}

// Undoes the packing of WriteMotionState. Going through the setters marks the object only when pan
// or level really moved.
int32_t qnFEScriptObjSound::AdvanceOwnMotion(uint32_t time) {
  if (!qnFEScriptObjBase::AdvanceOwnMotion(time)) return 0;
  const qnMotionState& state = motions().working_state();
  SetPan(qn::FETruncate(state.position[0]));
  SetLevel(static_cast<int32_t>(state.colour >> 24));
  return 1;
}

// --- qnFEScriptObjSndTable ---

qnFEScriptObjSndTable::qnFEScriptObjSndTable(qnFEScriptObjBase* parent) : qnFEScriptObjSound(parent) {
  SetType(kFEObjSndTable);
}

void qnFEScriptObjSndTable::SetUpFromParameters(const qnFEScriptParamRecord& record) {
  qnFEScriptObjSound::SetUpFromParameters(record);
  if (record.flags & kFEParamFlagSize) SetTableSize(record.size[0]);
}

bool qnFEScriptObjSndTable::SetTableSize(int32_t n) {
  if (n < 0 || n > qn::kFEMaxSoundTableEntries) return false;
  // assign blanks the old entries too, even when the size is unchanged. order_ must stay a
  // permutation of the same length, because AtSlot indexes both lists unchecked.
  entries_.assign(static_cast<size_t>(n), qnFESoundTableEntry{});
  order_.resize(static_cast<size_t>(n));
  std::iota(order_.begin(), order_.end(), 0);
  // The old order is gone: a position the new table still has names the
  // same slot of the new order; one past it names nothing.
  if (position_ >= n) position_ = -1;
  shuffled_ = 0;
  return true;
}

void qnFEScriptObjSndTable::SetEntry(int32_t index, const char* name, int32_t enabled) {
  if (index < 0 || index >= count()) return;
  qnFESoundTableEntry& entry = entries_[static_cast<size_t>(index)];
  // The index names an entry, not an order slot. The name goes first, so a refused one leaves the
  // enabled flag alone as well.
  if (!entry.name.Assign(name ? name : "")) return;
  entry.enabled = enabled;
}

int32_t qnFEScriptObjSndTable::CurrentEntry() const {
  if (position_ < 0 || position_ >= count()) return 0;
  return order_[static_cast<size_t>(position_)];
}

void qnFEScriptObjSndTable::ResetOrder() {
  // Must run before the order is rewritten. With order 2, 0, 1 and position 0 the current entry is
  // 2, which the plain order holds in slot 2, so the position becomes 2.
  if (position_ >= 0 && position_ < count()) position_ = order_[static_cast<size_t>(position_)];
  std::iota(order_.begin(), order_.end(), 0);
  shuffled_ = 0;
}

void qnFEScriptObjSndTable::TakeSlot(int32_t p) {
  position_ = p;
  const qnFESoundTableEntry& entry = AtSlot(p);
  SetFileName(entry.name.c_str());
  SetFileChanged(1);
  SetEnabled(entry.enabled);
}

void qnFEScriptObjSndTable::PlayBecomesStop() {
  if (play_requested()) RequestStop();
}

void qnFEScriptObjSndTable::SelectPosition(int32_t p) {
  const int32_t n = count();
  // An empty table has nothing to select: reading its "last" slot would
  // read before the order.
  if (n <= 0) {
    position_ = -1;
    PlayBecomesStop();
    return;
  }
  if (p < 0) p = repeat_ ? n - 1 : 0;
  if (p >= n) p = repeat_ ? 0 : n - 1;
  while (p < n && !AtSlot(p).enabled) ++p;
  if (p == n && repeat_) {
    // The search starts over from the front, up to the current slot. With slots 0 and 2 of four
    // enabled and slot 2 current, Next tries 3, runs off the end and takes 0.
    p = 0;
    // The current slot itself is taken untested: with every entry disabled
    // a repeating table replays it.
    if (position_ >= 1)
      while (p < position_ && p < n && !AtSlot(p).enabled) ++p;
  }
  if (p < n) {
    TakeSlot(p);
    return;
  }
  // Only a table without repeat gets here. The position moves without TakeSlot, so the sound keeps
  // its file name and enabled flag.
  int32_t last = n - 1;
  while (last >= 0 && !AtSlot(last).enabled) --last;
  position_ = last;
  PlayBecomesStop();
}

void qnFEScriptObjSndTable::Next() { SelectPosition(position_ == INT32_MAX ? position_ : position_ + 1); }

// SelectPosition searches upwards only, so the walk down to an enabled slot happens here. With
// slots 0 and 2 enabled and 2 current, it passes 1 and hands over 0.
void qnFEScriptObjSndTable::Previous() {
  int32_t p = position_ - 1;
  if (p >= count()) p = count() - 1;
  while (p >= 0 && !AtSlot(p).enabled) --p;
  SelectPosition(p);
}

void qnFEScriptObjSndTable::Shuffle(int32_t first) {
  const int32_t n = count();
  // No order to shuffle: an empty table would draw numbers modulo 0.
  if (n < 1) return;
  if (play_requested() && shuffled_) SetFileChanged(1);
  ResetOrder();
  if (qnRandom* random = qnRandom::Instance()) {
    const auto modulus = static_cast<uint32_t>(n);
    for (int32_t k = 0; k < qn::kFEShuffleSwaps; ++k) {
      // Swapping within the table keeps the order a permutation, so no entry is lost or doubled.
      const uint32_t i = random->NextInt() % modulus;
      const uint32_t j = random->NextInt() % modulus;
      std::swap(order_[i], order_[j]);
    }
  }
  if (first >= 0) {
    for (int32_t slot = 0; slot < n; ++slot) {
      if (order_[static_cast<size_t>(slot)] != first) continue;
      // Order 3, 1, 0, 2 with first 0 becomes 0, 1, 3, 2. A first beyond the table matches no slot
      // and moves nothing.
      std::swap(order_[0], order_[static_cast<size_t>(slot)]);
      break;
    }
    for (int32_t slot = 0; slot < n; ++slot) {
      if (!AtSlot(slot).enabled) continue;
      position_ = slot;
      break;
    }
  }
  // Without a current slot there is no entry to take the file from.
  if (file_changed() && position_ >= 0 && position_ < n) {
    const qnFESoundTableEntry& entry = AtSlot(position_);
    SetFileName(entry.name.c_str());
    SetEnabled(entry.enabled);
  }
  shuffled_ = 1;
}

namespace qn::fe {

qnFEScriptObjSound* AsSound(qnFEScriptObjBase* object) {
  return object && IsSoundFamily(object->type()) ? static_cast<qnFEScriptObjSound*>(object) : nullptr;
}

qnFEScriptObjSndTable* AsSndTable(qnFEScriptObjBase* object) {
  return object && object->type() == kFEObjSndTable ? static_cast<qnFEScriptObjSndTable*>(object) : nullptr;
}

// The cast only lets the other overload do the type test; the result is const again.
const qnFEScriptObjSound* AsSound(const qnFEScriptObjBase* object) {
  return AsSound(const_cast<qnFEScriptObjBase*>(object));
}

}  // namespace qn::fe
