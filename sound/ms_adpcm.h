// The Microsoft ADPCM sample rule: 4-bit codes predicted from the two
// previous samples of a channel with a coefficient pair, scaled by an
// adaptive step. Shared by the decoder and by tests that encode.
#pragma once

#include <array>
#include <cstdint>

namespace qn {

inline constexpr std::array<int32_t, 16> kMsAdpcmAdapt = {230, 230, 230, 230, 307, 409, 512, 614,
                                                          768, 614, 512, 409, 307, 230, 230, 230};
// The step never falls below this.
inline constexpr int32_t kMsAdpcmMinDelta = 16;
// Bytes of a block's header per channel: predictor index, delta, sample1, sample2.
inline constexpr uint32_t kMsAdpcmHeaderPerChannel = 7;

struct MsAdpcmChannel {
  int32_t coef1 = 0, coef2 = 0;
  int32_t delta = kMsAdpcmMinDelta;
  int32_t sample1 = 0, sample2 = 0;
};

// Decodes one 4-bit code (0..15) and advances the channel. The prediction
// divides by 256 truncating toward zero. The step is kept below 2^31 so a
// run of large codes in a damaged file cannot overflow it.
inline int16_t DecodeMsAdpcmNibble(MsAdpcmChannel& c, uint32_t nibble) {
  nibble &= 0xF;
  const int32_t signed_code = nibble >= 8 ? static_cast<int32_t>(nibble) - 16 : static_cast<int32_t>(nibble);
  const int32_t predicted = (c.sample1 * c.coef1 + c.sample2 * c.coef2) / 256;
  int64_t value = int64_t{predicted} + int64_t{c.delta} * signed_code;
  value = value < -32768 ? -32768 : (value > 32767 ? 32767 : value);
  int64_t delta = int64_t{c.delta} * kMsAdpcmAdapt[nibble] / 256;
  delta = delta < kMsAdpcmMinDelta ? kMsAdpcmMinDelta : (delta > INT32_MAX ? INT32_MAX : delta);
  c.delta = static_cast<int32_t>(delta);
  c.sample2 = c.sample1;
  c.sample1 = static_cast<int32_t>(value);
  return static_cast<int16_t>(value);
}

}  // namespace qn
