// The sound family of UI-script objects. A SOUND plays one file on a
// channel of the sound task: the script sets its file, channel, type, level
// and pan and asks it to play or stop; the UI-script task turns the values
// into sound-task messages once per frame. A SNDTABLE is a SOUND with a
// play list: entries (a file name and an enabled flag), an order over them
// that can be shuffled, a current position and a repeat flag; selecting a
// position copies that entry's file name into the sound.
#pragma once

#include <cstdint>
#include <vector>

#include "uiscript/fe_fixed_text.h"
#include "uiscript/fe_object_base.h"

namespace qn {

// Entries one SNDTABLE may hold: a SIZE beyond it is refused, not allocated.
inline constexpr int32_t kFEMaxSoundTableEntries = 65536;
// Swaps one shuffle makes.
inline constexpr int32_t kFEShuffleSwaps = 1000;

}  // namespace qn

class qnFEScriptObjSound : public qnFEScriptObjBase {
 public:
  explicit qnFEScriptObjSound(qnFEScriptObjBase* parent);

  // FILE, STYPE, CHANNEL, TYPE (the fixed level) and GROUP.
  void SetUpFromParameters(const qnFEScriptParamRecord& record) override;
  // The pan as position x, the level as the colour's alpha byte.
  void WriteMotionState() override;
  qnFEChannelState ChannelState() const override;

  // The file is (re)loaded into the channel. false (nothing changed) for a
  // name of 256 bytes or more.
  bool SetFileName(const char* name);
  // Each of these marks the object changed when the value differs.
  void SetChannel(int32_t channel);
  void SetLoopCount(int32_t count);
  void SetSoundType(int32_t type);
  void SetLevel(int32_t level);
  void SetPan(int32_t pan);
  // false (nothing changed) for a name of 32 bytes or more.
  bool SetGroupName(const char* name) { return group_name_.Assign(name ? name : ""); }
  void SetFixedLevel(int32_t fixed) { fixed_level_ = fixed; }
  void SetEventFlag(int32_t flag) { event_flag_ = flag; }
  void RequestPlay();
  // The settings changed: the next realise sends the level again and
  // re-applies the play request (played again, or stopped when the voice
  // settings no longer let it play).
  void MarkSettingsChanged() {
    SetChanged(1);
    play_state_changed_ = 1;
  }
  void RequestStop();
  // The flags the task acts on, cleared as they are read.
  int32_t TakeFileChanged();
  int32_t TakePlayStateChanged();

  const char* file_name() const { return file_name_.c_str(); }
  int32_t channel() const { return channel_; }
  int32_t loop_count() const { return loop_count_; }
  int32_t sound_type() const { return sound_type_; }
  int32_t level() const { return level_; }
  int32_t pan() const { return pan_; }
  int32_t file_changed() const { return file_changed_; }
  int32_t play_requested() const { return play_requested_; }
  int32_t stop_requested() const { return stop_requested_; }
  int32_t play_state_changed() const { return play_state_changed_; }
  int32_t fixed_level() const { return fixed_level_; }
  int32_t event_flag() const { return event_flag_; }
  const char* group_name() const { return group_name_.c_str(); }
  // A sound counts as playing from its play request until it stops.
  bool playing() const { return play_requested_ != 0; }

 protected:
  void SetFileChanged(int32_t value) { file_changed_ = value; }
  int32_t AdvanceOwnMotion(uint32_t time) override;

 private:
  qnFEFixedText<256> file_name_;
  int32_t channel_ = -1;
  int32_t loop_count_ = 0;
  int32_t sound_type_ = 0;
  int32_t level_ = 100;
  int32_t pan_ = 0;
  int32_t file_changed_ = 0;
  int32_t play_requested_ = 0;
  int32_t stop_requested_ = 0;
  int32_t play_state_changed_ = 0;
  int32_t fixed_level_ = 0;
  // 1 before the first play, as `play` without the argument gives.
  int32_t event_flag_ = 1;
  qnFEFixedText<32> group_name_;
};

struct qnFESoundTableEntry {
  int32_t enabled = 0;
  qnFEFixedText<32> name;
};

class qnFEScriptObjSndTable : public qnFEScriptObjSound {
 public:
  explicit qnFEScriptObjSndTable(qnFEScriptObjBase* parent);

  // The SOUND set-up, and SIZE: the table's size.
  void SetUpFromParameters(const qnFEScriptParamRecord& record) override;

  // n disabled entries with empty names, in their own order; a position
  // inside the new table stays, one past it becomes -1. false (the table as
  // it was) for n below 0 or above kFEMaxSoundTableEntries.
  bool SetTableSize(int32_t n);
  // Entries outside the table, and names of 32 bytes or more, are ignored.
  void SetEntry(int32_t index, const char* name, int32_t enabled);
  // The entry at the current position; 0 when there is none.
  int32_t CurrentEntry() const;
  // The order becomes 0, 1, ...; the position keeps its entry.
  void ResetOrder();
  // Makes the first playable entry from order slot p on the current one
  // (wrapping with repeat); with nothing playable the position is the last
  // enabled slot (-1 for none) and a requested play becomes a stop.
  void SelectPosition(int32_t p);
  void Next();
  void Previous();
  // A new random order; with first >= 0 entry first leads it and the first
  // enabled slot becomes current.
  void Shuffle(int32_t first);
  void SetRepeat(int32_t repeat) { repeat_ = repeat; }

  int32_t count() const { return static_cast<int32_t>(entries_.size()); }
  const qnFESoundTableEntry& entry(int32_t index) const { return entries_.at(static_cast<size_t>(index)); }
  int32_t order(int32_t slot) const { return order_.at(static_cast<size_t>(slot)); }
  int32_t position() const { return position_; }
  int32_t repeat() const { return repeat_; }
  int32_t shuffled() const { return shuffled_; }

 private:
  // The entry at order slot p (inside the table).
  const qnFESoundTableEntry& AtSlot(int32_t p) const {
    return entries_[static_cast<size_t>(order_[static_cast<size_t>(p)])];
  }
  // Makes order slot p current: its name becomes the sound's file.
  void TakeSlot(int32_t p);
  void PlayBecomesStop();

  std::vector<qnFESoundTableEntry> entries_;
  std::vector<int32_t> order_;
  int32_t position_ = -1;
  int32_t repeat_ = 0;
  int32_t shuffled_ = 0;
};

namespace qn::fe {

// The object as its class, by its type; null for another type.
qnFEScriptObjSound* AsSound(qnFEScriptObjBase* object);  // SOUND and SNDTABLE
qnFEScriptObjSndTable* AsSndTable(qnFEScriptObjBase* object);
const qnFEScriptObjSound* AsSound(const qnFEScriptObjBase* object);

}  // namespace qn::fe
