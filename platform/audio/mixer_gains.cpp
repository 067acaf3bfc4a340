/*
 * Pure functions that turn decibel volumes, pans and 3D positions into linear gains; PanOfPosition
 * yields a pan, which PanGains can then turn into a pair of side gains.
 */
#include "platform/audio/mixer_gains.h"

#include <algorithm>
#include <cmath>

namespace pf {

float HundredthsDbToGain(int32_t hundredths) {
  if (hundredths <= kVolumeMin) return 0.0f;
  if (hundredths >= 0) return 1.0f;
  // Amplitude falls tenfold per 20 dB, or 2000 hundredths: -600 gives about 0.5.
  return static_cast<float>(std::pow(10.0, hundredths / 2000.0));
}

MixGains PanGains(int32_t pan) {
  pan = std::clamp(pan, kPanLeft, kPanRight);
  if (pan > 0) return {HundredthsDbToGain(-pan), 1.0f};
  if (pan < 0) return {1.0f, HundredthsDbToGain(pan)};
  return {1.0f, 1.0f};
}

int32_t PanOfPosition(const SoundVector& p) {
  const double distance = std::sqrt(double{p.x} * p.x + double{p.y} * p.y + double{p.z} * p.z);
  if (!(distance > 0.0)) return 0;  // at the listener, or not a number
  const double percent = std::clamp(100.0 * p.x / distance, -100.0, 100.0);
  const double kept = 100.0 - std::fabs(percent);
  // Halving the kept share costs about 10 dB. Position (3, 0, 4) is 60 percent sideways, keeps 40
  // and gives 1321. Fully sideways skips the logarithm of zero.
  const double attenuation = kept <= 0.0 ? 10000.0 : std::min(10000.0, -3322.0 * std::log10(kept / 100.0));
  const int32_t hundredths = static_cast<int32_t>(attenuation);
  return percent >= 0.0 ? hundredths : -hundredths;
}

float DistanceGain(const SoundVector& p, float min_distance, float max_distance) {
  const double distance = std::sqrt(double{p.x} * p.x + double{p.y} * p.y + double{p.z} * p.z);
  const double lo = std::max(0.0, double{min_distance});
  const double hi = std::max(lo, double{max_distance});
  if (!(distance > lo) || lo <= 0.0) return 1.0f;
  // With minimum 2 and maximum 10, a distance of 50 counts as 10 and gives 0.2.
  return static_cast<float>(lo / std::min(distance, hi));
}

}  // namespace pf
