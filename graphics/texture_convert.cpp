/*
 * Copies the shared top-left part of one surface to another, changing the pixel format where
 * needed and never scaling. SurfaceConverterIndex turns a format into a position in
 * qnSurfaceConverterTable, whose entry for a source and a destination is the function to call, or
 * null where there is none. Equal formats go through the device's CopyRects; the other converters
 * lock both surfaces in ConvertRows and rewrite them row by row.
 */
#include "graphics/texture_convert.h"

#include <algorithm>
#include <cstring>

#include "graphics/d3d_device.h"

namespace {

// The common part of both surfaces, from (0, 0); false when empty.
bool CommonRect(pf::Surface8* source, pf::Surface8* dest, pf::RECT* out) {
  if (!source || !dest) return false;
  pf::SurfaceDesc s{}, d{};
  if (!pf::Succeeded(source->GetDesc(&s)) || !pf::Succeeded(dest->GetDesc(&d))) return false;
  // Surfaces of different sizes are accepted: 256x128 and 128x256 share 128x128, and the rest of
  // the destination is not written.
  uint32_t w = std::min(s.Width, d.Width), h = std::min(s.Height, d.Height);
  if (w == 0 || h == 0) return false;
  *out = pf::RECT{0, 0, int32_t(w), int32_t(h)};
  return true;
}

// Locks both surfaces over the common part and runs convert(dest row,
// source row, pixels) on every row. The source is read without touching its
// dirty state.
template <typename Row>
int ConvertRows(pf::Surface8* source, pf::Surface8* dest, Row convert) {
  pf::RECT rect;
  if (!CommonRect(source, dest, &rect)) return 0;
  pf::LockedRect from{}, to{};
  if (!pf::Succeeded(source->LockRect(&from, &rect, pf::Lock::ReadOnly | pf::Lock::NoDirtyUpdate))) return 0;
  if (!pf::Succeeded(dest->LockRect(&to, &rect, 0))) {
    // The source is already locked here and must be released before giving up.
    source->UnlockRect();
    return 0;
  }
  // The rectangle starts at (0, 0), so right and bottom are also its width and height.
  const int32_t width = rect.right;
  for (int32_t y = 0; y < rect.bottom; ++y) {
    convert(static_cast<uint8_t*>(to.Bits) + int64_t(y) * to.Pitch,
            static_cast<const uint8_t*>(from.Bits) + int64_t(y) * from.Pitch, width);
  }
  dest->UnlockRect();
  source->UnlockRect();
  return 1;
}

// 32-bit pixels with the top byte replaced.
void Copy32WithTop(uint8_t* d, const uint8_t* s, int32_t width, uint8_t top) {
  std::memcpy(d, s, size_t(width) * 4);
  // Pixels are little-endian, so offset 3 is the top byte, the alpha of A8R8G8B8.
  for (int32_t x = 0; x < width; ++x) d[x * 4 + 3] = top;
}

uint16_t Load16(const uint8_t* p) { return uint16_t(p[0] | p[1] << 8); }
void Store16(uint8_t* p, uint32_t v) {
  p[0] = uint8_t(v);
  p[1] = uint8_t(v >> 8);
}

}  // namespace

// CopyRects does not convert, so the table has this function only where both formats are equal.
int CopySurfaceSameFormat(qnD3DDevice* device, pf::Surface8* source, pf::Surface8* dest) {
  pf::RECT rect;
  if (!device || !device->GetDevice() || !CommonRect(source, dest, &rect)) return 0;
  const pf::POINT origin{0, 0};
  return pf::Succeeded(device->GetDevice()->CopyRects(source, &rect, 1, dest, &origin)) ? 1 : 0;
}

// The unnamed device parameter is there to match the signature the table needs.
int ConvertArgbToXrgb(qnD3DDevice*, pf::Surface8* source, pf::Surface8* dest) {
  return ConvertRows(source, dest, [](uint8_t* d, const uint8_t* s, int32_t w) { Copy32WithTop(d, s, w, 0x00); });
}

int ConvertXrgbToArgb(qnD3DDevice*, pf::Surface8* source, pf::Surface8* dest) {
  return ConvertRows(source, dest, [](uint8_t* d, const uint8_t* s, int32_t w) { Copy32WithTop(d, s, w, 0xFF); });
}

// The top four bits of each channel, opaque.
int Convert565To4444(qnD3DDevice*, pf::Surface8* source, pf::Surface8* dest) {
  return ConvertRows(source, dest, [](uint8_t* d, const uint8_t* s, int32_t w) {
    for (int32_t x = 0; x < w; ++x, d += 2, s += 2) {
      uint32_t p = Load16(s);
      // Each shift drops the low bits of a channel: one of five for red and blue, two of six for
      // green. Pure red 0xF800 becomes 0xFF00 and pure green 0x07E0 becomes 0xF0F0.
      Store16(d, 0xF000u | ((p >> 12) & 0xF) << 8 | ((p >> 7) & 0xF) << 4 | ((p >> 1) & 0xF));
    }
  });
}

// The top four bits of each channel; opaque whatever the source's alpha bit.
int Convert1555To4444(qnD3DDevice*, pf::Surface8* source, pf::Surface8* dest) {
  return ConvertRows(source, dest, [](uint8_t* d, const uint8_t* s, int32_t w) {
    for (int32_t x = 0; x < w; ++x, d += 2, s += 2) {
      uint32_t p = Load16(s);
      // The mask after the shift by 11 cuts off bit 15, so 0x7C00 and 0xFC00 both become 0xFF00.
      Store16(d, 0xF000u | ((p >> 11) & 0xF) << 8 | ((p >> 6) & 0xF) << 4 | ((p >> 1) & 0xF));
    }
  });
}

// The first index is the source format and the second the destination: [5][2] is Convert565To4444.
// Rows and columns must keep the order of kOrder in SurfaceConverterIndex.
const qnSurfaceConverter qnSurfaceConverterTable[kSurfaceConverterFormats][kSurfaceConverterFormats] = {
    // destination: A8R8G8B8, X8R8G8B8, A4R4G4B4, X1R5G5B5, A1R5G5B5, R5G6B5
    {CopySurfaceSameFormat, ConvertArgbToXrgb, nullptr, nullptr, nullptr, nullptr},  // A8R8G8B8
    {ConvertXrgbToArgb, CopySurfaceSameFormat, nullptr, nullptr, nullptr, nullptr},  // X8R8G8B8
    {nullptr, nullptr, CopySurfaceSameFormat, nullptr, nullptr, nullptr},            // A4R4G4B4
    {nullptr, nullptr, Convert1555To4444, CopySurfaceSameFormat, nullptr, nullptr},  // X1R5G5B5
    {nullptr, nullptr, Convert1555To4444, nullptr, CopySurfaceSameFormat, nullptr},  // A1R5G5B5
    {nullptr, nullptr, Convert565To4444, nullptr, nullptr, CopySurfaceSameFormat},   // R5G6B5
};

int SurfaceConverterIndex(uint32_t format) {
  static constexpr uint32_t kOrder[kSurfaceConverterFormats] = {qnD3DFormat::A8R8G8B8, qnD3DFormat::X8R8G8B8,
                                                                qnD3DFormat::A4R4G4B4, qnD3DFormat::X1R5G5B5,
                                                                qnD3DFormat::A1R5G5B5, qnD3DFormat::R5G6B5};
  for (int i = 0; i < kSurfaceConverterFormats; ++i)
    if (kOrder[i] == format) return i;
  // An unlisted format gives -1, which has to be ruled out before indexing the table.
  return -1;
}
