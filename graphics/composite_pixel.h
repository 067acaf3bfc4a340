// Per-pixel compositing rules shared by the 1:1 kernels and the rotated blit.
// s is a source channel, d a destination channel (0..255); ">>" of a negative
// value is an arithmetic shift and "/" truncates toward zero, as the pictures
// the engine draws were made with exactly this arithmetic.
#pragma once

#include <array>
#include <cstdint>

namespace qn::composite {

// 65536 / w for every w a compositing weight can take (w is odd, 1..255).
struct ReciprocalTable {
  std::array<uint32_t, 512> v{};
  constexpr ReciprocalTable() {
    v[0] = 65536;
    for (uint32_t w = 1; w < 512; ++w) v[w] = 65536 / w;
  }
};
inline constexpr ReciprocalTable kReciprocal{};

// t[a] = ((a + 1) * o) >> 8; o = 255 gives t[a] = a. Opacities above 255
// act as 255: the table is kept to 8 bits and larger values would wrap.
inline uint32_t CappedOpacity(uint32_t opacity) {
  const uint32_t o = opacity & 0xFFFF;
  return o > 255 ? 255 : o;
}

struct OpacityTable {
  uint8_t t[256];
  explicit OpacityTable(uint32_t opacity) {
    const uint32_t o = CappedOpacity(opacity);
    for (uint32_t a = 0; a < 256; ++a) t[a] = uint8_t(((a + 1) * o) >> 8);
  }
};

inline int Lerp8(int d, int s, int a) { return d + ((a * (s - d)) >> 8); }

// 32 <- 32 plain alpha for one pixel; A is the opacity-scaled source alpha.
inline void Alpha32Over32(uint8_t* dp, const uint8_t* sp, uint32_t A) {
  if (A == 0) return;
  uint32_t D = dp[3];
  if (A == 255 || D == 0) {
    dp[0] = sp[0];
    dp[1] = sp[1];
    dp[2] = sp[2];
    dp[3] = sp[3];
    return;
  }
  if (D == 255) {
    for (int c = 0; c < 3; ++c) dp[c] = uint8_t(Lerp8(dp[c], sp[c], int(A)));
    return;
  }
  uint32_t C = ((256 - A) * D) >> 8;
  uint32_t E = ((256 - D) * A) >> 8;
  uint32_t F = (D * A) / 256;
  uint32_t W = (C + E + F) | 1;
  uint32_t r = kReciprocal.v[W];
  for (int c = 0; c < 3; ++c) dp[c] = uint8_t((r * (dp[c] * C + sp[c] * (E + F))) >> 16);
  dp[3] = uint8_t(W);
}

// Blend modes 1..5 for one channel; kMode 0 picks the mode at run time.
template <uint32_t kMode = 0>
inline uint32_t BlendChannel(uint32_t mode, uint32_t s, uint32_t d) {
  switch (kMode ? kMode : mode) {
    case 1: {
      uint32_t v = s + d;
      return v > 255 ? 255 : v;
    }
    case 2: return (d * (s + 1)) >> 8;
    case 3: return s + d - ((d * (s + 1)) >> 8);
    case 4:
      if (s < 128) return (d * (s + 1)) >> 8;
      return (s + d - ((d * (s + 1)) >> 8)) * 2 - 255;
    case 5: {
      if (d == 255) return 255;
      uint32_t v = s * 255 / (255 - d);
      return v > 255 ? 255 : v;
    }
    default: return d;
  }
}

// 32 <- 32 with a blend mode for one pixel: s is the source colour
// (interpolated in the rotated blit), A the opacity-scaled source alpha.
template <uint32_t kMode = 0>
inline void BlendMode32Over32(uint8_t* dp, const uint8_t* s, uint32_t A, uint32_t mode) {
  if (A == 0) return;
  uint32_t D = dp[3];
  uint32_t U = ((256 - D) * A) >> 8;
  uint32_t V = ((256 - A) * D) >> 8;
  uint32_t S = (D * A) >> 8;
  uint32_t W = (U + V + S) | 1;
  uint32_t r = kReciprocal.v[W];
  for (int c = 0; c < 3; ++c) {
    uint32_t d = dp[c];
    uint32_t m = BlendChannel<kMode>(mode, s[c], d);
    dp[c] = uint8_t(((s[c] * U + d * V + m * S) * r) >> 16);
  }
  dp[3] = uint8_t(W);
}

template <uint32_t kMode = 0>
inline void BlendMode24Over32(uint8_t* dp, const uint8_t* s, uint32_t A, uint32_t mode) {
  if (A == 0) return;
  for (int c = 0; c < 3; ++c) {
    uint32_t d = dp[c];
    uint32_t m = BlendChannel<kMode>(mode, s[c], d);
    dp[c] = uint8_t((d * (256 - A) + m * A) >> 8);
  }
}

// A 4444 pixel's nibble widened to 8 bits.
inline uint32_t Widen4(uint32_t nibble) { return nibble * 17; }

// The opacity-scaled alpha of OpacityTable, ((a + 1) * o) >> 8 for o <= 255.
inline uint32_t ScaledAlpha(uint32_t a, uint32_t capped_opacity) { return ((a + 1) * capped_opacity) >> 8; }

// The widened result r of a 4444 channel is cut to 0..255 before it is stored
// as r >> 4: with an opacity below 255 the divisor X is scaled down while the
// numerator keeps the full source alpha, and r would carry into the next nibble.
inline uint32_t StoreNibble(int r) { return uint32_t(r < 0 ? 0 : r > 255 ? 255 : r) >> 4; }

// 32 over 4444 for one pixel (dp: the two bytes of the 4444 pixel).
inline void Alpha32Over4444(uint8_t* dp, const uint8_t* sp, uint32_t capped_opacity) {
  const int S = sp[3];
  const int D8 = int(Widen4(dp[1] >> 4));
  const int Y = S + D8 - (S * D8) / 256;
  const int X = int(ScaledAlpha(uint32_t(Y < 255 ? Y : 255), capped_opacity));
  if (X == 0) return;
  int b = int(Widen4(dp[0] & 15)), g = int(Widen4(dp[0] >> 4)), r = int(Widen4(dp[1] & 15));
  b = b + ((sp[0] - b) * S) / X;
  g = g + ((sp[1] - g) * S) / X;
  r = r + ((sp[2] - r) * S) / X;
  dp[0] = uint8_t(StoreNibble(g) << 4 | StoreNibble(b));
  dp[1] = uint8_t((uint32_t(X) >> 4) << 4 | StoreNibble(r));
}

}  // namespace qn::composite
