// The drawing side of the string plane task: glyphs onto the text image, the
// changed parts of it into the screen tiles, and the reveal start.
#include <algorithm>
#include <cstring>

#include "graphics/blit_request.h"
#include "graphics/glyph_compose.h"
#include "graphics/glyph_renderer.h"
#include "graphics/image_handle.h"
#include "graphics/screen.h"
#include "task/string_plane_task.h"

namespace {

bool Visible(const qnStringGlyph& record) {
  return record.code != kStringGlyphLineBreak && record.code != kStringGlyphMessageMark;
}

}  // namespace

int qnTaskStringPlane::DrawGlyphs(int32_t limit, int32_t from) {
  if (text_.records().empty() || !image_ || !image_->image || !image_->image->pixels || !main_renderer_ ||
      !ruby_renderer_)
    return 0;
  const qnPixelView target = PixelViewOf(*image_->image);
  const int32_t end = limit < 0 ? text_.count() : std::min(limit, text_.count());
  const qnGlyphEffects effects{shadow_, outline_};
  const uint8_t edge[3] = {static_cast<uint8_t>(shadow_colour_ >> 16), static_cast<uint8_t>(shadow_colour_ >> 8),
                           static_cast<uint8_t>(shadow_colour_)};
  for (int32_t i = std::max(from, 0); i < end; ++i) {
    qnStringGlyph& record = text_.records()[static_cast<size_t>(i)];
    if (record.drawn || !Visible(record)) continue;
    qnGlyphRenderer& renderer = record.ruby ? *ruby_renderer_ : *main_renderer_;
    renderer.SetTextColor(static_cast<uint8_t>(record.colour), static_cast<uint8_t>(record.colour >> 8),
                          static_cast<uint8_t>(record.colour >> 16));
    renderer.SetEdgeColor(edge[0], edge[1], edge[2]);
    // The glyph is drawn two pixels smaller than its cell, so its outline
    // and shadow stay inside the cell. Sizes far outside the image draw
    // nothing rather than wrapping.
    const int32_t size = static_cast<int32_t>(std::clamp<int64_t>(int64_t{record.size} - 2, 0, INT32_MAX));
    const qnGlyphRect rect =
        renderer.RenderChar(size, static_cast<uint16_t>(record.code), effects, record.ruby != 0, false);
    if (!rect.Empty()) {
      const int64_t x = int64_t{record.x} + rect.x;
      const int64_t y = int64_t{record.y} + rect.y;
      if (x > INT32_MIN && x < INT32_MAX && y > INT32_MIN && y < INT32_MAX) {
        BlitBlend(GlyphBlitRequest(target, static_cast<int32_t>(x), static_cast<int32_t>(y), rect.w, rect.h,
                                   renderer.TargetImage(), rect.x, rect.y, rect.w, rect.h));
      }
    }
    record.drawn = 1;
  }
  return 1;
}

void qnTaskStringPlane::UploadRect(int64_t left, int64_t top, int64_t right, int64_t bottom) {
  // A glyph reaches past its record's box by its outline and shadow: the
  // box grows one pixel up and left and three right and down, held to the
  // image.
  const int64_t width = image_->image->width;
  const int64_t height = image_->image->height;
  const int64_t x0 = std::clamp<int64_t>(left - 1, 0, width);
  const int64_t y0 = std::clamp<int64_t>(top - 1, 0, height);
  const int64_t x1 = std::clamp<int64_t>(right + 3, 0, width);
  const int64_t y1 = std::clamp<int64_t>(bottom + 3, 0, height);
  if (x1 <= x0 || y1 <= y0) return;
  const qnStringPlaneSetup& setup = text_.setup();
  screen()->UploadImageToTiles(image_, static_cast<int32_t>(x0), static_cast<int32_t>(y0),
                               static_cast<int32_t>(x1 - x0), static_cast<int32_t>(y1 - y0),
                               static_cast<int32_t>(setup.x + x0), static_cast<int32_t>(setup.y + y0));
}

void qnTaskStringPlane::PushChanges() {
  const qnStringPlaneSetup& setup = text_.setup();
  if (text_.records().empty() || !image_ || !image_->image || !setup.attach || !screen()) return;
  if (setup.reveal_mode == 0) {
    UploadWholeImage();
    return;
  }
  if (setup.reveal_mode != 1) return;
  // One rectangle per run of drawn characters: a line, or what of it has
  // been revealed.
  rects_.clear();
  bool in_run = false;
  for (int32_t i = 0; i < text_.count(); ++i) {
    const qnStringGlyph& record = text_.records()[static_cast<size_t>(i)];
    if (!record.drawn || !Visible(record)) {
      in_run = false;
      continue;
    }
    const ChangedRect box{record.x, record.y, int64_t{record.x} + record.width, int64_t{record.y} + record.size};
    if (!in_run) {
      rects_.push_back(box);
      in_run = true;
      continue;
    }
    ChangedRect& run = rects_.back();
    run.left = std::min(run.left, box.left);
    run.top = std::min(run.top, box.top);
    run.right = std::max(run.right, box.right);
    run.bottom = std::max(run.bottom, box.bottom);
  }
  for (const ChangedRect& r : rects_) UploadRect(r.left, r.top, r.right, r.bottom);
}

void qnTaskStringPlane::ClearImage() {
  if (text_.records().empty() || !image_ || !image_->image || !image_->image->pixels) return;
  EraseDrawn();
  if (text_.setup().attach) UploadWholeImage();
}

void qnTaskStringPlane::EraseDrawn() {
  for (qnStringGlyph& record : text_.records()) record.drawn = 0;
  qnImage& image = *image_->image;
  std::memset(image.pixels, 0, size_t{image.stride} * image.height);
}

void qnTaskStringPlane::UploadWholeImage() {
  if (!screen() || !image_ || !image_->image) return;
  const qnStringPlaneSetup& setup = text_.setup();
  screen()->UploadImageToTiles(image_, 0, 0, static_cast<int32_t>(image_->image->width),
                               static_cast<int32_t>(image_->image->height), setup.x, setup.y);
}

void qnTaskStringPlane::Refresh() {
  const int32_t shown = TextPlaneShown();
  if (shown <= 0) {
    if (shown == 0) revealing_ = false;
    return;
  }
  const qnStringPlaneSetup& setup = text_.setup();
  text_.AssignRevealTimes(reveal_index_, static_cast<uint32_t>(frame_time()), frame_rate());
  if (setup.reveal_mode == 0) {
    screen()->SetPlaneVisible(owner(), 1);
    DrawGlyphs(-1);
    PushChanges();
  } else if (setup.reveal_mode == 1) {
    DrawGlyphs(reveal_index_);
    PushChanges();
    revealing_ = true;
  }
}

void qnTaskStringPlane::ChangeFace(const char* face, int32_t mode) {
  if (text_.records().empty() || !image_ || !image_->image || !image_->image->pixels || !main_renderer_) return;
  if (face) main_renderer_->FontHolder().SetFaceName(face);
  main_renderer_->FontHolder().SetWeight(FontWeight());
  SetEffects(mode);
  int visible = 0;
  if (!PlaneVisible(&visible) || !visible) return;
  EraseDrawn();
  // What the reader has already seen is drawn again in the new face; text
  // still waiting for its turn in a reveal stays hidden.
  DrawGlyphs(text_.setup().reveal_mode == 1 ? reveal_index_ : -1);
  PushChanges();
}
