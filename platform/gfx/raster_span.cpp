/*
 * Turns a span of texels and diffuse colours into finished pixels, and fills rectangles of colour
 * or depth. CombineStage0 makes the source colours, which OutputSpan then takes through alpha
 * test, depth test and blend into one row of the target. A byte mask, 0xFF for a live pixel and 0
 * for a dropped one, carries the result of each test to the next step. Vector loops handle whole
 * groups of pixels and hand the index they reached to a scalar loop for the rest. One shared flag,
 * g_avx2, selects the AVX2 loops here and, through Avx2Kernels, in the sampler.
 */
#include "platform/gfx/raster_span.h"

#include <algorithm>
#include <atomic>
#include <cstring>

#if defined(__x86_64__)
#include <immintrin.h>
#elif defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "platform/gfx/texture_op_channel.h"

namespace pf::raster {

namespace {

inline uint32_t Ch(uint32_t c, int shift) { return (c >> shift) & 0xFF; }

// The incoming value, a source alpha or a quantised depth, is a; the reference or stored depth is
// b. Swapping them would reverse the ordered tests.
inline bool Compare(uint32_t func, uint32_t a, uint32_t b) {
  switch (func) {
    case Cmp::Never: return false;
    case Cmp::Less: return a < b;
    case Cmp::Equal: return a == b;
    case Cmp::LessEqual: return a <= b;
    case Cmp::Greater: return a > b;
    case Cmp::NotEqual: return a != b;
    case Cmp::GreaterEqual: return a >= b;
    default: return true;  // ALWAYS and unknown values
  }
}

// ---- stage 0 combine

inline uint32_t Arg(uint32_t arg, uint32_t tex, uint32_t dif, uint32_t tfactor) {
  uint32_t v;
  switch (arg & TexArg::SelectMask) {
    case TexArg::Diffuse:
    case TexArg::Current:  // stage 0: the current colour is the diffuse colour
      v = dif;
      break;
    case TexArg::Texture: v = tex; break;
    case TexArg::TFactor: v = tfactor; break;
    default: v = 0; break;  // specular and temp: the pre-transformed formats carry none
  }
  if (arg & TexArg::Complement) v = ~v;
  // The multiplication copies the alpha byte into all four channels: 0x40FF0000 becomes
  // 0x40404040, or 0xBFBFBFBF when complemented first.
  if (arg & TexArg::AlphaReplicate) v = (v >> 24) * 0x01010101u;
  return v;
}

// One channel of a texture operation; the 2D stages weigh "current" by the
// diffuse alpha and take the 3D stages' other operations as modulate.
inline uint32_t OpChannel(uint32_t op, uint32_t a, uint32_t b, uint32_t dif_a, uint32_t tex_a, uint32_t tf_a) {
  return TexOpChannel(op, a, b, TexOpAlphas{dif_a, tex_a, tf_a, dif_a}, Div255(a * b));
}

// The arguments are compared whole, modifier bits included, so a complemented or alpha-replicated
// argument fails and takes the general path, which applies the modifiers.
bool IsTexDif(uint32_t op, uint32_t a1, uint32_t a2) {
  if (op != TexOp::Modulate) return false;
  auto dif = [](uint32_t a) { return a == TexArg::Diffuse || a == TexArg::Current; };
  return (a1 == TexArg::Texture && dif(a2)) || (a2 == TexArg::Texture && dif(a1));
}

}  // namespace

// Both colour and alpha must match, because ModulateConstant multiplies all four channels alike.
bool IsModulateTextureDiffuse(const RasterState& s) {
  return IsTexDif(s.color_op, s.color_arg1, s.color_arg2) && IsTexDif(s.alpha_op, s.alpha_arg1, s.alpha_arg2);
}

// Multiplies each texel, after OR-ing in alpha_or, by one colour for the whole span, channel by
// channel. An alpha_or of 0xFF000000 treats the texels as opaque.
void ModulateConstant(const uint32_t* texels, uint32_t alpha_or, uint32_t color, uint32_t* out, int n) {
  int i = 0;
#if defined(__SSE2__)
  const __m128i zero = _mm_setzero_si128();
  const __m128i aor = _mm_set1_epi32(static_cast<int>(alpha_or));
  // The colour widened to 16-bit lanes, twice over, to match the two pixels that each unpack
  // yields.
  const __m128i c16 = _mm_unpacklo_epi8(_mm_set1_epi32(static_cast<int>(color)), zero);
  const __m128i r128 = _mm_set1_epi16(128);
  for (; i + 4 <= n; i += 4) {
    __m128i t = _mm_or_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(texels + i)), aor);
    // A product plus rounding is at most 255 * 255 + 128 = 65153, so the 16-bit lanes do not
    // overflow.
    __m128i lo = _mm_add_epi16(_mm_mullo_epi16(_mm_unpacklo_epi8(t, zero), c16), r128);
    __m128i hi = _mm_add_epi16(_mm_mullo_epi16(_mm_unpackhi_epi8(t, zero), c16), r128);
    // Divides by 255 with rounding, without a division: 200 * 100 gives 20128 with the 128 added;
    // 20128 + 78 = 20206, and 20206 >> 8 = 78, the rounded value of 78.43.
    lo = _mm_srli_epi16(_mm_add_epi16(lo, _mm_srli_epi16(lo, 8)), 8);
    hi = _mm_srli_epi16(_mm_add_epi16(hi, _mm_srli_epi16(hi, 8)), 8);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), _mm_packus_epi16(lo, hi));
  }
