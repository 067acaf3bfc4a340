// Several "over" layers (and the clear under them) in one pass over a band
// of the target, a row at a time: the row stays in cache while every layer
// is blended onto it.
//
// The layers of a band may cover different spans of a row (a full-screen
// plane is drawn tile by tile), so a row is cut at every layer's edges into
// pieces that the same layers cover from end to end. Each piece goes through
// its layers in draw order with the colour and depth held in registers: the
// target is read and written once per piece, whatever the number of layers.
// Layers that cover no common pixel leave the same result in either order,
// so only the order of the layers over one piece matters.
#include <algorithm>
#include <cstring>
#include <vector>

#include "platform/gfx/raster_span.h"

#if defined(__x86_64__)
#include <immintrin.h>
#endif

namespace pf {

namespace {

// Layers blended together in registers at most; a piece under more goes
// through them in groups of this many.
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
// output stage (alpha test, depth test and write, then the blend). `texels`
// is the layer's row, from its x_begin.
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

// The layers over one piece of a row, in draw order, with their rows of texels.
struct PieceStack {
  const OverLayer* layers[kMaxStack];
  const uint32_t* texels[kMaxStack];  // each layer's row, from its x_begin
  int count = 0;
};

// Pixels [x0, x1) through the stack one layer after another, a pixel at a time.
void BlendStackPixels(RowWork w, const PieceStack& stack, int32_t x0, int32_t x1) {
  for (int k = 0; k < stack.count; ++k) {
    BlendPixels(w, *stack.layers[k], stack.texels[k], x0, x1);
    w.onto_clear = false;
  }
}

#if defined(__x86_64__)
// One layer's blend of eight pixels whose target colours are kept in 16-bit
// lanes (lo: pixels 0, 1, 4, 5; hi: 2, 3, 6, 7). A pixel of source alpha 0
// comes out exactly as it went in.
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
  // round((s * a + d * (255 - a)) / 255) as ((x + 128) * 257) >> 16, with
  // x = s * a + d * (255 - a) <= 65025; 255 - a is a ^ 255 in the lane.
  // Two multiplies take fewer instructions than one with the shifts and
  // subtractions that rewriting x for a single one costs.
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

// Whether a layer's pixels all take part in its blend: no depth test, and an
// alpha test that passes every alpha above 0 (or none). A pixel of alpha 0
// blends to exactly the colour under it, so such a layer needs no test on
// the colour; only the target's forced alpha is written where it passed.
bool BlendsEveryPixel(const OverLayer& l) { return !l.depth && l.alpha_min <= 1; }

// The alpha test of eight texels: all ones where it passes.
__attribute__((target("avx2"))) inline __m256i AlphaPassAvx2(const OverLayer& l, __m256i s) {
  return _mm256_cmpgt_epi32(_mm256_srli_epi32(s, 24), _mm256_set1_epi32(static_cast<int>(l.alpha_min) - 1));
}

// Texels whose alpha is set to 0 where `pass` is not: they then blend to the
// colour under them.
__attribute__((target("avx2"))) inline __m256i KeepPassingAvx2(__m256i s, __m256i pass) {
  return _mm256_and_si256(s, _mm256_or_si256(pass, _mm256_set1_epi32(0x00FFFFFF)));
}

// Sixteen pixels under a layer that tests, with the depth row as the layers
// before it left it: the texels that fail lose their alpha, the depth row is
// updated where they pass and write, and `seen` is marked where they pass.
__attribute__((target("avx2"))) inline void TestSixteenAvx2(const OverLayer& l, __m256i* s0, __m256i* s1, __m256i* z,
                                                            __m256i* seen0, __m256i* seen1) {
  __m256i pass0 = AlphaPassAvx2(l, *s0), pass1 = AlphaPassAvx2(l, *s1);
  if (l.depth) {
    const __m256i q = _mm256_set1_epi16(static_cast<short>(l.z));
    // q <= z for unsigned 16-bit values: max(q, z) == z.
    const __m256i zpass = _mm256_cmpeq_epi16(_mm256_max_epu16(q, *z), *z);
    pass0 = _mm256_and_si256(pass0, _mm256_cvtepi16_epi32(_mm256_castsi256_si128(zpass)));
    pass1 = _mm256_and_si256(pass1, _mm256_cvtepi16_epi32(_mm256_extracti128_si256(zpass, 1)));
    if (l.z_write) {
      // Back to sixteen 16-bit lanes in pixel order (the pack interleaves
      // the halves of the two registers).
      const __m256i pass16 = _mm256_permute4x64_epi64(_mm256_packs_epi32(pass0, pass1), 0xD8);
      *z = _mm256_blendv_epi8(*z, q, pass16);
    }
  }
  *s0 = KeepPassingAvx2(*s0, pass0);
  *s1 = KeepPassingAvx2(*s1, pass1);
  *seen0 = _mm256_or_si256(*seen0, pass0);
  *seen1 = _mm256_or_si256(*seen1, pass1);
}

// The layers of a stack the way the sixteen-pixel loop asks about them.
struct StackPlan {
  bool every[kMaxStack];  // BlendsEveryPixel
  bool all_pass = false;  // a layer that blends every pixel has no alpha test
  bool depth = false, z_write = false;
  // Every depth-testing layer is level with or in front of the ones before
  // it (as planes drawn back to front are). A pixel whose depth is behind
  // the first of them is then behind every one, and so passes every depth
  // test whatever the layers write: the layers' own tests are then the
  // alpha tests alone, and the depth left is that of the last to pass and
  // write.
  bool front_to_back = true;
  uint16_t first_z = 0;
  bool any_alpha_free = false;  // a layer without an alpha test
  bool every_pixel = true;      // every layer blends every pixel: no test at all

