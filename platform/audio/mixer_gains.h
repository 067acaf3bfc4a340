// How volumes, pans and 3D positions become the two gains the mixing kernel
// applies. Volumes and pans are in hundredths of a decibel of attenuation.
#pragma once

#include <cstdint>

#include "platform/audio/mix_kernel.h"
#include "platform/audio/sound_types.h"

namespace pf {

// 10^(hundredths / 2000): 0 gives 1 and -10000 (or less) gives exactly 0.
float HundredthsDbToGain(int32_t hundredths);

// A positive pan attenuates the left side by that many hundredths of a
// decibel, a negative one the right side; -10000 and 10000 silence a side.
MixGains PanGains(int32_t pan);

// The pan a 3D position gives relative to a listener at the origin facing +z
// with +x to its right: the sideways share of the direction in percent,
// turned into hundredths of a decibel on the same logarithmic curve as the
// engine's own pans, so that a position on the unit half-circle sounds like
// the pan it was made from.
int32_t PanOfPosition(const SoundVector& position);

// Attenuation by distance: 1 up to the minimum distance, then minimum /
// distance, no further than at the maximum distance.
float DistanceGain(const SoundVector& position, float min_distance, float max_distance);

}  // namespace pf