#endif
  for (; i < n; ++i) {
    uint32_t t = texels[i] | alpha_or;
    out[i] = Div255(Ch(t, 0) * Ch(color, 0)) | Div255(Ch(t, 8) * Ch(color, 8)) << 8 |
             Div255(Ch(t, 16) * Ch(color, 16)) << 16 | Div255(Ch(t, 24) * Ch(color, 24)) << 24;
  }
}

// A null texels means no texture is bound; a null diffuse means diffuse_const applies to every
// pixel. Colour and alpha go through their own operations and are joined at the end.
void CombineStage0(const RasterState& s, const uint32_t* texels, const uint32_t* diffuse, uint32_t diffuse_const,
                   uint32_t* out, int n) {
  uint32_t color_op = s.color_op, alpha_op = s.alpha_op;
  // A stage that reads a missing texture counts as disabled: the result is the
  // diffuse colour (with an unbound texture, planes show their vertex colour).
  bool disabled = color_op == TexOp::Disable || (!texels && (TexOpReadsTexture(color_op, s.color_arg1, s.color_arg2) ||
                                                             TexOpReadsTexture(alpha_op, s.alpha_arg1, s.alpha_arg2)));
  // Either operation reading a missing texture disables the whole stage, so alpha falls back to
  // the diffuse value together with the colour.
  if (disabled) {
    if (diffuse)
      std::memcpy(out, diffuse, static_cast<size_t>(n) * 4);
    else
      std::fill(out, out + n, diffuse_const);
    return;
  }
  // The shortcut needs a single diffuse colour for the span. It passes 0 for alpha_or, so the
  // texels are used as they come.
  if (texels && !diffuse && IsModulateTextureDiffuse(s)) {
    ModulateConstant(texels, 0, diffuse_const, out, n);
    return;
  }
  uint32_t tf = s.texture_factor;
  for (int i = 0; i < n; ++i) {
    // Without texels this loop is reached only when neither operation counts as reading the
    // texture; white merely fills the argument.
    uint32_t tex = texels ? texels[i] : 0xFFFFFFFFu;
    uint32_t dif = diffuse ? diffuse[i] : diffuse_const;
    uint32_t ta = tex >> 24, da = dif >> 24, fa = tf >> 24;
    uint32_t c1 = Arg(s.color_arg1, tex, dif, tf), c2 = Arg(s.color_arg2, tex, dif, tf);
    uint32_t rgb = 0;
    // Covers blue, green and red only; the alpha byte comes from alpha_op below.
    for (int sh = 0; sh < 24; sh += 8) rgb |= OpChannel(color_op, Ch(c1, sh), Ch(c2, sh), da, ta, fa) << sh;
    uint32_t alpha;
    // A disabled alpha operation still leaves the colour operation in force and passes the diffuse
    // alpha through.
    if (alpha_op == TexOp::Disable) {
      alpha = da;
    } else {
      uint32_t a1 = Arg(s.alpha_arg1, tex, dif, tf), a2 = Arg(s.alpha_arg2, tex, dif, tf);
      alpha = OpChannel(alpha_op, a1 >> 24, a2 >> 24, da, ta, fa);
    }
    out[i] = rgb | alpha << 24;
  }
}

