// The game's picture for a 16-bit desktop: dithered so that each region
// keeps its colour on average, where cutting the low bits off would darken
// it and merge close colours into one step.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <vector>

#include "platform/ui/low_depth_picture.h"

namespace {

using pf::Packed16Layout;

// A picture of one colour, B, G, R, X bytes a pixel.
std::vector<uint8_t> Flat(int width, int height, uint8_t r, uint8_t g, uint8_t b) {
  std::vector<uint8_t> bgrx;
  for (int i = 0; i < width * height; ++i) bgrx.insert(bgrx.end(), {b, g, r, 0});
  return bgrx;
}

// The mean of a channel over the pixels, each step shown as the desktop
// shows it (step q of `bits` as q * 255 / (2^bits - 1)).
double MeanShown(const std::vector<uint16_t>& pixels, int shift, int bits) {
  const int top = (1 << bits) - 1;
  double sum = 0;
  for (uint16_t p : pixels) sum += double((p >> shift) & top) * 255.0 / top;
  return sum / double(pixels.size());
}

TEST(LowDepthPicture, EachRegionKeepsItsColourOnAverage) {
  const Packed16Layout rgb565;
  // Dark sky and a faint layer over it, the dialogs' grey, a light colour.
  const uint8_t colours[][3] = {{6, 8, 24}, {10, 12, 32}, {15, 14, 36}, {240, 240, 240}, {236, 200, 150}, {1, 2, 3}};
  for (const auto& c : colours) {
    SCOPED_TRACE(testing::Message() << int(c[0]) << "," << int(c[1]) << "," << int(c[2]));
    const std::vector<uint8_t> picture = Flat(8, 8, c[0], c[1], c[2]);
    std::vector<uint16_t> out;
    pf::DitherToPacked16(picture.data(), 8, 8, 8 * 4, rgb565, out);
    ASSERT_EQ(out.size(), 64u);
    for (int k = 0; k < 3; ++k) EXPECT_NEAR(MeanShown(out, rgb565.shift[k], rgb565.bits[k]), c[k], 1.0) << k;
  }
}

TEST(LowDepthPicture, CloseColoursStayApart) {
  // The ground and a translucent layer over it that a cut of the low bits
  // shows as one colour.
  const Packed16Layout rgb565;
  const std::vector<uint8_t> sky = Flat(4, 4, 10, 12, 32), layer = Flat(4, 4, 15, 14, 36);
  std::vector<uint16_t> sky_out, layer_out;
  pf::DitherToPacked16(sky.data(), 4, 4, 16, rgb565, sky_out);
  pf::DitherToPacked16(layer.data(), 4, 4, 16, rgb565, layer_out);
  EXPECT_NE(sky_out, layer_out);
  EXPECT_GT(MeanShown(layer_out, 11, 5), MeanShown(sky_out, 11, 5) + 3);
}

TEST(LowDepthPicture, BlackAndWhiteAndEveryLayoutStayExact) {
  struct Case {
    const char* name;
    Packed16Layout layout;
    uint16_t white;
  };
  const Case cases[] = {
      {"565", Packed16Layout{{11, 5, 0}, {5, 6, 5}}, 0xFFFF},
      {"555", Packed16Layout{{10, 5, 0}, {5, 5, 5}}, 0x7FFF},
      {"bgr565", Packed16Layout{{0, 5, 11}, {5, 6, 5}}, 0xFFFF},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<uint16_t> out;
    const std::vector<uint8_t> black = Flat(4, 4, 0, 0, 0), white = Flat(4, 4, 255, 255, 255);
    pf::DitherToPacked16(black.data(), 4, 4, 16, c.layout, out);
    EXPECT_EQ(out, std::vector<uint16_t>(16, 0));
    pf::DitherToPacked16(white.data(), 4, 4, 16, c.layout, out);
    EXPECT_EQ(out, std::vector<uint16_t>(16, c.white));
  }
  // A pure red lands in the red bits of each layout alone.
  std::vector<uint16_t> out;
  const std::vector<uint8_t> red = Flat(4, 4, 255, 0, 0);
  pf::DitherToPacked16(red.data(), 4, 4, 16, cases[2].layout, out);
  EXPECT_EQ(out, std::vector<uint16_t>(16, 0x1F));
}

TEST(LowDepthPicture, RowsAreReadAtTheirPitchAndEmptyPicturesGiveNothing) {
  const Packed16Layout rgb565;
  // Two rows of two pixels, with four bytes of padding after each row.
  std::vector<uint8_t> picture = {0, 0, 255, 0, 0, 0, 255, 0, 9, 9, 9, 9, 255, 0, 0, 0, 255, 0, 0, 0, 9, 9, 9, 9};
  std::vector<uint16_t> out;
  pf::DitherToPacked16(picture.data(), 2, 2, 12, rgb565, out);
  EXPECT_EQ(out, (std::vector<uint16_t>{0xF800, 0xF800, 0x001F, 0x001F}));
  pf::DitherToPacked16(picture.data(), 0, 2, 12, rgb565, out);
  EXPECT_TRUE(out.empty());
  pf::DitherToPacked16(nullptr, 2, 2, 12, rgb565, out);
  EXPECT_TRUE(out.empty());
}

// Flat colours (a dialog's face, its frames and text) go to the renderer,
// which converts them itself: however it takes a level to a step, by its
// top bits, rounding or cutting down, the level given lands on the step
// nearest the colour.
TEST(LowDepthColours, EveryLevelLandsOnItsNearestStepHoweverTheRendererConverts) {
  for (int bits : {4, 5, 6}) {
    SCOPED_TRACE(testing::Message() << bits << " bits");
    const int top = (1 << bits) - 1;
    for (int value = 0; value <= 255; ++value) {
      const int nearest = (value * top * 2 + 255) / (255 * 2);
      const int level = pf::NearestStepLevel(static_cast<uint8_t>(value), bits);
      ASSERT_EQ(level >> (8 - bits), nearest) << value;
      ASSERT_EQ((level * top * 2 + 255) / (255 * 2), nearest) << value;
      ASSERT_EQ(level * top / 255, nearest) << value;
    }
  }
  for (int value = 0; value <= 255; ++value) EXPECT_EQ(pf::NearestStepLevel(static_cast<uint8_t>(value), 8), value);
}

TEST(LowDepthColours, TheDialogsGreyStaysNeutralAndNearItsColour) {
  // The dialogs' face and the menu strip; cutting the low bits off showed
  // the face as 247, 243, 247.
  for (uint8_t grey : {240, 236, 200, 128}) {
    SCOPED_TRACE(int(grey));
    uint8_t rgb[3] = {grey, grey, grey};
    pf::ToNearestSteps(rgb, Packed16Layout{});
    const int red = rgb[0], green = rgb[1], blue = rgb[2];
    EXPECT_EQ(red, blue);
    // Five bits keep a step of 8 levels, six a step of 4: the nearest
    // steps lie within half of each of the colour.
    EXPECT_LE(std::abs(red - grey), 5);
    EXPECT_LE(std::abs(green - grey), 3);
    EXPECT_LE(std::abs(red - green), 6);
  }
  uint8_t face[3] = {240, 240, 240};
  pf::ToNearestSteps(face, Packed16Layout{});
  EXPECT_EQ(face[0], face[1]);
}

}  // namespace
