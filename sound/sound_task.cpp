/*
 * Turns sound messages into calls on the sound device and keeps fade, stop and loop state for each
 * channel. HandleMessage sends messages for one channel through a range check to
 * HandleChannelMessage and deals with group loads, group and loop lists and the stop of all
 * channels itself. Fades and the stops of group sounds are only noted in the channel's slot,
 * stamped with clock_. Update sets clock_ and has StepFades move volumes and pans and carry out
 * the pending stops and unloads. Without a device the messages are accepted and have no effect.
 */
#include "sound/sound_task.h"

#include <algorithm>
#include <cstring>

#include "core/settings.h"
#include "platform/os/ascii_case.h"
#include "sound/sound_mixer.h"
#include "task/task_factory.h"
#include "task/task_numbers.h"

namespace {

// Names compared without regard to ASCII case, over at most `limit` bytes.
bool SameName(const char* a, const char* b, size_t limit) {
  return pf::EqualIgnoringAsciiCase(std::string_view(a, strnlen(a, limit)), std::string_view(b, strnlen(b, limit)));
}

// The loop record's name, which a script wrote: its NUL may be missing.
void CopyRecordName(char (&to)[qnSoundLoopInfo::kNameSize], const char* from) {
  // At most kNameSize - 1 bytes are taken, so the zero fill below leaves at least one NUL.
  size_t n = 0;
  while (n + 1 < sizeof to && from[n] != '\0') ++n;
  std::memcpy(to, from, n);
  std::memset(to + n, 0, sizeof to - n);
}

bool IsPerChannel(qnTaskMessageType type) {
  // The listed types use p1 for a group or kind, or not at all, so the channel range check must
  // not be applied to them.
  switch (type) {
    case kSoundMsgStopAll:
    case kSoundMsgLoopInfo:
    case kSoundMsgNothing:
    case kSoundMsgAddGroup:
    case kSoundMsgRemoveGroup:
    case kSoundMsgGroupLoadStream:
    case kSoundMsgGroupLoadStatic:
    case kSoundMsgKindLoadStream:
    case kSoundMsgKindLoadStatic:
    case kSoundMsgKindOfName: return false;
    default: return type >= kSoundMsgLoadStream && type <= kSoundMsgUnloadWhenDone;
  }
}

// What a per-channel message answers for a channel outside 0-31.
void AnswerOutOfRange(qnTaskMessageType type, intptr_t p2, intptr_t* out) {
  switch (type) {
    case kSoundMsgIsPlaying:
    case kSoundMsgGetVolume:
    case kSoundMsgGetPan:
    case kSoundMsgLengthMs:
    case kSoundMsgPlayCount: *out = 0; break;
    case kSoundMsgIsFading:
      if (p2) *reinterpret_cast<int32_t*>(p2) = 0;
      break;
    default: break;
  }
}

// Clock differences wrap as unsigned 32-bit values.
float Elapsed(int32_t now, int32_t stamp) {
  // A stamp of 0xFFFFFFF0 and a now of 0x10 give 32, although now is the smaller number once the
  // counter has wrapped.
  return static_cast<float>(static_cast<uint32_t>(now) - static_cast<uint32_t>(stamp));
}

}  // namespace

qnTaskSound::qnTaskSound(uint32_t frame_rate, int32_t id, const char* name, qnSoundDevice* device,
                         const qnSettings* settings)
    : qnTaskBase(frame_rate, id, name), device_(device) {
  set_task_type(kTaskTypeSound);
  if (!device_) return;
  for (int32_t c = 0; c < kChannelCount; ++c) {
    qnSoundSlot& s = slots_[static_cast<size_t>(c)];
    // Play sends s.volume to the device, so the slot starts from what the device has.
    s.volume = s.fadeVolume = static_cast<float>(device_->GetVolume(c));
    s.fadePan = static_cast<float>(device_->GetPan(c));
    loop_end_[static_cast<size_t>(c)] = -1;
  }
  if (!settings) return;
  for (const qnSoundGroup& entry : settings->sound_groups) {
    if (!entry.present) continue;
    char type[sizeof entry.type + 1] = {};
    std::memcpy(type, entry.type, sizeof entry.type);
    // try_emplace keeps the first entry of an id; later ones with the same id are ignored.
    groups_.try_emplace(entry.id, qnSoundTaskGroup{KindOfName(type), entry.min, entry.max, 100});
  }
}

