/*
 * Passes 16-bit stereo frames from a writer to the mixer through a bounded ring, and counts the
 * frames that make up the movie's clock. Append fills the ring behind the queued frames and
 * MixInto adds the oldest ones, scaled by the gain, onto what the accumulator already holds. One
 * mutex guards the ring and its indices, while the switches and the gain are atomics set without
 * it.
 */
#include "platform/movie/movie_audio_stream.h"

#include <algorithm>

#include "platform/audio/mixer_gains.h"

namespace pf {

MovieAudioStream::MovieAudioStream(size_t capacity_frames)
    : ring_(std::max<size_t>(capacity_frames, 1) * 2), capacity_(std::max<size_t>(capacity_frames, 1)) {}

void MovieAudioStream::MixInto(float* acc, size_t frames) {
  if (!running_.load()) return;
  const float gain = gain_.load();
  std::lock_guard<std::mutex> lock(mutex_);
  const size_t take = std::min(frames, queued_);
  // With 1024 frames asked and 300 queued the clock moves by 300, or by 1024 while silence counts.
  // Counting under the lock keeps QueuedEnd from seeing frames both played and queued.
  played_.fetch_add(silence_counts_.load() ? frames : take);
  for (size_t i = 0; i < take; ++i) {
    const size_t at = ((read_ + i) % capacity_) * 2;
    acc[i * 2] += static_cast<float>(ring_[at]) * gain;
    acc[i * 2 + 1] += static_cast<float>(ring_[at + 1]) * gain;
  }
  read_ = (read_ + take) % capacity_;
  queued_ -= take;
}

size_t MovieAudioStream::Write(const int16_t* samples, size_t frames) { return Append(samples, frames); }

size_t MovieAudioStream::WriteSilence(size_t frames) { return Append(nullptr, frames); }

size_t MovieAudioStream::Append(const int16_t* samples, size_t frames) {
  std::lock_guard<std::mutex> lock(mutex_);
  const size_t take = std::min(frames, capacity_ - queued_);
  // The first free frame: capacity 8, read 6 and 3 queued give 1.
  size_t at = (read_ + queued_) % capacity_;
  for (size_t i = 0; i < take; ++i) {
    ring_[at * 2] = samples ? samples[i * 2] : 0;
    ring_[at * 2 + 1] = samples ? samples[i * 2 + 1] : 0;
    at = at + 1 == capacity_ ? 0 : at + 1;
  }
  queued_ += take;
  return take;
}

uint64_t MovieAudioStream::QueuedEnd() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return played_.load() + queued_;
}

size_t MovieAudioStream::Queued() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return queued_;
}

size_t MovieAudioStream::Room() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return capacity_ - queued_;
}

// The count of played frames stays, so the clock does not jump back.
void MovieAudioStream::Clear() {
  std::lock_guard<std::mutex> lock(mutex_);
  read_ = 0;
  queued_ = 0;
}

void MovieAudioStream::SetRunning(bool running) { running_.store(running); }

void MovieAudioStream::SetSilenceCounts(bool counts) { silence_counts_.store(counts); }

void MovieAudioStream::SetVolume(int32_t hundredths) {
  hundredths = std::clamp(hundredths, -10000, 0);
  volume_.store(hundredths);
  gain_.store(HundredthsDbToGain(hundredths));
}

}  // namespace pf
