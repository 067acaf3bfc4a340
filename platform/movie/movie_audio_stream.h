// A movie's sound as a stream of the mixer: the decoder writes 44.1 kHz
// 16-bit stereo frames into a bounded ring, the mixer takes them as it
// renders. The movie's clock is the sound heard: while running, only the
// frames the mixer takes from the ring count, so a ring that runs dry holds
// the pictures back with the sound rather than letting them run ahead of
// it. Once no more sound is coming (its end, or a file that holds none for a
// long stretch) the player lets the silence count too, and the clock runs on
// with the mixer's time.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <vector>

#include "platform/audio/mixer_device.h"

namespace pf {

class MovieAudioStream : public MixerStream {
 public:
  static constexpr uint32_t kRate = MixerDevice::kOutputRate;

  explicit MovieAudioStream(size_t capacity_frames);

  void MixInto(float* acc, size_t frames) override;

  // Appends up to `frames` frames (interleaved stereo); the number taken,
  // less when the ring is full.
  size_t Write(const int16_t* samples, size_t frames);
  // Appends up to `frames` frames of silence; the number taken.
  size_t WriteSilence(size_t frames);
  size_t Queued() const;
  size_t Room() const;
  // Drops whatever is queued (a stop).
  void Clear();

  // Running streams play and advance the clock; a paused one is silent.
  void SetRunning(bool running);
  // Hundredths of a decibel, -10000 (silence) to 0.
  void SetVolume(int32_t hundredths);
  int32_t volume() const { return volume_.load(); }
  // Whether the silence mixed while the ring is empty moves the clock.
  void SetSilenceCounts(bool counts);
  // Frames the mixer has taken from the ring while running, and silence
  // while it counts.
  uint64_t FramesPlayed() const { return played_.load(); }
  // Where the queued sound ends on the same count: the frames played and
  // those queued, taken together while the mixer cannot move them.
  uint64_t QueuedEnd() const;

 private:
  // Appends the frames, or silence for null samples.
  size_t Append(const int16_t* samples, size_t frames);

  mutable std::mutex mutex_;
  std::vector<int16_t> ring_;  // capacity * 2 samples
  size_t capacity_;
  size_t read_ = 0;  // frame index of the oldest queued frame
  size_t queued_ = 0;
  std::atomic<bool> running_{false};
  std::atomic<bool> silence_counts_{false};
  std::atomic<int32_t> volume_{0};
  std::atomic<float> gain_{1.0f};
  std::atomic<uint64_t> played_{0};
};

}  // namespace pf
