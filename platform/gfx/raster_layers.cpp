// Several "over" layers (and the clear under them) in one pass over a band
// of the target, a row at a time: the row stays in cache while every layer
// is blended onto it.
#include <algorithm>
#include <cstring>

#include "platform/gfx/raster_span.h"

#if defined(__x86_64__)
#include <immintrin.h>
#endif

namespace pf {

namespace {

// Layers blended together in registers at most.
constexpr int kMaxStack = 16;
// How far ahead of its blends each layer's texels are asked for.
constexpr int32_t kStackPrefetchTexels = 256;

// What row y of the band needs: the rows of target and depth.
struct RowWork {
  uint32_t* dst;
  uint16_t* zrow;  // null when no layer tests depth and the clear has none
  uint32_t dst_or;
  // The layer is blended onto the clear colour instead of the row, which
  // is not read: its pixels that do not pass get the clear colour. The
  // clear is thus written once, with the first layer, not filled first.
  bool onto_clear;
  uint32_t clear_argb;
};

// Pixels [x0, x1) of the row under one layer, one at a time: the rule of the
// output stage (alpha test, depth test and write, then the blend).
void BlendPixels(const RowWork& w, const OverLayer& l, const uint32_t* texels, int32_t x0, int32_t x1) {
  for (int32_t x = x0; x < x1; ++x) {
    const uint32_t s = texels[x - l.x_begin];
    bool pass = (s >> 24) >= l.alpha_min;
    if (l.depth) {
      pass = pass && l.z <= w.zrow[x];
      if (pass && l.z_write) w.zrow[x] = l.z;
    }
    if (!pass) {
      if (w.onto_clear) w.dst[x] = w.clear_argb;
      continue;
    }
    const uint32_t a = s >> 24, d = (w.onto_clear ? w.clear_argb : w.dst[x]) | w.dst_or;
    uint32_t out = 0;
    for (int sh = 0; sh < 32; sh += 8) out |= Div255(((s >> sh) & 0xFF) * a + ((d >> sh) & 0xFF) * (255 - a)) << sh;
    w.dst[x] = out | w.dst_or;
  }
}

#if defined(__x86_64__)
// The same eight pixels at a time (the rest one at a time).
__attribute__((target("avx2"))) void BlendRowAvx2(const RowWork& w, const OverLayer& l, const uint32_t* texels) {
  const __m256i zero = _mm256_setzero_si256();
  const __m256i r128 = _mm256_set1_epi16(128);
  const __m256i m257 = _mm256_set1_epi16(257);
  const __m256i dor = _mm256_set1_epi32(static_cast<int>(w.dst_or));
  const __m256i amin = _mm256_set1_epi32(static_cast<int>(l.alpha_min) - 1);
  const __m128i q = _mm_set1_epi16(static_cast<short>(l.z));
  const __m256i under = _mm256_set1_epi32(static_cast<int>(w.clear_argb));
  const __m256i alpha_lo = _mm256_setr_epi8(3, -1, 3, -1, 3, -1, 3, -1, 7, -1, 7, -1, 7, -1, 7, -1, 3, -1, 3, -1, 3, -1,
                                            3, -1, 7, -1, 7, -1, 7, -1, 7, -1);
  const __m256i alpha_hi = _mm256_setr_epi8(11, -1, 11, -1, 11, -1, 11, -1, 15, -1, 15, -1, 15, -1, 15, -1, 11, -1, 11,
                                            -1, 11, -1, 11, -1, 15, -1, 15, -1, 15, -1, 15, -1);
  int32_t x = l.x_begin;
  for (; x + 8 <= l.x_end; x += 8) {
    _mm_prefetch(reinterpret_cast<const char*>(texels + (x - l.x_begin) + 2 * static_cast<size_t>(l.texel_pitch)),
                 _MM_HINT_T0);
    const __m256i s = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(texels + (x - l.x_begin)));
    __m256i pass = _mm256_cmpgt_epi32(_mm256_srli_epi32(s, 24), amin);
    if (l.depth) {
      __m128i* zq = reinterpret_cast<__m128i*>(w.zrow + x);
      const __m128i z = _mm_loadu_si128(zq);
      // q <= z for unsigned 16-bit values: max(q, z) == z.
      pass = _mm256_and_si256(pass, _mm256_cvtepi16_epi32(_mm_cmpeq_epi16(_mm_max_epu16(q, z), z)));
      if (l.z_write) {
        const __m128i pass16 = _mm_packs_epi32(_mm256_castsi256_si128(pass), _mm256_extracti128_si256(pass, 1));
        _mm_storeu_si128(zq, _mm_blendv_epi8(z, q, pass16));
      }
    }
    __m256i* dq = reinterpret_cast<__m256i*>(w.dst + x);
    if (_mm256_testz_si256(pass, pass)) {
      if (w.onto_clear) _mm256_storeu_si256(dq, under);
      continue;
    }
    const __m256i d0 = w.onto_clear ? under : _mm256_loadu_si256(dq);
    const __m256i d = _mm256_or_si256(d0, dor);
    const __m256i slo = _mm256_unpacklo_epi8(s, zero), shi = _mm256_unpackhi_epi8(s, zero);
    const __m256i dlo = _mm256_unpacklo_epi8(d, zero), dhi = _mm256_unpackhi_epi8(d, zero);
    const __m256i alo = _mm256_shuffle_epi8(s, alpha_lo), ahi = _mm256_shuffle_epi8(s, alpha_hi);
    // round((s * a + d * (255 - a)) / 255) as ((x + 128) * 257) >> 16, with
    // x = s * a + d * (255 - a) <= 65025; 255 - a is a ^ 255 in the lane.
    // Two multiplies take fewer instructions than one with the shifts and
    // subtractions that rewriting x for a single one costs.
    const __m256i m255 = _mm256_set1_epi16(255);
    const __m256i xlo =
        _mm256_add_epi16(_mm256_mullo_epi16(slo, alo), _mm256_mullo_epi16(dlo, _mm256_xor_si256(alo, m255)));
    const __m256i xhi =
        _mm256_add_epi16(_mm256_mullo_epi16(shi, ahi), _mm256_mullo_epi16(dhi, _mm256_xor_si256(ahi, m255)));
    const __m256i lo = _mm256_mulhi_epu16(_mm256_add_epi16(xlo, r128), m257);
    const __m256i hi = _mm256_mulhi_epu16(_mm256_add_epi16(xhi, r128), m257);
    const __m256i out = _mm256_or_si256(_mm256_packus_epi16(lo, hi), dor);
    _mm256_storeu_si256(dq, _mm256_blendv_epi8(d0, out, pass));
  }
  _mm256_zeroupper();
  BlendPixels(w, l, texels, x, l.x_end);
}

// Whether a layer can join a stack: no depth test, and an alpha test that
// passes every alpha above 0 (or none). A pixel of alpha 0 blends to exactly
// the colour under it, so such a layer needs no test on the colour; only
// the target's forced alpha is written where a layer passed.
bool StacksInRegisters(const OverLayer& l) { return !l.depth && l.alpha_min <= 1; }

// One layer's blend of eight pixels whose target colours are kept in 16-bit
// lanes (lo: pixels 0, 1, 4, 5; hi: 2, 3, 6, 7), as BlendRowAvx2 does it.
__attribute__((target("avx2"))) inline void BlendInLanesAvx2(__m256i s, __m256i* lo, __m256i* hi) {
  const __m256i zero = _mm256_setzero_si256();
  const __m256i r128 = _mm256_set1_epi16(128);
  const __m256i m257 = _mm256_set1_epi16(257);
  const __m256i alpha_lo = _mm256_setr_epi8(3, -1, 3, -1, 3, -1, 3, -1, 7, -1, 7, -1, 7, -1, 7, -1, 3, -1, 3, -1, 3, -1,
                                            3, -1, 7, -1, 7, -1, 7, -1, 7, -1);
  const __m256i alpha_hi = _mm256_setr_epi8(11, -1, 11, -1, 11, -1, 11, -1, 15, -1, 15, -1, 15, -1, 15, -1, 11, -1, 11,
                                            -1, 11, -1, 11, -1, 15, -1, 15, -1, 15, -1, 15, -1);
  const __m256i slo = _mm256_unpacklo_epi8(s, zero), shi = _mm256_unpackhi_epi8(s, zero);
  const __m256i alo = _mm256_shuffle_epi8(s, alpha_lo), ahi = _mm256_shuffle_epi8(s, alpha_hi);
  const __m256i m255 = _mm256_set1_epi16(255);
  const __m256i xlo =
      _mm256_add_epi16(_mm256_mullo_epi16(slo, alo), _mm256_mullo_epi16(*lo, _mm256_xor_si256(alo, m255)));
  const __m256i xhi =
      _mm256_add_epi16(_mm256_mullo_epi16(shi, ahi), _mm256_mullo_epi16(*hi, _mm256_xor_si256(ahi, m255)));
  *lo = _mm256_mulhi_epu16(_mm256_add_epi16(xlo, r128), m257);
  *hi = _mm256_mulhi_epu16(_mm256_add_epi16(xhi, r128), m257);
}

// The eight blended pixels back in bytes, with the target's forced alpha
// where a layer passed (`seen` has alpha bits there).
__attribute__((target("avx2"))) inline __m256i PackBlendedAvx2(__m256i lo, __m256i hi, __m256i seen, __m256i dor) {
  const __m256i passed = _mm256_cmpgt_epi32(_mm256_srli_epi32(seen, 24), _mm256_setzero_si256());
  return _mm256_or_si256(_mm256_packus_epi16(lo, hi), _mm256_and_si256(passed, dor));
}

// Layers layers[0..count) of the row, in order, all over the same span: each
// eight pixels of the target are read once (or start as the clear colour),
// go through every layer in 16-bit lanes and are written once.
__attribute__((target("avx2"))) void BlendStackAvx2(const RowWork& w, const OverLayer* const* layers,
                                                    const uint32_t* const* texels, int count) {
  const int32_t x_begin = layers[0]->x_begin, x_end = layers[0]->x_end;
  bool all_pass = false;
  for (int k = 0; k < count; ++k) all_pass |= layers[k]->alpha_min == 0;
  const __m256i zero = _mm256_setzero_si256();
  const __m256i dor = _mm256_set1_epi32(static_cast<int>(w.dst_or));
  const __m256i under = _mm256_set1_epi32(static_cast<int>(w.clear_argb));
  const __m256i all = _mm256_set1_epi32(-1);
  // Sixteen pixels (a cache line of each layer) at a time.
  int32_t x = x_begin;
  for (; x + 16 <= x_end; x += 16) {
    __m256i* dq = reinterpret_cast<__m256i*>(w.dst + x);
    const __m256i d0 = w.onto_clear ? under : _mm256_loadu_si256(dq);
    const __m256i d1 = w.onto_clear ? under : _mm256_loadu_si256(dq + 1);
    __m256i lo0 = _mm256_unpacklo_epi8(d0, zero), hi0 = _mm256_unpackhi_epi8(d0, zero);
    __m256i lo1 = _mm256_unpacklo_epi8(d1, zero), hi1 = _mm256_unpackhi_epi8(d1, zero);
    __m256i seen0 = zero, seen1 = zero;  // the texels or-ed: alpha bits set where a layer passed
    for (int k = 0; k < count; ++k) {
      const uint32_t* at = texels[k] + (x - x_begin);
      // Each layer is a stream of its own; asking for its texels ahead keeps
      // them coming while the blends run.
      _mm_prefetch(reinterpret_cast<const char*>(at + kStackPrefetchTexels), _MM_HINT_T0);
      const __m256i s0 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(at));
      const __m256i s1 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(at + 8));
      seen0 = _mm256_or_si256(seen0, s0);
      seen1 = _mm256_or_si256(seen1, s1);
      BlendInLanesAvx2(s0, &lo0, &hi0);
      BlendInLanesAvx2(s1, &lo1, &hi1);
    }
    _mm256_storeu_si256(dq, PackBlendedAvx2(lo0, hi0, all_pass ? all : seen0, dor));
    _mm256_storeu_si256(dq + 1, PackBlendedAvx2(lo1, hi1, all_pass ? all : seen1, dor));
  }
  _mm256_zeroupper();
  // The last pixels one layer after another.
  RowWork tail = w;
  for (int k = 0; k < count; ++k) {
    BlendPixels(tail, *layers[k], texels[k], x, x_end);
    tail.onto_clear = false;
  }
}
#endif

}  // namespace

