// Texture sampling of a span: point or bilinear, every address mode. The
// bilinear sample of a picture drawn larger or smaller than its texture is
// the costliest step of a frame that scales a layer, so where the processor
// has AVX2, eight samples whose texels all lie inside the texture are taken
// at once; every other sample takes the one-at-a-time path, and both give
// the same result bit for bit.
#include <cmath>
#include <cstddef>

#include "platform/gfx/raster_span.h"

#if defined(__x86_64__)
#include <immintrin.h>
#endif

namespace pf::raster {

namespace {

// Coordinates beyond this many texels (and non-numbers) are pinned there
// before they become integers.
constexpr int32_t kPinnedTexel = 16777216;
constexpr float kCoordinateLimit = kPinnedTexel;

inline int32_t FloorToInt(float v) {
  if (!(v > -kCoordinateLimit)) return -kPinnedTexel;
  if (v > kCoordinateLimit) return kPinnedTexel;
  return static_cast<int32_t>(std::floor(v));
}

// Index inside [0, size) for an address mode; -1 for the border colour.
inline int32_t AddressTexel(int32_t i, int32_t size, uint32_t mode) {
  if (i >= 0 && i < size) return i;
  switch (mode) {
    case Address::Mirror: {
      int32_t period = size * 2;
      int32_t m = i % period;
      if (m < 0) m += period;
      return m < size ? m : period - 1 - m;
    }
    case Address::Clamp: return i < 0 ? 0 : size - 1;
    case Address::Border: return -1;
    case Address::MirrorOnce: {
      int32_t m = i < 0 ? -i - 1 : i;
      return m < size ? m : size - 1;
    }
    default: {  // wrap
      int32_t m = i % size;
      return m < 0 ? m + size : m;
    }
  }
}

inline uint32_t Fetch(const RasterState& st, int32_t x, int32_t y) {
  const TexelSource& t = st.texture;
  int32_t ax = AddressTexel(x, t.width, st.address_u);
  int32_t ay = AddressTexel(y, t.height, st.address_v);
  if (ax < 0 || ay < 0) return st.border_color;
  return t.texels[static_cast<size_t>(ay) * t.pitch + ax] | t.alpha_or;
}

// A fraction in [0, 1) of a texel as 256ths, rounded half up: an offset
// within 1/512 of a texel centre samples that texel alone. Exact: the
// fraction's part below the whole 256ths is computed without rounding.
inline uint32_t Weight256(float fraction) {
  const float v = fraction * 256.0f;
  uint32_t w = static_cast<uint32_t>(v);
  if (v - static_cast<float>(w) >= 0.5f) ++w;
  return w;
}

// Weights are 256ths: w in [0, 256]. Red and blue, then alpha and green,
// are weighed two channels at a time: each channel's sum is at most
// 255 * 256 + 128, which stays inside its 16 bits.
inline uint32_t Lerp(uint32_t a, uint32_t b, uint32_t w) {
  const uint32_t v = 256 - w;
  const uint32_t rb = ((a & 0x00FF00FFu) * v + (b & 0x00FF00FFu) * w + 0x00800080u) >> 8 & 0x00FF00FFu;
  const uint32_t ag = (((a >> 8) & 0x00FF00FFu) * v + ((b >> 8) & 0x00FF00FFu) * w + 0x00800080u) & 0xFF00FF00u;
  return rb | ag;
}

// The texture as the sampler reads it: texels inside it are read straight
// from their row; only those outside take the address mode.
struct TexelReader {
  const RasterState& st;
  const uint32_t* texels;
  size_t pitch;
  uint32_t width, height, alpha_or;

  explicit TexelReader(const RasterState& state)
      : st(state),
        texels(state.texture.texels),
        pitch(state.texture.pitch),
        width(static_cast<uint32_t>(state.texture.width)),
        height(static_cast<uint32_t>(state.texture.height)),
        alpha_or(state.texture.alpha_or) {}

  uint32_t At(int32_t x, int32_t y) const {
    if (static_cast<uint32_t>(x) < width && static_cast<uint32_t>(y) < height)
      return texels[static_cast<size_t>(y) * pitch + static_cast<uint32_t>(x)] | alpha_or;
    return Fetch(st, x, y);
  }

