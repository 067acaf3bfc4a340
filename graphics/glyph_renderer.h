// Draws one character at a time into a 32-bit work image: a font glyph taken
// as a 65-level grey bitmap and turned into coloured, alpha-blended pixels,
// optionally with a one-pixel outline and a drop shadow in the edge colour.
// The caller composites the returned rectangle where the character belongs.
// A renderer is used on one thread only.
#pragma once

#include <cstdint>
#include <map>
#include <vector>

#include "graphics/font_holder.h"
#include "graphics/glyph_passes.h"

class qnImage;
struct qnImageHandle;
struct qnSharedBufferRef;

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
  ~qnGlyphRenderer();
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

  // Pictures drawn in place of font glyphs. The sheet is a copy of the
  // image laid on its canvas (32-bit); a sheet glyph is a rectangle of it.
  int SetGlyphSheet(const qnImage* image);
  int AddSheetGlyph(uint16_t code, int32_t x, int32_t y, int32_t w, int32_t h);
  // The image file whose frames AddImageGlyph registers. The renderer keeps
  // the caller's hold on the holder and lets go of the previous one.
  void SetImageFile(qnSharedBufferRef* holder);
  // Registers a frame of the image file for the code: 0 without an image
  // file; a code already registered keeps its first picture (nothing is
  // decoded); a frame that does not decode draws as a full-width space. 1.
  int AddImageGlyph(uint16_t code, uint32_t frame_id);
  // An image every finished glyph is copied into as well (null: none). The
  // renderer holds one use of it.
  void SetOutput(qnImageHandle* output);
  qnImageHandle* Output() const { return output_; }
  // Where the finished glyph is read from: the output image when there is a
  // usable one, else the work image.
  qnPixelView TargetImage() const;

  qnFontHolder& FontHolder() { return font_; }
  const qnPixelView& WorkImage() const { return work_; }
  uint16_t CurrentCode() const { return current_code_; }
  int32_t Advance() const { return advance_; }

 private:
  struct RegisteredGlyph {
    qnImageHandle* handle = nullptr;  // null for sheet glyphs
    int32_t x = 0, y = 0, w = 0, h = 0;
    bool on_sheet = false;  // a rectangle of the sheet, else a frame of the image file
  };
  int DrawOutlineGlyph(uint16_t code, qnGlyphRect* rect);
  int DrawRegisteredGlyph(const RegisteredGlyph& entry, qnGlyphRect* rect);
  void CopyToOutput();
  // Runs the outline and shadow passes from `source` into `dest`; 1 when one ran.
  int ApplyEffects(const qnPixelView& dest, const qnPixelView& source);

  std::vector<uint8_t> work_pixels_;
  qnPixelView work_;
  std::vector<uint8_t> scratch_pixels_;
  qnPixelView scratch_;
  std::vector<uint8_t> row_buffer_;
  std::vector<uint8_t> outline_buffer_;  // grey bitmap of the glyph, grown as needed
  qnFontHolder font_;
  qnImageHandle* output_ = nullptr;
  qnImage* sheet_ = nullptr;
  qnSharedBufferRef* image_file_ = nullptr;
  std::map<uint16_t, RegisteredGlyph> glyphs_;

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