  explicit StackPlan(const PieceStack& stack) {
    bool seen_depth = false;
    uint16_t last_z = 0;
    for (int k = 0; k < stack.count; ++k) {
      const OverLayer& l = *stack.layers[k];
      every[k] = BlendsEveryPixel(l);
      every_pixel &= every[k];
      all_pass |= every[k] && l.alpha_min == 0;
      any_alpha_free |= l.alpha_min == 0;
      depth |= l.depth;
      z_write |= l.depth && l.z_write;
      if (!l.depth) continue;
      if (!seen_depth) first_z = l.z;
      front_to_back &= !seen_depth || l.z <= last_z;
      seen_depth = true;
      last_z = l.z;
    }
  }
};

// Sixteen pixels through the stack when every depth test passes (see
// StackPlan): the depth is kept in 32-bit lanes beside the colour.
__attribute__((target("avx2"))) inline void PassingDepthSixteenAvx2(const PieceStack& stack, int32_t x, __m256i z,
                                                                    __m256i* lo0, __m256i* hi0, __m256i* lo1,
                                                                    __m256i* hi1, __m256i* seen0, __m256i* seen1,
                                                                    __m256i* z_out) {
  __m256i z0 = _mm256_cvtepu16_epi32(_mm256_castsi256_si128(z));
  __m256i z1 = _mm256_cvtepu16_epi32(_mm256_extracti128_si256(z, 1));
  for (int k = 0; k < stack.count; ++k) {
    const OverLayer& l = *stack.layers[k];
    const uint32_t* at = stack.texels[k] + (x - l.x_begin);
    _mm_prefetch(reinterpret_cast<const char*>(at + kStackPrefetchTexels), _MM_HINT_T0);
    __m256i s0 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(at));
    __m256i s1 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(at + 8));
    const bool writes = l.depth && l.z_write;
    if (writes && l.alpha_min == 1) {
      // The usual plane: a texel passes where its alpha is not 0, which
      // sets the sign of s | (s > 0x00FFFFFF as signed words), the one bit
      // the blend of floats reads.
      const __m256i q = _mm256_set1_epi32(l.z);
      const __m256i low = _mm256_set1_epi32(0x00FFFFFF);
      const __m256i sign0 = _mm256_or_si256(s0, _mm256_cmpgt_epi32(s0, low));
      const __m256i sign1 = _mm256_or_si256(s1, _mm256_cmpgt_epi32(s1, low));
      z0 = _mm256_castps_si256(
          _mm256_blendv_ps(_mm256_castsi256_ps(z0), _mm256_castsi256_ps(q), _mm256_castsi256_ps(sign0)));
      z1 = _mm256_castps_si256(
          _mm256_blendv_ps(_mm256_castsi256_ps(z1), _mm256_castsi256_ps(q), _mm256_castsi256_ps(sign1)));
      *seen0 = _mm256_or_si256(*seen0, s0);
      *seen1 = _mm256_or_si256(*seen1, s1);
    } else if (writes || l.alpha_min > 1) {
      const __m256i pass0 = AlphaPassAvx2(l, s0), pass1 = AlphaPassAvx2(l, s1);
      if (writes) {
        const __m256i q = _mm256_set1_epi32(l.z);
        z0 = _mm256_blendv_epi8(z0, q, pass0);
        z1 = _mm256_blendv_epi8(z1, q, pass1);
      }
      if (l.alpha_min > 1) {
        s0 = KeepPassingAvx2(s0, pass0);
        s1 = KeepPassingAvx2(s1, pass1);
      }
      *seen0 = _mm256_or_si256(*seen0, pass0);
      *seen1 = _mm256_or_si256(*seen1, pass1);
    } else {
      // An alpha test of at most 1: a texel passes where its alpha is set
      // (or everywhere, which the plan's any_alpha_free covers).
      *seen0 = _mm256_or_si256(*seen0, s0);
      *seen1 = _mm256_or_si256(*seen1, s1);
    }
    BlendInLanesAvx2(s0, lo0, hi0);
    BlendInLanesAvx2(s1, lo1, hi1);
  }
  *z_out = _mm256_permute4x64_epi64(_mm256_packus_epi32(z0, z1), 0xD8);
}

