/*
 * Keeps one page picture and blends each laid-out character onto it the first time it is due.
 * ApplyStyle has to succeed first, as it makes the page and bounds the changed area. AppendText
 * only feeds the layout; DrawRevealed brings the layout up to date, picks the due records and
 * hands them to DrawChar, which renders, blends and reports the touched rectangle. The drawn flag
 * in each record keeps a character from being blended twice.
 */
#include "graphics/text_plane.h"

#include <algorithm>
#include <climits>

#include "graphics/blit_request.h"
#include "graphics/glyph_compose.h"
#include "graphics/image.h"

qnTextPlane::qnTextPlane() : renderer_(kRendererSide, kRendererSide) {
  renderer_.FontHolder().SetQuality(4);
  // The layout gets the address of a holder inside renderer_, which is declared before layout_ and
  // therefore outlives it.
  layout_.SetFontHolder(&renderer_.FontHolder());
}

qnTextPlane::~qnTextPlane() {
  if (page_) page_->Release();
}

int qnTextPlane::ApplyStyle(const qnTextStyle& style) {
  // The page size comes from script data: refused unless it makes a picture.
  if (style.page_width < 1 || style.page_height < 1 ||
      !ImageSizeAllowed(uint64_t(style.page_width), uint64_t(style.page_height), 4)) {
    return 0;
  }
  // The new page is complete before the old one is released, so a failed allocation leaves the
  // plane as it was.
  auto* page = new qnImage();
  if (!page->Allocate(uint32_t(style.page_width), uint32_t(style.page_height), 4)) {
    page->Release();
    return 0;
  }
  if (page_) page_->Release();
  page_ = page;
  page_width_ = style.page_width;
  page_height_ = style.page_height;
  bytes_per_pixel_ = 4;
  layout_.PendingStyle() = style;
  layout_.ActivateStyle();
  has_changed_area_ = true;
  changed_.Reset(qnRect{0, 0, page_width_, page_height_});
  for (size_t i = 0; i < layout_.CharCount(); ++i) layout_.GetChar(i)->drawn = 0;
  // Face and weight go in before Relayout because the layout shares this font holder.
  renderer_.FontHolder().SetFaceName(layout_.ActiveStyle().face_name);
  renderer_.FontHolder().SetWeight(layout_.ActiveStyle().weight);
  layout_.Relayout();
  return 1;
}

void qnTextPlane::Clear() {
  layout_.Reset();
  if (page_) page_->FillRect(0, 0, page_width_, page_height_, 0);
}

int qnTextPlane::AppendText(const char* text) {
  layout_.AppendText(text);
  return 1;
}

int qnTextPlane::GetDirtyRect(qnRect* rect) const {
  if (!has_changed_area_ || !rect) return 0;
  *rect = changed_.area;
  return changed_.IsEmpty() ? 0 : 1;
}

void qnTextPlane::EmptyDirtyRect() { changed_.Empty(); }

void qnTextPlane::AddChanged(const qnRect& rect) {
  if (has_changed_area_) changed_.Add(&rect);
}

int qnTextPlane::DrawRevealed(uint32_t time, uint32_t messages) {
  layout_.UpdateIfDirty();
  int all_shown = 1;
  uint32_t marks = 0;
  for (size_t i = 0; i < layout_.CharCount(); ++i) {
    qnLayoutChar& r = *layout_.GetChar(i);
    if (r.code == kCodeMessageMark) {
      // With messages 0 the first mark already ends the loop, and with 1 the second does. Records
      // behind that mark do not affect the result.
      if (messages != 0xFFFFFFFFu && ++marks > messages) break;
      continue;
    }
    if (IsLayoutControlCode(r.code)) continue;
    // Goes on instead of stopping, since reveal times need not rise along the records: ruby takes
    // its base's time, and \w can set the clock back.
    if (time < r.reveal_time) {
      all_shown = 0;
      continue;
    }
    if (!r.drawn) {
      DrawChar(r);
      r.drawn = 1;
    }
  }
  return all_shown;
}

void qnTextPlane::DrawChar(const qnLayoutChar& record) {
  renderer_.SetTextColor(uint8_t(record.color), uint8_t(record.color >> 8), uint8_t(record.color >> 16));
  renderer_.SetEdgeColor(uint8_t(record.shadow_color >> 16), uint8_t(record.shadow_color >> 8),
                         uint8_t(record.shadow_color));
  const qnTextStyle& style = layout_.ActiveStyle();
  qnGlyphRect glyph = renderer_.RenderChar(record.size, record.code, {record.shadow != 0, record.outline != 0},
                                           style.weight == 700, style.fixed_cells != 0);
  if (!page_ || glyph.Empty()) return;
  qnPixelView source = renderer_.TargetImage();
  qnPixelView page{page_->pixels, page_width_, page_height_, page_->stride, 4};
  // Record positions may sit at the 32-bit limits, so the glyph offset is added in 64 bits.
  int64_t x = int64_t(record.x) + glyph.x, y = int64_t(record.y) + glyph.y;
  if (x > INT32_MAX || y > INT32_MAX) return;
  BlitBlend(
      GlyphBlitRequest(page, int32_t(x), int32_t(y), glyph.w, glyph.h, source, glyph.x, glyph.y, glyph.w, glyph.h));
  int64_t right = std::min<int64_t>(x + glyph.w, INT32_MAX), bottom = std::min<int64_t>(y + glyph.h, INT32_MAX);
  AddChanged(qnRect{int32_t(std::max<int64_t>(x, INT32_MIN)), int32_t(std::max<int64_t>(y, INT32_MIN)), int32_t(right),
                    int32_t(bottom)});
}
