// The two pixel passes that give glyphs a border and a drop shadow in the
// renderer's edge colour: the outline pass sums the glyph's alpha over each
// 3 x 3 neighbourhood, the shadow pass adds the glyph's alpha at an offset.
// Both paint the first block (the output) from the second (the glyph) and
// touch only pixels inside both blocks.
#pragma once

#include <cstddef>
#include <cstdint>

// A block of pixels: 2 bytes A4R4G4B4 or 4 bytes B, G, R, A per pixel.
struct qnPixelView {
  uint8_t* pixels = nullptr;
  int32_t width = 0;
  int32_t height = 0;
  uint32_t stride = 0;
  uint32_t bpp = 0;
};

// What the passes take from the glyph renderer.
struct qnGlyphEffectContext {
  uint32_t edge_color = 0;        // 24-bit, blue in bits 0-7
  int32_t dx = 1, dy = 1;         // shadow offset
  int32_t size = 0;               // font size; below 20 the offsets are halved, rounding up
  uint8_t* row_buffer = nullptr;  // at least 2 x (the longest row + 2) bytes
  size_t row_buffer_size = 0;
};

// 1 when the pass ran; 0 when it has nothing to do for these depths.
using qnGlyphPass = int (*)(const qnGlyphEffectContext& context, const qnPixelView& output, const qnPixelView& glyph);

// Passes by (output, glyph) bytes per pixel: the outline exists for 4/4 only
// (the others return 0), the shadow for every pair of 2 and 4. Null for other depths.
qnGlyphPass FindOutlinePass(uint32_t output_bpp, uint32_t glyph_bpp);
qnGlyphPass FindShadowPass(uint32_t output_bpp, uint32_t glyph_bpp);

// The shadow offset the pass uses for a font size.
int32_t EffectiveShadowOffset(int32_t offset, int32_t size);
