/*
 * Draws one character per call, from a registered picture if its code has one and otherwise from
 * the font. The glyph goes into a scratch block, the effect passes paint its outline and shadow
 * into the work image, and the glyph is then laid over them. The finished work image is copied to
 * the output image if one is set. The drawing helpers read the size, effects and flags that
 * RenderChar stores first, and the used extent they leave tells the next call how much to clear.
 */
#include "graphics/glyph_renderer.h"

#include <algorithm>
#include <cstring>

#include "core/shared_buffer.h"
#include "graphics/glyph_compose.h"
#include "graphics/image.h"
#include "graphics/image_handle.h"
#include "platform/font/font.h"

namespace {

qnPixelView MakeBlock(std::vector<uint8_t>& storage, int32_t w, int32_t h) {
  uint32_t stride = static_cast<uint32_t>(w) * 4;
  // The view points into the vector's memory, so the vector must not be resized while the view is
  // in use.
  storage.assign(size_t(stride) * size_t(h), 0);
  return qnPixelView{storage.data(), w, h, stride, 4};
}

bool IsSpace(uint16_t code) { return code == 0x20 || code == 0x8140; }

// The top-left w x h corner of a block.
qnPixelView Corner(const qnPixelView& v, int32_t w, int32_t h) {
  // Pixels and stride stay those of the full block, so drawing into the corner draws into the
  // block itself.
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
  // The outline pass needs 2 * (w + 2) bytes, which this covers for the widest row of the work
  // image.
  row_buffer_.assign(size_t(std::max(width, height)) * 4 + 16, 0);
  font_.SetQuality(3);
  // Both ramps turn a grey level from 0 to 64 into alpha. Level 32 gives 127, or 254 in bold;
  // level 33 gives 131, and its bold value of 262 is held to 255.
  for (int i = 0; i <= 64; ++i) {
    coverage_ramp_[i] = static_cast<uint8_t>(i * 255 / 64);
    bold_ramp_[i] = static_cast<uint8_t>(std::min(2 * (i * 255 / 64), 255));
  }
  SetEdgeColor(0, 0, 0);
}

qnGlyphRenderer::~qnGlyphRenderer() {
  SetOutput(nullptr);
  if (sheet_) sheet_->Release();
  SetImageFile(nullptr);
  for (auto& [code, entry] : glyphs_) qnImageHandle::ReleaseIfSet(entry.handle);
}

void qnGlyphRenderer::SetOutput(qnImageHandle* output) {
  // The new use is taken before the old one is dropped, so setting the same image again cannot
  // free it in between.
  if (output) output->AddRef();
  qnImageHandle::ReleaseIfSet(output_);
  output_ = output;
}

qnPixelView qnGlyphRenderer::TargetImage() const {
  if (output_ && output_->image && output_->image->pixels && output_->image->bpp == 4)
    return PixelViewOf(*output_->image);
  return work_;
}

void qnGlyphRenderer::SetImageFile(qnSharedBufferRef* holder) {
  // Passing the holder already kept changes nothing. Otherwise the last user deletes the old
  // holder and an earlier one lowers its count. The new holder's count is not raised, because the
  // caller's hold is taken over.
  if (image_file_ && image_file_ != holder) {
    if (image_file_->holder_count <= 1) {
      qnSharedBufferRef::Delete(image_file_);
    } else {
      --image_file_->holder_count;
    }
  }
  image_file_ = holder;
}

int qnGlyphRenderer::SetGlyphSheet(const qnImage* image) {
  if (sheet_) sheet_->Release();
  // The old sheet is gone before the new image is checked, so an unusable image leaves no sheet,
  // and the result is still 1.
  sheet_ = nullptr;
  if (!image || !image->pixels) return 1;
  auto* sheet = new qnImage();
  int32_t w = image->EffectiveCanvasWidth(), h = image->EffectiveCanvasHeight();
  if (w <= 0 || h <= 0 || !sheet->Allocate(uint32_t(w), uint32_t(h), 4)) {
    sheet->Release();
    return 1;
  }
  qnPixelView from = PixelViewOf(*image);
  // The pixels land at the image's offset on its canvas, so sheet glyph coordinates count from the
  // canvas corner and not from the stored pixels.
  BlitCopy(GlyphBlitRequest(PixelViewOf(*sheet), int32_t(image->offset_x), int32_t(image->offset_y), from.width,
                            from.height, from, 0, 0, from.width, from.height));
  sheet_ = sheet;
  return 1;
}

int qnGlyphRenderer::AddSheetGlyph(uint16_t code, int32_t x, int32_t y, int32_t w, int32_t h) {
  // Unlike AddImageGlyph, a later registration replaces the earlier one, so a handle left by an
  // image glyph has to be released first.
  RegisteredGlyph& entry = glyphs_[code];
  qnImageHandle::ReleaseIfSet(entry.handle);
  entry = RegisteredGlyph{nullptr, x, y, w, h, true};
  return 1;
}

int qnGlyphRenderer::AddImageGlyph(uint16_t code, uint32_t frame_id) {
  if (!image_file_) return 0;
  // The first registration stays; nothing is decoded for a second one.
  if (glyphs_.count(code)) return 1;
  RegisteredGlyph entry;
  qnImageHandle* handle = qnImageHandle::New();
  if (handle->DecodeMemory(*image_file_, 1, frame_id) && handle->image) {
    entry.handle = handle;
    entry.w = static_cast<int32_t>(handle->image->width);
    entry.h = static_cast<int32_t>(handle->image->height);
  } else {
    qnImageHandle::Release(handle);
  }
  // A failed decode is stored as well, with a null handle. The code then counts as registered,
  // draws nothing, and does not fall back to the font.
  glyphs_[code] = entry;
  return 1;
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
  // Byte 0 goes lowest because the passes write the low byte first: (0x10, 0x20, 0x30) packs to
  // 0x102030 and is stored as 0x30, 0x20, 0x10.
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
  if (output_ && output_->image)
    output_->image->FillRect(0, 0, int32_t(output_->image->width), int32_t(output_->image->height), 0);
  // Registered pictures come first, so even a space code can show one.
  auto registered = glyphs_.find(code);
  if (registered != glyphs_.end()) {
    if (!DrawRegisteredGlyph(registered->second, &rect)) {
      // An unusable picture draws as the full-width space: nothing.
      current_code_ = 0x8140;
      rect = qnGlyphRect{};
    }
  } else if (size > 0) {
    DrawOutlineGlyph(code, &rect);
  }
  CopyToOutput();
  return rect;
}

void qnGlyphRenderer::CopyToOutput() {
  if (!output_ || !output_->image || !output_->image->pixels) return;
  // The extent comes from the font size and not from the returned rectangle: size 24 with a shadow
  // offset of 1 copies 27 pixels. A negative offset adds nothing.
  int64_t w = int64_t(current_size_) + 2 + std::max(shadow_dx_, 0);
  int64_t h = int64_t(current_size_) + 2 + std::max(shadow_dy_, 0);
  int32_t cw = static_cast<int32_t>(std::clamp<int64_t>(w, 0, work_.width));
  int32_t ch = static_cast<int32_t>(std::clamp<int64_t>(h, 0, work_.height));
  if (cw <= 0 || ch <= 0) return;
  BlitCopy(GlyphBlitRequest(PixelViewOf(*output_->image), 0, 0, cw, ch, work_, 0, 0, cw, ch));
}

int qnGlyphRenderer::DrawRegisteredGlyph(const RegisteredGlyph& entry, qnGlyphRect* rect) {
  // An image glyph draws its own frame even when a sheet is set as well:
  // its rectangle is the frame's, not a place on the sheet.
  const qnImage* source = entry.on_sheet ? sheet_ : entry.handle ? entry.handle->image : nullptr;
  // A return of 0 makes RenderChar report an empty rectangle. This covers a sheet glyph with no
  // sheet set and a frame that did not decode.
  if (!source || !source->pixels || source->bpp != 4) return 0;
  const int32_t size = current_size_;
  if (size <= 0) return 0;
  // The picture is scaled into a size x size square at (1, 1) of a scratch
  // square, held to the work image; its rectangle is held to the picture.
  int64_t side_w = std::min<int64_t>(int64_t(size) + 2 + std::max(shadow_dx_, 0), work_.width);
  int64_t side_h = std::min<int64_t>(int64_t(size) + 2 + std::max(shadow_dx_, 0), work_.height);
  qnPixelView scratch = Corner(scratch_, int32_t(side_w), int32_t(side_h));
  ClearPixels(scratch);
  used_w_ = std::max(used_w_, scratch.width);
  used_h_ = std::max(used_h_, scratch.height);
  // Clips the rectangle to the picture: x = -4 with w = 20 leaves columns 0 to 15, and that
  // remainder is stretched over the full square. If nothing remains, the square stays clear and
  // the glyph still counts as drawn.
  int64_t x0 = std::max<int64_t>(entry.x, 0), y0 = std::max<int64_t>(entry.y, 0);
  int64_t x1 = std::min<int64_t>(int64_t(entry.x) + std::max(entry.w, 0), source->width);
  int64_t y1 = std::min<int64_t>(int64_t(entry.y) + std::max(entry.h, 0), source->height);
  if (x1 > x0 && y1 > y0) {
    BlitCopy(GlyphBlitRequest(scratch, 1, 1, size, size, PixelViewOf(*source), int32_t(x0), int32_t(y0),
                              int32_t(x1 - x0), int32_t(y1 - y0)));
  }
  int64_t w = std::min<int64_t>(int64_t(size) + 2 + std::max(shadow_dx_, 0), work_.width);
  int64_t h = std::min<int64_t>(int64_t(size) + 2 + std::max(shadow_dy_, 0), work_.height);
  const int32_t cw = static_cast<int32_t>(w), ch = static_cast<int32_t>(h);
  bool effect = ApplyEffects(Corner(work_, cw, ch), scratch) != 0;
  // With an effect the picture is blended so the outline and shadow show around it; without one
  // the work image is clear there and a copy will do.
  PutGlyphRegion(work_, scratch, cw, ch, effect);
  used_w_ = std::max(used_w_, cw);
  used_h_ = std::max(used_h_, ch);
  *rect = qnGlyphRect{0, 0, cw, ch};
  return 1;
}

int qnGlyphRenderer::ApplyEffects(const qnPixelView& dest, const qnPixelView& source) {
  // The result tells the caller whether to blend the glyph over painted effects or simply copy it.
  if (!effects_.shadow && !effects_.outline) return 0;
  qnGlyphEffectContext context;
  context.edge_color = edge_color_;
  context.dx = shadow_dx_;
  context.dy = shadow_dy_;
  context.size = current_size_;
  context.row_buffer = row_buffer_.data();
  context.row_buffer_size = row_buffer_.size();
  // The outline must run first: it overwrites the colour and alpha of the whole corner and would
  // wipe out a shadow painted before it.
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
  // Codes above 0xFF advance by the full size, the others by half, rounded up: size 25 gives 25 or
  // 13.
  advance_ = code > 0xFF ? current_size_ : (current_size_ + 1) / 2;
  pf::FontTextMetrics tm;
  if (!font || !pf::GetFontTextMetrics(font, &tm)) return 1;
  pf::FontGlyphMetrics gm;
  // The first call has no buffer and just asks for the byte count; the second fills the buffer and
  // must report the same count. A failure on the way leaves the rectangle empty but still returns
  // 1.
  uint32_t bytes = pf::GetGlyphGray8(font, code, &gm, nullptr, 0);
  if (bytes == 0 || bytes == pf::kGdiError) return 1;
  if (outline_buffer_.size() < bytes) outline_buffer_.resize(bytes);
  if (pf::GetGlyphGray8(font, code, &gm, outline_buffer_.data(), bytes) != bytes) return 1;

  // Measures down from the ascent line: ascent 20 and origin 18 put the top row at 3. The extra 1
  // leaves room for the outline.
  const int64_t gy = int64_t(tm.ascent) - gm.origin_y + 1;
  int64_t gx = int64_t(gm.origin_x) + 1;
  // Centres a narrow glyph in its cell: an advance of 24, a font width of 20 and an origin of 1
  // give 2 + 1 + 1 = 4.
  if (fixed_cells_ && advance_ > gm.cell_inc_x) gx = (advance_ - gm.cell_inc_x) / 2 + int64_t(gm.origin_x) + 1;
  // Bitmap rows are padded to a multiple of 4 bytes, so 13 columns take 16.
  const uint32_t pitch = (gm.black_box_x + 3) & ~3u;
  for (uint32_t row = 0; row < gm.black_box_y; ++row) {
    int64_t y = gy + row;
    if (y < 0 || y >= scratch_.height) continue;
    const uint8_t* grey = outline_buffer_.data() + size_t(row) * pitch;
    for (uint32_t col = 0; col < gm.black_box_x; ++col) {
      int64_t x = gx + col;
      if (x < 0 || x >= scratch_.width) continue;
      uint8_t* p = scratch_.pixels + size_t(y) * scratch_.stride + size_t(x) * 4;
      // The text colour goes in reversed, as the header describes, and the coverage lives in the
      // alpha byte alone. Holding the level to 64 keeps the index inside the 65-entry ramp.
      p[0] = text_color_[2];
      p[1] = text_color_[1];
      p[2] = text_color_[0];
      p[3] = ramp[std::min<uint8_t>(grey[col], 64)];
    }
  }
  // Room for the outline's extra pixel on each side and the shadow offset,
  // but never past the work image, which the caller reads the glyph from.
  int64_t w = gx + gm.black_box_x + 1 + std::max(shadow_dx_, 0) + 1;
  // A 20-row glyph starting at row 3 with a shadow offset of 1 needs 3 + 20 + 1 + 1 + 1 = 26 rows.
  int64_t h = gy + gm.black_box_y + 1 + std::max(shadow_dy_, 0) + 1;
  w = std::clamp<int64_t>(w, 0, work_.width);
  h = std::clamp<int64_t>(h, 0, work_.height);
  // The glyph lies inside the rectangle, and so do its outline and shadow:
  // the passes need not look further.
  const int32_t cw = static_cast<int32_t>(w), ch = static_cast<int32_t>(h);
  bool effect = ApplyEffects(Corner(work_, cw, ch), Corner(scratch_, cw, ch)) != 0;
  PutGlyphRegion(work_, scratch_, cw, ch, effect);
  // The next RenderChar clears just this corner of both blocks, so it has to cover everything
  // written here, or old pixels would show through.
  used_w_ = cw;
  used_h_ = ch;
  *rect = qnGlyphRect{0, 0, static_cast<int32_t>(w), static_cast<int32_t>(h)};
  return 1;
}
