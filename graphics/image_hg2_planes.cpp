/*
 * Rebuilds decoded bytes from four bit planes: two bits from each plane make a zigzagged
 * difference, which is turned back into a signed step and, in the adding variants, summed with the
 * row below. The same work exists as a scalar loop and, on x86-64, as SSE2 and AVX2 loops that
 * hand their leftover groups to the scalar one. A boolean template parameter separates merging
 * alone from merging with addition, so both share one body per instruction set. Callers get a
 * kernel as a function pointer, either for a named level or as the fastest available one, which is
 * looked up once and kept. The kernels must agree byte for byte, so a change to one has to be made
 * in all of them.
 */
#include "graphics/image_hg2_planes.h"

#include <initializer_list>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

namespace qn::hg {

namespace {

// Even codes stand for zero and positive steps, odd ones for negative steps. Code 4 gives 2, while
// 5 gives 2 ^ 0xFFFFFFFF, whose low byte is 0xFD, that is -3.
inline uint8_t Unzigzag(uint32_t c) { return uint8_t((c >> 1) ^ (0u - (c & 1u))); }

// Groups [from, count) one at a time: the whole range on any processor, the
// tail after the vector kernels. With kAddBelow each byte also gets the byte
// of `below` at its place (the delta from the row below undone).
template <bool kAddBelow>
void MergeTail(const uint8_t* const planes[4], uint64_t from, uint64_t count, const uint8_t* below, uint8_t* out) {
  const uint8_t *p0 = planes[0], *p1 = planes[1], *p2 = planes[2], *p3 = planes[3];
  for (uint64_t i = from; i < count; ++i) {
    const uint32_t a = p0[i], b = p1[i], c = p2[i], d = p3[i];
    for (uint32_t k = 0; k < 4; ++k) {
      const uint32_t s = 2 * k;
      // Plane 0 supplies the top two bits and plane 3 the lowest two. If the pairs at shift s are
      // 0, 0, 1 and 1, the code is 1 << 2 | 1 = 5 and v becomes 0xFD.
      const uint8_t v = Unzigzag(((a >> s) & 3u) << 6 | ((b >> s) & 3u) << 4 | ((c >> s) & 3u) << 2 | ((d >> s) & 3u));
      // The sum wraps modulo 256, which is how a negative step works on unsigned bytes: 0xFD added
      // to 10 gives 7.
      out[4 * i + k] = kAddBelow ? uint8_t(v + below[4 * i + k]) : v;
    }
  }
}

// The null row is never read, because the template argument drops the addition.
void MergeScalar(const uint8_t* const planes[4], uint64_t count, uint8_t* out) {
  MergeTail<false>(planes, 0, count, nullptr, out);
}

void MergeAddScalar(const uint8_t* const planes[4], uint64_t count, const uint8_t* below, uint8_t* out) {
  MergeTail<true>(planes, 0, count, below, out);
}

#if defined(__x86_64__)
// The same two steps on 16 or 32 groups at once. After masking, every bit
// pair moves within its byte, so 16-bit shifts serve for byte shifts.
inline void MergeBytesSse2(__m128i a, __m128i b, __m128i c, __m128i d, __m128i* o) {
  // Each mask keeps one bit pair of every byte, and o[k] gathers pair k from all four planes. Pair
  // k sits at bit 2k and has to land at bit 6, 4, 2 or 0 for planes a, b, c and d, so the shift is
  // the difference: for k = 1, a moves left by 4, b left by 2, c stays and d moves right by 2.
  const __m128i m0 = _mm_set1_epi8(0x03), m1 = _mm_set1_epi8(0x0C), m2 = _mm_set1_epi8(0x30),
                m3 = _mm_set1_epi8(char(0xC0));
  o[0] = _mm_or_si128(_mm_or_si128(_mm_slli_epi16(_mm_and_si128(a, m0), 6), _mm_slli_epi16(_mm_and_si128(b, m0), 4)),
                      _mm_or_si128(_mm_slli_epi16(_mm_and_si128(c, m0), 2), _mm_and_si128(d, m0)));
  o[1] = _mm_or_si128(_mm_or_si128(_mm_slli_epi16(_mm_and_si128(a, m1), 4), _mm_slli_epi16(_mm_and_si128(b, m1), 2)),
                      _mm_or_si128(_mm_and_si128(c, m1), _mm_srli_epi16(_mm_and_si128(d, m1), 2)));
  o[2] = _mm_or_si128(_mm_or_si128(_mm_slli_epi16(_mm_and_si128(a, m2), 2), _mm_and_si128(b, m2)),
                      _mm_or_si128(_mm_srli_epi16(_mm_and_si128(c, m2), 2), _mm_srli_epi16(_mm_and_si128(d, m2), 4)));
  o[3] = _mm_or_si128(_mm_or_si128(_mm_and_si128(a, m3), _mm_srli_epi16(_mm_and_si128(b, m3), 2)),
                      _mm_or_si128(_mm_srli_epi16(_mm_and_si128(c, m3), 4), _mm_srli_epi16(_mm_and_si128(d, m3), 6)));
  // This is Unzigzag on every byte. A 16-bit shift right by one lets the low bit of the upper byte
  // fall into bit 7 of the lower byte, so low7 has to clear it. Subtracting the low bit from zero
  // gives 0xFF for odd codes and 0 for even ones.
  const __m128i low7 = _mm_set1_epi8(0x7F), one = _mm_set1_epi8(1), zero = _mm_setzero_si128();
  for (int k = 0; k < 4; ++k)
    o[k] = _mm_xor_si128(_mm_and_si128(_mm_srli_epi16(o[k], 1), low7), _mm_sub_epi8(zero, _mm_and_si128(o[k], one)));
}

__attribute__((target("avx2"))) inline void MergeBytesAvx2(__m256i a, __m256i b, __m256i c, __m256i d, __m256i* o) {
  // The masks and shifts match MergeBytesSse2 step for step on twice the width, and the two must
  // stay in step.
  const __m256i m0 = _mm256_set1_epi8(0x03), m1 = _mm256_set1_epi8(0x0C), m2 = _mm256_set1_epi8(0x30),
                m3 = _mm256_set1_epi8(char(0xC0));
  o[0] = _mm256_or_si256(
      _mm256_or_si256(_mm256_slli_epi16(_mm256_and_si256(a, m0), 6), _mm256_slli_epi16(_mm256_and_si256(b, m0), 4)),
      _mm256_or_si256(_mm256_slli_epi16(_mm256_and_si256(c, m0), 2), _mm256_and_si256(d, m0)));
  o[1] = _mm256_or_si256(
      _mm256_or_si256(_mm256_slli_epi16(_mm256_and_si256(a, m1), 4), _mm256_slli_epi16(_mm256_and_si256(b, m1), 2)),
      _mm256_or_si256(_mm256_and_si256(c, m1), _mm256_srli_epi16(_mm256_and_si256(d, m1), 2)));
  o[2] = _mm256_or_si256(
      _mm256_or_si256(_mm256_slli_epi16(_mm256_and_si256(a, m2), 2), _mm256_and_si256(b, m2)),
      _mm256_or_si256(_mm256_srli_epi16(_mm256_and_si256(c, m2), 2), _mm256_srli_epi16(_mm256_and_si256(d, m2), 4)));
  o[3] = _mm256_or_si256(
      _mm256_or_si256(_mm256_and_si256(a, m3), _mm256_srli_epi16(_mm256_and_si256(b, m3), 2)),
      _mm256_or_si256(_mm256_srli_epi16(_mm256_and_si256(c, m3), 4), _mm256_srli_epi16(_mm256_and_si256(d, m3), 6)));
  const __m256i low7 = _mm256_set1_epi8(0x7F), one = _mm256_set1_epi8(1), zero = _mm256_setzero_si256();
  for (int k = 0; k < 4; ++k)
    o[k] = _mm256_xor_si256(_mm256_and_si256(_mm256_srli_epi16(o[k], 1), low7),
                            _mm256_sub_epi8(zero, _mm256_and_si256(o[k], one)));
}

template <bool kAddBelow>
void MergeSse2Rows(const uint8_t* const planes[4], uint64_t count, const uint8_t* below, uint8_t* out) {
  const uint8_t *p0 = planes[0], *p1 = planes[1], *p2 = planes[2], *p3 = planes[3];
  uint64_t i = 0;
  // The bound is tested before each load, so no plane is read past count and out receives exactly
  // 4 * count bytes.
  for (; i + 16 <= count; i += 16) {
    __m128i o[4];
    MergeBytesSse2(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p0 + i)),
                   _mm_loadu_si128(reinterpret_cast<const __m128i*>(p1 + i)),
                   _mm_loadu_si128(reinterpret_cast<const __m128i*>(p2 + i)),
                   _mm_loadu_si128(reinterpret_cast<const __m128i*>(p3 + i)), o);
    // o[k] holds byte k of 16 groups, while the output needs the four bytes of each group side by
    // side. The byte unpacks pair bytes 0 with 1 and 2 with 3, then the 16-bit unpacks join the
    // pairs, which leaves groups 0-3, 4-7, 8-11 and 12-15 in w[0] to w[3].
    const __m128i a = _mm_unpacklo_epi8(o[0], o[1]), b = _mm_unpackhi_epi8(o[0], o[1]);
    const __m128i c = _mm_unpacklo_epi8(o[2], o[3]), d = _mm_unpackhi_epi8(o[2], o[3]);
    __m128i w[4] = {_mm_unpacklo_epi16(a, c), _mm_unpackhi_epi16(a, c), _mm_unpacklo_epi16(b, d),
                    _mm_unpackhi_epi16(b, d)};
    for (int k = 0; k < 4; ++k) {
      if (kAddBelow)
        w[k] = _mm_add_epi8(w[k], _mm_loadu_si128(reinterpret_cast<const __m128i*>(below + 4 * i + 16 * k)));
      _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 4 * i + 16 * k), w[k]);
    }
  }
  // Up to 15 groups remain. With count = 35 the loop stops at i = 32 and the tail writes groups 32
  // to 34, bytes 128 to 139 of out.
  MergeTail<kAddBelow>(planes, i, count, below, out);
}

