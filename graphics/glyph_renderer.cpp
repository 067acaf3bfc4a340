#include "graphics/glyph_renderer.h"

#include <algorithm>
#include <cstring>

#include "graphics/glyph_compose.h"
#include "platform/font/font.h"

namespace {

qnPixelView MakeBlock(std::vector<uint8_t>& storage, int32_t w, int32_t h) {
  uint32_t stride = static_cast<uint32_t>(w) * 4;
  storage.assign(size_t(stride) * size_t(h), 0);
  return qnPixelView{storage.data(), w, h, stride, 4};
}

bool IsSpace(uint16_t code) { return code == 0x20 || code == 0x8140; }

// The top-left w x h corner of a block.
qnPixelView Corner(const qnPixelView& v, int32_t w, int32_t h) {
  qnPixelView c = v;
  c.width = std::min(w, v.width);
  c.height = std::min(h, v.height);
  return c;
}

}  // namespace

qnGlyphRenderer::qnGlyphRenderer(int32_t width, int32_t height) {
  width = std::clamp(width, 1, kMaxSide);
  height = std::clamp(height, 1, kMaxSide);
  work_ = MakeBlock(work_pixels_, width, height);
  scratch_ = MakeBlock(scratch_pixels_, width, height);
  row_buffer_.assign(size_t(std::max(width, height)) * 4 + 16, 0);
  font_.SetQuality(3);
  for (int i = 0; i <= 64; ++i) {
    coverage_ramp_[i] = static_cast<uint8_t>(i * 255 / 64);
    bold_ramp_[i] = static_cast<uint8_t>(std::min(2 * (i * 255 / 64), 255));
  }
  SetEdgeColor(0, 0, 0);
}

void qnGlyphRenderer::SetTextColor(uint8_t byte0, uint8_t byte1, uint8_t byte2) {
  text_color_[0] = byte0;
  text_color_[1] = byte1;
  text_color_[2] = byte2;
}

void qnGlyphRenderer::SetEdgeColor(uint8_t byte2, uint8_t byte1, uint8_t byte0) {
  shadow_color_[0] = byte0;
  shadow_color_[1] = byte1;
  shadow_color_[2] = byte2;
  edge_color_ = uint32_t(byte2) << 16 | uint32_t(byte1) << 8 | byte0;
}

void qnGlyphRenderer::SetShadowOffset(int32_t dx, int32_t dy) {
  shadow_dx_ = dx;
  shadow_dy_ = dy;
}

int qnGlyphRenderer::ResetDC() {
  font_.DeleteFont();
  return 1;
}

qnGlyphRect qnGlyphRenderer::RenderChar(int32_t size, uint16_t code, qnGlyphEffects effects, bool bold,
                                        bool fixed_cells) {
  qnGlyphRect rect;
  current_code_ = 0;
  current_size_ = size;
  // Only the last glyph's rectangle can hold anything: everything drawn stays inside it.
  ClearPixels(Corner(work_, used_w_, used_h_));
  ClearPixels(Corner(scratch_, used_w_, used_h_));
  used_w_ = used_h_ = 0;
  current_code_ = code;
  effects_ = effects;
  bold_ = bold;
  fixed_cells_ = fixed_cells;
  if (size > 0) DrawOutlineGlyph(code, &rect);
  return rect;
}

int qnGlyphRenderer::ApplyEffects(const qnPixelView& dest, const qnPixelView& source) {
  if (!effects_.shadow && !effects_.outline) return 0;
  qnGlyphEffectContext context;
  context.edge_color = edge_color_;
  context.dx = shadow_dx_;
  context.dy = shadow_dy_;
  context.size = current_size_;
  context.row_buffer = row_buffer_.data();
  context.row_buffer_size = row_buffer_.size();
  if (effects_.outline) {
    if (qnGlyphPass pass = FindOutlinePass(dest.bpp, source.bpp)) pass(context, dest, source);
  }
  if (effects_.shadow) {
    if (qnGlyphPass pass = FindShadowPass(dest.bpp, source.bpp)) pass(context, dest, source);
  }
  return 1;
}

int qnGlyphRenderer::DrawOutlineGlyph(uint16_t code, qnGlyphRect* rect) {
  *rect = qnGlyphRect{};
  if (IsSpace(code)) return 1;
  const uint8_t* ramp = bold_ ? bold_ramp_ : coverage_ramp_;
  font_.SetHeight(-current_size_);
  pf::Font* font = font_.GetFont();
  advance_ = code > 0xFF ? current_size_ : (current_size_ + 1) / 2;
  pf::FontTextMetrics tm;
  if (!font || !pf::GetFontTextMetrics(font, &tm)) return 1;
  pf::FontGlyphMetrics gm;
  uint32_t bytes = pf::GetGlyphGray8(font, code, &gm, nullptr, 0);
  if (bytes == 0 || bytes == pf::kGdiError) return 1;
  if (outline_buffer_.size() < bytes) outline_buffer_.resize(bytes);
  if (pf::GetGlyphGray8(font, code, &gm, outline_buffer_.data(), bytes) != bytes) return 1;

  const int64_t gy = int64_t(tm.ascent) - gm.origin_y + 1;
  int64_t gx = int64_t(gm.origin_x) + 1;
  if (fixed_cells_ && advance_ > gm.cell_inc_x) gx = (advance_ - gm.cell_inc_x) / 2 + int64_t(gm.origin_x) + 1;
  const uint32_t pitch = (gm.black_box_x + 3) & ~3u;
  for (uint32_t row = 0; row < gm.black_box_y; ++row) {
    int64_t y = gy + row;
    if (y < 0 || y >= scratch_.height) continue;
    const uint8_t* grey = outline_buffer_.data() + size_t(row) * pitch;
    for (uint32_t col = 0; col < gm.black_box_x; ++col) {
      int64_t x = gx + col;
      if (x < 0 || x >= scratch_.width) continue;
      uint8_t* p = scratch_.pixels + size_t(y) * scratch_.stride + size_t(x) * 4;
      p[0] = text_color_[2];
      p[1] = text_color_[1];
      p[2] = text_color_[0];
      p[3] = ramp[std::min<uint8_t>(grey[col], 64)];
    }
  }
  // Room for the outline's extra pixel on each side and the shadow offset,
  // but never past the work image, which the caller reads the glyph from.
  int64_t w = gx + gm.black_box_x + 1 + std::max(shadow_dx_, 0) + 1;
  int64_t h = gy + gm.black_box_y + 1 + std::max(shadow_dy_, 0) + 1;
  w = std::clamp<int64_t>(w, 0, work_.width);
  h = std::clamp<int64_t>(h, 0, work_.height);
  // The glyph lies inside the rectangle, and so do its outline and shadow:
  // the passes need not look further.
  const int32_t cw = static_cast<int32_t>(w), ch = static_cast<int32_t>(h);
  bool effect = ApplyEffects(Corner(work_, cw, ch), Corner(scratch_, cw, ch)) != 0;
  PutGlyphRegion(work_, scratch_, cw, ch, effect);
  used_w_ = cw;
  used_h_ = ch;
  *rect = qnGlyphRect{0, 0, static_cast<int32_t>(w), static_cast<int32_t>(h)};
  return 1;
}
