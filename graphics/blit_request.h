// Requests of the software blitter. All pixel work on the CPU (texture
// uploads, image lists, glyphs, effects, script natives) describes both blocks
// and both rectangles in one of these and hands it to BlitCopy or BlitBlend.
#pragma once

#include <cstdint>

struct qnBlitRequest {
  uint32_t dest_bpp = 0;  // 2, 3 or 4
  uint8_t* dest_pixels = nullptr;
  int32_t dest_width = 0, dest_height = 0;                 // the destination block
  int32_t dest_x = 0, dest_y = 0, dest_w = 0, dest_h = 0;  // the destination rectangle
  uint32_t dest_stride = 0;                                // 0: width * bpp rounded up to 4 (filled by the clip)
  uint32_t reserved10 = 0;
  uint32_t source_bpp = 0;
  const uint8_t* source_pixels = nullptr;
  int32_t source_width = 0, source_height = 0;
  int32_t source_x = 0, source_y = 0, source_w = 0, source_h = 0;
  uint32_t source_stride = 0;
  uint32_t opacity = 255;         // low 16 bits; 0..255, 255 keeps the source alpha
  uint32_t source_bottom_up = 0;  // rectangle row y is block row (source height - 1 - y)
  uint32_t dither = 0;            // ordered dither in the 32-to-16-bit conversion
  uint32_t reserved23 = 0;
  uint32_t mask_channel = 0;  // 1..4: source byte B, G, R or A used as an alpha mask
  uint32_t reserved25_28[4] = {};
  uint32_t blend_mode = 0;   // 0 plain alpha; 1..5 the blend modes
  uint32_t half_number = 0;  // set by the row split
  uint32_t reserved31 = 0;
  uint32_t first_row = 0;  // first row of this half within the clipped rectangle
};

struct qnFillRequest {
  uint32_t bpp = 0;
  uint8_t* pixels = nullptr;
  uint32_t stride = 0;  // 0: width * bpp rounded up to 4
  int32_t width = 0, height = 0;
  int32_t x = 0, y = 0, w = 0, h = 0;
  uint32_t colour = 0;  // ARGB
};

// A kernel runs over one clipped request (or one half of it); nonzero on success.
using qnBlitKernel = int (*)(const qnBlitRequest&);

// Composites the source rectangle onto the destination rectangle 1:1, by alpha,
// a blend mode or as a mask; nonzero on success, 0 when the sizes differ, the
// pair of depths has no kernel or nothing remains after clipping.
int BlitBlend(const qnBlitRequest& request);
// Copies with format conversion; scales when the rectangles differ in size.
int BlitCopy(const qnBlitRequest& request);
// Test flag set: whether the depths are equal or the rectangles have the same
// size. Otherwise clips in place (aligned) and fills zero strides; 1 when
// something remains.
int ClipBlitRequest(qnBlitRequest& request, int test_flag);
// Splits a clipped request into two halves of rows; false for 1 row or less.
bool SplitBlitRequest(const qnBlitRequest& request, qnBlitRequest halves[2]);
int FillPixelRect(const qnFillRequest& request);

// Kernel tables, indexed by destination and source bytes per pixel (null: not supported).
qnBlitKernel FindCopyKernel(uint32_t dest_bpp, uint32_t source_bpp);
qnBlitKernel FindAlphaKernel(uint32_t dest_bpp, uint32_t source_bpp);
qnBlitKernel FindBlendModeKernel(uint32_t dest_bpp, uint32_t source_bpp);
qnBlitKernel FindMaskKernel(uint32_t dest_bpp, uint32_t source_bpp);
