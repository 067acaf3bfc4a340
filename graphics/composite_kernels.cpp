// Compositing kernels: alpha for every pair of depths, the five blend modes
// for 32-bit sources, and the alpha mask.
#include <algorithm>

#include "graphics/blit_convert.h"
#include "graphics/blit_rows.h"
#include "graphics/composite_pixel.h"
#include "graphics/composite_rows.h"

namespace qn::blit {
namespace {

using composite::Lerp8;
using composite::OpacityTable;
using composite::Widen4;

// The opacity is capped and the row kernel chosen once per call; the row kernel scales each source
// alpha by the opacity itself.
int Alpha32Over32(const qnBlitRequest& q) {
  const uint32_t opacity = composite::CappedOpacity(q.opacity);
  const AlphaRowFn row = BestAlpha32Over32RowKernel();
  return ForEachRow(q, [&](uint8_t* d, const uint8_t* s, int32_t w, uint32_t) { row(d, s, w, opacity); });
}

// A 24-bit destination counts as opaque, so each colour is a plain lerp by the opacity-scaled
// source alpha.
int Alpha32Over24(const qnBlitRequest& q) {
  OpacityTable t(q.opacity);
  return ForEachRow(q, [&t](uint8_t* d, const uint8_t* s, int32_t w, uint32_t) {
    for (int32_t x = 0; x < w; ++x, d += 3, s += 4) {
      int A = t.t[s[3]];
      if (A == 0) continue;
      // The lerp cannot reach the source at full alpha: d = 0, s = 255 gives (255 * 255) >> 8 =
      // 254, hence the copy.
      if (A == 255) {
        d[0] = s[0];
        d[1] = s[1];
        d[2] = s[2];
        continue;
      }
      for (int c = 0; c < 3; ++c) d[c] = uint8_t(Lerp8(d[c], s[c], A));
    }
  });
}

// No per-source-alpha table serves here: the row kernel applies the opacity to the combined source
// and destination alpha.
int Alpha32Over4444(const qnBlitRequest& q) {
  const uint32_t opacity = composite::CappedOpacity(q.opacity);
  const AlphaRowFn row = BestAlpha32Over4444RowKernel();
  return ForEachRow(q, [&](uint8_t* d, const uint8_t* s, int32_t w, uint32_t) { row(d, s, w, opacity); });
}

// The request's opacity is not read; the pixel's own alpha nibble is the whole weight.
int Alpha4444Over32(const qnBlitRequest& q) {
  return ForEachRow(q, [](uint8_t* d, const uint8_t* s, int32_t w, uint32_t) {
    for (int32_t x = 0; x < w; ++x, d += 4, s += 2) {
      int F = int(Widen4(s[1] >> 4));
      int E = d[3];
      // Combined alpha. The cap matters: F = 136 over E = 255 gives 391 - 135 = 256, which would
      // be stored as 0.
      int G = std::min(E + F - (E * F) / 256, 255);
      // G is 0 only when both alphas are, so this also guards the division below.
      if (G == 0) continue;
      int sc[3] = {int(Widen4(s[0] & 15)), int(Widen4(s[0] >> 4)), int(Widen4(s[1] & 15))};
      // G is never below F, so the result stays between the old colour and the source; over a
      // clear destination G equals F and the source colour replaces it.
      for (int c = 0; c < 3; ++c) d[c] = uint8_t(d[c] + ((sc[c] - d[c]) * F) / G);
      d[3] = uint8_t(G);
    }
  });
}

int Alpha4444Over24(const qnBlitRequest& q) {
  return ForEachRow(q, [](uint8_t* d, const uint8_t* s, int32_t w, uint32_t) {
    for (int32_t x = 0; x < w; ++x, d += 3, s += 2) {
      int a = int(Widen4(s[1] >> 4));
      if (a == 0) continue;
      int sc[3] = {int(Widen4(s[0] & 15)), int(Widen4(s[0] >> 4)), int(Widen4(s[1] & 15))};
      if (a == 255) {
        for (int c = 0; c < 3; ++c) d[c] = uint8_t(sc[c]);
        continue;
      }
      for (int c = 0; c < 3; ++c) d[c] = uint8_t(d[c] + (((sc[c] - d[c]) * a) >> 8));
    }
  });
}

// Both pixels are widened to 8 bits, blended as in Alpha4444Over32 and cut back to nibbles.
int Alpha4444Over4444(const qnBlitRequest& q) {
  return ForEachRow(q, [](uint8_t* d, const uint8_t* s, int32_t w, uint32_t) {
    for (int32_t x = 0; x < w; ++x, d += 2, s += 2) {
      int f = int(Widen4(d[1] >> 4));
      int g = int(Widen4(s[1] >> 4));
      int h = std::min(f + g - (f * g) / 256, 255);
      if (h == 0) continue;
      // All three colours are unpacked before the stores, since two channels share each byte.
      int dc[3] = {int(Widen4(d[0] & 15)), int(Widen4(d[0] >> 4)), int(Widen4(d[1] & 15))};
      int sc[3] = {int(Widen4(s[0] & 15)), int(Widen4(s[0] >> 4)), int(Widen4(s[1] & 15))};
      uint32_t r[3];
      for (int c = 0; c < 3; ++c) r[c] = composite::StoreNibble(dc[c] + ((sc[c] - dc[c]) * g) / h);
      d[0] = uint8_t(r[1] << 4 | r[0]);
      d[1] = uint8_t((uint32_t(h) >> 4) << 4 | r[2]);
    }
  });
}

// One kernel per mode, so the mode's arithmetic is chosen once per call.
template <uint32_t kMode>
int BlendModeOver32(const qnBlitRequest& q) {
  // The table holds the opacity-scaled alpha for each source alpha, built once per call.
  OpacityTable t(q.opacity);
  return ForEachRow(q, [&t](uint8_t* d, const uint8_t* s, int32_t w, uint32_t) {
    for (int32_t x = 0; x < w; ++x, d += 4, s += 4) composite::BlendMode32Over32<kMode>(d, s, t.t[s[3]], kMode);
  });
}

// With no destination alpha, the blended colour is weighted by the scaled source alpha alone.
template <uint32_t kMode>
int BlendModeOver24(const qnBlitRequest& q) {
  OpacityTable t(q.opacity);
  return ForEachRow(q, [&t](uint8_t* d, const uint8_t* s, int32_t w, uint32_t) {
    for (int32_t x = 0; x < w; ++x, d += 3, s += 4) composite::BlendMode24Over32<kMode>(d, s, t.t[s[3]], kMode);
  });
}

// Turns the run-time mode into one of the compiled kernels; a mode outside 1..5 returns 0 and
// draws nothing.
int BlendModeOver32Any(const qnBlitRequest& q) {
  static constexpr qnBlitKernel kByMode[] = {BlendModeOver32<1>, BlendModeOver32<2>, BlendModeOver32<3>,
                                             BlendModeOver32<4>, BlendModeOver32<5>};
  return q.blend_mode >= 1 && q.blend_mode <= 5 ? kByMode[q.blend_mode - 1](q) : 0;
}

int BlendModeOver24Any(const qnBlitRequest& q) {
  static constexpr qnBlitKernel kByMode[] = {BlendModeOver24<1>, BlendModeOver24<2>, BlendModeOver24<3>,
                                             BlendModeOver24<4>, BlendModeOver24<5>};
  return q.blend_mode >= 1 && q.blend_mode <= 5 ? kByMode[q.blend_mode - 1](q) : 0;
}

// New alpha = ((v + 1) * (alpha + 1) - 1) >> 8; colours untouched.
template <uint32_t kSourceBpp>
int MaskOver32(const qnBlitRequest& q) {
  // Channels count from 1, so 1 to 4 pick bytes 0 to 3.
  uint32_t byte = q.mask_channel - 1;
  // A 24-bit pixel has no fourth byte; without this, channel 4 would read into the next pixel.
  if (kSourceBpp == 3 && byte > 2) byte = 2;
  return ForEachRow(q, [byte](uint8_t* d, const uint8_t* s, int32_t w, uint32_t) {
    for (int32_t x = 0; x < w; ++x, d += 4, s += kSourceBpp) {
      uint32_t v = s[byte];
      // v = 255 keeps the alpha, v = 0 clears it, and v = 127 turns 255 into 32767 >> 8 = 127.
      d[3] = uint8_t(((v + 1) * (d[3] + 1u) - 1) >> 8);
    }
  });
}

// Keeps the table indices in FindAlphaKernel, depth minus 2, within 0..2.
bool ValidPair(uint32_t dest_bpp, uint32_t source_bpp) {
  return dest_bpp >= 2 && dest_bpp <= 4 && source_bpp >= 2 && source_bpp <= 4;
}

}  // namespace
}  // namespace qn::blit

