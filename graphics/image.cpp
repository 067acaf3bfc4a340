/*
 * Owns a picture's pixel block and the data that travels with it, and offers clipped copies and
 * single-pixel access on top. Blocks are reference-counted shared buffers, so several images may
 * hold one. Whatever replaces a block gets hold of the new one before it drops the old, so a
 * refused size or a failed allocation leaves the picture as it was. Width, height, stride and
 * depth are set apart from the block in some paths, and PixelAddress trusts them without a check,
 * so they must describe the block before pixels are touched.
 */
#include "graphics/image.h"

#include <cstring>

#include "core/shared_buffer.h"
#include "graphics/blit_clip.h"

bool ImageSizeAllowed(uint64_t w, uint64_t h, uint64_t bytes_per_pixel) {
  // Limiting the sides first keeps the product below far from 64-bit overflow. At 4 bytes per
  // pixel 8192 x 8192 is exactly 256 MiB and passes, while 16384 x 16384 would be 1 GiB and fails.
  // A side of 0 passes too, so callers that need pixels test for it themselves.
  if (w > kImageMaxSide || h > kImageMaxSide) return false;
  if (bytes_per_pixel < 2 || bytes_per_pixel > 4) return false;
  return ImageStride(w, bytes_per_pixel) * h <= kImageMaxBytes;
}

qnImage::~qnImage() {
  ReleasePixels();
  FreeAtsMap();
}

void qnImage::Delete(int flag) {
  if (flag & 1) {
    // The destructor does the releasing on this path, and the object is gone afterwards, so
    // nothing may follow but the return.
    delete this;
    return;
  }
  ReleasePixels();
  FreeAtsMap();
}

int qnImage::Decode(const qnSharedBufferRef&, uint32_t) { return 0; }
int qnImage::DecodeByIndex(const qnSharedBufferRef&, uint32_t, uint32_t*) { return 0; }
int qnImage::Encode(qnSharedBufferRef*, uint32_t, int32_t, int32_t, int) { return 0; }

void qnImage::Release() {
  // The count starts at 1 for the creator. The last Release runs delete, so only images made with
  // new may be counted down to 0.
  if (--ref_count <= 0) Delete(1);
}

void qnImage::ReleasePixels() {
  // Only the block and its byte count are reset; width, height, stride and depth keep their old
  // values. A test for a picture must therefore look at pixels, not at the size.
  qn::ReleaseSharedBuffer(pixels);
  pixels = nullptr;
  byte_size = 0;
}

void qnImage::AdoptPixels(uint8_t* block, uint32_t w, uint32_t h, uint32_t bytes_per_pixel, uint32_t new_stride,
                          uint32_t block_size) {
  // The image's former reference is dropped here, and the caller's reference to the new block
  // becomes the image's own without a further AddRef.
  ReleasePixels();
  pixels = block;
  byte_size = block_size;
  width = w;
  height = h;
  bpp = bytes_per_pixel;
  stride = new_stride;
  valid_rect = {0, 0, static_cast<int32_t>(w), static_cast<int32_t>(h)};
}

int qnImage::Allocate(uint32_t w, uint32_t h, uint32_t bytes_per_pixel) {
  if (!ImageSizeAllowed(w, h, bytes_per_pixel)) return 0;
  // For 5 pixels of 3 bytes the row is 15 bytes, rounded up to 16.
  uint64_t row = ImageStride(w, bytes_per_pixel);
  uint64_t size = row * h;
  auto* block = static_cast<uint8_t*>(qn::AllocSharedBuffer(size));
  if (!block) return 0;
  std::memset(block, 0, size);
  // The narrowing casts lose nothing, because the size test has capped the block at 256 MiB.
  AdoptPixels(block, w, h, bytes_per_pixel, static_cast<uint32_t>(row), static_cast<uint32_t>(size));
  return 1;
}