void MergeSse2(const uint8_t* const planes[4], uint64_t count, uint8_t* out) {
  MergeSse2Rows<false>(planes, count, nullptr, out);
}

void MergeAddSse2(const uint8_t* const planes[4], uint64_t count, const uint8_t* below, uint8_t* out) {
  MergeSse2Rows<true>(planes, count, below, out);
}

// The target attribute lets this function use AVX2 whatever the rest of the build is set to, so it
// may run only on a processor that has it. The kernel lookups ask SimdLevelRuns before they give
// out a pointer that leads here.
template <bool kAddBelow>
__attribute__((target("avx2"))) void MergeAvx2Rows(const uint8_t* const planes[4], uint64_t count, const uint8_t* below,
                                                   uint8_t* out) {
  const uint8_t *p0 = planes[0], *p1 = planes[1], *p2 = planes[2], *p3 = planes[3];
  uint64_t i = 0;
  for (; i + 32 <= count; i += 32) {
    __m256i o[4];
    MergeBytesAvx2(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(p0 + i)),
                   _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p1 + i)),
                   _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p2 + i)),
                   _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p3 + i)), o);
    // Unpacks work within 128-bit halves: groups 0-7 and 16-23 come out of
    // the low ones, 8-15 and 24-31 of the high ones.
    const __m256i a = _mm256_unpacklo_epi8(o[0], o[1]), b = _mm256_unpackhi_epi8(o[0], o[1]);
    const __m256i c = _mm256_unpacklo_epi8(o[2], o[3]), d = _mm256_unpackhi_epi8(o[2], o[3]);
    const __m256i w0 = _mm256_unpacklo_epi16(a, c), w1 = _mm256_unpackhi_epi16(a, c);
    const __m256i w2 = _mm256_unpacklo_epi16(b, d), w3 = _mm256_unpackhi_epi16(b, d);
    // w0 holds groups 0-3 and 16-19, and w1 holds 4-7 and 20-23. Selector 0x20 joins the low
    // halves of two registers and 0x31 the high ones, so w[0] to w[3] end up with groups 0-7,
    // 8-15, 16-23 and 24-31 in output order.
    __m256i w[4] = {_mm256_permute2x128_si256(w0, w1, 0x20), _mm256_permute2x128_si256(w2, w3, 0x20),
                    _mm256_permute2x128_si256(w0, w1, 0x31), _mm256_permute2x128_si256(w2, w3, 0x31)};
    for (int k = 0; k < 4; ++k) {
      if (kAddBelow)
        w[k] = _mm256_add_epi8(w[k], _mm256_loadu_si256(reinterpret_cast<const __m256i*>(below + 4 * i + 32 * k)));
      _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + 4 * i + 32 * k), w[k]);
    }
  }
  _mm256_zeroupper();  // the tail and the callers run SSE code
  MergeTail<kAddBelow>(planes, i, count, below, out);
}

