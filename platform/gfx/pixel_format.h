// Pixel formats of the software device: sizes and conversion to and from the
// 32-bit B, G, R, A byte order in which the device blends and samples.
#pragma once

#include <cstdint>

namespace pf {

// Bytes per pixel of a colour or depth format; 0 for a format the device does not keep.
uint32_t FormatBytesPerPixel(uint32_t format);
bool IsColorFormat(uint32_t format);
bool IsDepthFormat(uint32_t format);
// 32-bit colour formats are sampled and drawn in place; the 16-bit ones are
// sampled through a 32-bit copy that follows every write.
inline bool IsDirect32(uint32_t format) { return format == 21 || format == 22; }

// Widening of the 16-bit formats: each field's top bits are repeated into the
// low bits, so full intensity stays 255 (a 4-bit n becomes n * 17).
uint32_t DecodePixel(uint32_t format, const uint8_t* src);
// Narrowing keeps the top bits of each field (used by the device's own copies
// between formats; the engine's blitter does its own dithered narrowing).
void EncodePixel(uint32_t format, uint32_t argb, uint8_t* dst);

// count pixels of a row of `format` as 32-bit ARGB values (alpha 255 for
// formats without alpha).
void DecodeRow(uint32_t format, const uint8_t* src, uint32_t* dst, int count);
void EncodeRow(uint32_t format, const uint32_t* src, uint8_t* dst, int count);

}  // namespace pf