uint8_t* qnImage::EnsurePixelBlock(uint64_t size) {
  // A larger block is kept as it is, so byte_size may exceed stride * height. Neither path touches
  // the geometry; the caller sets it to fit what it writes.
  if (pixels && byte_size >= size) return pixels;
  if (size > kImageMaxBytes) return nullptr;
  auto* block = static_cast<uint8_t*>(qn::AllocSharedBuffer(size));
  if (!block) return nullptr;
  ReleasePixels();
  pixels = block;
  byte_size = static_cast<uint32_t>(size);
  return pixels;
}

int qnImage::SharePixelsOf(const qnImage& other) {
  if (!other.pixels) return 0;
  if (&other == this) return 1;
  // From here both images point at the same bytes, so a pixel written through one shows in the
  // other. Use CopyPixelsFrom for an independent picture.
  qn::AddRefSharedBuffer(other.pixels);
  ReleasePixels();
  pixels = other.pixels;
  byte_size = other.byte_size;
  TakeGeometryOf(other);
  return 1;
}

void qnImage::TakeGeometryOf(const qnImage& other) {
  width = other.width;
  height = other.height;
  stride = other.stride;
  bpp = other.bpp;
  // The canvas is stored resolved: from a picture 100 wide with canvas width 0 this image gets
  // 100, and later changes of its own width no longer alter that.
  canvas_width = other.EffectiveCanvasWidth();
  canvas_height = other.EffectiveCanvasHeight();
  offset_x = other.offset_x;
  offset_y = other.offset_y;
  transparency = other.transparency;
  valid_rect = {0, 0, static_cast<int32_t>(width), static_cast<int32_t>(height)};
}

int qnImage::CopyPixelsFrom(const qnImage& other) {
  if (!other.pixels) return 0;
  if (&other == this) return 1;
  if (!EnsurePixelBlock(other.byte_size)) return 0;
  // The whole block is copied, row padding included, which fits because the stride is taken over
  // unchanged.
  std::memcpy(pixels, other.pixels, other.byte_size);
  TakeGeometryOf(other);
  base_x = other.base_x;
  base_y = other.base_y;
  cptype = other.cptype;
  return 1;
}

int qnImage::CopyRegion(const qnImage& other, uint32_t x, uint32_t y, uint32_t w, uint32_t h) {
  if (!other.pixels || x > other.width || y > other.height) return 0;
  // The test above keeps these unsigned subtractions from wrapping. With width 100, x = 90 and w =
  // 30, 10 columns remain.
  w = std::min(w, other.width - x);
  h = std::min(h, other.height - y);
  if (!ImageSizeAllowed(w, h, other.bpp)) return 0;
  uint64_t row = ImageStride(w, other.bpp);
  auto* block = static_cast<uint8_t*>(qn::AllocSharedBuffer(row * h));
  if (!block) return 0;
  for (uint32_t r = 0; r < h; ++r) {
    uint8_t* dst = block + r * row;
    std::memcpy(dst, other.PixelAddress(x, y + r), size_t(w) * other.bpp);
    // The row copy leaves out the padding, so it is zeroed here; 5 pixels of 3 bytes leave 1 such
    // byte.
    std::memset(dst + size_t(w) * other.bpp, 0, row - size_t(w) * other.bpp);
  }
  uint32_t depth = other.bpp;
  // The old block goes only now, after the rows are copied, so a picture can be cut down to a
  // region of itself.
  AdoptPixels(block, w, h, depth, static_cast<uint32_t>(row), static_cast<uint32_t>(row * h));
  canvas_width = static_cast<int32_t>(w);
  canvas_height = static_cast<int32_t>(h);
  offset_x = offset_y = 0;
  transparency = other.transparency;
  cptype = other.cptype;
  return 1;
}