// ---- output stage

namespace {

inline uint32_t QuantizeDepth(uint32_t format, float z) {
  // Written as a negated test so that a NaN also becomes 0; converting it to an integer would be
  // undefined.
  if (!(z > 0.0f)) z = 0.0f;
  if (z > 1.0f) z = 1.0f;
  if (format == Fmt::D16) return static_cast<uint32_t>(z * 65535.0f + 0.5f);
  // Needs double: a float would round 4294967295 up to 4294967296, and a depth of 1 would no
  // longer fit in 32 bits.
  return static_cast<uint32_t>(static_cast<double>(z) * 4294967295.0 + 0.5);
}

// The blend factor of one channel, in 0 to 255 with 255 standing for one. An unknown factor counts
// as one.
inline uint32_t Factor(uint32_t f, uint32_t s, uint32_t d, uint32_t sa, uint32_t da, int shift, bool alpha) {
  uint32_t sc = alpha ? sa : Ch(s, shift), dc = alpha ? da : Ch(d, shift);
  switch (f) {
    case Blend::Zero: return 0;
    case Blend::One: return 255;
    case Blend::SrcColor: return sc;
    case Blend::InvSrcColor: return 255 - sc;
    case Blend::SrcAlpha: return sa;
    case Blend::InvSrcAlpha: return 255 - sa;
    case Blend::DestAlpha: return da;
    case Blend::InvDestAlpha: return 255 - da;
    case Blend::DestColor: return dc;
    case Blend::InvDestColor: return 255 - dc;
    // For colour the factor is limited by the room left in the destination alpha: sa 200 with da
    // 100 gives min(200, 155) = 155. The alpha channel takes one.
    case Blend::SrcAlphaSat: return alpha ? 255 : std::min(sa, 255 - da);
    case Blend::BothSrcAlpha: return sa;
    case Blend::BothInvSrcAlpha: return 255 - sa;
    default: return 255;
  }
}

uint32_t BlendPixel(const RasterState& st, uint32_t s, uint32_t d) {
  uint32_t sf_src = st.src_blend, sf_dst = st.dest_blend;
  // BOTHSRCALPHA as the source factor overrides the destination factor.
  if (sf_src == Blend::BothSrcAlpha) sf_dst = Blend::InvSrcAlpha;
  // The inverse case likewise: the source is weighed by 255 - sa and the destination by sa, so the
  // two weights still add up to 255.
  if (sf_src == Blend::BothInvSrcAlpha) sf_dst = Blend::SrcAlpha;
  uint32_t sa = s >> 24, da = d >> 24, out = 0;
  for (int sh = 0; sh < 32; sh += 8) {
    bool alpha = sh == 24;
    uint32_t sc = Ch(s, sh), dc = Ch(d, sh);
    uint32_t fs = Factor(sf_src, s, d, sa, da, sh, alpha), fd = Factor(sf_dst, s, d, sa, da, sh, alpha);
    uint32_t ps = sc * fs, pd = dc * fd, v;
    switch (st.blend_op) {
      // The comparison comes first because the products are unsigned: a negative difference would
      // wrap to a huge value instead of stopping at 0.
      case BlendOp::Subtract: v = ps > pd ? Div255(ps - pd) : 0; break;
      case BlendOp::RevSubtract: v = pd > ps ? Div255(pd - ps) : 0; break;
      // Min and Max compare the plain channels and ignore both factors.
      case BlendOp::Min: v = std::min(sc, dc); break;
      case BlendOp::Max: v = std::max(sc, dc); break;
      // The two products can add up to 130050, so sums from 255 * 255 upwards saturate: 255 * 255
      // + 128 * 255 = 97665 gives 255.
      default: v = ps + pd >= 65025 ? 255 : Div255(ps + pd); break;
    }
    out |= v << sh;
  }
  return out;
}

// The weight of every plane: source alpha over the destination, all four
// channels. Pixels are drawn where mask (when given) is set and the source
// alpha is at least alpha_min (0: every pixel).
void BlendOverScalar(const uint32_t* src, uint32_t* dst, const uint8_t* mask, uint32_t alpha_min, uint32_t dst_or,
                     int from, int n) {
  for (int i = from; i < n; ++i) {
    if ((mask && !mask[i]) || (src[i] >> 24) < alpha_min) continue;
    uint32_t s = src[i], d = dst[i] | dst_or, a = s >> 24, out = 0;
    // The weights add up to 255, so the sum cannot pass 65025 and needs no clamp. Alpha is blended
    // as well: alpha 128 over 255 gives 48769 / 255, about 191, unless dst_or forces it back to
    // 255.
    for (int sh = 0; sh < 32; sh += 8) out |= Div255(Ch(s, sh) * a + Ch(d, sh) * (255 - a)) << sh;
    dst[i] = out | dst_or;
  }
}

#if defined(__x86_64__)
// Blends whole groups of eight and returns how many pixels it covered; the caller must finish the
// rest. It may run only on a processor with AVX2.
__attribute__((target("avx2"))) int BlendOverAvx2(const uint32_t* src, uint32_t* dst, const uint8_t* mask,
                                                  uint32_t alpha_min, uint32_t dst_or, int n) {
  const __m256i zero = _mm256_setzero_si256();
  const __m256i c255 = _mm256_set1_epi16(255);
  const __m256i r128 = _mm256_set1_epi16(128);
  const __m256i m257 = _mm256_set1_epi16(257);
  const __m256i dor = _mm256_set1_epi32(static_cast<int>(dst_or));
  // There is only a greater-than comparison, so alpha >= alpha_min is tested as alpha > alpha_min
  // - 1. With alpha_min 0 the bound is -1 and every pixel passes.
  const __m256i amin = _mm256_set1_epi32(static_cast<int>(alpha_min) - 1);
  const __m256i a255 = _mm256_set1_epi32(255);
  // Each pixel's alpha byte spread over its four 16-bit channel lanes.
  const __m256i alpha_lo = _mm256_setr_epi8(3, -1, 3, -1, 3, -1, 3, -1, 7, -1, 7, -1, 7, -1, 7, -1, 3, -1, 3, -1, 3, -1,
                                            3, -1, 7, -1, 7, -1, 7, -1, 7, -1);
  // Bytes 11 and 15 are the alphas of the upper two pixels in each 128-bit half, and -1 clears a
  // lane's high byte. The shuffle stays within each half, as the unpacks do, so the alphas line up
  // with their channels.
  const __m256i alpha_hi = _mm256_setr_epi8(11, -1, 11, -1, 11, -1, 11, -1, 15, -1, 15, -1, 15, -1, 15, -1, 11, -1, 11,
                                            -1, 11, -1, 11, -1, 15, -1, 15, -1, 15, -1, 15, -1);
  int i = 0;
  for (; i + 8 <= n; i += 8) {
    __m256i s = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(src + i));
    __m256i pass = _mm256_cmpgt_epi32(_mm256_srli_epi32(s, 24), amin);
    if (mask) {
      // Sign extension turns a mask byte of 0xFF into 32 set bits. Mask bytes must be 0 or 0xFF,
      // since other values would select only part of a pixel.
      __m256i m = _mm256_cvtepi8_epi32(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(mask + i)));
      pass = _mm256_and_si256(pass, m);
    }
    if (_mm256_testz_si256(pass, pass)) continue;
    __m256i d0 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(dst + i));
    // Opaque texels (most of a picture) replace the destination as they are.
    __m256i opaque = _mm256_cmpeq_epi32(_mm256_srli_epi32(s, 24), a255);
    // True when no passing pixel is less than opaque. At alpha 255 the blend would yield the
    // source itself, so the arithmetic can be skipped.
    if (_mm256_testz_si256(_mm256_andnot_si256(opaque, pass), pass)) {
      _mm256_storeu_si256(reinterpret_cast<__m256i*>(dst + i), _mm256_blendv_epi8(d0, _mm256_or_si256(s, dor), pass));
      continue;
    }
    __m256i d = _mm256_or_si256(d0, dor);
    __m256i slo = _mm256_unpacklo_epi8(s, zero), shi = _mm256_unpackhi_epi8(s, zero);
    __m256i dlo = _mm256_unpacklo_epi8(d, zero), dhi = _mm256_unpackhi_epi8(d, zero);
    __m256i alo = _mm256_shuffle_epi8(s, alpha_lo);
    __m256i ahi = _mm256_shuffle_epi8(s, alpha_hi);
    // round((s * a + d * (255 - a)) / 255) as ((x + 128) * 257) >> 16.
    __m256i lo = _mm256_add_epi16(
        _mm256_add_epi16(_mm256_mullo_epi16(slo, alo), _mm256_mullo_epi16(dlo, _mm256_sub_epi16(c255, alo))), r128);
    __m256i hi = _mm256_add_epi16(
        _mm256_add_epi16(_mm256_mullo_epi16(shi, ahi), _mm256_mullo_epi16(dhi, _mm256_sub_epi16(c255, ahi))), r128);
    lo = _mm256_mulhi_epu16(lo, m257);
    hi = _mm256_mulhi_epu16(hi, m257);
    // Packing works within each 128-bit half and so undoes the unpacking, which leaves the pixels
    // in their original order.
    __m256i out = _mm256_or_si256(_mm256_packus_epi16(lo, hi), dor);
    // Pixels that failed get d0 back, the destination as loaded, without dst_or.
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(dst + i), _mm256_blendv_epi8(d0, out, pass));
  }
  return i;
}

