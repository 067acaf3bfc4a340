#include "core/adler32.h"

#include <algorithm>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

namespace {

constexpr uint32_t kBase = 65521;
// The most bytes after which the two sums, started below kBase, still fit
// 32 bits: 255 n (n + 1) / 2 + (n + 1) (kBase - 1) < 2^32.
constexpr size_t kMaxRun = 5552;

#if defined(__x86_64__)
// Over 32 bytes x0..x31 with sums (a, b): a gains the byte sum, b gains
// 32 a plus sum (32 - i) x_i. Within a run of blocks the 32 a terms are
// collected as the byte sums before each block.
__attribute__((target("avx2"))) uint32_t Adler32Avx2(uint32_t adler, const uint8_t* p, size_t n) {
  uint64_t a = adler & 0xFFFF, b = adler >> 16;
  const __m256i zero = _mm256_setzero_si256();
  const __m256i ones = _mm256_set1_epi16(1);
  const __m256i weights = _mm256_setr_epi8(32, 31, 30, 29, 28, 27, 26, 25, 24, 23, 22, 21, 20, 19, 18, 17, 16, 15, 14,
                                           13, 12, 11, 10, 9, 8, 7, 6, 5, 4, 3, 2, 1);
  while (n >= 32) {
    const size_t blocks = std::min(n, kMaxRun) / 32;
    __m256i sums = zero, before = zero, weighted = zero;
    for (size_t i = 0; i < blocks; ++i, p += 32) {
      const __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
      before = _mm256_add_epi64(before, sums);
      sums = _mm256_add_epi64(sums, _mm256_sad_epu8(v, zero));
      weighted = _mm256_add_epi32(weighted, _mm256_madd_epi16(_mm256_maddubs_epi16(v, weights), ones));
    }
    alignas(32) uint64_t s[4], e[4];
    alignas(32) uint32_t w[8];
    _mm256_store_si256(reinterpret_cast<__m256i*>(s), sums);
    _mm256_store_si256(reinterpret_cast<__m256i*>(e), before);
    _mm256_store_si256(reinterpret_cast<__m256i*>(w), weighted);
    uint64_t byte_sum = s[0] + s[1] + s[2] + s[3], earlier = e[0] + e[1] + e[2] + e[3], weight_sum = 0;
    for (uint32_t v : w) weight_sum += v;
    b = (b + 32 * (a * blocks + earlier) + weight_sum) % kBase;
    a = (a + byte_sum) % kBase;
    n -= blocks * 32;
  }
  _mm256_zeroupper();  // the callers run SSE code
  return Adler32Bytewise(uint32_t(b << 16 | a), p, n);
}

const bool kHasAvx2 = __builtin_cpu_supports("avx2");
#endif

}  // namespace

uint32_t Adler32Bytewise(uint32_t adler, const uint8_t* p, size_t n) {
  uint32_t a = adler & 0xFFFF, b = adler >> 16;
  while (n != 0) {
    size_t k = std::min(n, kMaxRun);
    n -= k;
    for (; k != 0; --k) {
      a += *p++;
      b += a;
    }
    a %= kBase;
    b %= kBase;
  }
  return b << 16 | a;
}

uint32_t Adler32(uint32_t adler, const uint8_t* data, size_t n) {
#if defined(__x86_64__)
  if (kHasAvx2) return Adler32Avx2(adler, data, n);
#endif
  return Adler32Bytewise(adler, data, n);
}
