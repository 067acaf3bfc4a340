#include "graphics/blit_narrow.h"

#include <initializer_list>

#include "graphics/blit_convert.h"

#if defined(__x86_64__)
#include <immintrin.h>
#endif

namespace qn::blit {

NarrowBias NarrowRowBias(uint32_t row, bool dither) {
  NarrowBias b{};
  if (!dither) return b;
  for (int x = 0; x < 4; ++x) {
    uint8_t add = uint8_t(16 - kDitherMatrix[row & 3][x]);
    b.bytes[4 * x] = b.bytes[4 * x + 1] = b.bytes[4 * x + 2] = add;
  }
  return b;
}

namespace {

inline uint32_t BiasedNibble(uint32_t c, uint32_t add) {
  uint32_t sum = c + add;
  return (sum > 255 ? 255 : sum) >> 4;
}

// Pixels [from, width) one at a time: the whole row on any processor, the
// tail after the vector kernels.
void NarrowTail(uint8_t* d, const uint8_t* s, int32_t from, int32_t width, const NarrowBias& bias) {
  for (int32_t x = from; x < width; ++x) {
    const uint8_t* p = s + 4 * x;
    const uint8_t* add = bias.bytes + 4 * (x & 3);
    d[2 * x] = uint8_t(BiasedNibble(p[1], add[1]) << 4 | BiasedNibble(p[0], add[0]));
    d[2 * x + 1] = uint8_t(BiasedNibble(p[3], add[3]) << 4 | BiasedNibble(p[2], add[2]));
  }
}

void NarrowScalar(uint8_t* d, const uint8_t* s, int32_t width, const NarrowBias& bias) {
  NarrowTail(d, s, 0, width, bias);
}

#if defined(__x86_64__)
// Each 16-bit lane holds two channels (B, G or R, A); the result byte in its
// low half is their two top nibbles, low channel first.
inline __m128i PackLanes(__m128i v, __m128i add) {
  v = _mm_adds_epu8(v, add);
  return _mm_or_si128(_mm_and_si128(_mm_srli_epi16(v, 4), _mm_set1_epi16(0x000F)),
                      _mm_and_si128(_mm_srli_epi16(v, 8), _mm_set1_epi16(0x00F0)));
}

void NarrowSse2(uint8_t* d, const uint8_t* s, int32_t width, const NarrowBias& bias) {
  const __m128i add = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bias.bytes));
  int32_t x = 0;
  for (; x + 8 <= width; x += 8) {
    __m128i a = PackLanes(_mm_loadu_si128(reinterpret_cast<const __m128i*>(s + 4 * x)), add);
    __m128i b = PackLanes(_mm_loadu_si128(reinterpret_cast<const __m128i*>(s + 4 * x + 16)), add);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(d + 2 * x), _mm_packus_epi16(a, b));
  }
  NarrowTail(d, s, x, width, bias);
}

__attribute__((target("avx2"))) inline __m256i PackLanesAvx2(__m256i v, __m256i add) {
  v = _mm256_adds_epu8(v, add);
  return _mm256_or_si256(_mm256_and_si256(_mm256_srli_epi16(v, 4), _mm256_set1_epi16(0x000F)),
                         _mm256_and_si256(_mm256_srli_epi16(v, 8), _mm256_set1_epi16(0x00F0)));
}

__attribute__((target("avx2"))) void NarrowAvx2(uint8_t* d, const uint8_t* s, int32_t width, const NarrowBias& bias) {
  const __m256i add = _mm256_broadcastsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i*>(bias.bytes)));
  int32_t x = 0;
  for (; x + 16 <= width; x += 16) {
    __m256i a = PackLanesAvx2(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(s + 4 * x)), add);
    __m256i b = PackLanesAvx2(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(s + 4 * x + 32)), add);
    // The pack works within 128-bit halves: put the four quarters back in order.
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(d + 2 * x),
                        _mm256_permute4x64_epi64(_mm256_packus_epi16(a, b), 0xD8));
  }
  _mm256_zeroupper();  // the tail and the callers run SSE code
  NarrowTail(d, s, x, width, bias);
}
#endif

}  // namespace

NarrowRowFn NarrowRowKernel(NarrowLevel level) {
  if (!SimdLevelRuns(level)) return nullptr;
  switch (level) {
    case NarrowLevel::kScalar: return NarrowScalar;
#if defined(__x86_64__)
    case NarrowLevel::kSse2: return NarrowSse2;
    case NarrowLevel::kAvx2: return NarrowAvx2;
#endif
    default: return nullptr;
  }
}

NarrowRowFn BestNarrowRowKernel() {
  static const NarrowRowFn best = FastestKernel(NarrowRowKernel);
  return best;
}

}  // namespace qn::blit