qnTaskSound::~qnTaskSound() {
  // The device outlives the game loop; should it be gone already, nothing
  // is left to stop.
  if (device_ && device_ == qnSoundDevice::Current()) {
    for (int32_t c = 0; c < kChannelCount; ++c) {
      if (device_->IsPlaying(c)) device_->Stop(c);
      device_->Unload(c);
    }
  }
  DestroyTree();
}

int32_t qnTaskSound::KindOfName(const char* name) {
  if (!name) return kSoundKindOther;
  static constexpr const char* kNames[] = {"bgm", "se", "pcm"};
  for (int32_t kind = 0; kind < 3; ++kind) {
    // The table index is the kind number itself, so the order of kNames is part of the result. The
    // limit of 4 lets the comparison see a fourth letter: "bgm2" is not "bgm".
    if (SameName(name, kNames[kind], 4)) return kind;
  }
  return kSoundKindOther;
}

const qnSoundLoopInfo* qnTaskSound::FindLoopRecord(const char* name) const {
  if (!name) return nullptr;
  for (const qnSoundLoopInfo& record : loop_records_) {
    if (SameName(record.name, name, qnSoundLoopInfo::kNameSize)) return &record;
  }
  return nullptr;
}

// Drops the sound with whatever was pending on it. loop_end_ and groupChannel stay as they are
// until the next LoadDone sets them.
void qnTaskSound::UnloadAndClear(int32_t channel) {
  device_->Unload(channel);
  qnSoundSlot& s = slots_[static_cast<size_t>(channel)];
  s.fadeFlags = s.stopPending = s.rewindPending = s.unloadWhenDone = 0;
  loop_start_[static_cast<size_t>(channel)] = 0;
}

int32_t qnTaskSound::PickChannel(int32_t first, int32_t end) {
  // The range is half open: first 30 and end 40 become 30 and 32, so channels 30 and 31 are tried.
  first = std::clamp(first, 0, kChannelCount);
  end = std::clamp(end, 0, kChannelCount);
  for (int32_t c = first; c < end; ++c) {
    if (!device_ || !device_->IsLoaded(c)) return c;
  }
  // With no free channel in the range, the first of all 32 channels that is fading out towards an
  // unload is cut short and reused, even if it lies outside the range.
  for (int32_t c = 0; c < kChannelCount; ++c) {
    if (slots_[static_cast<size_t>(c)].stopPending) {
      UnloadAndClear(c);
      return c;
    }
  }
  return -1;
}

// The load messages run this whatever the device answered, GroupLoad only after a success. Without
// a record the loop goes from 0 to -1, the end of the sound.
void qnTaskSound::LoadDone(int32_t channel, const char* name, bool use_loop_record) {
  qnSoundSlot& s = slots_[static_cast<size_t>(channel)];
  s.fadeFlags = 0;
  loop_start_[static_cast<size_t>(channel)] = 0;
  loop_end_[static_cast<size_t>(channel)] = -1;
  if (use_loop_record) {
    if (const qnSoundLoopInfo* record = FindLoopRecord(name)) {
      loop_start_[static_cast<size_t>(channel)] = record->loopStart;
      loop_end_[static_cast<size_t>(channel)] = record->loopEnd;
    }
  }
  s.groupChannel = s.stopPending = s.unloadWhenDone = 0;
}

// Starts a fade to 0 that StepFades finishes with an unload or with a stop; just one of the two
// pending flags is set. s.volume is left alone, so the next Play brings the old volume back.
void qnTaskSound::FadeOutForStop(int32_t channel, bool unload) {
  qnSoundSlot& s = slots_[static_cast<size_t>(channel)];
  s.stopPending = unload ? 1 : 0;
  s.rewindPending = unload ? 0 : 1;
  s.volumeTarget = 0;
  s.unloadWhenDone = 0;
  s.fadeFlags = 0;
  s.fadeVolume = static_cast<float>(device_->GetVolume(channel));
  s.volumeRemaining = kStopFadeTicks;
  s.fadeStamp = clock_;
}

