/*
 * Converts between uncompressed bitmap files and pixel blocks. ReadGeometry brings both header
 * forms into one structure, which serves the quick format test and the decoder alike. Decode
 * checks header, depth, coding, size and the extent of the rows before it allocates, so a refused
 * file leaves the picture unchanged. It delivers 4 bytes per pixel whatever the file holds, while
 * Encode writes the picture's own depth.
 */
#include "graphics/image_bmp.h"

#include <cstring>

#include "core/shared_buffer.h"
#include "graphics/byte_reader.h"

namespace {

constexpr uint64_t kBmpFileHeader = 14, kInfoHeader = 40, kCoreHeader = 12;

// Sizes are 64-bit so that the most negative 32-bit height can be negated without overflow.
struct BmpGeometry {
  int64_t width = 0, height = 0;
  uint16_t bits = 0;
  uint32_t header_size = 0, compression = 0;
};

bool ReadGeometry(const qnByteReader& file, BmpGeometry* g) {
  // The whole information header must be there, whatever the pixel offset says.
  if (!file.Matches(0, "BM", 2) || !file.U32(14, &g->header_size) || !file.Has(kBmpFileHeader, g->header_size)) {
    return false;
  }
  // The short header has unsigned 16-bit sizes and its bit count at 24 instead of 28. It has no
  // compression field, so compression stays 0, and its rows are always bottom-up.
  if (g->header_size == kCoreHeader) {
    uint16_t w = 0, h = 0;
    if (!file.U16(18, &w) || !file.U16(20, &h) || !file.U16(24, &g->bits)) return false;
    g->width = w;
    g->height = h;
    return true;
  }
  int32_t w = 0, h = 0;
  if (g->header_size != kInfoHeader || !file.I32(18, &w) || !file.I32(22, &h) || !file.U16(28, &g->bits) ||
      !file.U32(30, &g->compression)) {
    return false;
  }
  g->width = w;
  g->height = h;
  return true;
}

}  // namespace

bool IsBmpData(const uint8_t* data, uint32_t size) {
  BmpGeometry g;
  // Compression and dimensions are not judged here, so Decode can still refuse data that passes.
  return ReadGeometry(qnByteReader(data, size), &g) && (g.bits == 24 || g.bits == 32);
}

int qnImageBmp::Decode(const qnSharedBufferRef& source, uint32_t) {
  const qnByteReader file(source.data, source.size);
  BmpGeometry g;
  uint32_t pixel_offset = 0;
  if (!ReadGeometry(file, &g) || !file.U32(10, &pixel_offset)) return 0;
  if (g.bits != 24 && g.bits != 32) return 0;
  // Only uncompressed rows are read; other codings would be copied as garbage.
  if (g.compression != 0) return 0;
  // A negative height marks a file stored top-down.
  const bool top_down = g.height < 0;
  const int64_t height = top_down ? -g.height : g.height;
  // Measured at 4 bytes per pixel, the depth of the decoded block, even for a 24-bit file.
  if (g.width <= 0 || height <= 0 || !ImageSizeAllowed(uint64_t(g.width), uint64_t(height), 4)) return 0;
  const uint32_t w = uint32_t(g.width), h = uint32_t(height);
  const uint32_t source_bpp = g.bits / 8;
  const uint64_t file_row = ImageStride(w, source_bpp);
  // One request covers all rows, so the loop below needs no further bounds tests. A 24-bit row of
  // 5 pixels takes 16 bytes in the file.
  const uint8_t* rows = file.At(pixel_offset, file_row * h);
  if (!rows) return 0;

  // Four bytes per pixel are a multiple of 4 already, so block rows have no padding.
  const uint64_t stride = uint64_t(w) * 4;
  auto* block = static_cast<uint8_t*>(qn::AllocSharedBuffer(stride * h));
  if (!block) return 0;
  for (uint32_t i = 0; i < h; ++i) {
    const uint8_t* src = rows + file_row * i;
    // Of 3 bottom-up rows, file row 0 goes to block row 2.
    uint8_t* dst = block + stride * (top_down ? i : h - 1 - i);
    if (source_bpp == 4) {
      // The fourth byte of the file is taken as alpha unchanged.
      std::memcpy(dst, src, stride);
      continue;
    }
    for (uint32_t x = 0; x < w; ++x, src += 3, dst += 4) {
      dst[0] = src[0];
      dst[1] = src[1];
      dst[2] = src[2];
      dst[3] = 255;
    }
  }
  // Keep the information header in its 40-byte form.
  if (g.header_size == kInfoHeader) {
    // Copied as read, so a top-down file keeps its negative height here, and the bit count is the
    // file's, not the block's.
    std::memcpy(info_header, file.data() + kBmpFileHeader, kInfoHeader);
  } else {
    std::memset(info_header, 0, sizeof info_header);
    StoreU32(info_header, uint32_t(kInfoHeader));
    StoreU32(info_header + 4, w);
    StoreU32(info_header + 8, h);
    StoreU16(info_header + 12, 1);
    StoreU16(info_header + 14, g.bits);
  }
  AdoptPixels(block, w, h, 4, uint32_t(stride), uint32_t(stride * h));
  // The object may have held another picture, so its old placement is cleared.
  canvas_width = int32_t(w);
  canvas_height = int32_t(h);
  offset_x = offset_y = 0;
  base_x = base_y = 0;
  return 1;
}

int qnImageBmp::Encode(qnSharedBufferRef* dest, uint32_t, int32_t, int32_t, int) {
  // 2-byte pictures (4444) have no uncompressed bitmap form that keeps their colours.
  if (!dest || !pixels || (bpp != 3 && bpp != 4) || width == 0 || height == 0) return 0;
  const uint64_t row_bytes = uint64_t(width) * bpp;
  const uint64_t file_row = ImageStride(width, bpp);
  const uint64_t image_size = file_row * height;
  const uint64_t total = kBmpFileHeader + kInfoHeader + image_size;
  if (total > qn::kSharedBufferMaxSize) return 0;
  uint8_t* out = dest->Allocate(total);
  if (!out) return 0;
  // Fields not written below stay 0, among them compression, where 0 means uncompressed.
  std::memset(out, 0, kBmpFileHeader + kInfoHeader);
  out[0] = 'B';
  out[1] = 'M';
  StoreU32(out + 2, uint32_t(total));
  StoreU32(out + 10, uint32_t(kBmpFileHeader + kInfoHeader));
  uint8_t* info = out + kBmpFileHeader;
  StoreU32(info, uint32_t(kInfoHeader));
  StoreU32(info + 4, width);
  // A positive height declares the rows bottom-up, so readers show block row 0 at the bottom.
  StoreU32(info + 8, height);
  StoreU16(info + 12, 1);
  StoreU16(info + 14, bpp * 8);
  StoreU32(info + 20, uint32_t(image_size));
  // Rows are padded to 4 bytes whatever the picture's own stride.
  uint8_t* dst = out + kBmpFileHeader + kInfoHeader;
  for (uint32_t y = 0; y < height; ++y, dst += file_row) {
    std::memcpy(dst, pixels + uint64_t(y) * stride, row_bytes);
    std::memset(dst + row_bytes, 0, file_row - row_bytes);
  }
  return 1;
}