const bool kCpuHasAvx2 = __builtin_cpu_supports("avx2");
// Starts at what the processor supports and is changed by UseAvx2Kernels. Relaxed access is enough
// because the flag guards no other data.
std::atomic<bool> g_avx2{kCpuHasAvx2};
#endif

void BlendSrcAlphaOver(const uint32_t* src, uint32_t* dst, const uint8_t* mask, uint32_t alpha_min, uint32_t dst_or,
                       int n) {
  int i = 0;
#if defined(__x86_64__)
  if (g_avx2.load(std::memory_order_relaxed)) {
    // The inner call runs first, as an argument, and its pixel count becomes the index where the
    // scalar loop starts.
    BlendOverScalar(src, dst, mask, alpha_min, dst_or, BlendOverAvx2(src, dst, mask, alpha_min, dst_or, n), n);
    return;
  }
#endif
#if defined(__SSE2__)
  const __m128i zero = _mm_setzero_si128();
  const __m128i c255 = _mm_set1_epi16(255);
  const __m128i r128 = _mm_set1_epi16(128);
  const __m128i dor = _mm_set1_epi32(static_cast<int>(dst_or));
  const __m128i amin = _mm_set1_epi32(static_cast<int>(alpha_min) - 1);
  for (; i + 4 <= n; i += 4) {
    __m128i s = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + i));
    __m128i pass = _mm_cmpgt_epi32(_mm_srli_epi32(s, 24), amin);
    if (mask) {
      int32_t m4;
      std::memcpy(&m4, mask + i, 4);
      __m128i m = _mm_cvtsi32_si128(m4);
      // Doubling the bytes and then the 16-bit pairs stretches each mask byte over its whole
      // 32-bit pixel.
      m = _mm_unpacklo_epi8(m, m);
      pass = _mm_and_si128(pass, _mm_unpacklo_epi16(m, m));
    }
    if (_mm_movemask_epi8(pass) == 0) continue;
    __m128i d0 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(dst + i));
    __m128i d = _mm_or_si128(d0, dor);
    __m128i slo = _mm_unpacklo_epi8(s, zero), shi = _mm_unpackhi_epi8(s, zero);
    __m128i dlo = _mm_unpacklo_epi8(d, zero), dhi = _mm_unpackhi_epi8(d, zero);
    // Selector 0xFF copies lane 3, the alpha, over all four lanes of each pixel.
    __m128i alo = _mm_shufflehi_epi16(_mm_shufflelo_epi16(slo, 0xFF), 0xFF);
    __m128i ahi = _mm_shufflehi_epi16(_mm_shufflelo_epi16(shi, 0xFF), 0xFF);
    __m128i lo =
        _mm_add_epi16(_mm_add_epi16(_mm_mullo_epi16(slo, alo), _mm_mullo_epi16(dlo, _mm_sub_epi16(c255, alo))), r128);
    __m128i hi =
        _mm_add_epi16(_mm_add_epi16(_mm_mullo_epi16(shi, ahi), _mm_mullo_epi16(dhi, _mm_sub_epi16(c255, ahi))), r128);
    lo = _mm_srli_epi16(_mm_add_epi16(lo, _mm_srli_epi16(lo, 8)), 8);
    hi = _mm_srli_epi16(_mm_add_epi16(hi, _mm_srli_epi16(hi, 8)), 8);
    __m128i out = _mm_or_si128(_mm_packus_epi16(lo, hi), dor);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + i),
                     _mm_or_si128(_mm_and_si128(pass, out), _mm_andnot_si128(pass, d0)));
  }
