// The engine's side of sound output: the output device with its primary and
// silence buffers, the 32 channels, and the refill thread that keeps
// streaming channels fed.
//
// Each channel has four notification entries (one per ring segment). The
// refill thread sleeps in one wait on the events of every active entry and
// the wake event; when a segment event fires it runs the channel's handler
// under the mixer lock. Loads and unloads change the entries and set the
// wake event, after which the thread collects the events anew. All 128
// entries are watched, so every loaded channel is fed however many stream.
//
// Threads and locks: the game thread loads, unloads and sets; the refill
// thread runs handlers; the user-interface thread restores. Every one of
// them holds the mixer lock while it touches a channel, so a channel is
// never changed by two threads at once. Lock order: engine lock, mixer lock,
// a channel's notification lock, its buffer lock.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <thread>
#include <vector>

#include "platform/audio/audio_output.h"
#include "platform/audio/mixer_device.h"
#include "platform/os/sync.h"
#include "platform/ui/ui_types.h"
#include "sound/sound_channel.h"

class qnSoundMixer {
 public:
  static constexpr int32_t kChannelCount = 32;
  static constexpr int32_t kEntriesPerChannel = qnSoundChannel::kSegmentCount;
  static constexpr int32_t kEntryCount = kChannelCount * kEntriesPerChannel;

  // Start's results.
  static constexpr int32_t kStartOk = 0;
  static constexpr int32_t kStartAllocated = 2;  // the device belongs to another program
  static constexpr int32_t kStartNoDriver = 3;
  static constexpr int32_t kStartFailed = 4;

  // Starts the refill thread, which waits for Start to finish.
  qnSoundMixer(pf::HWND window, pf::AudioBackend backend);
  // Ends the refill thread, then releases the channels and the output.
  ~qnSoundMixer();
  qnSoundMixer(const qnSoundMixer&) = delete;
  qnSoundMixer& operator=(const qnSoundMixer&) = delete;

  int32_t Start();

  // Unloads first; 1 when the file was loaded. `flags` are the channel's
  // load flags.
  int32_t Load(int32_t channel, const char* name, uint32_t flags);
  int32_t Unload(int32_t channel);
  int32_t IsLoaded(int32_t channel);
  // Channel -1: 1 when any channel plays.
  int32_t IsPlaying(int32_t channel);
  int32_t SetMaxDistance(int32_t channel, float distance);
  int32_t SetVelocity3D(int32_t channel, float x, float y, float z);
  int32_t SetDopplerFactor(int32_t channel, float factor);
  int32_t SetChannelGroup(int32_t channel, int32_t group);
  // Sends every channel's settings to its buffer again.
  int32_t RestoreAll();

  // Runs fn(channel) under the mixer lock and answers its result; 0 for a
  // channel outside 0-31 or before Start.
  template <typename Fn>
  int32_t WithChannel(int32_t channel, Fn&& fn) {
    std::lock_guard<pf::CriticalSection> guard(lock_);
    qnSoundChannel* c = ChannelLocked(channel);
    return c ? fn(*c) : 0;
  }

  // The output device (null before Start); tests render through it.
  pf::MixerDevice* output() { return device_.get(); }
  // Segment notifications the refill thread has handled (for tests).
  uint64_t NotificationsHandled() const { return handled_.load(std::memory_order_relaxed); }

 private:
  struct NotifyEntry {
    pf::Event* event = nullptr;
    qnSoundChannel* channel = nullptr;
    int32_t segment = 0;
    bool active = false;
    int32_t number = 0;  // the channel's number
  };

  qnSoundChannel* ChannelLocked(int32_t channel) const;
  void SetEntriesActiveLocked(int32_t channel, bool active);
  void ApplyGroupScaleLocked(int32_t group);
  void RefillThread();
  // The handler of the entry whose event `fired` is; false when none is
  // active with it.
  bool HandleLocked(pf::Waitable* fired);

  pf::HWND window_;
  pf::AudioBackend backend_;
  std::unique_ptr<pf::MixerDevice> device_;
  std::unique_ptr<pf::MixerBuffer> primary_;
  std::unique_ptr<pf::MixerBuffer> silence_;
  pf::Event wake_{true, false};
  std::atomic<int32_t> stop_{0};
  std::atomic<uint64_t> handled_{0};
  std::vector<NotifyEntry> entries_;
  std::vector<std::unique_ptr<qnSoundChannel>> channels_;
  int32_t volume_max_ = pf::kVolumeMax;
  int32_t volume_min_ = pf::kVolumeMin;
  pf::CriticalSection lock_;
  int32_t master_volume_ = 100;
  std::array<int32_t, kChannelCount> group_of_{};
  std::map<int32_t, int32_t> group_volume_{{0, 100}};
  std::thread thread_;  // last: started when everything above exists
};