intptr_t qnTaskSound::GroupLoad(qnTaskMessageType type, int32_t selector, const char* name) {
  const bool by_kind = type == kSoundMsgKindLoadStream || type == kSoundMsgKindLoadStatic;
  const bool streamed = type == kSoundMsgGroupLoadStream || type == kSoundMsgKindLoadStream;
  // The low 16 bits name the group or kind, and a non-zero upper half turns the loop record off:
  // 0x00010002 means group or kind 2 without a record.
  const int32_t key = selector & 0xFFFF;
  const qnSoundTaskGroup* group = nullptr;
  if (by_kind) {
    for (const auto& [id, g] : groups_) {
      if (g.kind == key) {
        group = &g;
        break;
      }
    }
  } else if (auto it = groups_.find(key); it != groups_.end()) {
    group = &it->second;
  }
  if (!group) return -1;
  const int32_t channel = PickChannel(group->first, group->end);
  if (channel < 0) return -1;
  const int32_t loaded = streamed ? device_->LoadStream(channel, name) : device_->LoadStatic(channel, name);
  if (!loaded) return -1;
  const bool use_loop_record = streamed && ((static_cast<uint32_t>(selector) >> 16) == 0);
  LoadDone(channel, name, use_loop_record);
  qnSoundSlot& s = slots_[static_cast<size_t>(channel)];
  // Set after LoadDone, which clears it. From here on stop and unload messages fade this channel
  // out.
  s.groupChannel = 1;
  s.rewindPending = 0;
  return channel;
}

// Needs a channel in 0-31 and a device, both checked by HandleMessage. p2 is a number, a packed
// pair or a pointer, depending on the type.
bool qnTaskSound::HandleChannelMessage(qnTaskMessageType type, int32_t c, intptr_t p2, intptr_t* out) {
  qnSoundSlot& s = slots_[static_cast<size_t>(c)];
  const auto name = reinterpret_cast<const char*>(p2);
  switch (type) {
    case kSoundMsgLoadStream:
      *out = device_->LoadStream(c, name);
      LoadDone(c, name, true);
      return true;
    case kSoundMsgLoadStatic:
      *out = device_->LoadStatic(c, name);
      LoadDone(c, name, false);
      return true;
    case kSoundMsgUnload:
      // A sound loaded through a group fades out first, and StepFades unloads it once the fade is
      // over.
      if (s.groupChannel) {
        FadeOutForStop(c, true);
      } else {
        device_->Unload(c);
        s.fadeFlags = 0;
        loop_start_[static_cast<size_t>(c)] = 0;
      }
      return true;
    case kSoundMsgPlay: {
      const auto loops = static_cast<int32_t>(p2);
      // A fade moves the device's volume but not s.volume, so this restores the volume from before
      // the fade.
      device_->SetVolume(c, static_cast<int32_t>(s.volume));
      // A single pass runs from 0 to the end; the loop points count only for other loop counts.
      const bool once = loops == 1;
      device_->Play(c, loops, once ? 0 : loop_start_[static_cast<size_t>(c)],
                    once ? -1 : loop_end_[static_cast<size_t>(c)]);
      s.fadeFlags = 0;
      s.rewindPending = 0;
      return true;
    }
    case kSoundMsgPause:
      device_->Pause(c);
      s.fadeFlags = 0;
      return true;
    case kSoundMsgStop:
      if (s.groupChannel) {
        FadeOutForStop(c, false);
      } else {
        device_->Stop(c);
        s.fadeFlags = 0;
      }
      return true;
    case kSoundMsgIsPlaying: *out = device_->IsPlaying(c); return true;
    case kSoundMsgSetVolume:
      device_->SetVolume(c, static_cast<int32_t>(p2));
      s.fadeFlags &= ~qnSoundSlot::kFadingVolume;
      s.volume = static_cast<float>(static_cast<int32_t>(p2));
      return true;
    case kSoundMsgGetVolume: *out = device_->GetVolume(c); return true;
    case kSoundMsgFadeVolume:
      s.fadeFlags |= qnSoundSlot::kFadingVolume;
      // The low half of p2 is the target and the upper half the length in clock ticks: 0x03E80032
      // fades to 50 in 1000 ticks.
      s.volumeTarget = static_cast<float>(static_cast<uint32_t>(p2) & 0xFFFFu);
      s.fadeVolume = static_cast<float>(device_->GetVolume(c));
      s.volumeRemaining = static_cast<float>((static_cast<uint32_t>(p2) >> 16) & 0xFFFFu);
      s.fadeStamp = clock_;
      return true;
    case kSoundMsgSetPan:
      device_->SetPan(c, static_cast<int32_t>(p2));
      s.fadeFlags &= ~qnSoundSlot::kFadingPan;
      return true;
    case kSoundMsgGetPan: *out = device_->GetPan(c); return true;
    case kSoundMsgFadePan:
      s.fadeFlags |= qnSoundSlot::kFadingPan;
      // The pan target is signed: 0xFF9C in the low half becomes -100 through int16_t.
      s.panTarget = static_cast<float>(static_cast<int16_t>(static_cast<uint32_t>(p2) & 0xFFFFu));
      s.fadePan = static_cast<float>(device_->GetPan(c));
      s.panRemaining = static_cast<float>((static_cast<uint32_t>(p2) >> 16) & 0xFFFFu);
      s.fadeStamp = clock_;
      return true;
    case kSoundMsgMaxDistance:
      if (p2) {
        if (qnSoundMixer* mixer = device_->mixer()) mixer->SetMaxDistance(c, reinterpret_cast<const float*>(p2)[1]);
      }
      return true;
    case kSoundMsgPosition3D:
      if (p2) {
        const auto* v = reinterpret_cast<const float*>(p2);
        device_->SetPosition3D(c, v[0], v[1], v[2]);
      }
      return true;
    case kSoundMsgVelocity3D:
      if (p2) {
        const auto* v = reinterpret_cast<const float*>(p2);
        device_->SetVelocity3D(c, v[0], v[1], v[2]);
      }
      return true;
    case kSoundMsgDopplerFactor:
      if (p2) {
        if (qnSoundMixer* mixer = device_->mixer()) mixer->SetDopplerFactor(c, *reinterpret_cast<const float*>(p2));
      }
      return true;
    case kSoundMsgIsFading:
      // Answers through p2, not out. The fade before a stop or unload does not set the flag and so
      // reads as 0.
      if (p2) *reinterpret_cast<int32_t*>(p2) = (s.fadeFlags & qnSoundSlot::kFadingVolume) ? 1 : 0;
      return true;
    case kSoundMsgMixerGroup:
      if (qnSoundMixer* mixer = device_->mixer()) mixer->SetChannelGroup(c, static_cast<int32_t>(p2));
      return true;
    case kSoundMsgLengthMs: *out = device_->GetLengthMs(c); return true;
    case kSoundMsgPlayCount: *out = device_->PlayCount(c); return true;
    case kSoundMsgUnloadWhenDone:
      if (device_->IsPlaying(c)) {
        s.unloadWhenDone = 1;
      } else {
        UnloadAndClear(c);
      }
      return true;
    default: return false;
  }
}

