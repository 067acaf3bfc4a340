// The sound output device: a software mixer of secondary buffers into one
// 44.1 kHz 16-bit stereo stream.
//
// A buffer is a ring of PCM bytes with a play cursor. Callers write into it
// through Lock/Unlock; the mixer reads it when the output asks for samples,
// advancing the cursor, raising the buffer's notification events as the
// cursor passes their offsets, and stopping a one-shot buffer at its end.
// Buffers are never lost: Restore always succeeds.
//
// Threads: every call may come from any thread. One mutex of the device
// guards all buffer state; the output's render call takes it for a few
// hundred frames at a time and never waits for anything else. Lock hands out
// a private copy of the region, and Unlock copies it back under the mutex, so
// a caller may decode into locked memory for as long as it likes.
//
// Destroy every buffer before its device.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <span>
#include <string>
#include <vector>

#include "platform/audio/sound_types.h"

namespace pf {

class AudioOutput;
class MixerBuffer;
class MixerDevice;

// The 3D controls of a buffer made with kBufferCtrl3D (mono only).
class Mixer3DBuffer {
 public:
  SoundResult SetPosition(float x, float y, float z, uint32_t apply);
  SoundResult SetVelocity(float x, float y, float z, uint32_t apply);
  SoundResult SetMinDistance(float distance, uint32_t apply);
  SoundResult SetMaxDistance(float distance, uint32_t apply);
  SoundVector GetPosition() const;
  SoundVector GetVelocity() const;
  float GetMinDistance() const;
  float GetMaxDistance() const;

 private:
  friend class MixerBuffer;
  friend class MixerDevice;
  friend class MixerListener;
  struct Values {
    SoundVector position;
    SoundVector velocity;  // kept and reported; pitch does not follow it
    float min_distance = 1.0f;
    float max_distance = 1e9f;
  };
  explicit Mixer3DBuffer(MixerBuffer* owner) : owner_(owner) {}
  template <typename Change>
  SoundResult Apply(uint32_t apply, Change change);

  MixerBuffer* owner_;
  Values current_;
  Values pending_;
  bool has_pending_ = false;
};

// The listener: at the origin, facing +z, +x to its right. Distance and
// Doppler factors are kept and reported; neither changes the mix.
class MixerListener {
 public:
  SoundResult SetDistanceFactor(float factor, uint32_t apply);
  SoundResult SetDopplerFactor(float factor, uint32_t apply);
  float GetDistanceFactor() const;
  float GetDopplerFactor() const;
  // Applies every deferred setting of the listener and of all 3D buffers.
  SoundResult CommitDeferredSettings();

 private:
  friend class MixerDevice;
  explicit MixerListener(MixerDevice* device) : device_(device) {}
  MixerDevice* device_;
  float distance_factor_ = 1.0f, doppler_factor_ = 1.0f;
  float pending_distance_factor_ = 1.0f, pending_doppler_factor_ = 1.0f;
  bool has_pending_ = false;
};

class MixerBuffer {
 public:
  ~MixerBuffer();
  MixerBuffer(const MixerBuffer&) = delete;
  MixerBuffer& operator=(const MixerBuffer&) = delete;

  // Hands out the region [offset, offset + bytes) of the ring: (p1, n1) up to
  // the end of the buffer and (p2, n2) from its start when the region wraps
  // (else null and 0). kLockFromWriteCursor starts at the write cursor,
  // kLockEntireBuffer takes the whole buffer. One lock at a time.
  SoundResult Lock(uint32_t offset, uint32_t bytes, void** p1, uint32_t* n1, void** p2, uint32_t* n2, uint32_t flags);
  // Commits the first n1 and n2 bytes of the two parts written.
  SoundResult Unlock(void* p1, uint32_t n1, void* p2, uint32_t n2);

  // The play cursor (bytes consumed) and the write cursor, the first byte
  // that is safe to write: a short lead ahead of the play cursor while
  // playing, the play cursor itself while stopped.
  SoundResult GetCurrentPosition(uint32_t* play, uint32_t* write) const;
  SoundResult SetCurrentPosition(uint32_t offset);
  // kPlayLooping plays the ring endlessly; without it the buffer stops at its
  // end with the cursor back at 0.
  SoundResult Play(uint32_t reserved, uint32_t priority, uint32_t flags);
  // Stops with the cursor kept.
  SoundResult Stop();
  SoundResult GetStatus(uint32_t* status) const;
  SoundResult Restore() { return kSoundOk; }

  // Events set each time the play cursor passes an offset, in cursor order,
  // once per pass. Only while stopped; an empty list removes them all.
  SoundResult SetNotificationPositions(std::span<const NotifyPosition> positions);

  SoundResult SetVolume(int32_t hundredths);
  SoundResult GetVolume(int32_t* hundredths) const;
  SoundResult SetPan(int32_t pan);
  SoundResult GetPan(int32_t* pan) const;
  // kFrequencyOriginal returns to the format's rate.
  SoundResult SetFrequency(uint32_t hz);
  SoundResult GetFrequency(uint32_t* hz) const;

  // The primary buffer's format: the mix is always 44.1 kHz 16-bit stereo,
  // converted by the output; the format is checked and kept.
  SoundResult SetFormat(const WaveFormat& format);
  SoundResult GetFormat(WaveFormat* format) const;