// BlendStackAvx2 for a stack whose layers all blend every pixel (no depth
// test, an alpha test of at most 1): nothing to decide per layer, so the
// loop is the blends and loads alone.
__attribute__((target("avx2"))) void BlendEveryPixelStackAvx2(const RowWork& w, const PieceStack& stack, bool all_pass,
                                                              int32_t x0, int32_t x1) {
  const __m256i zero = _mm256_setzero_si256();
  const __m256i dor = _mm256_set1_epi32(static_cast<int>(w.dst_or));
  const __m256i under = _mm256_set1_epi32(static_cast<int>(w.clear_argb));
  const __m256i all = _mm256_set1_epi32(-1);
  int32_t x = x0;
  for (; x + 16 <= x1; x += 16) {
    __m256i* dq = reinterpret_cast<__m256i*>(w.dst + x);
    const __m256i d0 = w.onto_clear ? under : _mm256_loadu_si256(dq);
    const __m256i d1 = w.onto_clear ? under : _mm256_loadu_si256(dq + 1);
    __m256i lo0 = _mm256_unpacklo_epi8(d0, zero), hi0 = _mm256_unpackhi_epi8(d0, zero);
    __m256i lo1 = _mm256_unpacklo_epi8(d1, zero), hi1 = _mm256_unpackhi_epi8(d1, zero);
    __m256i seen0 = zero, seen1 = zero;  // the texels or-ed: alpha bits set where a layer passed
    for (int k = 0; k < stack.count; ++k) {
      const uint32_t* at = stack.texels[k] + (x - stack.layers[k]->x_begin);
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
  BlendStackPixels(w, stack, x, x1);
}

// Pixels [x0, x1) of the row through every layer of the stack, in order:
// each sixteen pixels of the target (and of the depth row) are read once (or
// start as the clear colour), go through every layer in registers and are
// written once.
__attribute__((target("avx2"))) void BlendStackAvx2(const RowWork& w, const PieceStack& stack, int32_t x0, int32_t x1) {
  const StackPlan plan(stack);
  if (plan.every_pixel) {
    BlendEveryPixelStackAvx2(w, stack, plan.all_pass, x0, x1);
    return;
  }
  const __m256i zero = _mm256_setzero_si256();
  const __m256i dor = _mm256_set1_epi32(static_cast<int>(w.dst_or));
  const __m256i under = _mm256_set1_epi32(static_cast<int>(w.clear_argb));
  const __m256i all = _mm256_set1_epi32(-1);
  const __m256i first_q = _mm256_set1_epi16(static_cast<short>(plan.first_z));
  // Sixteen pixels (a cache line of each layer) at a time.
  int32_t x = x0;
  for (; x + 16 <= x1; x += 16) {
    __m256i* dq = reinterpret_cast<__m256i*>(w.dst + x);
    __m256i* zq = plan.depth ? reinterpret_cast<__m256i*>(w.zrow + x) : nullptr;
    const __m256i d0 = w.onto_clear ? under : _mm256_loadu_si256(dq);
    const __m256i d1 = w.onto_clear ? under : _mm256_loadu_si256(dq + 1);
    __m256i z = plan.depth ? _mm256_loadu_si256(zq) : zero;
    __m256i lo0 = _mm256_unpacklo_epi8(d0, zero), hi0 = _mm256_unpackhi_epi8(d0, zero);
    __m256i lo1 = _mm256_unpacklo_epi8(d1, zero), hi1 = _mm256_unpackhi_epi8(d1, zero);
    __m256i seen0 = zero, seen1 = zero;  // alpha bits set where a layer passed
    bool all_pass = plan.all_pass;
    if (plan.depth && plan.front_to_back &&
        _mm256_movemask_epi8(_mm256_cmpeq_epi16(_mm256_max_epu16(first_q, z), z)) == -1) {
      PassingDepthSixteenAvx2(stack, x, z, &lo0, &hi0, &lo1, &hi1, &seen0, &seen1, &z);
      all_pass = plan.any_alpha_free;
    } else {
      for (int k = 0; k < stack.count; ++k) {
        const uint32_t* at = stack.texels[k] + (x - stack.layers[k]->x_begin);
        // Each layer is a stream of its own; asking for its texels ahead
        // keeps them coming while the blends run.
        _mm_prefetch(reinterpret_cast<const char*>(at + kStackPrefetchTexels), _MM_HINT_T0);
        __m256i s0 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(at));
        __m256i s1 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(at + 8));
        if (plan.every[k]) {
          seen0 = _mm256_or_si256(seen0, s0);
          seen1 = _mm256_or_si256(seen1, s1);
        } else {
          TestSixteenAvx2(*stack.layers[k], &s0, &s1, &z, &seen0, &seen1);
        }
        BlendInLanesAvx2(s0, &lo0, &hi0);
        BlendInLanesAvx2(s1, &lo1, &hi1);
      }
    }
    // A pixel no layer passed comes out of the lanes as it went in, and
    // takes the forced alpha only where one did.
    _mm256_storeu_si256(dq, PackBlendedAvx2(lo0, hi0, all_pass ? all : seen0, dor));
    _mm256_storeu_si256(dq + 1, PackBlendedAvx2(lo1, hi1, all_pass ? all : seen1, dor));
    if (plan.z_write) _mm256_storeu_si256(zq, z);
  }
  _mm256_zeroupper();
  BlendStackPixels(w, stack, x, x1);
}
#endif

