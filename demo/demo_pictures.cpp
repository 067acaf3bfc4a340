/*
 * Pictures are computed pixel by pixel from formulas. A layered picture starts each pixel as a
 * float colour (0 to 255) with alpha 0 to 1, lays shapes over it with Paint, and lets Store turn
 * it into B, G, R, A bytes; later shapes cover earlier ones, so the order of the calls is the
 * depth order. The rule picture has no layers and writes its grey bytes itself. The functions
 * share no state, and each sizes its pixel block before the loops because the pixels are written
 * by index.
 */
#include "demo/demo_pictures.h"

#include <algorithm>
#include <cmath>

#include "demo/demo_paint.h"

namespace demo {

using namespace paint;

Picture DrawBackground(uint32_t w, uint32_t h) {
  Picture p;
  p.width = p.canvas_width = w;
  p.height = p.canvas_height = h;
  // Widened to 64 bits before multiplying, so the byte count cannot wrap in 32 bits.
  p.bgra.resize(uint64_t(w) * h * 4);
  const Colour zenith{28, 36, 92}, horizon{236, 142, 96}, sun{255, 236, 180};
  const Colour far_hill{92, 70, 112}, near_hill{44, 58, 66};
  const float fw = float(w), fh = float(h);
  for (uint32_t y = 0; y < h; ++y) {
    for (uint32_t x = 0; x < w; ++x) {
      const float fx = float(x) + 0.5f, fy = float(y) + 0.5f;
      float rgba[4] = {0, 0, 0, 1};
      // The horizon colour is reached at 72% of the height, and Mix clamps below that. The
      // exponent holds the zenith colour longer: halfway there the mix is 0.5^1.6, about 0.33.
      const Colour sky = Mix(zenith, horizon, std::pow(fy / (fh * 0.72f), 1.6f));
      rgba[0] = sky.r, rgba[1] = sky.g, rgba[2] = sky.b;
      // The sun with a glow around it.
      const float sun_d = Circle(fx, fy, fw * 0.28f, fh * 0.58f, fh * 0.07f);
      // The distance is held at 0 inside the disc, so the glow peaks at 0.35 and fades by a factor
      // of e for each 8% of the height.
      Paint(rgba, sun, 0.35f * std::exp(-std::max(sun_d, 0.0f) / (fh * 0.08f)));
      Paint(rgba, sun, Cover(sun_d));
      // Two rows of hills; the nearer one darker.
      const float far_top = fh * (0.66f + 0.05f * std::sin(fx / fw * 7.0f + 1.0f));
      // y grows downwards, so far_top - fy is negative below the ridge line and everything under
      // it is filled.
      Paint(rgba, Mix(far_hill, horizon, 0.25f), Cover(far_top - fy));
      const float near_top = fh * (0.78f + 0.04f * std::sin(fx / fw * 4.0f + 2.5f));
      Paint(rgba, Mix(near_hill, far_hill, (fh - fy) / fh * 0.6f), Cover(near_top - fy));
      Store(p, x, y, rgba);
    }
  }
  return p;
}

Picture DrawCharacter(uint32_t screen_w, uint32_t screen_h) {
  Picture p;
  p.canvas_width = screen_w;
  p.canvas_height = screen_h;
  // Her rectangle: 240 x 400 pixels of a 640 x 480 screen, scaled with it.
  const float s = float(screen_h) / 480.0f;
  p.width = uint32_t(240 * s);
  p.height = uint32_t(400 * s);
  // Centred 40 units right of the middle: at 640 x 480 this gives 360 - 120 = 240. The arithmetic
  // is unsigned, so the screen must be at least about 160 * s wide.
  p.offset_x = uint32_t(screen_w * 0.5f + 40 * s) - p.width / 2;
  p.offset_y = screen_h - p.height;
  p.bgra.resize(uint64_t(p.width) * p.height * 4);
  const Colour skin{252, 222, 200}, hair{70, 44, 40}, blouse{246, 246, 250}, collar{40, 56, 110}, ribbon{206, 40, 60},
      skirt{48, 62, 120}, eye{60, 90, 150};
  const float cx = float(p.width) / 2;
  for (uint32_t y = 0; y < p.height; ++y) {
    for (uint32_t x = 0; x < p.width; ++x) {
      // Pixel centres are scaled back to the 240 x 400 design, so the shape numbers below hold for
      // any screen size; c is 120 there.
      const float fx = (float(x) + 0.5f) / s, fy = (float(y) + 0.5f) / s, c = cx / s;
      float rgba[4] = {0, 0, 0, 0};
      // Hair behind the shoulders.
      Paint(rgba, hair, Cover(RoundBox(fx, fy, c, 150, 62, 95, 40)));
      // Skirt, blouse and sailor collar.
      Paint(rgba, skirt, Cover(Trapezoid(fx, fy, c, 300, 58, 400, 92)));
      // Reaches down to 312 and so hides the top of the skirt, which starts at 300.
      Paint(rgba, blouse, Cover(RoundBox(fx, fy, c, 250, 62, 62, 22)));
      Paint(rgba, collar, Cover(Trapezoid(fx, fy, c, 192, 30, 232, 64)));
      // Blouse colour again, narrowing downwards over the collar, which leaves a V-shaped opening.
      Paint(rgba, blouse, Cover(Trapezoid(fx, fy, c, 192, 10, 238, 1)));
      Paint(rgba, ribbon, Cover(Circle(fx, fy, c, 238, 10)));
      // Neck and face.
      Paint(rgba, skin, Cover(RoundBox(fx, fy, c, 185, 12, 16, 6)));
      Paint(rgba, skin, Cover(Ellipse(fx, fy, c, 125, 50, 60)));
      // Fringe and eyes.
      Paint(rgba, hair, Cover(Ellipse(fx, fy, c, 84, 56, 34)));
      // The eyes span 122 to 142, just below the fringe, which ends at 118.
      Paint(rgba, eye, Cover(Ellipse(fx, fy, c - 20, 132, 7, 10)));
      Paint(rgba, eye, Cover(Ellipse(fx, fy, c + 20, 132, 7, 10)));
      Paint(rgba, Colour{220, 120, 130}, Cover(Ellipse(fx, fy, c, 160, 8, 3)));
      Store(p, x, y, rgba);
    }
  }
  return p;
}

Picture DrawNight(uint32_t w, uint32_t h) {
  Picture p;
  p.width = p.canvas_width = w;
  p.height = p.canvas_height = h;
  p.bgra.resize(uint64_t(w) * h * 4);
  const Colour zenith{4, 5, 18}, horizon{18, 22, 52}, hill{8, 10, 14};
  const float fw = float(w), fh = float(h);
  for (uint32_t y = 0; y < h; ++y) {
    for (uint32_t x = 0; x < w; ++x) {
      const float fx = float(x) + 0.5f, fy = float(y) + 0.5f;
      const Colour sky = Mix(zenith, horizon, fy / fh);
      float rgba[4] = {sky.r, sky.g, sky.b, 1};
      // The same curve as the nearer hills in DrawBackground; change both together or the outlines
      // no longer match.
      const float near_top = fh * (0.78f + 0.04f * std::sin(fx / fw * 4.0f + 2.5f));
      Paint(rgba, hill, Cover(near_top - fy));
      Store(p, x, y, rgba);
    }
  }
  return p;
}

Picture DrawDiagonalRule(uint32_t w, uint32_t h) {
  Picture p;
  p.width = p.canvas_width = w;
  p.height = p.canvas_height = h;
  p.bgra.resize(uint64_t(w) * h * 4);
  for (uint32_t y = 0; y < h; ++y) {
    for (uint32_t x = 0; x < w; ++x) {
      // A little ripple along the edge, so the wipe is not a straight line.
      const float t = (float(x) + float(y) + 12.0f * std::sin(float(y) / 9.0f)) / float(w + h);
      // The ripple can carry t past 1, and Byte clamps the result: at 640 x 480 the last pixel has
      // t of about 1120.2 / 1120 and still gets 0.
      const uint8_t level = Byte(255.0f * (1.0f - t));
      uint8_t* px = &p.bgra[(uint64_t(y) * w + x) * 4];
      px[0] = px[1] = px[2] = level;
      px[3] = 255;
    }
  }
  return p;
}

}  // namespace demo