int qnImage::ExpandToCanvasInto(qnImage& out) const {
  int32_t cw = EffectiveCanvasWidth(), ch = EffectiveCanvasHeight();
  if (cw <= 0 || ch <= 0) return 0;
  // Allocate zero-fills, so canvas pixels the picture does not cover stay 0.
  if (!out.Allocate(static_cast<uint32_t>(cw), static_cast<uint32_t>(ch), bpp)) return 0;
  out.canvas_width = cw;
  out.canvas_height = ch;
  out.offset_x = out.offset_y = 0;
  // Offsets past the canvas (file data) leave the canvas empty rather than fail.
  if (offset_x <= INT32_MAX && offset_y <= INT32_MAX) {
    // Offsets are unsigned, and one above INT32_MAX would turn negative in these casts, hence the
    // test before. The result is ignored: a picture wholly off the canvas still gives an empty
    // canvas and 1.
    CopyRectTo(*this, out, static_cast<int32_t>(offset_x), static_cast<int32_t>(offset_y), 0, 0,
               static_cast<int32_t>(width), static_cast<int32_t>(height));
  }
  return 1;
}

int qnImage::HasTransparency() {
  if (bpp != 4 || !pixels) return 0;
  // A finished scan is remembered in transparency, so later calls answer without reading pixels
  // until the field is set back to unknown.
  if (transparency != kTransparencyUnknown) return transparency == kTransparencySome;
  for (uint32_t y = 0; y < height; ++y) {
    const uint8_t* p = PixelAddress(0, y);
    for (uint32_t x = 0; x < width; ++x) {
      if (p[x * 4 + 3] != 255) {
        transparency = kTransparencySome;
        return 1;
      }
    }
  }
  transparency = kTransparencyNone;
  return 0;
}

void qnImage::ClearTransparentRgb() {
  if (bpp != 4 || !pixels) return;
  for (uint32_t y = 0; y < height; ++y) {
    uint8_t* p = PixelAddress(0, y);
    for (uint32_t x = 0; x < width; ++x, p += 4) {
      // Colour under alpha 0 is invisible but would still count when pixels are compared or
      // blended with neighbours.
      if (p[3] == 0) p[0] = p[1] = p[2] = 0;
    }
  }
}

int qnImage::SetValidRect(const qnRect& rect) {
  qnRect whole{0, 0, static_cast<int32_t>(width), static_cast<int32_t>(height)};
  qnRect met;
  // A rectangle that misses the picture leaves the former valid rectangle in place, and the result
  // is 1 either way.
  if (IntersectImageRect(rect, whole, &met)) valid_rect = met;
  return 1;
}

int qnImage::ClipCanvasRect(const qnRect& rect, const qnImage& image, qnRect* out) {
  // 64-bit, since an unsigned offset plus the width can pass the 32-bit range. Across, a rectangle
  // from 10 to 50 and a picture 100 wide at offset 20 meet in 20 to 50, which gives 0 to 30 in the
  // image. Touching edges count as no overlap, and out is then left alone.
  int64_t ox = image.offset_x, oy = image.offset_y;
  int64_t l = std::max<int64_t>(rect.left, ox), t = std::max<int64_t>(rect.top, oy);
  int64_t r = std::min<int64_t>(rect.right, ox + image.width), b = std::min<int64_t>(rect.bottom, oy + image.height);
  if (r <= l || b <= t) return 0;
  *out = {static_cast<int32_t>(l - ox), static_cast<int32_t>(t - oy), static_cast<int32_t>(r - ox),
          static_cast<int32_t>(b - oy)};
  return 1;
}

void qnImage::SetAtsRecord(uint16_t id, const qnAtsRecord& record) {
  // The map is made with the first record, so a null ats means there are none.
  if (!ats) ats = new std::map<uint16_t, qnAtsRecord>();
  (*ats)[id] = record;
}

int qnImage::GetAtsRecord(uint16_t id, qnAtsRecord* out) const {
  if (!ats) return 0;
  auto it = ats->find(id);
  if (it == ats->end()) return 0;
  if (out) *out = it->second;
  return static_cast<int>(sizeof(qnAtsRecord));
}

void qnImage::CopyAtsRecords(const qnImage& other) {
  // This merges: records with the same id are overwritten, and others already here stay.
  if (!other.ats || &other == this) return;
  for (const auto& [id, rec] : *other.ats) SetAtsRecord(id, rec);
}