void BlendOverLayers(const RasterTarget& target, const OverClear* clear, const OverLayer* layers, int count,
                     int32_t row_begin, int32_t row_end, RasterCounters* counters) {
  const bool any_depth = (clear && clear->depth) ||
                         std::any_of(layers, layers + count, [](const OverLayer& l) { return !l.Empty() && l.depth; });
  const bool uses_depth = any_depth && target.depth && target.depth_format == Fmt::D16;
  const uint32_t dst_or = target.force_opaque ? 0xFF000000u : 0;
  // Row by row: the row of the target stays in the first-level cache while
  // the clear and every layer pass over it, each layer's texels streaming
  // in order.
  for (int32_t y = row_begin; y < row_end; ++y) {
    RowWork w;
    w.dst = target.pixels + static_cast<size_t>(y) * target.pitch;
    w.zrow =
        uses_depth ? reinterpret_cast<uint16_t*>(target.depth + static_cast<size_t>(y) * target.depth_pitch) : nullptr;
    w.dst_or = dst_or;
    w.onto_clear = false;
    w.clear_argb = 0;
    const auto in_row = [y](const OverLayer& l) { return !l.Empty() && y >= l.y_begin && y < l.y_end; };
    if (clear && y >= clear->y_begin && y < clear->y_end && clear->x_begin < clear->x_end) {
      // The first layer of the row over exactly the cleared span (a
      // background over a whole-screen clear) is blended onto the colour.
      const OverLayer* first = std::find_if(layers, layers + count, in_row);
      w.onto_clear =
          clear->color && first != layers + count && first->x_begin == clear->x_begin && first->x_end == clear->x_end;
      w.clear_argb = clear->argb;
      if (clear->color && !w.onto_clear) std::fill(w.dst + clear->x_begin, w.dst + clear->x_end, clear->argb);
      if (clear->depth && w.zrow) std::fill(w.zrow + clear->x_begin, w.zrow + clear->x_end, clear->z);
    }
    for (int k = 0; k < count; ++k) {
      const OverLayer& l = layers[k];
      if (!in_row(l)) continue;
      const uint32_t* texels = l.texels + static_cast<size_t>(y - l.y_begin) * l.texel_pitch;
#if defined(__x86_64__)
      if (raster::Avx2Kernels()) {
        // The following layers over the same span go with it in one pass
        // (layers not in this row are passed over: they leave it as it is).
        const OverLayer* stack[kMaxStack];
        const uint32_t* stack_texels[kMaxStack];
        int stacked = 0, next = k;
        for (; next < count && stacked < kMaxStack; ++next) {
          const OverLayer& m = layers[next];
          if (!in_row(m)) continue;
          if (!StacksInRegisters(m) || m.x_begin != l.x_begin || m.x_end != l.x_end) break;
          stack[stacked] = &m;
          stack_texels[stacked++] = m.texels + static_cast<size_t>(y - m.y_begin) * m.texel_pitch;
        }
        if (stacked >= 2) {
          BlendStackAvx2(w, stack, stack_texels, stacked);
          w.onto_clear = false;
          k = next - 1;
          continue;
        }
        BlendRowAvx2(w, l, texels);
        w.onto_clear = false;
        continue;
      }
#endif
      BlendPixels(w, l, texels, l.x_begin, l.x_end);
      w.onto_clear = false;
    }
  }
  if (counters) {
    for (int k = 0; k < count; ++k) {
      const OverLayer& l = layers[k];
      if (l.Empty()) continue;
      const int64_t rows = std::min(l.y_end, row_end) - std::max(l.y_begin, row_begin);
      if (rows > 0) counters->direct_texel_pixels += static_cast<uint64_t>(rows) * (l.x_end - l.x_begin);
    }
  }
}

}  // namespace pf
