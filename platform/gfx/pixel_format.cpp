/*
 * Converts pixels between the device's surface formats and 32-bit ARGB, one at a time or by rows.
 * The format code picks the layout: 32-bit pixels are copied whole, 16-bit ones are split into
 * fields that are widened or cut to size. The row functions step through memory by
 * FormatBytesPerPixel and hand each pixel to the single-pixel functions, except where decoding has
 * a quicker bulk path that must give the same values. No state is kept between calls.
 */
#include "platform/gfx/pixel_format.h"

#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "platform/gfx/d3d_types.h"

namespace pf {

uint32_t FormatBytesPerPixel(uint32_t format) {
  switch (format) {
    case Fmt::A8R8G8B8:
    case Fmt::X8R8G8B8:
    case Fmt::D32: return 4;
    case Fmt::R5G6B5:
    case Fmt::X1R5G5B5:
    case Fmt::A1R5G5B5:
    case Fmt::A4R4G4B4:
    case Fmt::D16: return 2;
    default: return 0;
  }
}

bool IsColorFormat(uint32_t format) { return FormatBytesPerPixel(format) != 0 && !IsDepthFormat(format); }

bool IsDepthFormat(uint32_t format) { return format == Fmt::D16 || format == Fmt::D32; }

namespace {

// Repeating the top bits makes both ends exact: 31 gives 248 | 7 = 255 and 0 stays 0, while 16
// gives 128 | 4 = 132.
inline uint32_t Widen5(uint32_t v) { return (v << 3) | (v >> 2); }
inline uint32_t Widen6(uint32_t v) { return (v << 2) | (v >> 4); }

}  // namespace

uint32_t DecodePixel(uint32_t format, const uint8_t* src) {
  uint32_t v;
  switch (format) {
    case Fmt::A8R8G8B8: std::memcpy(&v, src, 4); return v;
    case Fmt::X8R8G8B8: std::memcpy(&v, src, 4); return v | 0xFF000000u;
    default: break;
  }
  // Every format not returned above reaches this two-byte read, so src needs two readable bytes
  // even when the result is 0.
  uint16_t p;
  std::memcpy(&p, src, 2);
  switch (format) {
    case Fmt::A4R4G4B4:
      return ((p >> 12) & 0xF) * 17u << 24 | ((p >> 8) & 0xF) * 17u << 16 | ((p >> 4) & 0xF) * 17u << 8 |
             (p & 0xF) * 17u;
    case Fmt::R5G6B5:
      return 0xFF000000u | Widen5((p >> 11) & 0x1F) << 16 | Widen6((p >> 5) & 0x3F) << 8 | Widen5(p & 0x1F);
    case Fmt::X1R5G5B5:
    case Fmt::A1R5G5B5: {
      uint32_t a = (format == Fmt::X1R5G5B5 || (p & 0x8000)) ? 0xFF000000u : 0;
      return a | Widen5((p >> 10) & 0x1F) << 16 | Widen5((p >> 5) & 0x1F) << 8 | Widen5(p & 0x1F);
    }
    default: return 0;
  }
}

void EncodePixel(uint32_t format, uint32_t argb, uint8_t* dst) {
  uint32_t a = argb >> 24, r = (argb >> 16) & 0xFF, g = (argb >> 8) & 0xFF, b = argb & 0xFF;
  uint16_t p;
  switch (format) {
    case Fmt::A8R8G8B8: std::memcpy(dst, &argb, 4); return;
    case Fmt::X8R8G8B8: {
      uint32_t v = argb | 0xFF000000u;
      std::memcpy(dst, &v, 4);
      return;
    }
    case Fmt::A4R4G4B4: p = static_cast<uint16_t>((a >> 4) << 12 | (r >> 4) << 8 | (g >> 4) << 4 | (b >> 4)); break;
    case Fmt::R5G6B5: p = static_cast<uint16_t>((r >> 3) << 11 | (g >> 2) << 5 | (b >> 3)); break;
    case Fmt::X1R5G5B5: p = static_cast<uint16_t>(0x8000 | (r >> 3) << 10 | (g >> 3) << 5 | (b >> 3)); break;
    case Fmt::A1R5G5B5:
      // One alpha bit is left, so alpha is split at the middle: 127 becomes 0 and 128 becomes 1.
      p = static_cast<uint16_t>((a >= 128 ? 0x8000 : 0) | (r >> 3) << 10 | (g >> 3) << 5 | (b >> 3));
      break;
    default: return;
  }
  std::memcpy(dst, &p, 2);
}

void DecodeRow(uint32_t format, const uint8_t* src, uint32_t* dst, int count) {
  if (format == Fmt::A8R8G8B8) {
    std::memcpy(dst, src, static_cast<size_t>(count) * 4);
    return;
  }
  if (format == Fmt::A4R4G4B4) {
    // The default tile format, rewidened on every unlock: eight pixels at a
    // time, then the rest without a per-pixel switch.
    int i = 0;
#if defined(__SSE2__)
    const __m128i nibbles = _mm_set1_epi16(0x0F0F);
    for (; i + 8 <= count; i += 8) {
      __m128i p = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + 2 * i));
      __m128i blue_red = _mm_and_si128(p, nibbles);
      // The shift works on 16-bit lanes and drags red's bits into the low byte; the mask drops
      // them. Interleaving B, R with G, A then gives B, G, R, A.
      __m128i green_alpha = _mm_and_si128(_mm_srli_epi16(p, 4), nibbles);
      __m128i first = _mm_unpacklo_epi8(blue_red, green_alpha), second = _mm_unpackhi_epi8(blue_red, green_alpha);
      // n * 17 = n | n << 4 for a nibble n.
      _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + i), _mm_or_si128(first, _mm_slli_epi16(first, 4)));
      _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + i + 4), _mm_or_si128(second, _mm_slli_epi16(second, 4)));
    }
#endif
    for (; i < count; ++i) {
      uint32_t p = static_cast<uint32_t>(src[2 * i]) | static_cast<uint32_t>(src[2 * i + 1]) << 8;
      // Gives each nibble a byte of its own, so one multiply widens all four without a carry:
      // 0xF84C spreads to 0x0F08040C and becomes 0xFF8844CC.
      uint32_t spread = (p & 0xF) | (p & 0xF0) << 4 | (p & 0xF00) << 8 | (p & 0xF000) << 12;
      dst[i] = spread * 17u;
    }
    return;
  }
  uint32_t bpp = FormatBytesPerPixel(format);
  for (int i = 0; i < count; ++i) dst[i] = DecodePixel(format, src + static_cast<size_t>(i) * bpp);
}

void EncodeRow(uint32_t format, const uint32_t* src, uint8_t* dst, int count) {
  // For a format of size 0 the destination never advances, and EncodePixel writes nothing to it.
  uint32_t bpp = FormatBytesPerPixel(format);
  for (int i = 0; i < count; ++i) EncodePixel(format, src[i], dst + static_cast<size_t>(i) * bpp);
}

}  // namespace pf