void qnImage::FreeAtsMap() {
  delete ats;
  ats = nullptr;
}

int qnImage::CopyRectTo(const qnImage& source, qnImage& dest, int32_t dest_x, int32_t dest_y, int32_t source_x,
                        int32_t source_y, int32_t w, int32_t h) {
  // Pixels are moved as raw bytes without conversion, so both depths must agree.
  if (source.bpp != dest.bpp || !source.pixels || !dest.pixels) return 0;
  int64_t sx = source_x, dx = dest_x, cw = w;
  int64_t sy = source_y, dy = dest_y, ch = h;
  if (!ClipAlignedSpan(sx, dx, cw, source.width, dest.width)) return 0;
  if (!ClipAlignedSpan(sy, dy, ch, source.height, dest.height)) return 0;
  size_t row_bytes = size_t(cw) * source.bpp;
  for (int64_t r = 0; r < ch; ++r) {
    // Source and dest may be one image, where the two spans of a row can overlap; memmove allows
    // that, memcpy does not.
    std::memmove(dest.PixelAddress(uint32_t(dx), uint32_t(dy + r)), source.PixelAddress(uint32_t(sx), uint32_t(sy + r)),
                 row_bytes);
  }
  return 1;
}

uint32_t qnImage::GetPixelChannel(int32_t x, int32_t y, int channel) const {
  if (!pixels || x < 0 || y < 0 || uint32_t(x) >= width || uint32_t(y) >= height) return 0;
  const uint8_t* p = PixelAddress(uint32_t(x), uint32_t(y));
  uint32_t v;
  switch (bpp) {
    case 4: v = uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24; break;
    // There is no alpha to read, so the top byte stays 0, not 255.
    case 3: v = uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16; break;
    case 2:
      // Each 4-bit channel lands in the high half of its byte with the low half 0. Bytes 5A F3
      // give F03050A0, so full alpha reads as F0, not FF.
      v = uint32_t(p[0] & 0x0F) << 4 | uint32_t(p[0] & 0xF0) << 8 | uint32_t(p[1] & 0x0F) << 20 |
          uint32_t(p[1] & 0xF0) << 24;
      break;
    default: return 0;
  }
  // The value is shifted but not masked: channel 1 of 80402010 gives 804020, with the wanted
  // channel in the low byte. Channels from 4 up are cut off before the shift could reach 32 bits.
  return channel <= 0 ? v : (channel >= 4 ? 0 : v >> (8 * channel));
}

uint32_t qnImage::GetCanvasPixel(int32_t canvas_x, int32_t canvas_y) const {
  int64_t x = int64_t(canvas_x) - offset_x, y = int64_t(canvas_y) - offset_y;
  if (x < 0 || y < 0 || x >= width || y >= height) return 0;
  return GetPixelChannel(int32_t(x), int32_t(y), 0);
}

// The order here is y before x, the reverse of GetPixelChannel. Positions and channels out of
// range are ignored, as is channel 3 of a 3-byte pixel.
void qnImage::SetPixelChannel(uint32_t value, int32_t y, int32_t x, int channel) {
  if (!pixels || x < 0 || y < 0 || uint32_t(x) >= width || uint32_t(y) >= height) return;
  if (channel < 0 || channel > 3) return;
  uint8_t* p = PixelAddress(uint32_t(x), uint32_t(y));
  uint8_t byte = uint8_t(value);
  if (bpp == 4 || (bpp == 3 && channel < 3)) {
    p[channel] = byte;
  } else if (bpp == 2) {
    // Only the upper four bits fit. Writing C7 to channel 3 over a byte F3 gives C3, and alpha
    // then reads back as C0.
    uint8_t nibble = byte >> 4;
    uint8_t& target = p[channel >> 1];  // B, G in byte 0; R, A in byte 1
    if (channel & 1) {
      target = uint8_t((target & 0x0F) | (nibble << 4));
    } else {
      target = uint8_t((target & 0xF0) | nibble);
    }
  }
}
