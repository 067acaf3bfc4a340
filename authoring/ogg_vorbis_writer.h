// Ogg Vorbis files encoded from 16-bit samples, for the demo's music and the
// tests' fixtures.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace qvrauthor {

// Encodes interleaved samples at a variable bit rate (quality -0.1 .. 1.0).
// Empty on an encoder failure (a rate or channel count it does not take).
std::string EncodeOggVorbis(const std::vector<int16_t>& interleaved, int channels, long rate, float quality = 0.4f);

}  // namespace qvrauthor