#endif
  BlendOverScalar(src, dst, mask, alpha_min, dst_or, i, n);
}

#if defined(__x86_64__)
// Alpha test (source alpha >= alpha_min) and a flat LESSEQUAL 16-bit depth
// test with optional write, eight pixels at a time; returns the pixels done.
__attribute__((target("avx2"))) int AlphaDepth16Avx2(const uint32_t* src, uint16_t* zb, uint16_t q, bool write,
                                                     uint32_t alpha_min, uint8_t* mask, int n) {
  const __m256i amin = _mm256_set1_epi32(static_cast<int>(alpha_min) - 1);
  const __m128i qv = _mm_set1_epi16(static_cast<short>(q));
  int i = 0;
  for (; i + 8 <= n; i += 8) {
    __m256i a = _mm256_srli_epi32(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(src + i)), 24);
    __m256i apass = _mm256_cmpgt_epi32(a, amin);
    // Signed saturation keeps -1 as -1, so the 32-bit results shrink to 16-bit masks; packing the
    // two halves separately extracted keeps them in pixel order.
    __m128i apass16 = _mm_packs_epi32(_mm256_castsi256_si128(apass), _mm256_extracti128_si256(apass, 1));
    __m128i z = _mm_loadu_si128(reinterpret_cast<const __m128i*>(zb + i));
    // q <= z for unsigned 16-bit values: max(q, z) == z.
    __m128i zpass = _mm_cmpeq_epi16(_mm_max_epu16(qv, z), z);
    __m128i m = _mm_and_si128(apass16, zpass);
    // Depth changes only where both tests passed, so a texel cut out by the alpha test does not
    // hide what is drawn behind it later.
    if (write) _mm_storeu_si128(reinterpret_cast<__m128i*>(zb + i), _mm_blendv_epi8(z, qv, m));
    // Stores eight bytes of 0xFF or 0. They overwrite the mask, which therefore needs no initial
    // value here.
    _mm_storel_epi64(reinterpret_cast<__m128i*>(mask + i), _mm_packs_epi16(m, m));
  }
  return i;
}
#endif

