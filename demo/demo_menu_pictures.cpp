/*
 * Renders the title menu and load screen pictures in memory as BGRA pixels, using the rectangles
 * and font of demo_menu.h. Shapes go through PaintEach, whose painter layers colours weighted by
 * signed distances passed through Cover; digits and letters go through DrawGlyph, which sets solid
 * blocks. Painters work in coordinates local to the picture, and the place on the screen lives
 * only in the offsets set by PlacedPicture. Paint calls run from back to front, so their order
 * matters.
 */
#include "demo/demo_menu_pictures.h"

#include <algorithm>
#include <cmath>

#include "demo/demo_menu.h"
#include "demo/demo_paint.h"

namespace demo::menu {

using namespace paint;

namespace {

// A transparent picture of the rectangle, at its place on a screen canvas.
Picture PlacedPicture(const Rect& r, uint32_t screen_w, uint32_t screen_h) {
  Picture p;
  // The casts need a rectangle without negative fields: a negative one would wrap to a huge
  // unsigned number.
  p.width = uint32_t(r.w);
  p.height = uint32_t(r.h);
  p.offset_x = uint32_t(r.x);
  p.offset_y = uint32_t(r.y);
  p.canvas_width = screen_w;
  p.canvas_height = screen_h;
  p.bgra.assign(uint64_t(p.width) * p.height * 4, 0);
  return p;
}

// A picture of its own canvas.
Picture BarePicture(uint32_t w, uint32_t h) {
  Picture p;
  p.width = p.canvas_width = w;
  p.height = p.canvas_height = h;
  p.bgra.assign(uint64_t(w) * h * 4, 0);
  return p;
}

// Runs paint(x, y, rgba) for the centre of every pixel and stores the result.
template <typename F>
void PaintEach(Picture& p, F paint_pixel) {
  for (uint32_t y = 0; y < p.height; ++y) {
    for (uint32_t x = 0; x < p.width; ++x) {
      float rgba[4] = {0, 0, 0, 0};
      // Sampling at the half keeps shapes symmetric: around a centre of 80, columns 79 and 80 sit
      // at 79.5 and 80.5, equally far away.
      paint_pixel(float(x) + 0.5f, float(y) + 0.5f, rgba);
      Store(p, x, y, rgba);
    }
  }
}

// Sets one opaque pixel of the colour (0xRRGGBB).
void SetPixel(Picture& p, uint32_t x, uint32_t y, uint32_t rgb) {
  // Clips at the right and bottom; a coordinate that wrapped below zero is huge and is dropped
  // too.
  if (x >= p.width || y >= p.height) return;
  uint8_t* px = &p.bgra[(uint64_t(y) * p.width + x) * 4];
  // Blue comes first in memory: 0xFFE070 is stored as 70 E0 FF, then the alpha FF.
  px[0] = uint8_t(rgb);
  px[1] = uint8_t(rgb >> 8);
  px[2] = uint8_t(rgb >> 16);
  px[3] = 255;
}

// The glyph's pixels, each a scale x scale block, from (x, y) on.
void DrawGlyph(Picture& p, const Glyph& g, uint32_t x, uint32_t y, uint32_t scale, uint32_t rgb) {
  // Column 0 tests bit 4, so a row of 0x0E sets columns 1 to 3. Clear bits leave the picture as it
  // was.
  for (uint32_t row = 0; row < 7; ++row)
    for (uint32_t col = 0; col < 5; ++col)
      if (g.rows[row] & (0x10 >> col))
        for (uint32_t dy = 0; dy < scale; ++dy)
          for (uint32_t dx = 0; dx < scale; ++dx) SetPixel(p, x + col * scale + dx, y + row * scale + dy, rgb);
}

// Signed distance to the segment from (ax, ay) to (bx, by), minus half a width.
float Stroke(float x, float y, float ax, float ay, float bx, float by, float half_width) {
  const float vx = bx - ax, vy = by - ay;
  // t is the nearest point along the segment, 0 at a and 1 at b; the clamp gives the stroke round
  // ends. The two ends must differ, or this divides 0 by 0.
  const float t = std::clamp(((x - ax) * vx + (y - ay) * vy) / (vx * vx + vy * vy), 0.0f, 1.0f);
  return std::hypot(x - ax - vx * t, y - ay - vy * t) - half_width;
}

// Inside a triangle: the largest of the three edge distances (negative inside).
float Triangle(float x, float y, float ax, float ay, float bx, float by, float cx, float cy) {
  auto edge = [&](float px, float py, float qx, float qy) {
    // The normal points outward only when the corners run clockwise on the screen (y down). In the
    // opposite order no point gets a negative distance and the shape has no inside.
    const float nx = qy - py, ny = px - qx, len = std::hypot(nx, ny);
    return ((x - px) * nx + (y - py) * ny) / len;
  };
  return std::max({edge(ax, ay, bx, by), edge(bx, by, cx, cy), edge(cx, cy, ax, ay)});
}

const Rect& ButtonRect(ButtonIcon icon) {
  switch (icon) {
    case ButtonIcon::kStart: return kStartButton;
    case ButtonIcon::kLoad: return kLoadButton;
    case ButtonIcon::kQuit: return kQuitButton;
    case ButtonIcon::kBack: break;
  }
  // kBack leaves the switch to end here, so every value yields a rectangle. The reference is to a
  // constant of the layout and stays valid.
  return kBackButton;
}

}  // namespace

Picture DrawButton(ButtonIcon icon, uint32_t screen_w, uint32_t screen_h) {
  const Rect& r = ButtonRect(icon);
  Picture p = PlacedPicture(r, screen_w, screen_h);
  const Colour face{236, 226, 212}, rim{120, 84, 92}, ink{84, 52, 70};
  const float w = float(r.w), h = float(r.h), cx = w / 2, cy = h / 2;
  PaintEach(p, [&](float x, float y, float* rgba) {
    // The rim's box reaches to half a pixel from the border and the face's to 3, which leaves a
    // ring 2.5 pixels wide.
    Paint(rgba, rim, 0.9f * Cover(RoundBox(x, y, cx, cy, cx - 0.5f, cy - 0.5f, 12)));
    Paint(rgba, face, 0.92f * Cover(RoundBox(x, y, cx, cy, cx - 3, cy - 3, 10)));
    // Starts far outside any shape, so an icon without a case would add no ink.
    float d = 1e9f;
    switch (icon) {
      case ButtonIcon::kStart: d = Triangle(x, y, cx - 9, cy - 13, cx + 14, cy, cx - 9, cy + 13); break;
      case ButtonIcon::kLoad:
        // The smallest distance joins the strokes into one shape, inked once, so overlaps do not
        // darken. On the 160 x 48 button the arrow's tip is at y 28 and the tray's floor at y 37.
        d = std::min({Stroke(x, y, cx, cy - 14, cx, cy + 4, 2.5f), Stroke(x, y, cx - 8, cy - 4, cx, cy + 4, 2.5f),
                      Stroke(x, y, cx + 8, cy - 4, cx, cy + 4, 2.5f),
                      Stroke(x, y, cx - 16, cy + 13, cx + 16, cy + 13, 2.5f),
                      Stroke(x, y, cx - 16, cy + 6, cx - 16, cy + 13, 2.5f),
                      Stroke(x, y, cx + 16, cy + 6, cx + 16, cy + 13, 2.5f)});
        break;
      case ButtonIcon::kQuit:
        d = std::min(Stroke(x, y, cx - 11, cy - 11, cx + 11, cy + 11, 3.0f),
                     Stroke(x, y, cx - 11, cy + 11, cx + 11, cy - 11, 3.0f));
        break;
      case ButtonIcon::kBack:
        d = std::min({Stroke(x, y, cx - 14, cy, cx + 14, cy, 2.5f), Stroke(x, y, cx - 14, cy, cx - 4, cy - 10, 2.5f),
                      Stroke(x, y, cx - 14, cy, cx - 4, cy + 10, 2.5f)});
        break;
    }
    Paint(rgba, ink, Cover(d));
  });
  return p;
}

Picture DrawTitlePanel(uint32_t screen_w, uint32_t screen_h) {
  // Written out here rather than derived from the buttons, so it must follow when they move: they
  // span x 240 to 400 and y 216 to 392, leaving margins of 24, and 16 at the bottom.
  const Rect band{216, 192, 208, 216};
  Picture p = PlacedPicture(band, screen_w, screen_h);
  const Colour shade{20, 16, 40};
  const float cx = float(band.w) / 2, cy = float(band.h) / 2;
  PaintEach(p, [&](float x, float y, float* rgba) {
    Paint(rgba, shade, 0.55f * Cover(RoundBox(x, y, cx, cy, cx - 0.5f, cy - 0.5f, 16)));
  });
  return p;
}

Picture DrawVolumeTrack(uint32_t screen_w, uint32_t screen_h) {
  Picture p = PlacedPicture(kVolumeTrack, screen_w, screen_h);
  const Colour groove{40, 30, 60}, fill{236, 200, 150};
  const float w = float(kVolumeTrack.w), h = float(kVolumeTrack.h);
  PaintEach(p, [&](float x, float y, float* rgba) {
    Paint(rgba, groove, 0.8f * Cover(RoundBox(x, y, w / 2, h / 2, w / 2 - 0.5f, h / 2 - 0.5f, h / 2 - 0.5f)));
    // A wedge growing to the right: louder that way.
    const float top = h / 2 - 2 - (h / 2 - 6) * (x / w);
    // The largest distance keeps only what lies within all four edges. With a height of 24, top
    // falls from 10 at the left to 4 at the right, so the wedge grows from about 4 to 16 pixels;
    // its ends stop 6 pixels short of the track's.
    Paint(rgba, fill, 0.9f * Cover(std::max({top - y, y - (h - top), 6 - x, x - (w - 6)})));
  });
  return p;
}

std::vector<Picture> DrawVolumeKnob() {
  // At rest, pointed at, held: indices 0, 1 and 2 here are the slider's frames 0, 2 and 3.
  const Colour states[3] = {{250, 250, 250}, {255, 236, 170}, {255, 190, 120}};
  std::vector<Picture> frames;
  for (const Colour& c : states) {
    Picture p = BarePicture(uint32_t(kVolumeKnobWidth), uint32_t(kVolumeTrack.h));
    const float w = float(p.width), h = float(p.height);
    PaintEach(p, [&](float x, float y, float* rgba) {
      Paint(rgba, Colour{60, 40, 70}, Cover(RoundBox(x, y, w / 2, h / 2, w / 2 - 0.5f, h / 2 - 0.5f, 4)));
      Paint(rgba, c, Cover(RoundBox(x, y, w / 2, h / 2, w / 2 - 2, h / 2 - 2, 3)));
    });
    frames.push_back(std::move(p));
  }
  return frames;
}

Picture DrawLoadShade(uint32_t screen_w, uint32_t screen_h) {
  Picture p = BarePicture(screen_w, screen_h);
  PaintEach(p, [&](float, float, float* rgba) { Paint(rgba, Colour{8, 6, 20}, 0.6f); });
  return p;
}

std::vector<Picture> DrawSlotLayout(uint32_t screen_w, uint32_t screen_h) {
  std::vector<Picture> cells;
  Picture frame = PlacedPicture(kSaveSlot, screen_w, screen_h);
  const float cx = float(kSaveSlot.w) / 2, cy = float(kSaveSlot.h) / 2;
  PaintEach(frame, [&](float x, float y, float* rgba) {
    Paint(rgba, Colour{200, 170, 120}, Cover(RoundBox(x, y, cx, cy, cx - 0.5f, cy - 0.5f, 10)));
    Paint(rgba, Colour{36, 30, 64}, Cover(RoundBox(x, y, cx, cy, cx - 3, cy - 3, 8)));
  });
  // The frame must go in first, as the cells are told apart by index. The marks that follow use
  // screen coordinates, not the slot's: the digit's (64, 136) is 24 right of and below the slot's
  // corner.
  cells.push_back(std::move(frame));
  // Cells 1 and 2 only mark places: one clear pixel each.
  for (const auto& [x, y] : {std::pair{kSlotDigitX, kSlotDigitY}, std::pair{kSlotTextX, kSlotTextY}})
    cells.push_back(PlacedPicture({x, y, 1, 1}, screen_w, screen_h));
  return cells;
}

std::vector<Picture> DrawDigits() {
  std::vector<Picture> digits;
  for (char c = '0'; c <= '9'; ++c) {
    Picture p = BarePicture(uint32_t(kDigitCellW), uint32_t(kDigitCellH));
    // At scale 4 the glyph takes 20 x 28 pixels, which with a margin of 2 fills the 24 x 32 cell
    // exactly. The look-up is not checked for null, so kFont must keep all ten digits.
    DrawGlyph(p, *FindGlyph(c), 2, 2, uint32_t(kDigitScale), kDigitInk);
    digits.push_back(std::move(p));
  }
  return digits;
}

Picture DrawLetterSheet() {
  // The terminating NUL is not a letter: 12 letters make a sheet of 144 x 12.
  const uint32_t count = sizeof kSheetLetters - 1;
  Picture p = BarePicture(uint32_t(kLetterCell) * count, uint32_t(kLetterCell));
  // Each letter needs an entry in kFont, as the look-up is dereferenced directly. Cell 3, the 'f',
  // starts at x 36, and its glyph covers rows 2 to 8.
  for (uint32_t i = 0; i < count; ++i)
    DrawGlyph(p, *FindGlyph(kSheetLetters[i]), i * uint32_t(kLetterCell), uint32_t(kGlyphTop), 1, kLetterInk);
  return p;
}

}  // namespace demo::menu