// The band's rows cut into pieces at every layer's and the clear's edges;
// each piece lists the layers that cover it from end to end, in draw order
// (whether a layer reaches a given row is asked row by row).
struct Pieces {
  std::vector<int32_t> edges;  // piece i is [edges[i], edges[i + 1])
  std::vector<int> layers;     // the layers of piece i: layers[first[i]..first[i + 1])
  std::vector<size_t> first;

  Pieces(const OverClear* clear, const OverLayer* all, int count) {
    edges.reserve(2 * static_cast<size_t>(count) + 2);
    for (int k = 0; k < count; ++k) {
      if (all[k].Empty()) continue;
      edges.push_back(all[k].x_begin);
      edges.push_back(all[k].x_end);
    }
    if (clear && clear->color && clear->x_begin < clear->x_end) {
      edges.push_back(clear->x_begin);
      edges.push_back(clear->x_end);
    }
    std::sort(edges.begin(), edges.end());
    edges.erase(std::unique(edges.begin(), edges.end()), edges.end());
    first.push_back(0);
    for (size_t e = 0; e + 1 < edges.size(); ++e) {
      for (int k = 0; k < count; ++k)
        if (!all[k].Empty() && all[k].x_begin <= edges[e] && all[k].x_end >= edges[e + 1]) layers.push_back(k);
      first.push_back(layers.size());
    }
  }
  size_t Count() const { return first.size() - 1; }
};

