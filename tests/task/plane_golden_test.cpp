// Golden frames of image planes: a picture file loaded through the screen,
// uploaded into the tile grid, shown by a plane task that a script drives,
// presented by the headless screen and read back from the window. The
// expected pixels are worked out here from the picture's own definition and
// the plane's placement, not taken from the engine.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <numbers>
#include <vector>

#include "authoring/hg_picture_writer.h"
#include "graphics/image_handle.h"
#include "tests/task/plane_task_fixture.h"

namespace {

struct Rgb {
  int r, g, b;
};

// A 32-bit HG-3 picture, opaque, with the colour `at(x, y)` at each pixel.
template <typename At>
std::vector<uint8_t> Picture(uint32_t w, uint32_t h, At at) {
  std::vector<uint8_t> pixels(uint64_t{w} * h * 4);
  for (uint32_t y = 0; y < h; ++y) {
    for (uint32_t x = 0; x < w; ++x) {
      const Rgb c = at(x, y);
      uint8_t* p = &pixels[(uint64_t{y} * w + x) * 4];
      p[0] = static_cast<uint8_t>(c.b);
      p[1] = static_cast<uint8_t>(c.g);
      p[2] = static_cast<uint8_t>(c.r);
      p[3] = 0xFF;
    }
  }
  qvrauthor::Hg3Frame frame{0, {qvrauthor::Hg3StdInfo(w, h, 32), qvrauthor::Hg3Stripe(0, 0, h, pixels, w, h, 4)}};
  return qvrauthor::WriteHg3({frame});
}

class PlaneGoldenTest : public planetest::PlaneTaskFixture {
 protected:
  // Loads the picture file into the tile grid at (x, y). A textured plane
  // shows the part of the grid its placed geometry covers on the screen.
  void Upload(const char* name, int32_t w, int32_t h, int32_t x, int32_t y) {
    qnImageHandle* picture = screen_->LoadImageCached(name);
    ASSERT_NE(picture, nullptr);
    EXPECT_EQ(screen_->UploadImageToTiles(picture, 0, 0, w, h, x, y), 1);
    qnImageHandle::Release(picture);
  }
  Rgb At(int x, int y) {
    const uint32_t p = window_->PixelAt(x, y);
    return {static_cast<int>(p >> 16 & 0xFF), static_cast<int>(p >> 8 & 0xFF), static_cast<int>(p & 0xFF)};
  }
};

// The gradient picture: red grows to the right, green falls downwards.
Rgb Gradient(uint32_t x, uint32_t y) { return {static_cast<int>(16 + 4 * x), static_cast<int>(240 - 6 * y), 0x55}; }

TEST_F(PlaneGoldenTest, ImagePlaneShowsItsPicturePixelForPixel) {
  WriteGameFile("grad.hg3", Picture(48, 32, Gradient));
  Upload("grad.hg3", 48, 32, 200, 120);
  const int32_t id = ImagePlane(0, 0, 48, 32);
  Vec(id, 44, 200, 120, 0);
  Msg(id, 40, 0, 1);
  screen_->RenderFrame();
  struct Point {
    int x, y;
    Rgb want;
  } points[] = {
      {200, 120, Gradient(0, 0)},   {247, 120, Gradient(47, 0)},  {200, 151, Gradient(0, 31)},
      {247, 151, Gradient(47, 31)}, {224, 136, Gradient(24, 16)}, {213, 147, Gradient(13, 27)},
      {199, 120, {0, 0, 0}},        {248, 151, {0, 0, 0}},        {200, 119, {0, 0, 0}},
      {247, 152, {0, 0, 0}},        {10, 10, {0, 0, 0}},
  };
  for (const Point& p : points) {
    const Rgb got = At(p.x, p.y);
    EXPECT_EQ(got.r, p.want.r) << p.x << "," << p.y;
    EXPECT_EQ(got.g, p.want.g) << p.x << "," << p.y;
    EXPECT_EQ(got.b, p.want.b) << p.x << "," << p.y;
  }
}

TEST_F(PlaneGoldenTest, RotatedAndFadedPlaneCoversItsTurnedRectangleAtHalfStrength) {
  // The picture covers every place the turned plane can reach.
  const Rgb colour{0xC0, 0x80, 0x40};
  const int w = 100, h = 60;
  WriteGameFile("flat.hg3", Picture(160, 160, [&](uint32_t, uint32_t) { return colour; }));
  Upload("flat.hg3", 160, 160, 240, 160);
  const float cx = 320, cy = 240, angle = std::numbers::pi_v<float> / 6;
  const int32_t id = ImagePlane(0, 0, static_cast<float>(w), static_cast<float>(h));
  Vec(id, 42, w / 2.0f, h / 2.0f, 0);  // turn about the middle
  Vec(id, 44, cx, cy, 0);
  Vec(id, 48, 0, 0, angle);
  Msg(id, 56, 0, 128);
  Msg(id, 40, 0, 1);
  screen_->RenderFrame();

  // Row vectors turned by the angle: screen = (local - middle) x R + centre,
  // so local = (screen - centre) x R^-1 + middle.
  const double c = std::cos(angle), s = std::sin(angle);
  auto faded = [](int v) { return static_cast<int>(std::lround(v * 128 / 255.0)); };
  const Rgb want{faded(colour.r), faded(colour.g), faded(colour.b)};
  const double margin = 2;
  int inside = 0, outside = 0;
  for (int y = 140; y < 340; y += 7) {
    for (int x = 220; x < 420; x += 7) {
      const double dx = x + 0.5 - cx, dy = y + 0.5 - cy;
      const double lx = dx * c + dy * s + w / 2.0, ly = -dx * s + dy * c + h / 2.0;
      const bool in = lx > margin && lx < w - margin && ly > margin && ly < h - margin;
      const bool out = lx < -margin || lx > w + margin || ly < -margin || ly > h + margin;
      const Rgb got = At(x, y);
      if (in) {
        ++inside;
        EXPECT_LE(std::abs(got.r - want.r), 2) << x << "," << y;
        EXPECT_LE(std::abs(got.g - want.g), 2) << x << "," << y;
        EXPECT_LE(std::abs(got.b - want.b), 2) << x << "," << y;
      } else if (out) {
        ++outside;
        EXPECT_EQ(got.r + got.g + got.b, 0) << x << "," << y;
      }
    }
  }
  EXPECT_GT(inside, 60);
  EXPECT_GT(outside, 300);
}

}  // namespace
