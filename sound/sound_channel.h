// One of the mixer's 32 playback channels: a decoder and a buffer on the
// output device. A sound is loaded whole into a buffer of its own size
// (static) or streamed through a ring of four half-second segments that the
// refill thread tops up each time the play cursor leaves one (the four
// events say which). The channel also loops, sets volume on a logarithmic
// curve, pans, and places mono sounds in 3D.
//
// Threads: the game thread loads, plays, stops, pauses and sets; the refill
// thread calls OnNotify; Reapply may come from the user-interface thread.
// Locks are always taken notification lock first, then buffer lock.
#pragma once

#include <cstdint>
#include <memory>

#include "platform/audio/mixer_device.h"
#include "platform/os/sync.h"
#include "sound/wl_base.h"

class qnSoundChannel {
 public:
  // Load flags.
  static constexpr uint32_t kLoadStatic = 0x1;
  static constexpr uint32_t kLoadStream = 0x2;
  static constexpr uint32_t kLoad3D = 0x10;      // 3D buffers for mono sounds
  static constexpr uint32_t kLoadSticky = 0x20;  // keep sounding without the focus
  static constexpr int kSegmentCount = 4;
  // A sound larger than this is streamed even when loaded whole: the length
  // comes from the file's header, and a whole-sound buffer of it would hold
  // the entire sound in memory twice over while it is written.
  static constexpr int64_t kStaticMaxBytes = int64_t{16} << 20;
  // Most times one refill run goes back to the loop start: a loop shorter
  // than the run repeats until the run is full, up to this many times.
  static constexpr int kMostWrapsPerRun = 1024;

  explicit qnSoundChannel(pf::MixerDevice* device);
  ~qnSoundChannel();
  qnSoundChannel(const qnSoundChannel&) = delete;
  qnSoundChannel& operator=(const qnSoundChannel&) = delete;

  int32_t Load(const char* name, uint32_t flags);
  // Loop positions are sample frames; loop end -1 is the end of the sound.
  int32_t Play(int32_t loopCount, int64_t loopStart, int64_t loopEnd);
  // Stops and rewinds to the start.
  int32_t Stop();
  // Stops where it is; a later Play resumes there.
  int32_t Pause();
  int32_t SetVolume(int32_t percent);
  int32_t SetPan(int32_t pan);
  int32_t SetPosition3D(float x, float y, float z);
  int32_t Reapply();
  // The refill thread's handler for the event of `segment`.
  int32_t OnNotify(int32_t segment);
  // Releases the buffer and destroys the decoder (the mixer's unload).
  void Unload();

  int32_t PercentToHundredthsDb(int32_t percent) const;
  static pf::SoundVector PanToPosition(int32_t pan);

  pf::MixerDevice* device;
  std::unique_ptr<pf::MixerBuffer> buffer;
  pf::Mixer3DBuffer* buffer3D = nullptr;
  pf::MixerListener* listener = nullptr;
  pf::BufferDesc description;
  pf::CriticalSection notificationLock;
  pf::CriticalSection bufferLock;
  pf::WaveFormat format;
  std::unique_ptr<qnWLBase> decoder;
  uint32_t bufferFlags = 0;
  pf::Event events[kSegmentCount] = {pf::Event(true), pf::Event(true), pf::Event(true), pf::Event(true)};
  uint32_t segmentStart[kSegmentCount] = {};
  uint32_t segmentSize[kSegmentCount] = {};
  pf::NotifyPosition notifyPositions[kSegmentCount] = {};
  int32_t notifyCount = 0;
  int32_t endSegment = -1;
  int32_t nextSegment = 0;
  int32_t loopCount = 0;
  int32_t volume = 100;
  int32_t volumeMax = pf::kVolumeMax;
  int32_t volumeMin = pf::kVolumeMin;
  int32_t pan = 0;
  int32_t playing = 0;
  float maxDistance = 100.0f;
  float minDistance = 100.0f;
  pf::SoundVector position;
  pf::SoundVector velocity;
  float dopplerFactor = 1.0f;
  int64_t loopStart = 0;
  int32_t volumeScale = 100;
  int32_t playCount = 0;

 private:
  int32_t CreateBuffer(uint32_t flags);
  void ReleaseBuffer();
  // Decodes into [offset, offset + bytes) of the ring (0 bytes: all of it)
  // and fills what the decoder leaves with silence; the bytes decoded.
  int64_t Refill(uint32_t offset, uint32_t bytes);
  // Refill of a run of segments, going back to the loop start as often as
  // the loop count allows while the decoder runs dry.
  int64_t RefillRun(uint32_t offset, uint32_t bytes);
  void Clear();
  void RestoreIfLost();
  void SetBufferPosition(uint32_t offset);
  bool IsStatic() const { return notifyCount == 1; }
  uint8_t SilenceByte() const { return format.bits_per_sample == 8 ? 0x80 : 0x00; }

  // The ring holds the sound from its start and has not played since.
  bool fromStart_ = false;
};