  // The 3D controls; null unless the buffer was made with kBufferCtrl3D.
  Mixer3DBuffer* Query3D() { return three_d_.get(); }

  uint32_t flags() const { return flags_; }
  uint32_t size() const { return static_cast<uint32_t>(data_.size()); }
  // Notification events raised since the buffer was made (for tests).
  uint64_t NotificationsRaised() const;

 private:
  friend class MixerDevice;
  friend class Mixer3DBuffer;
  friend class MixerListener;
  MixerBuffer(MixerDevice* device, uint32_t flags, const WaveFormat& format);

  // Caller holds the device mutex.
  uint32_t PlayOffsetLocked() const;
  uint32_t WriteLeadLocked() const;
  // Adds this buffer's next `count` output frames to acc and appends the
  // events whose offsets the cursor passes to `raised`.
  void MixLocked(float* acc, size_t count, bool focused, std::vector<Event*>& raised);
  void RaiseBetweenLocked(uint32_t first_frame, uint32_t end_frame, std::vector<Event*>& raised);

  MixerDevice* device_;
  const uint32_t flags_;
  const bool primary_;
  WaveFormat format_;
  std::vector<uint8_t> data_;
  uint32_t frames_ = 0;    // whole frames of data_
  uint64_t position_ = 0;  // 32.32 fixed point in frames
  bool playing_ = false;
  bool looping_ = false;
  int32_t volume_ = 0;
  int32_t pan_ = 0;
  uint32_t frequency_ = 0;              // 0: the format's rate
  std::vector<NotifyPosition> notify_;  // by offset
  uint64_t notifications_raised_ = 0;
  std::vector<uint8_t> staging_;
  bool locked_ = false;
  uint32_t lock_offset_ = 0, lock_n1_ = 0, lock_n2_ = 0;
  std::unique_ptr<Mixer3DBuffer> three_d_;
};

// A source the mixer pulls from as it renders, beside its buffers: a movie's
// sound, which is no channel of the engine. Called on the output's thread
// under the device's mutex, so it must never wait.
class MixerStream {
 public:
  virtual ~MixerStream() = default;
  // Adds the next `frames` 44.1 kHz stereo frames into acc (2 * frames
  // samples on the 16-bit scale); silence is simply nothing added.
  virtual void MixInto(float* acc, size_t frames) = 0;
};

class MixerDevice {
 public:
  // The output rate and the largest number of frames mixed at once.
  static constexpr uint32_t kOutputRate = 44100;
  static constexpr size_t kStepFrames = 256;
  // Most frames a capture keeps (ten minutes); later output is dropped.
  static constexpr size_t kCaptureMaxFrames = size_t{kOutputRate} * 600;

  // A device without an output: nothing renders until Render is called.
  MixerDevice();
  ~MixerDevice();
  MixerDevice(const MixerDevice&) = delete;
  MixerDevice& operator=(const MixerDevice&) = delete;

  // kCoopNormal or kCoopPriority; the window is kept as the owner.
  SoundResult SetCooperativeLevel(uintptr_t window, uint32_t level);
  // Checks the description and makes a buffer: the primary buffer with
  // kBufferPrimary (no bytes, no format), else a secondary buffer of PCM,
  // 1-2 channels of 8 or 16 bits, kBufferSizeMin..kBufferSizeMax bytes, 3D
  // only for mono and not with a pan control. Its content starts as silence.
  SoundResult CreateSoundBuffer(const BufferDesc& desc, std::unique_ptr<MixerBuffer>* out);
  MixerListener* Listener() { return &listener_; }

  // Whether the owner window has the input focus. Without it, buffers with
  // neither kBufferStickyFocus nor kBufferGlobalFocus are silent; their
  // cursors run on.
  void SetFocus(bool focused);

  // Mixes `frames` stereo frames into out (2 * frames samples) and advances
  // every playing buffer. The output calls this; tests may call it too.
  void Render(int16_t* out, size_t frames);

  // While on, everything rendered is also kept for TakeCaptured.
  void SetCapture(bool on);
  std::vector<int16_t> TakeCaptured();
  // Captures from now on and writes the capture to a WAV file when the
  // device is destroyed.
  void DumpCaptureOnDestruction(const std::string& path);

  // A stream mixed from the next render on. Once RemoveStream returns, the
  // stream is not called again and may be destroyed. Remove every stream
  // before the device goes.
  void AddStream(MixerStream* stream);
  void RemoveStream(MixerStream* stream);

  // Starts feeding an output; the device renders for it until destroyed.
  void AttachOutput(std::unique_ptr<AudioOutput> output);
  bool HasOutput() const { return output_ != nullptr; }

 private:
  friend class MixerBuffer;
  friend class Mixer3DBuffer;
  friend class MixerListener;

  mutable std::mutex mutex_;
  std::vector<MixerBuffer*> buffers_;  // every secondary buffer, in creation order
  std::vector<MixerStream*> streams_;
  bool focused_ = true;
  uintptr_t window_ = 0;
  uint32_t level_ = 0;
  WaveFormat primary_format_;
  MixerListener listener_{this};
  bool capture_ = false;
  std::vector<int16_t> captured_;
  std::string dump_path_;
  std::vector<Event*> raised_;           // reused by Render
  std::unique_ptr<AudioOutput> output_;  // last member: stopped first
};

}  // namespace pf