__attribute__((target("avx2"))) void MergeAvx2(const uint8_t* const planes[4], uint64_t count, uint8_t* out) {
  MergeAvx2Rows<false>(planes, count, nullptr, out);
}

__attribute__((target("avx2"))) void MergeAddAvx2(const uint8_t* const planes[4], uint64_t count, const uint8_t* below,
                                                  uint8_t* out) {
  MergeAvx2Rows<true>(planes, count, below, out);
}
#endif

}  // namespace

MergeGroupsFn MergeGroupsKernel(SimdLevel level) {
  // The processor is asked first, so a level that was compiled in but cannot run here also gives
  // null.
  if (!SimdLevelRuns(level)) return nullptr;
  switch (level) {
    case SimdLevel::kScalar: return MergeScalar;
#if defined(__x86_64__)
    case SimdLevel::kSse2: return MergeSse2;
    case SimdLevel::kAvx2: return MergeAvx2;
#endif
    // On builds other than x86-64 the vector levels have no case above and end here.
    default: return nullptr;
  }
}

MergeAddGroupsFn MergeAddGroupsKernel(SimdLevel level) {
  if (!SimdLevelRuns(level)) return nullptr;
  switch (level) {
    case SimdLevel::kScalar: return MergeAddScalar;
#if defined(__x86_64__)
    case SimdLevel::kSse2: return MergeAddSse2;
    case SimdLevel::kAvx2: return MergeAddAvx2;
#endif
    default: return nullptr;
  }
}

MergeAddGroupsFn BestMergeAddGroupsKernel() {
  // A function-local static is initialised once even when several threads arrive together, so
  // later calls only read the pointer.
  static const MergeAddGroupsFn best = FastestKernel(MergeAddGroupsKernel);
  return best;
}

MergeGroupsFn BestMergeGroupsKernel() {
  static const MergeGroupsFn best = FastestKernel(MergeGroupsKernel);
  return best;
}

void AddRowBelow(uint8_t* row, const uint8_t* diff, const uint8_t* below, uint64_t n) {
  uint64_t j = 0;
#if defined(__x86_64__)
  // SSE2 is part of every x86-64 processor, so this loop needs no kernel lookup. Both inputs are
  // loaded before the store, so row may be the same pointer as diff or below.
  for (; j + 16 <= n; j += 16) {
    const __m128i d = _mm_loadu_si128(reinterpret_cast<const __m128i*>(diff + j));
    const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(below + j));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(row + j), _mm_add_epi8(d, b));
  }
#endif
  // Finishes the last n % 16 bytes, or the whole row where the vector loop is not built.
  for (; j < n; ++j) row[j] = uint8_t(diff[j] + below[j]);
}

}  // namespace qn::hg
