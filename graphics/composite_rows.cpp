#include "graphics/composite_rows.h"

#include <initializer_list>

#include "graphics/composite_pixel.h"

#if defined(__x86_64__)
#include <immintrin.h>
#endif

namespace qn::blit {

namespace {

using composite::ScaledAlpha;

void Alpha32Over32Tail(uint8_t* d, const uint8_t* s, int32_t from, int32_t width, uint32_t opacity) {
  for (int32_t x = from; x < width; ++x)
    composite::Alpha32Over32(d + 4 * x, s + 4 * x, ScaledAlpha(s[4 * x + 3], opacity));
}

void Alpha32Over32Scalar(uint8_t* d, const uint8_t* s, int32_t width, uint32_t opacity) {
  Alpha32Over32Tail(d, s, 0, width, opacity);
}

void Alpha32Over4444Tail(uint8_t* d, const uint8_t* s, int32_t from, int32_t width, uint32_t opacity) {
  for (int32_t x = from; x < width; ++x) composite::Alpha32Over4444(d + 2 * x, s + 4 * x, opacity);
}

void Alpha32Over4444Scalar(uint8_t* d, const uint8_t* s, int32_t width, uint32_t opacity) {
  Alpha32Over4444Tail(d, s, 0, width, opacity);
}

#if defined(__x86_64__)
// Eight pixels at a time. Each group is first sorted by its pixels' cases:
// all clear (nothing to do), all opaque (a store of the source), all clear
// or replacing (a blend of the two loads), all of those or over an opaque destination (one 16-bit lerp); only
// a group with a pixel over a translucent destination computes the general
// weights, with the reciprocal 65536 / W from a float division (exact for W
// up to 255: the quotient is never within float error of the next integer).
template <bool kFullOpacity>
__attribute__((target("avx2"))) void Alpha32Over32Avx2(uint8_t* d, const uint8_t* s, int32_t width, uint32_t opacity) {
  const __m256i zero = _mm256_setzero_si256();
  const __m256i one = _mm256_set1_epi32(1);
  const __m256i c255 = _mm256_set1_epi32(255);
  const __m256i c256 = _mm256_set1_epi32(256);
  const __m256i c256_16 = _mm256_set1_epi16(256);
  const __m256i o = _mm256_set1_epi32(int(opacity));
  const __m256i alpha_byte = _mm256_set1_epi32(int(0xFF000000u));
  const __m256i colour_bytes = _mm256_set1_epi32(0x00FFFFFF);
  const __m256 c65536 = _mm256_set1_ps(65536.0f);
  // The low (or high) 16 bits of each pixel's 32-bit lane spread over that
  // pixel's four 16-bit channel lanes, in the order the byte unpacks leave
  // the pixels: 0, 1 | 4, 5 (low) and 2, 3 | 6, 7 (high).
  const __m256i low_of_lo =
      _mm256_setr_epi8(0, 1, 0, 1, 0, 1, 0, 1, 4, 5, 4, 5, 4, 5, 4, 5, 0, 1, 0, 1, 0, 1, 0, 1, 4, 5, 4, 5, 4, 5, 4, 5);
  const __m256i low_of_hi = _mm256_setr_epi8(8, 9, 8, 9, 8, 9, 8, 9, 12, 13, 12, 13, 12, 13, 12, 13, 8, 9, 8, 9, 8, 9,
                                             8, 9, 12, 13, 12, 13, 12, 13, 12, 13);
  const __m256i high_of_lo =
      _mm256_setr_epi8(2, 3, 2, 3, 2, 3, 2, 3, 6, 7, 6, 7, 6, 7, 6, 7, 2, 3, 2, 3, 2, 3, 2, 3, 6, 7, 6, 7, 6, 7, 6, 7);
  const __m256i high_of_hi = _mm256_setr_epi8(10, 11, 10, 11, 10, 11, 10, 11, 14, 15, 14, 15, 14, 15, 14, 15, 10, 11,
                                              10, 11, 10, 11, 10, 11, 14, 15, 14, 15, 14, 15, 14, 15);
  int32_t x = 0;
  for (; x + 8 <= width; x += 8) {
    const __m256i sp = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(s + 4 * x));
    // Products below 65536 sit in the low 16 bits of a 32-bit lane whose
    // high half is 0, so 16-bit multiplies serve.
    const __m256i source_alpha = _mm256_srli_epi32(sp, 24);
    const __m256i A =
        kFullOpacity ? source_alpha : _mm256_srli_epi32(_mm256_mullo_epi16(_mm256_add_epi32(source_alpha, one), o), 8);
    const __m256i clear = _mm256_cmpeq_epi32(A, zero);
    if (_mm256_movemask_epi8(clear) == -1) continue;
    __m256i* dq = reinterpret_cast<__m256i*>(d + 4 * x);
    // All opaque: the source replaces the destination, which is not read.
    if (_mm256_movemask_epi8(_mm256_cmpeq_epi32(A, c255)) == -1) {
      _mm256_storeu_si256(dq, sp);
      continue;
    }
    const __m256i dp = _mm256_loadu_si256(dq);
    const __m256i D = _mm256_srli_epi32(dp, 24);
    const __m256i replace =
        _mm256_andnot_si256(clear, _mm256_or_si256(_mm256_cmpeq_epi32(A, c255), _mm256_cmpeq_epi32(D, zero)));
    const __m256i settled = _mm256_or_si256(clear, replace);
    if (_mm256_movemask_epi8(settled) == -1) {
      _mm256_storeu_si256(dq, _mm256_blendv_epi8(dp, sp, replace));
      continue;
    }
    const __m256i over_opaque = _mm256_andnot_si256(settled, _mm256_cmpeq_epi32(D, c255));
    const __m256i slo = _mm256_unpacklo_epi8(sp, zero), shi = _mm256_unpackhi_epi8(sp, zero);
    const __m256i dlo = _mm256_unpacklo_epi8(dp, zero), dhi = _mm256_unpackhi_epi8(dp, zero);
    const bool general = _mm256_movemask_epi8(_mm256_or_si256(settled, over_opaque)) != -1;
    __m256i out = dp;
    if (!general || _mm256_movemask_epi8(over_opaque) != 0) {
      // Over an opaque destination: d + ((A * (s - d)) >> 8), which is
      // (d * (256 - A) + s * A) >> 8 and stays below 65281. Alpha stays 255.
      const __m256i alo = _mm256_shuffle_epi8(A, low_of_lo), ahi = _mm256_shuffle_epi8(A, low_of_hi);
      const __m256i lo = _mm256_srli_epi16(
          _mm256_add_epi16(_mm256_mullo_epi16(dlo, _mm256_sub_epi16(c256_16, alo)), _mm256_mullo_epi16(slo, alo)), 8);
      const __m256i hi = _mm256_srli_epi16(
          _mm256_add_epi16(_mm256_mullo_epi16(dhi, _mm256_sub_epi16(c256_16, ahi)), _mm256_mullo_epi16(shi, ahi)), 8);
      out = _mm256_or_si256(_mm256_packus_epi16(lo, hi), alpha_byte);
    }
    if (general) {
      const __m256i C = _mm256_srli_epi32(_mm256_mullo_epi16(_mm256_sub_epi32(c256, A), D), 8);
      const __m256i E = _mm256_srli_epi32(_mm256_mullo_epi16(_mm256_sub_epi32(c256, D), A), 8);
      const __m256i F = _mm256_srli_epi32(_mm256_mullo_epi16(D, A), 8);
      const __m256i EF = _mm256_add_epi32(E, F);
      const __m256i W = _mm256_or_si256(_mm256_add_epi32(C, EF), one);
      const __m256i r = _mm256_cvttps_epi32(_mm256_div_ps(c65536, _mm256_cvtepi32_ps(W)));
      const __m256i weights = _mm256_or_si256(C, _mm256_slli_epi32(EF, 16));
      // The sum d * C + s * (E + F) <= 255 * W fits 16 bits and (sum * r) >> 16
      // is mulhi(sum, r) for r below 65536. W = 1 gives r = 65536, whose low
      // half is 0 and high half 1: sum * 1 is added for it.
      const __m256i sum_lo = _mm256_add_epi16(_mm256_mullo_epi16(dlo, _mm256_shuffle_epi8(weights, low_of_lo)),
                                              _mm256_mullo_epi16(slo, _mm256_shuffle_epi8(weights, high_of_lo)));
      const __m256i sum_hi = _mm256_add_epi16(_mm256_mullo_epi16(dhi, _mm256_shuffle_epi8(weights, low_of_hi)),
                                              _mm256_mullo_epi16(shi, _mm256_shuffle_epi8(weights, high_of_hi)));
      const __m256i lo = _mm256_add_epi16(_mm256_mulhi_epu16(sum_lo, _mm256_shuffle_epi8(r, low_of_lo)),
                                          _mm256_mullo_epi16(sum_lo, _mm256_shuffle_epi8(r, high_of_lo)));
      const __m256i hi = _mm256_add_epi16(_mm256_mulhi_epu16(sum_hi, _mm256_shuffle_epi8(r, low_of_hi)),
                                          _mm256_mullo_epi16(sum_hi, _mm256_shuffle_epi8(r, high_of_hi)));
      const __m256i blended =
          _mm256_or_si256(_mm256_and_si256(_mm256_packus_epi16(lo, hi), colour_bytes), _mm256_slli_epi32(W, 24));
      out = _mm256_movemask_epi8(over_opaque) != 0 ? _mm256_blendv_epi8(blended, out, over_opaque) : blended;
    }
    _mm256_storeu_si256(dq, _mm256_blendv_epi8(_mm256_blendv_epi8(out, sp, replace), dp, clear));
  }
  // The tail is plain code: clean upper register halves keep it (and the
  // caller's SSE code) free of transition stalls.
  _mm256_zeroupper();
  Alpha32Over32Tail(d, s, x, width, opacity);
}

// At full opacity the scaled alpha is the source alpha itself.
void Alpha32Over32Avx2Any(uint8_t* d, const uint8_t* s, int32_t width, uint32_t opacity) {
  if (opacity == 255) {
    Alpha32Over32Avx2<true>(d, s, width, opacity);
  } else {
    Alpha32Over32Avx2<false>(d, s, width, opacity);
  }
}
// One channel of eight 32 over 4444 pixels: c + (s - c) * S / X, cut to
// 0..255, as a nibble.
__attribute__((target("avx2"))) inline __m256i Channel4444Avx2(__m256i dp, int dest_shift, __m256i sp, int source_shift,
                                                               __m256i S, __m256 divisor) {
  const __m256i nibble = _mm256_set1_epi32(15), c255 = _mm256_set1_epi32(255);
  const __m256i c4 = _mm256_and_si256(_mm256_srl_epi32(dp, _mm_cvtsi32_si128(dest_shift)), nibble);
  const __m256i c = _mm256_add_epi32(_mm256_slli_epi32(c4, 4), c4);
  const __m256i sc = _mm256_and_si256(_mm256_srl_epi32(sp, _mm_cvtsi32_si128(source_shift)), c255);
  const __m256i num = _mm256_mullo_epi32(_mm256_sub_epi32(sc, c), S);
  const __m256i q = _mm256_cvttps_epi32(_mm256_div_ps(_mm256_cvtepi32_ps(num), divisor));
  const __m256i v = _mm256_min_epi32(_mm256_max_epi32(_mm256_add_epi32(c, q), _mm256_setzero_si256()), c255);
  return _mm256_srli_epi32(v, 4);
}

// Eight pixels at a time in 32-bit lanes. The divisions (s - c) * S / X are
// done in float: the numerator is below 2^16 in size and exact, X exact, the
// quotient correctly rounded, and its distance to the next integer (at least
// 1 / X) far larger than the rounding, so truncating it gives the integer
// quotient. A group of opaque sources at full opacity is the source narrowed.
template <bool kFullOpacity>
__attribute__((target("avx2"))) void Alpha32Over4444Avx2(uint8_t* d, const uint8_t* s, int32_t width,
                                                         uint32_t opacity) {
  const __m256i zero = _mm256_setzero_si256();
  const __m256i one = _mm256_set1_epi32(1);
  const __m256i c255 = _mm256_set1_epi32(255);
  const __m256i nibble = _mm256_set1_epi32(15);
  const __m256i o = _mm256_set1_epi32(int(opacity));
  int32_t x = 0;
  for (; x + 8 <= width; x += 8) {
    const __m256i sp = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(s + 4 * x));
    __m128i* dq = reinterpret_cast<__m128i*>(d + 2 * x);
    const __m256i dp = _mm256_cvtepu16_epi32(_mm_loadu_si128(dq));
    const __m256i S = _mm256_srli_epi32(sp, 24);
    __m256i result;
    if (kFullOpacity && _mm256_movemask_epi8(_mm256_cmpeq_epi32(S, c255)) == -1) {
      // X = 255 and every channel comes out as the source's.
      const __m256i b = _mm256_and_si256(_mm256_srli_epi32(sp, 4), nibble);
      const __m256i g = _mm256_and_si256(_mm256_srli_epi32(sp, 12), nibble);
      const __m256i r = _mm256_and_si256(_mm256_srli_epi32(sp, 20), nibble);
      result = _mm256_or_si256(_mm256_or_si256(b, _mm256_slli_epi32(g, 4)),
                               _mm256_or_si256(_mm256_slli_epi32(r, 8), _mm256_set1_epi32(0xF000)));
    } else {
      const __m256i D4 = _mm256_srli_epi32(dp, 12);
      const __m256i D8 = _mm256_add_epi32(_mm256_slli_epi32(D4, 4), D4);
      // S * D8 <= 65025: the low 16 bits of each 32-bit lane hold it whole.
      const __m256i Y = _mm256_min_epi32(
          _mm256_sub_epi32(_mm256_add_epi32(S, D8), _mm256_srli_epi32(_mm256_mullo_epi16(S, D8), 8)), c255);
      const __m256i X = kFullOpacity ? Y : _mm256_srli_epi32(_mm256_mullo_epi16(_mm256_add_epi32(Y, one), o), 8);
      const __m256i skip = _mm256_cmpeq_epi32(X, zero);
      if (_mm256_movemask_epi8(skip) == -1) continue;
      const __m256 divisor = _mm256_cvtepi32_ps(_mm256_max_epi32(X, one));
      const __m256i b = Channel4444Avx2(dp, 0, sp, 0, S, divisor);
      const __m256i g = Channel4444Avx2(dp, 4, sp, 8, S, divisor);
      const __m256i r = Channel4444Avx2(dp, 8, sp, 16, S, divisor);
      result =
          _mm256_or_si256(_mm256_or_si256(b, _mm256_slli_epi32(g, 4)),
                          _mm256_or_si256(_mm256_slli_epi32(r, 8), _mm256_slli_epi32(_mm256_srli_epi32(X, 4), 12)));
      result = _mm256_blendv_epi8(result, dp, skip);
    }
    // Eight 16-bit results: the pack works within 128-bit halves.
    const __m256i packed = _mm256_permute4x64_epi64(_mm256_packus_epi32(result, result), 0x08);
    _mm_storeu_si128(dq, _mm256_castsi256_si128(packed));
  }
  _mm256_zeroupper();  // the tail and the callers run SSE code
  Alpha32Over4444Tail(d, s, x, width, opacity);
}

