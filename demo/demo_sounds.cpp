#include "demo/demo_sounds.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace demo {
namespace {

constexpr double kTwoPi = 2.0 * std::numbers::pi;

int16_t ToSample(double v) { return static_cast<int16_t>(std::lround(std::clamp(v, -1.0, 1.0) * 32767.0)); }

// A soft attack and release over `length` seconds, so notes start and end
// without clicks.
double Envelope(double t, double length, double attack, double release) {
  if (t < 0 || t >= length) return 0;
  if (t < attack) return t / attack;
  if (t > length - release) return (length - t) / release;
  return 1;
}

}  // namespace

std::vector<int16_t> MakeMusic() {
  // A minor pentatonic, two notes a second; every note stays below the
  // voices' pitches.
  static constexpr double kNotes[16] = {220.00, 261.63, 293.66, 329.63, 392.00, 329.63, 293.66, 261.63,
                                        220.00, 293.66, 329.63, 440.00, 392.00, 329.63, 261.63, 220.00};
  constexpr double kNoteSeconds = 0.5;
  const size_t total = static_cast<size_t>(kSoundRate * kNoteSeconds * 16);
  std::vector<int16_t> out(total);
  for (size_t i = 0; i < total; ++i) {
    const double t = static_cast<double>(i) / kSoundRate;
    const int note = static_cast<int>(t / kNoteSeconds) % 16;
    const double in_note = t - note * kNoteSeconds;
    const double melody = 0.22 * std::sin(kTwoPi * kNotes[note] * t) * Envelope(in_note, kNoteSeconds, 0.01, 0.12);
    // Whole cycles of the drone fit the eight seconds: the loop has no seam.
    const double drone = 0.14 * std::sin(kTwoPi * kMusicDroneHz * t);
    out[i] = ToSample(melody + drone);
  }
  return out;
}

std::vector<int16_t> MakeVoice(int message) {
  const double hz = kVoiceHz[message % 3];
  constexpr int kSyllables = 4;
  constexpr double kSyllableSeconds = 0.13, kGapSeconds = 0.04;
  const double length = kSyllables * (kSyllableSeconds + kGapSeconds);
  const size_t total = static_cast<size_t>(kSoundRate * length);
  std::vector<int16_t> out(total);
  for (size_t i = 0; i < total; ++i) {
    const double t = static_cast<double>(i) / kSoundRate;
    const double in_syllable = std::fmod(t, kSyllableSeconds + kGapSeconds);
    out[i] = ToSample(0.35 * std::sin(kTwoPi * hz * t) * Envelope(in_syllable, kSyllableSeconds, 0.015, 0.03));
  }
  return out;
}

}  // namespace demo