// Depth test and write of a span; clears mask entries that fail.
template <typename T>
void DepthSpan(const RasterState& st, T* zb, const float* z, bool z_constant, uint8_t* mask, int n) {
  const uint32_t fmt = sizeof(T) == 2 ? Fmt::D16 : Fmt::D32;
  if (z_constant && st.z_func == Cmp::LessEqual) {
    // Flat planes: one quantised depth, a branch-free loop.
    const T q = static_cast<T>(QuantizeDepth(fmt, z[0]));
    const bool write = st.z_write;
    for (int i = 0; i < n; ++i) {
      uint8_t pass = (q <= zb[i]) ? mask[i] : 0;
      mask[i] = pass;
      // A failing pixel writes its own stored depth back, which keeps the loop free of branches.
      if (write) zb[i] = pass ? q : zb[i];
    }
    return;
  }
  for (int i = 0; i < n; ++i) {
    if (!mask[i]) continue;
    uint32_t q = QuantizeDepth(fmt, z_constant ? z[0] : z[i]);
    if (!Compare(st.z_func, q, zb[i])) {
      mask[i] = 0;
    } else if (st.z_write) {
      zb[i] = static_cast<T>(q);
    }
  }
}

}  // namespace

// Writes n source colours to row y from column x. Nothing is clipped here, so the span must lie
// inside the target, and n must not exceed kChunk whenever the mask is used. A null z turns the
// depth test off.
void OutputSpan(const RasterState& st, int32_t y, int32_t x, const uint32_t* src, const float* z, bool z_constant,
                int n) {
  const RasterTarget& tg = st.target;
  uint32_t* dst = tg.pixels + static_cast<size_t>(y) * tg.pitch + x;
  const uint32_t dst_or = tg.force_opaque ? 0xFF000000u : 0;
  const uint32_t cw = st.color_write;
  // Spreads the four write bits into a byte mask: 1 is red, 2 green, 4 blue and 8 alpha, so a
  // value of 7 gives 0x00FFFFFF.
  const uint32_t write_mask =
      ((cw & 4) ? 0xFFu : 0) | ((cw & 2) ? 0xFF00u : 0) | ((cw & 1) ? 0xFF0000u : 0) | ((cw & 8) ? 0xFF000000u : 0);
  const bool use_z = z && st.z_enable && tg.depth;
  // The fast blend writes all four channels, so it qualifies only when none of them is masked off.
  const bool over = st.blend && st.src_blend == Blend::SrcAlpha && st.dest_blend == Blend::InvSrcAlpha &&
                    st.blend_op == BlendOp::Add && write_mask == 0xFFFFFFFFu;
  // These are the alpha tests that can be stated as alpha >= alpha_min; no test and Always both
  // become a minimum of 0.
  const bool simple_test = !st.alpha_test || st.alpha_func == Cmp::GreaterEqual || st.alpha_func == Cmp::Always;
  const uint32_t alpha_min = st.alpha_test && st.alpha_func == Cmp::GreaterEqual ? (st.alpha_ref & 0xFF) : 0;

  // The usual plane: alpha test and blend in one pass, no mask needed.
  if (over && !use_z && simple_test) {
    BlendSrcAlphaOver(src, dst, nullptr, alpha_min, dst_or, n);
    return;
  }

  uint8_t mask[kChunk];
#if defined(__x86_64__)
  // The usual plane with the depth buffer on: flat depth, alpha test, over.
  if (over && use_z && simple_test && z_constant && tg.depth_format == Fmt::D16 && st.z_func == Cmp::LessEqual &&
      g_avx2.load(std::memory_order_relaxed)) {
    // depth_pitch counts bytes while the colour pitch counts pixels, so the row is found first and
    // x is added only after the cast.
    uint16_t* zb = reinterpret_cast<uint16_t*>(tg.depth + static_cast<size_t>(y) * tg.depth_pitch) + x;
    const uint16_t q = static_cast<uint16_t>(QuantizeDepth(Fmt::D16, z[0]));
    int done = AlphaDepth16Avx2(src, zb, q, st.z_write, alpha_min, mask, n);
    for (int i = done; i < n; ++i) {
      bool pass = (src[i] >> 24) >= alpha_min && q <= zb[i];
      mask[i] = pass ? 0xFF : 0;
      if (pass && st.z_write) zb[i] = q;
    }
    // The mask already includes the alpha test, hence the minimum of 0.
    BlendSrcAlphaOver(src, dst, mask, 0, dst_or, n);
    return;
  }
#endif
  if (st.alpha_test) {
    uint32_t ref = st.alpha_ref & 0xFF;
    if (st.alpha_func == Cmp::GreaterEqual) {
      for (int i = 0; i < n; ++i) mask[i] = (src[i] >> 24) >= ref ? 0xFF : 0;
    } else {
      for (int i = 0; i < n; ++i) mask[i] = Compare(st.alpha_func, src[i] >> 24, ref) ? 0xFF : 0;
    }
  } else {
    std::memset(mask, 0xFF, static_cast<size_t>(n));
  }
  // Runs after the alpha test so that pixels it rejected leave the depth buffer alone.
  if (use_z) {
    uint8_t* drow = tg.depth + static_cast<size_t>(y) * tg.depth_pitch;
    if (tg.depth_format == Fmt::D16)
      DepthSpan(st, reinterpret_cast<uint16_t*>(drow) + x, z, z_constant, mask, n);
    else
      DepthSpan(st, reinterpret_cast<uint32_t*>(drow) + x, z, z_constant, mask, n);
  }

  // Must come after the depth step: a span with every colour channel masked off still tests and
  // writes depth.
  if (write_mask == 0) return;
  if (!st.blend) {
    for (int i = 0; i < n; ++i)
      if (mask[i]) dst[i] = ((src[i] & write_mask) | (dst[i] & ~write_mask)) | dst_or;
    return;
  }
  if (over) {
    BlendSrcAlphaOver(src, dst, mask, 0, dst_or, n);
    return;
  }
  for (int i = 0; i < n; ++i) {
    if (!mask[i]) continue;
    uint32_t d = dst[i] | dst_or;
    uint32_t out = BlendPixel(st, src[i], d);
    // Masked-off channels keep the destination value, and dst_or is applied last so that an opaque
    // target stays opaque whatever the write mask.
    dst[i] = ((out & write_mask) | (d & ~write_mask)) | dst_or;
  }
}

}  // namespace pf::raster

