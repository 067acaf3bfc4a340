/*
 * The constructor starts the refill thread, which sleeps on wake_ until Start has built the output
 * and published channels and entries under lock_. From then on the thread collects the events of
 * the active entries, waits on them together with wake_, and hands a fired event to its channel.
 * Load and Unload switch a channel's four entries together and set wake_, so that the collected
 * list is renewed.
 */
#include "sound/sound_mixer.h"

#include <algorithm>
#include <cstring>
#include <mutex>

namespace {

using Guard = std::lock_guard<pf::CriticalSection>;

// How long the refill thread rests after a wait that failed, so that a
// failing wait cannot spin.
constexpr uint32_t kFailedWaitRestMs = 10;

}  // namespace

qnSoundMixer::qnSoundMixer(pf::HWND window, pf::AudioBackend backend)
    : window_(window), backend_(backend), thread_([this] { RefillThread(); }) {}

qnSoundMixer::~qnSoundMixer() {
  // stop_ is stored before wake_ is set, and the thread resets wake_ before it reads stop_, so the
  // request cannot be lost. This also ends a thread still waiting for a Start that never came.
  stop_.store(1);
  wake_.Set();
  thread_.join();
  // Channels release their buffers before the buffers' device goes.
  channels_.clear();
  if (silence_) silence_->Stop();
  silence_.reset();
  primary_.reset();
  device_.reset();
}

int32_t qnSoundMixer::Start() {
  std::unique_ptr<pf::MixerDevice> device;
  const pf::SoundResult made = pf::CreateMixerDevice(backend_, &device);
  if (made == pf::kSoundErrAllocated) return kStartAllocated;
  if (made == pf::kSoundErrNoDriver) return kStartNoDriver;
  if (made != pf::kSoundOk || !device) return kStartFailed;

  // Declared after the device, so that an early return destroys these buffers before the device
  // that made them.
  std::unique_ptr<pf::MixerBuffer> primary, silence;
  // When the priority level is refused, the mixer can still start at the normal level, without
  // primary and silence buffers.
  if (device->SetCooperativeLevel(window_, pf::kCoopPriority) == pf::kSoundOk) {
    pf::BufferDesc primary_desc;
    primary_desc.flags = pf::kBufferPrimary;
    if (device->CreateSoundBuffer(primary_desc, &primary) != pf::kSoundOk ||
        primary->SetFormat(pf::MixFormat()) != pf::kSoundOk) {
      return kStartFailed;
    }
    // A second of silence playing for ever keeps the output running while
    // no channel plays.
    pf::WaveFormat format;
    primary->GetFormat(&format);
    pf::BufferDesc silence_desc;
    silence_desc.flags = pf::kBufferLocSoftware;
    silence_desc.bytes = format.avg_bytes_per_sec;
    silence_desc.format = &format;
    if (device->CreateSoundBuffer(silence_desc, &silence) == pf::kSoundOk) {
      void* p1 = nullptr;
      uint32_t n1 = 0;
      if (silence->Lock(0, 0, &p1, &n1, nullptr, nullptr, pf::kLockEntireBuffer) == pf::kSoundOk) {
        // Unsigned 8-bit samples are silent at their midpoint 0x80, wider signed ones at 0.
        std::memset(p1, format.bits_per_sample == 8 ? 0x80 : 0x00, n1);
        silence->Unlock(p1, n1, nullptr, 0);
      }
      silence->Play(0, 0, pf::kPlayLooping);
    }
  } else if (device->SetCooperativeLevel(window_, pf::kCoopNormal) != pf::kSoundOk) {
    return kStartFailed;
  }

  {
    Guard guard(lock_);
    device_ = std::move(device);
    primary_ = std::move(primary);
    silence_ = std::move(silence);
    for (int32_t number = 0; number < kChannelCount; ++number) {
      auto channel = std::make_unique<qnSoundChannel>(device_.get());
      channel->volumeMax = volume_max_;
      channel->volumeMin = volume_min_;
      // Entries lie in channel order, four to a channel: segment 2 of channel 5 is entry 5 * 4 + 2
      // = 22. SetEntriesActiveLocked and IsLoaded index by this rule.
      for (int32_t segment = 0; segment < kEntriesPerChannel; ++segment)
        entries_.push_back({&channel->events[segment], channel.get(), segment, false, number});
      channels_.push_back(std::move(channel));
    }
  }
  wake_.Set();
  return kStartOk;
}

qnSoundChannel* qnSoundMixer::ChannelLocked(int32_t channel) const {
  if (channel < 0 || channel >= static_cast<int32_t>(channels_.size())) return nullptr;
  return channels_[static_cast<size_t>(channel)].get();
}

void qnSoundMixer::SetEntriesActiveLocked(int32_t channel, bool active) {
  for (int32_t k = 0; k < kEntriesPerChannel; ++k) {
    NotifyEntry& entry = entries_[static_cast<size_t>(channel * kEntriesPerChannel + k)];
    entry.active = active;
    // What the old sound signalled must not reach the next one.
    entry.event->Reset();
  }
}

int32_t qnSoundMixer::Load(int32_t channel, const char* name, uint32_t flags) {
  // Unload takes and releases the lock by itself and answers 0 for a number without a channel. A
  // load that then fails leaves the entries inactive.
  if (!Unload(channel)) return 0;
  Guard guard(lock_);
  qnSoundChannel* c = ChannelLocked(channel);
  const int32_t loaded = c && name ? c->Load(name, flags) : 0;
  if (loaded) SetEntriesActiveLocked(channel, true);
  wake_.Set();
  return loaded;
}