// Pixels [x0, x1) of the row through the stack, a group of layers at a time.
void BlendStack(const RowWork& w, const PieceStack& stack, int32_t x0, int32_t x1) {
#if defined(__x86_64__)
  if (raster::Avx2Kernels()) {
    BlendStackAvx2(w, stack, x0, x1);
    return;
  }
#endif
  BlendStackPixels(w, stack, x0, x1);
}

}  // namespace

void BlendOverLayers(const RasterTarget& target, const OverClear* clear, const OverLayer* layers, int count,
                     int32_t row_begin, int32_t row_end, RasterCounters* counters) {
  const bool any_depth = (clear && clear->depth) ||
                         std::any_of(layers, layers + count, [](const OverLayer& l) { return !l.Empty() && l.depth; });
  const bool uses_depth = any_depth && target.depth && target.depth_format == Fmt::D16;
  const uint32_t dst_or = target.force_opaque ? 0xFF000000u : 0;
  const Pieces pieces(clear, layers, count);
  // Row by row: the row of the target stays in the first-level cache while
  // the clear and every layer pass over it, each layer's texels streaming
  // in order.
  for (int32_t y = row_begin; y < row_end; ++y) {
    RowWork w;
    w.dst = target.pixels + static_cast<size_t>(y) * target.pitch;
    w.zrow =
        uses_depth ? reinterpret_cast<uint16_t*>(target.depth + static_cast<size_t>(y) * target.depth_pitch) : nullptr;
    w.dst_or = dst_or;
    w.clear_argb = clear ? clear->argb : 0;
    const bool cleared = clear && y >= clear->y_begin && y < clear->y_end && clear->x_begin < clear->x_end;
    if (cleared && clear->depth && w.zrow) std::fill(w.zrow + clear->x_begin, w.zrow + clear->x_end, clear->z);
    for (size_t p = 0; p < pieces.Count(); ++p) {
      const int32_t x0 = pieces.edges[p], x1 = pieces.edges[p + 1];
      // The clear colour under the piece is written with its first layer.
      w.onto_clear = cleared && clear->color && x0 >= clear->x_begin && x1 <= clear->x_end;
      PieceStack stack;
      for (size_t i = pieces.first[p]; i < pieces.first[p + 1]; ++i) {
        const OverLayer& l = layers[pieces.layers[i]];
        if (y < l.y_begin || y >= l.y_end) continue;
        if (stack.count == kMaxStack) {
          BlendStack(w, stack, x0, x1);
          w.onto_clear = false;
          stack.count = 0;
        }
        stack.layers[stack.count] = &l;
        stack.texels[stack.count++] = l.texels + static_cast<size_t>(y - l.y_begin) * l.texel_pitch;
      }
      if (stack.count > 0) {
        BlendStack(w, stack, x0, x1);
      } else if (w.onto_clear) {
        std::fill(w.dst + x0, w.dst + x1, clear->argb);
      }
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
