// The sound task (type 13, "SOUND TASK"): the task through which scripts
// play sound. It keeps per-channel bookkeeping (volume and pan fades over
// ticks of the task clock, stops that fade out first, loop points), loop
// records by file name and channel groups, and turns messages 154-185
// (task/sound_messages.h) into calls on the process-wide sound device.
//
// Without a device every sound message is accepted and answers 0 (group
// loads -1), and the update pass does nothing.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <map>
#include <vector>

#include "core/sound_device.h"
#include "task/sound_messages.h"
#include "task/task_base.h"

struct qnSettings;
class qnTaskFactory;

// One channel's bookkeeping.
struct qnSoundSlot {
  static constexpr int32_t kFadingVolume = 0x1;
  static constexpr int32_t kFadingPan = 0x2;

  float volume = 100;  // percent last set by 161; every play applies it
  float fadeVolume = 100;
  float fadePan = 0;
  int32_t fadeFlags = 0;
  float volumeTarget = 0;  // 0 for a fade-out
  float panTarget = 0;
  float volumeRemaining = 0;  // ticks
  float panRemaining = 0;
  int32_t fadeStamp = 0;      // task clock at the last fade step, shared by both fades
  int32_t stopPending = 0;    // unload when the fade-out ends
  int32_t rewindPending = 0;  // stop and rewind when the fade-out ends
  int32_t groupChannel = 0;   // taken through a group: its stops fade out
  int32_t unloadWhenDone = 0;
};

// A range of channels reserved for one kind of sound.
struct qnSoundTaskGroup {
  int32_t kind = kSoundKindOther;
  int32_t first = 0;
  int32_t end = 0;       // exclusive
  int32_t volume = 100;  // kept, not used for playback
};

class qnTaskSound : public qnTaskBase {
 public:
  static constexpr int32_t kChannelCount = qnSoundDevice::kChannelCount;
  // Ticks over which a group channel's stop fades out.
  static constexpr float kStopFadeTicks = 10;

  // `settings` gives the channel groups (SOUNDGROUP); null for none.
  qnTaskSound(uint32_t frame_rate, int32_t id, const char* name, qnSoundDevice* device, const qnSettings* settings);
  ~qnTaskSound() override;

  int Update(int32_t frame_time, uint32_t frame_arg) override;
  intptr_t HandleMessage(int32_t sender, qnTaskMessageType type, intptr_t p1, intptr_t p2, intptr_t p3,
                         intptr_t* out) override;

  // Clamps the range to 0-32 and picks the first free channel in it, else
  // takes over the first channel of all whose stop is pending; -1 when none.
  int32_t PickChannel(int32_t first, int32_t end);

  // qnSoundKind of a kind name, compared without regard to case.
  static int32_t KindOfName(const char* name);

  const qnSoundSlot& slot(int32_t channel) const { return slots_[static_cast<size_t>(channel)]; }
  int64_t loopStart(int32_t channel) const { return loop_start_[static_cast<size_t>(channel)]; }
  int64_t loopEnd(int32_t channel) const { return loop_end_[static_cast<size_t>(channel)]; }
  const std::vector<qnSoundLoopInfo>& loopRecords() const { return loop_records_; }
  const std::map<int32_t, qnSoundTaskGroup>& groups() const { return groups_; }

 private:
  // The per-channel messages; false when the type is not one.
  bool HandleChannelMessage(qnTaskMessageType type, int32_t channel, intptr_t p2, intptr_t* out);
  intptr_t GroupLoad(qnTaskMessageType type, int32_t selector, const char* name);
  void LoadDone(int32_t channel, const char* name, bool use_loop_record);
  void FadeOutForStop(int32_t channel, bool unload);
  // Unloads and forgets the channel's fades, pending stops and loop start.
  void UnloadAndClear(int32_t channel);
  void StepFades(int32_t channel, int32_t clock);
  const qnSoundLoopInfo* FindLoopRecord(const char* name) const;

  qnSoundDevice* device_;
  int32_t clock_ = 0;
  std::array<qnSoundSlot, kChannelCount> slots_{};
  std::array<int64_t, kChannelCount> loop_start_{};
  std::array<int64_t, kChannelCount> loop_end_{};
  std::vector<qnSoundLoopInfo> loop_records_;
  std::map<int32_t, qnSoundTaskGroup> groups_;
};

namespace qn {

// The factory entry of type 13: the task on the process-wide device.
void RegisterSoundTaskType(qnTaskFactory& factory);

}  // namespace qn