int32_t qnSoundMixer::Unload(int32_t channel) {
  Guard guard(lock_);
  qnSoundChannel* c = ChannelLocked(channel);
  if (!c) return 0;
  c->Unload();
  SetEntriesActiveLocked(channel, false);
  wake_.Set();
  return 1;
}

int32_t qnSoundMixer::IsLoaded(int32_t channel) {
  Guard guard(lock_);
  if (!ChannelLocked(channel)) return 0;
  // The four entries change together, so the first speaks for the channel.
  return entries_[static_cast<size_t>(channel * kEntriesPerChannel)].active ? 1 : 0;
}

int32_t qnSoundMixer::IsPlaying(int32_t channel) {
  Guard guard(lock_);
  auto plays = [](const qnSoundChannel& c) { return c.buffer && c.decoder && c.playing; };
  if (channel == -1) {
    return std::any_of(channels_.begin(), channels_.end(), [&](const auto& c) { return plays(*c); }) ? 1 : 0;
  }
  const qnSoundChannel* c = ChannelLocked(channel);
  return c && plays(*c) ? 1 : 0;
}

int32_t qnSoundMixer::SetMaxDistance(int32_t channel, float distance) {
  return WithChannel(channel, [&](qnSoundChannel& c) {
    c.maxDistance = distance;
    if (c.buffer3D) {
      c.buffer3D->SetMaxDistance(distance, pf::k3DImmediate);
      c.buffer3D->SetMinDistance(c.minDistance, pf::k3DImmediate);
    }
    return 1;
  });
}

int32_t qnSoundMixer::SetVelocity3D(int32_t channel, float x, float y, float z) {
  return WithChannel(channel, [&](qnSoundChannel& c) {
    c.velocity = {x, y, z};
    // The velocity is kept even without a 3D buffer; the 0 says only that no buffer took it.
    if (!c.buffer3D) return 0;
    c.buffer3D->SetVelocity(x, y, z, pf::k3DImmediate);
    return 1;
  });
}

int32_t qnSoundMixer::SetDopplerFactor(int32_t channel, float factor) {
  return WithChannel(channel, [&](qnSoundChannel& c) {
    c.dopplerFactor = factor;
    if (!c.listener) return 0;
    c.listener->SetDopplerFactor(factor, pf::k3DImmediate);
    return 1;
  });
}

int32_t qnSoundMixer::SetChannelGroup(int32_t channel, int32_t group) {
  Guard guard(lock_);
  if (!ChannelLocked(channel)) return 0;
  group_of_[static_cast<size_t>(channel)] = group;
  // A group seen for the first time starts at volume 100; a known one keeps its volume.
  group_volume_.try_emplace(group, 100);
  ApplyGroupScaleLocked(group);
  return 1;
}

void qnSoundMixer::ApplyGroupScaleLocked(int32_t group) {
  // With master 80 and group 50 the scale is 80 * 50 / 100 = 40. operator[] would enter a missing
  // group with volume 0, so the group has to be added before this runs.
  const int32_t scale = std::min(master_volume_ * group_volume_[group] / 100, 100);
  for (size_t i = 0; i < channels_.size(); ++i) {
    if (group_of_[i] != group) continue;
    qnSoundChannel& c = *channels_[i];
    c.volumeScale = scale;
    if (c.playing) c.SetVolume(c.volume);
  }
}

int32_t qnSoundMixer::RestoreAll() {
  Guard guard(lock_);
  if (channels_.empty()) return 0;
  for (auto& c : channels_) c->Reapply();
  return 1;
}

bool qnSoundMixer::HandleLocked(pf::Waitable* fired) {
  for (NotifyEntry& entry : entries_) {
    if (entry.event != fired) continue;
    // An unload may have got the lock between the wait and this call; the old signal is then
    // dropped.
    if (!entry.active) return false;
    entry.channel->OnNotify(entry.segment);
    handled_.fetch_add(1, std::memory_order_relaxed);
    return true;
  }
  return false;
}

void qnSoundMixer::RefillThread() {
  pf::WaitForOne(wake_, pf::kInfinite);
  wake_.Reset();
  std::vector<pf::Waitable*> watched;
  watched.reserve(kEntryCount + 1);
  while (!stop_.load()) {
    {
      Guard guard(lock_);
      watched.clear();
      for (const NotifyEntry& entry : entries_) {
        if (entry.active) watched.push_back(entry.event);
      }
    }
    watched.push_back(&wake_);
    for (;;) {
      const uint32_t which = pf::WaitForMany(watched, false, pf::kInfinite);
      // A failed wait gives no index into watched. Resting on wake_ lets a load, an unload or the
      // destructor cut the pause short.
      if (which >= watched.size()) {
        pf::WaitForOne(wake_, kFailedWaitRestMs);
        break;
      }
      Guard guard(lock_);
      pf::Waitable* fired = watched[which];
      if (fired == &wake_) {
        // Reset under the lock that loads and unloads hold while they set it, so a change is
        // either in the entries collected next or sets wake_ again.
        wake_.Reset();
        break;
      }
      HandleLocked(fired);
      // Reset even when no handler ran, or an event still set would end the next wait at once.
      static_cast<pf::Event*>(fired)->Reset();
    }
  }
}