intptr_t qnTaskSound::HandleMessage(int32_t sender, qnTaskMessageType type, intptr_t p1, intptr_t p2, intptr_t p3,
                                    intptr_t* out) {
  // The range tests here and in the silent branch rest on the numeric order of the message types.
  const bool sound_message = type >= kSoundMsgLoadStream && type <= kSoundMsgUnloadWhenDone;
  if (type != kTaskMsgSettingsChanged && !sound_message)
    return qnTaskBase::HandleMessage(sender, type, p1, p2, p3, out);
  if (!device_) {
    // Silent: accepted with 0; a group load did not find a channel.
    const bool group_load = type >= kSoundMsgGroupLoadStream && type <= kSoundMsgKindLoadStatic;
    *out = group_load ? -1 : 0;
    return 0;
  }
  if (type == kTaskMsgSettingsChanged) {
    *out = 1;
    return 0;
  }
  if (IsPerChannel(type)) {
    const auto channel = static_cast<int32_t>(p1);
    if (channel < 0 || channel >= kChannelCount) {
      AnswerOutOfRange(type, p2, out);
    } else {
      HandleChannelMessage(type, channel, p2, out);
    }
    return 0;
  }
  switch (type) {
    case kSoundMsgStopAll:
      // Only channels that play are stopped and unloaded; a loaded channel that is not playing
      // keeps its sound.
      for (int32_t c = 0; c < kChannelCount; ++c) {
        if (!device_->IsPlaying(c)) continue;
        device_->Stop(c);
        device_->Unload(c);
      }
      break;
    case kSoundMsgLoopInfo: {
      if (!p2) break;
      qnSoundLoopInfo record;
      std::memcpy(&record, reinterpret_cast<const void*>(p2), sizeof record);
      CopyRecordName(record.name, reinterpret_cast<const qnSoundLoopInfo*>(p2)->name);
      if (auto* listed = const_cast<qnSoundLoopInfo*>(FindLoopRecord(record.name))) {
        listed->loopStart = record.loopStart;
      } else {
        loop_records_.push_back(record);
      }
      break;
    }
    case kSoundMsgAddGroup: {
      if (!p2) break;
      int32_t fields[4];
      std::memcpy(fields, reinterpret_cast<const void*>(p2), sizeof fields);
      // An id already in use keeps its old group; to change it, the group has to be removed first.
      groups_.try_emplace(static_cast<int32_t>(p1), qnSoundTaskGroup{fields[0], fields[1], fields[2], fields[3]});
      break;
    }
    case kSoundMsgRemoveGroup: groups_.erase(static_cast<int32_t>(p1)); break;
    case kSoundMsgGroupLoadStream:
    case kSoundMsgGroupLoadStatic:
    case kSoundMsgKindLoadStream:
    case kSoundMsgKindLoadStatic:
      *out = GroupLoad(type, static_cast<int32_t>(p1), reinterpret_cast<const char*>(p2));
      break;
    case kSoundMsgKindOfName: *out = KindOfName(reinterpret_cast<const char*>(p2)); break;
    default:  // 177
      break;
  }
  return 0;
}

