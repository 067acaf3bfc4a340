// Test doubles of a movie's surroundings: a stream over bytes in memory, a
// sink that records each picture's centre colour, a clock the test moves and
// the time of movies moved by hand; and the pitch of a mixed tone.
#pragma once

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <vector>

#include "platform/audio/mixer_device.h"
#include "platform/movie/movie_pace.h"
#include "platform/movie/movie_types.h"

namespace qvrtest {

// Serves `bytes`; `claimed_size` larger than the bytes plays an archive entry
// shorter than its recorded size: reads past the bytes fail.
class MemoryMovieSource : public pf::MovieSource {
 public:
  explicit MemoryMovieSource(std::vector<uint8_t> bytes, int64_t claimed_size = -1)
      : bytes_(std::move(bytes)), size_(claimed_size < 0 ? static_cast<int64_t>(bytes_.size()) : claimed_size) {}
  int64_t Size() override { return size_; }
  bool SetPointer(int64_t position) override {
    if (position < 0 || position > size_) return false;
    position_ = position;
    return true;
  }
  int32_t Read(void* destination, int32_t count) override {
    if (position_ >= size_) return 0;
    const auto held = static_cast<int64_t>(bytes_.size());
    if (position_ >= held) return -1;
    const auto n = static_cast<int32_t>(std::min<int64_t>({count, held - position_, size_ - position_}));
    std::memcpy(destination, bytes_.data() + position_, static_cast<size_t>(n));
    position_ += n;
    return n;
  }
  void Lock() override { mutex_.lock(); }
  void Unlock() override { mutex_.unlock(); }

 private:
  std::vector<uint8_t> bytes_;
  int64_t size_;
  int64_t position_ = 0;
  std::recursive_mutex mutex_;
};

struct ShownPicture {
  uint32_t centre_bgra;
  int32_t width, height;
  int64_t pts_us;
};

class RecordingVideoSink : public pf::MovieVideoSink {
 public:
  RecordingVideoSink(int32_t width, int32_t height) : width_(width), height_(height) {}
  void TargetSize(int32_t* width, int32_t* height) override {
    *width = width_;
    *height = height_;
  }
  void ShowFrame(const uint8_t* pixels, int32_t width, int32_t height, int32_t pitch, int64_t pts_us) override {
    uint32_t centre = 0;
    std::memcpy(&centre, pixels + static_cast<size_t>(height / 2) * pitch + static_cast<size_t>(width / 2) * 4, 4);
    std::lock_guard<std::mutex> lock(mutex_);
    shown_.push_back({centre, width, height, pts_us});
  }
  void Hide() override {
    std::lock_guard<std::mutex> lock(mutex_);
    ++hides_;
  }
  std::vector<ShownPicture> shown() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return shown_;
  }
  int hides() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return hides_;
  }

 private:
  int32_t width_, height_;
  mutable std::mutex mutex_;
  std::vector<ShownPicture> shown_;
  int hides_ = 0;
};

class ManualMovieClock : public pf::MovieClock {
 public:
  int64_t NowMicros() override { return now_.load(); }
  void Advance(int64_t micros) { now_.fetch_add(micros); }

 private:
  std::atomic<int64_t> now_{1000000};
};

// A movie's time moved by hand, as a sound card and a clock would move it
// but only once the players that follow the pace caught up with the last
// move: what a test sees then depends on the movie's time alone, never on
// how soon a loaded machine ran the players' workers.
class HandMovedMovieTime {
 public:
  // Far beyond any stall of a loaded machine; reached only by a player that
  // never catches up.
  static constexpr std::chrono::seconds kCatchUpBound{60};

  // Either may be null: a mixer to render, a clock to move.
  HandMovedMovieTime(pf::MixerDevice* mixer, ManualMovieClock* clock) : mixer_(mixer), clock_(clock) {}
  pf::MoviePace* pace() { return &pace_; }

  // Lets the players catch up; false when one did not within the bound.
  [[nodiscard]] bool CatchUp() { return pace_.Settle(kCatchUpBound); }
  // Catches up, then moves the time on by `frames` of 44.1 kHz sound: the
  // mixer renders them (into `out` when given, 2 * frames samples) and the
  // clock moves as far. False as CatchUp, with the time left as it was.
  [[nodiscard]] bool Step(size_t frames = 441, int16_t* out = nullptr) {
    if (!CatchUp()) return false;
    if (mixer_) {
      std::vector<int16_t> discard;
      if (!out) {
        discard.resize(frames * 2);
        out = discard.data();
      }
      mixer_->Render(out, frames);
    }
    if (clock_) clock_->Advance(static_cast<int64_t>(frames) * 1000000 / pf::MixerDevice::kOutputRate);
    return true;
  }

 private:
  pf::MixerDevice* mixer_;
  ManualMovieClock* clock_;
  pf::MoviePace pace_;
};

// Whether a picture's colour is the fixture colour 0xRRGGBB, within what
// lossy coding and the colour conversions leave.
inline bool SameColour(uint32_t bgra, uint32_t rgb, int tolerance = 40) {
  for (int shift : {0, 8, 16}) {
    const int got = static_cast<int>((bgra >> shift) & 0xFF);
    const int want = static_cast<int>((rgb >> shift) & 0xFF);
    if (std::abs(got - want) > tolerance) return false;
  }
  return true;
}

// The pitch of the loud part of the left channel, by its zero crossings,
// taken over the longest loud stretch without a break of silence (a tone
// never holds exact zero for a millisecond), so that no silence mixed before,
// after or inside the sound counts.
inline double TonePitch(const std::vector<int16_t>& stereo, int16_t loud = 4000) {
  constexpr size_t kGap = 44;
  const size_t frames = stereo.size() / 2;
  size_t best_first = 0, best_last = 0;
  for (size_t i = 0; i < frames;) {
    // One stretch: from a loud sample to the last loud one before a gap.
    while (i < frames && std::abs(stereo[i * 2]) < loud) ++i;
    if (i == frames) break;
    const size_t first = i;
    size_t last = i, zeros = 0;
    for (; i < frames && zeros < kGap; ++i) {
      zeros = stereo[i * 2] == 0 ? zeros + 1 : 0;
      if (std::abs(stereo[i * 2]) >= loud) last = i;
    }
    if (last - first > best_last - best_first) {
      best_first = first;
      best_last = last;
    }
  }
  if (best_last - best_first < 4410) return 0;
  int crossings = 0;
  for (size_t i = best_first + 1; i <= best_last; ++i) {
    if ((stereo[(i - 1) * 2] < 0) != (stereo[i * 2] < 0)) ++crossings;
  }
  return crossings / 2.0 / (static_cast<double>(best_last - best_first) / 44100.0);
}

}  // namespace qvrtest