// Null for depths outside 2..4 bytes. A 24-bit source has no alpha, so its column holds copies and
// conversions instead of blends.
qnBlitKernel FindAlphaKernel(uint32_t dest_bpp, uint32_t source_bpp) {
  using namespace qn::blit;
  if (!ValidPair(dest_bpp, source_bpp)) return nullptr;
  static constexpr qnBlitKernel kTable[3][3] = {
      // source:  2                  3               4
      {Alpha4444Over4444, Narrow24To4444, Alpha32Over4444},  // dest 2
      {Alpha4444Over24, CopyRows, Alpha32Over24},            // dest 3
      {Alpha4444Over32, AddAlpha24To32, Alpha32Over32},      // dest 4
  };
  return kTable[dest_bpp - 2][source_bpp - 2];
}

// The mode is checked only when the kernel runs, so a non-null result does not mean the request's
// mode is valid.
qnBlitKernel FindBlendModeKernel(uint32_t dest_bpp, uint32_t source_bpp) {
  using namespace qn::blit;
  if (source_bpp != 4) return nullptr;
  if (dest_bpp == 4) return BlendModeOver32Any;
  if (dest_bpp == 3) return BlendModeOver24Any;
  return nullptr;
}

// Only a 32-bit destination has the alpha byte that the mask rewrites.
qnBlitKernel FindMaskKernel(uint32_t dest_bpp, uint32_t source_bpp) {
  using namespace qn::blit;
  if (dest_bpp != 4) return nullptr;
  if (source_bpp == 4) return MaskOver32<4>;
  if (source_bpp == 3) return MaskOver32<3>;
  return nullptr;
}