void qnTaskSound::StepFades(int32_t c, int32_t t) {
  qnSoundSlot& s = slots_[static_cast<size_t>(c)];
  auto step = [&](float& remaining, float& value, float target, bool volume) {
    remaining -= Elapsed(t, s.fadeStamp);
    // A length of 0 lands here on the first step, so the target is reached at once and the
    // division below does not see 0.
    if (remaining <= 0) {
      value = target;
    } else {
      value += (target - value) / remaining;
      s.fadeStamp = t;
    }
    if (volume) {
      device_->SetVolume(c, static_cast<int32_t>(value));
    } else {
      device_->SetPan(c, static_cast<int32_t>(value));
    }
    return remaining <= 0;
  };
  // A pending stop or unload takes the channel over: flagged volume and pan fades do not run while
  // it lasts.
  if (!s.stopPending && !s.rewindPending) {
    if ((s.fadeFlags & qnSoundSlot::kFadingVolume) && step(s.volumeRemaining, s.fadeVolume, s.volumeTarget, true))
      s.fadeFlags &= ~qnSoundSlot::kFadingVolume;
    // The pan step reads the stamp the volume step may just have moved.
    if ((s.fadeFlags & qnSoundSlot::kFadingPan) && step(s.panRemaining, s.fadePan, s.panTarget, false))
      s.fadeFlags &= ~qnSoundSlot::kFadingPan;
  } else if (s.volumeRemaining > 0) {
    // The step's answer is not used. When the time runs out the device gets the target volume in
    // this frame, and the branch below unloads or stops the channel in the next.
    step(s.volumeRemaining, s.fadeVolume, s.volumeTarget, true);
  } else {
    if (s.stopPending) {
      device_->Unload(c);
      loop_start_[static_cast<size_t>(c)] = 0;
    } else {
      device_->Stop(c);
    }
    s.fadeFlags = s.stopPending = s.rewindPending = s.unloadWhenDone = 0;
  }
  if (s.unloadWhenDone && !device_->IsPlaying(c)) UnloadAndClear(c);
}

int qnTaskSound::Update(int32_t frame_time, uint32_t frame_arg) {
  // Set before anything else, so that a fade requested while the children update is stamped with
  // this frame's time.
  clock_ = frame_time;
  if (device_) {
    for (int32_t c = 0; c < kChannelCount; ++c) StepFades(c, frame_time);
  }
  return UpdateChildren(frame_time, frame_arg);
}

namespace qn {
namespace {

qnTaskBase* MakeSoundTask(const qnTaskCreateArgs& a) {
  const qnSettings* settings = a.settings ? a.settings->Values() : nullptr;
  // Device and settings may both be null; the constructor checks each. The task keeps the device
  // that is current now.
  return new qnTaskSound(a.frame_rate, a.id, a.name, qnSoundDevice::Current(), settings);
}

}  // namespace

void RegisterSoundTaskType(qnTaskFactory& factory) { factory.Register(kTaskTypeSound, MakeSoundTask); }

}  // namespace qn
