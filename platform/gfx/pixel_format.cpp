#include "platform/gfx/pixel_format.h"

#include <cstring>

#include "platform/gfx/d3d_types.h"

namespace pf {

uint32_t FormatBytesPerPixel(uint32_t format) {
  switch (format) {
    case Fmt::A8R8G8B8:
    case Fmt::X8R8G8B8:
    case Fmt::D32:
      return 4;
    case Fmt::R5G6B5:
    case Fmt::X1R5G5B5:
    case Fmt::A1R5G5B5:
    case Fmt::A4R4G4B4:
    case Fmt::D16:
      return 2;
    default:
      return 0;
  }
}

bool IsColorFormat(uint32_t format) {
  return FormatBytesPerPixel(format) != 0 && !IsDepthFormat(format);
}

bool IsDepthFormat(uint32_t format) { return format == Fmt::D16 || format == Fmt::D32; }

namespace {

inline uint32_t Widen5(uint32_t v) { return (v << 3) | (v >> 2); }
inline uint32_t Widen6(uint32_t v) { return (v << 2) | (v >> 4); }

}  // namespace

uint32_t DecodePixel(uint32_t format, const uint8_t* src) {
  uint32_t v;
  switch (format) {
    case Fmt::A8R8G8B8:
      std::memcpy(&v, src, 4);
      return v;
    case Fmt::X8R8G8B8:
      std::memcpy(&v, src, 4);
      return v | 0xFF000000u;
    default:
      break;
  }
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
    default:
      return 0;
  }
}

void EncodePixel(uint32_t format, uint32_t argb, uint8_t* dst) {
  uint32_t a = argb >> 24, r = (argb >> 16) & 0xFF, g = (argb >> 8) & 0xFF, b = argb & 0xFF;
  uint16_t p;
  switch (format) {
    case Fmt::A8R8G8B8:
      std::memcpy(dst, &argb, 4);
      return;
    case Fmt::X8R8G8B8: {
      uint32_t v = argb | 0xFF000000u;
      std::memcpy(dst, &v, 4);
      return;
    }
    case Fmt::A4R4G4B4:
      p = static_cast<uint16_t>((a >> 4) << 12 | (r >> 4) << 8 | (g >> 4) << 4 | (b >> 4));
      break;
    case Fmt::R5G6B5:
      p = static_cast<uint16_t>((r >> 3) << 11 | (g >> 2) << 5 | (b >> 3));
      break;
    case Fmt::X1R5G5B5:
      p = static_cast<uint16_t>(0x8000 | (r >> 3) << 10 | (g >> 3) << 5 | (b >> 3));
      break;
    case Fmt::A1R5G5B5:
      p = static_cast<uint16_t>((a >= 128 ? 0x8000 : 0) | (r >> 3) << 10 | (g >> 3) << 5 | (b >> 3));
      break;
    default:
      return;
  }
  std::memcpy(dst, &p, 2);
}

void DecodeRow(uint32_t format, const uint8_t* src, uint32_t* dst, int count) {
  if (format == Fmt::A8R8G8B8) {
    std::memcpy(dst, src, static_cast<size_t>(count) * 4);
    return;
  }
  if (format == Fmt::A4R4G4B4) {
    // The default tile format: widen nibbles without a per-pixel switch.
    for (int i = 0; i < count; ++i) {
      uint32_t p = static_cast<uint32_t>(src[2 * i]) | static_cast<uint32_t>(src[2 * i + 1]) << 8;
      uint32_t spread = (p & 0xF) | (p & 0xF0) << 4 | (p & 0xF00) << 8 | (p & 0xF000) << 12;
      dst[i] = spread * 17u;
    }
    return;
  }
  uint32_t bpp = FormatBytesPerPixel(format);
  for (int i = 0; i < count; ++i) dst[i] = DecodePixel(format, src + static_cast<size_t>(i) * bpp);
}

void EncodeRow(uint32_t format, const uint32_t* src, uint8_t* dst, int count) {
  uint32_t bpp = FormatBytesPerPixel(format);
  for (int i = 0; i < count; ++i) EncodePixel(format, src[i], dst + static_cast<size_t>(i) * bpp);
}

}  // namespace pf
