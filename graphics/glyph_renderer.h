// Draws one character at a time into a 32-bit work image: a font glyph taken
// as a 65-level grey bitmap and turned into coloured, alpha-blended pixels,
// optionally with a one-pixel outline and a drop shadow in the edge colour.
// The caller composites the returned rectangle where the character belongs.
// A renderer is used on one thread only.
#pragma once

#include <cstdint>
#include <vector>

#include "graphics/font_holder.h"
#include "graphics/glyph_passes.h"

// A rectangle with its top-left corner and size.
struct qnGlyphRect {
  int32_t x = 0, y = 0, w = 0, h = 0;
  bool Empty() const { return w <= 0 || h <= 0; }
};

// Effect flags of RenderChar.
struct qnGlyphEffects {
  bool shadow = false;
  bool outline = false;
};

class qnGlyphRenderer {
 public:
  // Work images are held to this side, whatever a caller asks for.
  static constexpr int32_t kMaxSide = 4096;

  qnGlyphRenderer(int32_t width, int32_t height);
  qnGlyphRenderer(const qnGlyphRenderer&) = delete;
  qnGlyphRenderer& operator=(const qnGlyphRenderer&) = delete;

  // Draws the code at the size (pixels) and returns the rectangle it covers,
  // always from (0, 0) and never past the work image. Spaces, and codes the
  // font has no glyph for, give an empty rectangle.
  qnGlyphRect RenderChar(int32_t size, uint16_t code, qnGlyphEffects effects, bool bold, bool fixed_cells);

  // Colour bytes 0, 1, 2 of the text; glyph pixels get them as bytes 2, 1, 0.
  void SetTextColor(uint8_t byte0, uint8_t byte1, uint8_t byte2);
  // The outline and shadow colour, given as a 32-bit colour's bytes 2, 1, 0:
  // pixels get it in its own byte order.
  void SetEdgeColor(uint8_t byte2, uint8_t byte1, uint8_t byte0);
  void SetShadowOffset(int32_t dx, int32_t dy);
  // Makes the font again on the next glyph. 1.
  int ResetDC();

  qnFontHolder& FontHolder() { return font_; }
  const qnPixelView& WorkImage() const { return work_; }
  uint16_t CurrentCode() const { return current_code_; }
  int32_t CurrentSize() const { return current_size_; }
  int32_t Advance() const { return advance_; }
  uint32_t EdgeColor() const { return edge_color_; }

 private:
  int DrawOutlineGlyph(uint16_t code, qnGlyphRect* rect);
  // Runs the outline and shadow passes from `source` into `dest`; 1 when one ran.
  int ApplyEffects(const qnPixelView& dest, const qnPixelView& source);

  std::vector<uint8_t> work_pixels_;
  qnPixelView work_;
  std::vector<uint8_t> scratch_pixels_;
  qnPixelView scratch_;
  std::vector<uint8_t> row_buffer_;
  std::vector<uint8_t> outline_buffer_;  // grey bitmap of the glyph, grown as needed
  qnFontHolder font_;

  // Extent of what the last glyph wrote into the work and scratch blocks.
  int32_t used_w_ = 0, used_h_ = 0;
  uint16_t current_code_ = 0;
  int32_t current_size_ = 0;
  int32_t advance_ = 0;
  qnGlyphEffects effects_;
  bool bold_ = false;
  bool fixed_cells_ = false;

  uint8_t text_color_[3] = {255, 255, 255};
  uint8_t shadow_color_[3] = {0, 0, 0};
  uint32_t edge_color_ = 0;
  int32_t shadow_dx_ = 1, shadow_dy_ = 1;
  uint8_t coverage_ramp_[65];
  uint8_t bold_ramp_[65];
};