  // The four texels of a bilinear sample whose top left is (x, y).
  void Quad(int32_t x, int32_t y, uint32_t* q) const {
    if (x >= 0 && y >= 0 && static_cast<int64_t>(x) + 1 < width && static_cast<int64_t>(y) + 1 < height) {
      const uint32_t* row = texels + static_cast<size_t>(y) * pitch + static_cast<uint32_t>(x);
      q[0] = row[0] | alpha_or;
      q[1] = row[1] | alpha_or;
      q[2] = row[pitch] | alpha_or;
      q[3] = row[pitch + 1] | alpha_or;
      return;
    }
    q[0] = Fetch(st, x, y);
    q[1] = Fetch(st, x + 1, y);
    q[2] = Fetch(st, x, y + 1);
    q[3] = Fetch(st, x + 1, y + 1);
  }
};

inline uint32_t SampleLinear(const TexelReader& texture, float s, float t) {
  float fs = s - 0.5f, ft = t - 0.5f;
  int32_t x0 = FloorToInt(fs), y0 = FloorToInt(ft);
  // Coordinates pinned by FloorToInt (huge, infinite, not a number) take
  // their texel whole.
  uint32_t wx = fs > -kCoordinateLimit && fs < kCoordinateLimit ? Weight256(fs - static_cast<float>(x0)) : 0;
  uint32_t wy = ft > -kCoordinateLimit && ft < kCoordinateLimit ? Weight256(ft - static_cast<float>(y0)) : 0;
  // On a texel's centre the weights of its neighbours are nought: the
  // texel itself, exactly as the blend would give it.
  if (wx == 0 && wy == 0) return texture.At(x0, y0);
  uint32_t q[4];
  texture.Quad(x0, y0, q);
  return Lerp(Lerp(q[0], q[1], wx), Lerp(q[2], q[3], wx), wy);
}

#if defined(__x86_64__)
// One channel per 16-bit lane, as Lerp weighs it: (a * (256 - w) + b * w +
// 128) >> 8, whose sum stays inside the lane's 16 bits.
__attribute__((target("avx2"))) inline __m256i LerpLanes(__m256i a, __m256i b, __m256i w) {
  const __m256i v = _mm256_sub_epi16(_mm256_set1_epi16(256), w);
  const __m256i sum = _mm256_add_epi16(_mm256_mullo_epi16(a, v), _mm256_mullo_epi16(b, w));
  return _mm256_srli_epi16(_mm256_add_epi16(sum, _mm256_set1_epi16(128)), 8);
}

// Weight256 of eight fractions: the truncated 256ths, and one more where
// the rest is at least a half.
__attribute__((target("avx2"))) inline __m256i Weight256Lanes(__m256 fraction) {
  const __m256 v = _mm256_mul_ps(fraction, _mm256_set1_ps(256.0f));
  const __m256i w = _mm256_cvttps_epi32(v);
  const __m256 rest = _mm256_sub_ps(v, _mm256_cvtepi32_ps(w));
  return _mm256_sub_epi32(w, _mm256_castps_si256(_mm256_cmp_ps(rest, _mm256_set1_ps(0.5f), _CMP_GE_OQ)));
}

// Each sample's weight in all four 16-bit lanes of its channels, in the
// order in which unpacking the low and the high bytes of the samples lays
// the channels out.
__attribute__((target("avx2"))) inline void SpreadWeights(__m256i w, __m256i* low, __m256i* high) {
  const __m256i twice = _mm256_or_si256(w, _mm256_slli_epi32(w, 16));
  *low = _mm256_unpacklo_epi32(twice, twice);
  *high = _mm256_unpackhi_epi32(twice, twice);
}

// Bilinear samples eight at a time, with SampleLinear's arithmetic: the same
// float steps to the top-left texel and the 256ths, the same integer blends.
// A group of eight takes this path only when all four texels of every
// sample lie inside the texture (never so for a pinned coordinate);
// otherwise its samples go one at a time.
__attribute__((target("avx2"))) void SampleLinearAvx2(const TexelReader& texture, const float* s, const float* t,
                                                      uint32_t* out, int n) {
  int i = 0;
  // Gathers take 32-bit indices, and a texture no larger than the pinning
  // limit lets the test for texels inside it also turn away every
  // coordinate that would be pinned: one too large samples one at a time.
  const bool indexable = texture.width >= 2 && texture.height >= 2 &&
                         texture.width <= static_cast<uint32_t>(kPinnedTexel) &&
                         texture.height <= static_cast<uint32_t>(kPinnedTexel) &&
                         static_cast<uint64_t>(texture.height) * texture.pitch < (uint64_t{1} << 31);
  if (indexable) {
    const __m256 half = _mm256_set1_ps(0.5f);
    const __m256i last_x = _mm256_set1_epi32(static_cast<int>(texture.width) - 1);
    const __m256i last_y = _mm256_set1_epi32(static_cast<int>(texture.height) - 1);
    const __m256i pitch = _mm256_set1_epi32(static_cast<int>(texture.pitch));
    const __m256i minus_one = _mm256_set1_epi32(-1), zero = _mm256_setzero_si256();
    const __m256i alpha_or = _mm256_set1_epi32(static_cast<int>(texture.alpha_or));
    const int* row0 = reinterpret_cast<const int*>(texture.texels);
    const int* row1 = reinterpret_cast<const int*>(texture.texels + texture.pitch);
    for (; i + 8 <= n; i += 8) {
      const __m256 fs = _mm256_sub_ps(_mm256_loadu_ps(s + i), half);
      const __m256 ft = _mm256_sub_ps(_mm256_loadu_ps(t + i), half);
      const __m256 floor_s = _mm256_floor_ps(fs), floor_t = _mm256_floor_ps(ft);
      // A coordinate the one-at-a-time path pins (huge, infinite, not a
      // number) floors to a texel at or beyond the texture's size, or
      // converts to the most negative integer: outside either way.
      const __m256i x0 = _mm256_cvttps_epi32(floor_s), y0 = _mm256_cvttps_epi32(floor_t);
      const __m256i inside =
          _mm256_and_si256(_mm256_and_si256(_mm256_cmpgt_epi32(x0, minus_one), _mm256_cmpgt_epi32(last_x, x0)),
                           _mm256_and_si256(_mm256_cmpgt_epi32(y0, minus_one), _mm256_cmpgt_epi32(last_y, y0)));
      if (_mm256_movemask_epi8(inside) != -1) {
        for (int k = i; k < i + 8; ++k) out[k] = SampleLinear(texture, s[k], t[k]);
        continue;
      }
      const __m256i at = _mm256_add_epi32(_mm256_mullo_epi32(y0, pitch), x0);
      const __m256i q0 = _mm256_or_si256(_mm256_i32gather_epi32(row0, at, 4), alpha_or);
      const __m256i q1 = _mm256_or_si256(_mm256_i32gather_epi32(row0 + 1, at, 4), alpha_or);
      const __m256i q2 = _mm256_or_si256(_mm256_i32gather_epi32(row1, at, 4), alpha_or);
      const __m256i q3 = _mm256_or_si256(_mm256_i32gather_epi32(row1 + 1, at, 4), alpha_or);
      __m256i wx_low, wx_high, wy_low, wy_high;
      SpreadWeights(Weight256Lanes(_mm256_sub_ps(fs, floor_s)), &wx_low, &wx_high);
      SpreadWeights(Weight256Lanes(_mm256_sub_ps(ft, floor_t)), &wy_low, &wy_high);
      const __m256i top_low = LerpLanes(_mm256_unpacklo_epi8(q0, zero), _mm256_unpacklo_epi8(q1, zero), wx_low);
      const __m256i top_high = LerpLanes(_mm256_unpackhi_epi8(q0, zero), _mm256_unpackhi_epi8(q1, zero), wx_high);
      const __m256i bottom_low = LerpLanes(_mm256_unpacklo_epi8(q2, zero), _mm256_unpacklo_epi8(q3, zero), wx_low);
      const __m256i bottom_high = LerpLanes(_mm256_unpackhi_epi8(q2, zero), _mm256_unpackhi_epi8(q3, zero), wx_high);
      const __m256i low = LerpLanes(top_low, bottom_low, wy_low);
      const __m256i high = LerpLanes(top_high, bottom_high, wy_high);
      _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + i), _mm256_packus_epi16(low, high));
    }
  }
  for (; i < n; ++i) out[i] = SampleLinear(texture, s[i], t[i]);
}
#endif

}  // namespace

void SampleSpan(const RasterState& st, bool linear, const float* s, const float* t, uint32_t* out, int n) {
  const TexelReader texture(st);
  if (!linear) {
    for (int i = 0; i < n; ++i) out[i] = texture.At(FloorToInt(s[i]), FloorToInt(t[i]));
    return;
  }
#if defined(__x86_64__)
  if (Avx2Kernels()) {
    SampleLinearAvx2(texture, s, t, out, n);
    return;
  }
#endif
  for (int i = 0; i < n; ++i) out[i] = SampleLinear(texture, s[i], t[i]);
}

}  // namespace pf::raster
