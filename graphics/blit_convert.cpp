/*
 * Converts clipped rectangles row by row between 16-bit A4R4G4B4, 24-bit and 32-bit pixels, the
 * wider ones stored as B, G, R and then A. FindCopyKernel picks a kernel from the two depths, and
 * the kernel hands a per-row function to ForEachRow, which supplies the row addresses. The kernels
 * check nothing themselves, so clipping and stride filling must come first. They keep no state
 * between calls, which lets two halves of one request run side by side.
 */
#include "graphics/blit_convert.h"

#include <cstring>

#include "graphics/blit_narrow.h"
#include "graphics/blit_rows.h"

namespace qn::blit {

int CopyRows(const qnBlitRequest& q) {
  // Counts only the rectangle's pixels, so stride padding and neighbouring pixels stay untouched.
  // memcpy requires that the two rows do not overlap.
  size_t bytes = size_t(q.dest_w) * q.dest_bpp;
  return ForEachRow(q, [bytes](uint8_t* d, const uint8_t* s, int32_t, uint32_t) { std::memcpy(d, s, bytes); });
}

int Widen4444To24(const qnBlitRequest& q) {
  return ForEachRow(q, [](uint8_t* d, const uint8_t* s, int32_t w, uint32_t) {
    for (int32_t x = 0; x < w; ++x, d += 3, s += 2) {
      // Multiplying by 17 repeats the nibble, so the full range is reached: 0 gives 0, 10 gives
      // 170 (0xAA), 15 gives 255.
      d[0] = uint8_t((s[0] & 0x0F) * 17);
      d[1] = uint8_t((s[0] >> 4) * 17);
      d[2] = uint8_t((s[1] & 0x0F) * 17);
    }
  });
}

int Widen4444To32(const qnBlitRequest& q) {
  return ForEachRow(q, [](uint8_t* d, const uint8_t* s, int32_t w, uint32_t) {
    for (int32_t x = 0; x < w; ++x, d += 4, s += 2) {
      d[0] = uint8_t((s[0] & 0x0F) * 17);
      d[1] = uint8_t((s[0] >> 4) * 17);
      d[2] = uint8_t((s[1] & 0x0F) * 17);
      d[3] = uint8_t((s[1] >> 4) * 17);
    }
  });
}

int Narrow24To4444(const qnBlitRequest& q) {
  return ForEachRow(q, [](uint8_t* d, const uint8_t* s, int32_t w, uint32_t) {
    for (int32_t x = 0; x < w; ++x, d += 2, s += 3) {
      // The low nibbles are cut off without rounding, and the dither flag has no effect here: 0x2F
      // becomes 2.
      d[0] = uint8_t((s[1] & 0xF0) | (s[0] >> 4));
      d[1] = uint8_t(0xF0 | (s[2] >> 4));
    }
  });
}

int AddAlpha24To32(const qnBlitRequest& q) {
  return ForEachRow(q, [](uint8_t* d, const uint8_t* s, int32_t w, uint32_t) {
    for (int32_t x = 0; x < w; ++x, d += 4, s += 3) {
      d[0] = s[0];
      d[1] = s[1];
      d[2] = s[2];
      d[3] = 255;
    }
  });
}

int DropAlpha32To24(const qnBlitRequest& q) {
  return ForEachRow(q, [](uint8_t* d, const uint8_t* s, int32_t w, uint32_t) {
    for (int32_t x = 0; x < w; ++x, d += 3, s += 4) {
      d[0] = s[0];
      d[1] = s[1];
      d[2] = s[2];
    }
  });
}

int Narrow32To4444(const qnBlitRequest& q) {
  const NarrowRowFn narrow = BestNarrowRowKernel();
  const bool dither = q.dither != 0;
  // Rows count from the clipped rectangle's first row, across both halves of
  // a split request, so the picture is the same with and without the workers.
  return ForEachRow(q, [narrow, dither](uint8_t* d, const uint8_t* s, int32_t w, uint32_t row) {
    // In row 0 the first pixel has threshold 5 and so a bias of 11: a channel of 40 becomes 51 >>
    // 4 = 3, against 2 without dither.
    narrow(d, s, w, NarrowRowBias(row, dither));
  });
}

}  // namespace qn::blit

qnBlitKernel FindCopyKernel(uint32_t dest_bpp, uint32_t source_bpp) {
  using namespace qn::blit;
  // Must come before the table lookup, where a depth below 2 would wrap when 2 is subtracted.
  if (dest_bpp < 2 || dest_bpp > 4 || source_bpp < 2 || source_bpp > 4) return nullptr;
  static constexpr qnBlitKernel kTable[3][3] = {
      // source:  2               3                4
      {CopyRows, Narrow24To4444, Narrow32To4444},  // dest 2
      {Widen4444To24, CopyRows, DropAlpha32To24},  // dest 3
      {Widen4444To32, AddAlpha24To32, CopyRows},   // dest 4
  };
  return kTable[dest_bpp - 2][source_bpp - 2];
}