void Alpha32Over4444Avx2Any(uint8_t* d, const uint8_t* s, int32_t width, uint32_t opacity) {
  if (opacity == 255) {
    Alpha32Over4444Avx2<true>(d, s, width, opacity);
  } else {
    Alpha32Over4444Avx2<false>(d, s, width, opacity);
  }
}
#endif

}  // namespace

AlphaRowFn Alpha32Over32RowKernel(SimdLevel level) {
  if (!SimdLevelRuns(level)) return nullptr;
  switch (level) {
    case SimdLevel::kScalar: return Alpha32Over32Scalar;
#if defined(__x86_64__)
    case SimdLevel::kAvx2: return Alpha32Over32Avx2Any;
#endif
    default: return nullptr;
  }
}

AlphaRowFn Alpha32Over4444RowKernel(SimdLevel level) {
  if (!SimdLevelRuns(level)) return nullptr;
  switch (level) {
    case SimdLevel::kScalar: return Alpha32Over4444Scalar;
#if defined(__x86_64__)
    case SimdLevel::kAvx2: return Alpha32Over4444Avx2Any;
#endif
    default: return nullptr;
  }
}

AlphaRowFn BestAlpha32Over32RowKernel() {
  static const AlphaRowFn best = FastestKernel(Alpha32Over32RowKernel);
  return best;
}

AlphaRowFn BestAlpha32Over4444RowKernel() {
  static const AlphaRowFn best = FastestKernel(Alpha32Over4444RowKernel);
  return best;
}

}  // namespace qn::blit