namespace pf {

namespace raster {

bool Avx2Kernels() {
#if defined(__x86_64__)
  return g_avx2.load(std::memory_order_relaxed);
#else
  return false;
#endif
}

}  // namespace raster

// Uses the quantisation of the spans, so its result can be compared directly with stored 16-bit
// depths.
uint16_t QuantizeDepth16(float z) { return static_cast<uint16_t>(raster::QuantizeDepth(Fmt::D16, z)); }

// Asks for the AVX2 loops to be used or not and returns what is now in force: true only if
// requested and supported by the processor.
bool UseAvx2Kernels(bool on) {
#if defined(__x86_64__)
  raster::g_avx2 = on && raster::kCpuHasAvx2;
  return raster::g_avx2;
#else
  (void)on;
  return false;
#endif
}

// Right and bottom are exclusive. The rectangle is not clipped, so it must already lie inside the
// target.
void FillColor(const RasterTarget& target, const RECT& rect, uint32_t argb) {
  if (target.force_opaque) argb |= 0xFF000000u;
  for (int32_t y = rect.top; y < rect.bottom; ++y) {
    uint32_t* row = target.pixels + static_cast<size_t>(y) * target.pitch;
    std::fill(row + rect.left, row + rect.right, argb);
  }
}

// Does nothing without a depth buffer. Clamping and rounding follow QuantizeDepth step for step,
// so a cleared depth equals the same z drawn by a span; the value is computed per row but is the
// same for each.
void FillDepth(const RasterTarget& target, const RECT& rect, float z) {
  if (!target.depth) return;
  if (!(z > 0.0f)) z = 0.0f;
  if (z > 1.0f) z = 1.0f;
  for (int32_t y = rect.top; y < rect.bottom; ++y) {
    uint8_t* row = target.depth + static_cast<size_t>(y) * target.depth_pitch;
    if (target.depth_format == Fmt::D16) {
      uint16_t q = static_cast<uint16_t>(z * 65535.0f + 0.5f);
      std::fill(reinterpret_cast<uint16_t*>(row) + rect.left, reinterpret_cast<uint16_t*>(row) + rect.right, q);
    } else {
      uint32_t q = static_cast<uint32_t>(static_cast<double>(z) * 4294967295.0 + 0.5);
      std::fill(reinterpret_cast<uint32_t*>(row) + rect.left, reinterpret_cast<uint32_t*>(row) + rect.right, q);
    }
  }
}

}  // namespace pf
