// A page of laid-out text drawn into a 32-bit page image: text is appended to
// the layout, and characters are composited onto the page once, as their
// reveal time comes. The changed area is collected so that the owner copies
// only that part to the screen. Game thread only.
#pragma once

#include <cstdint>
#include <memory>

#include "core/util_rect.h"
#include "graphics/dirty_rect.h"
#include "graphics/glyph_renderer.h"
#include "graphics/text_layout.h"

class qnImage;

class qnTextPlane {
 public:
  static constexpr int32_t kRendererSide = 128;

  qnTextPlane();
  ~qnTextPlane();
  qnTextPlane(const qnTextPlane&) = delete;
  qnTextPlane& operator=(const qnTextPlane&) = delete;

  // Takes a style: a new empty page image of the style's page size, the
  // style activated, every character to be drawn again, the face and weight
  // for the renderer, and a fresh layout of the text so far. 0 (and nothing
  // changed) when the page size is not 1 to the image limit on either side or
  // the page image cannot be made; 1 otherwise.
  int ApplyStyle(const qnTextStyle& style);
  // Empties the layout and the page image; the style stays.
  void Clear();
  // Appends Shift-JIS text (up to a NUL) to the layout. 1.
  int AppendText(const char* text);
  // Draws every due character not yet drawn. `time` and `messages` compare
  // unsigned: time 0xFFFFFFFF shows everything, messages 0xFFFFFFFF every
  // message, messages n the first n + 1. 1 when every visited character was due.
  int DrawRevealed(uint32_t time, uint32_t messages);
  // The changed area (left, top, right, bottom) since it was last emptied;
  // 1 when it is not empty.
  int GetDirtyRect(qnRect* rect) const;
  void EmptyDirtyRect();

  qnTextLayout& Layout() { return layout_; }
  qnGlyphRenderer& Renderer() { return renderer_; }
  qnImage* PageImage() const { return page_; }
  int32_t PageWidth() const { return page_width_; }
  int32_t PageHeight() const { return page_height_; }

 private:
  void DrawChar(const qnLayoutChar& record);
  void AddChanged(const qnRect& rect);

  qnGlyphRenderer renderer_;
  qnImage* page_ = nullptr;
  qnTextLayout layout_;
  // Limited to the page; absent before the first style.
  bool has_changed_area_ = false;
  qnDirtyRect changed_;
  int32_t page_width_ = 0;
  int32_t page_height_ = 0;
  uint32_t bytes_per_pixel_ = 4;
};
