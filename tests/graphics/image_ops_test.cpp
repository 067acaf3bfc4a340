// Operations on one picture: colour, depth, geometry, blur, resampling and
// pixel access, on small pictures with hand-computed results.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <vector>

#include "graphics/image.h"

namespace {

// A picture whose pixel (x, y) has every byte distinct: B = x, G = y, R = 7, A = 255.
void MakeIndexed(qnImage& im, uint32_t w, uint32_t h, uint32_t bpp = 4) {
  // A failed ASSERT in a helper leaves only the helper, so the calling test would go on with an
  // empty picture and fail again at its own checks.
  ASSERT_EQ(im.Allocate(w, h, bpp), 1);
  for (uint32_t y = 0; y < h; ++y) {
    for (uint32_t x = 0; x < w; ++x) {
      uint8_t* p = im.PixelAddress(x, y);
      // Coordinates are cut to a byte, so they tell pixels apart only while both sides are at most
      // 256. At two bytes per pixel only this byte is written.
      p[0] = uint8_t(x);
      if (bpp >= 3) p[1] = uint8_t(y), p[2] = 7;
      if (bpp == 4) p[3] = 255;
    }
  }
}

// Channels are passed in memory order, B, G, R, A. Three bytes are written at any depth, so the
// picture must have 3 or 4 bytes per pixel; at 3 the alpha argument is ignored.
void SetPixel(qnImage& im, uint32_t x, uint32_t y, uint8_t b, uint8_t g, uint8_t r, uint8_t a = 255) {
  uint8_t* p = im.PixelAddress(x, y);
  p[0] = b, p[1] = g, p[2] = r;
  if (im.bpp == 4) p[3] = a;
}

// The first part runs as a chain on one picture: sepia starts from the greys and inversion from
// the sepia colours, so a change to one step changes the numbers expected after it.
TEST(ImageColourOps, HandComputedValues) {
  qnImage im;
  ASSERT_EQ(im.Allocate(2, 1, 4), 1);
  SetPixel(im, 0, 0, 255, 255, 255, 9);
  SetPixel(im, 1, 0, 0, 0, 0);
  ASSERT_EQ(im.ToGrayscale(), 1);
  // White comes back as 254, one short of 255, and the sepia numbers below start from that. Alpha
  // 9 is an unusual value so that any write to it would show.
  EXPECT_EQ(im.PixelAddress(0, 0)[0], 254);
  EXPECT_EQ(im.PixelAddress(0, 0)[2], 254);
  EXPECT_EQ(im.PixelAddress(0, 0)[3], 9);
  ASSERT_EQ(im.ToSepia(), 1);
  // Black has grey 0, so what remains here is what sepia itself puts in: nothing in B, 5 in G and
  // 30 in R.
  const uint8_t black_sepia[3] = {0, 5, 30};
  EXPECT_EQ(0, std::memcmp(im.PixelAddress(1, 0), black_sepia, 3));
  // grey of the already-grey 254: 75 + 148 + 29 = 252 -> B 217, G 255, R 255
  const uint8_t white_sepia[3] = {217, 255, 255};
  EXPECT_EQ(0, std::memcmp(im.PixelAddress(0, 0), white_sepia, 3));
  ASSERT_EQ(im.InvertColors(), 1);
  // Green was 5 after sepia, so inversion gives 255 - 5 = 250. Alpha must stay 255; inverting it
  // too would make the picture clear.
  EXPECT_EQ(im.PixelAddress(1, 0)[1], 250);
  EXPECT_EQ(im.PixelAddress(1, 0)[3], 255);

  SetPixel(im, 0, 0, 200, 100, 50, 255);
  // Each channel becomes c * m / 255, rounded down: blue 200 * 0 / 255 = 0, green 12700 / 255 =
  // 49, red 50 * 255 / 255 = 50, alpha 255 * 128 / 255 = 128.
  ASSERT_EQ(im.MultiplyColor(0x80FF7F00), 1);  // A 128, R 255, G 127, B 0
  EXPECT_EQ(im.PixelAddress(0, 0)[0], 0);
  EXPECT_EQ(im.PixelAddress(0, 0)[1], 100 * 127 / 255);
  EXPECT_EQ(im.PixelAddress(0, 0)[2], 50);
  EXPECT_EQ(im.PixelAddress(0, 0)[3], 128);

  SetPixel(im, 0, 0, 200, 100, 150);
  // At 100 percent each channel must come back exactly, so the whole block is compared and not
  // just one pixel.
  std::vector<uint8_t> before(im.pixels, im.pixels + im.byte_size);
  ASSERT_EQ(im.ScaleChannels(100, 100, 100), 1);
  EXPECT_TRUE(std::equal(before.begin(), before.end(), im.pixels));
  // The percentages come in the order red, green, blue, the reverse of the bytes in memory. Red
  // 150 * 2 = 300 is held at 255 instead of wrapping to 44.
  ASSERT_EQ(im.ScaleChannels(200, 100, 50), 1);
  EXPECT_EQ(im.PixelAddress(0, 0)[2], 255);  // red doubled, limited
  EXPECT_EQ(im.PixelAddress(0, 0)[1], 100);
  EXPECT_EQ(im.PixelAddress(0, 0)[0], 100);  // blue halved
}

TEST(ImageColourOps, NeedTheirDepth) {
  qnImage rgb, argb16, none;
  ASSERT_EQ(rgb.Allocate(2, 2, 3), 1);
  ASSERT_EQ(argb16.Allocate(2, 2, 2), 1);
  // A 24-bit, a 16-bit and a never allocated picture must all be turned down with 0 by the
  // operations that need 32 bits.
  for (qnImage* im : {&rgb, &argb16, &none}) {
    EXPECT_EQ(im->ToGrayscale(), 0);
    EXPECT_EQ(im->ToSepia(), 0);
    EXPECT_EQ(im->InvertColors(), 0);
    EXPECT_EQ(im->MultiplyColor(0), 0);
    EXPECT_EQ(im->ScaleChannels(50, 50, 50), 0);
    EXPECT_EQ(im->FlattenOnWhite(), 0);
    EXPECT_EQ(im->Blur32(1, 1), 0);
  }
  EXPECT_EQ(argb16.ConvertTo32(), 0);
  EXPECT_EQ(argb16.Blur24(1, 1), 0);
  ASSERT_EQ(argb16.MakeOpaque(), 1);
  // In 16-bit pixels alpha is the high nibble of the second byte. Allocate cleared the block, so
  // 0xF0 shows alpha full and the red nibble below it untouched.
  EXPECT_EQ(argb16.PixelAddress(1, 1)[1], 0xF0);
}

TEST(ImageDepthOps, ConvertAndFlatten) {
  qnImage im;
  MakeIndexed(im, 3, 2, 3);
  ASSERT_EQ(im.ConvertTo32(), 1);
  EXPECT_EQ(im.bpp, 4u);
  // The stride is 12 at both depths: three 24-bit pixels take 9 bytes, padded to a multiple of 4,
  // and three 32-bit ones take 3 * 4. The conversion therefore shows in bpp and the pixels, not in
  // the stride.
  EXPECT_EQ(im.stride, 12u);
  EXPECT_EQ(im.PixelAddress(2, 1)[0], 2);
  EXPECT_EQ(im.PixelAddress(2, 1)[1], 1);
  EXPECT_EQ(im.PixelAddress(2, 1)[3], 255);

  // Row 0 gets one pixel for each alpha case: 0 must give white whatever its colour, 255 must keep
  // its colour exactly, and 128 must mix with white.
  SetPixel(im, 0, 0, 10, 20, 30, 0);
  SetPixel(im, 1, 0, 10, 20, 30, 255);
  SetPixel(im, 2, 0, 0, 100, 255, 128);
  ASSERT_EQ(im.FlattenOnWhite(), 1);
  EXPECT_EQ(im.bpp, 3u);
  EXPECT_EQ(im.stride, 12u);
  const uint8_t clear[3] = {255, 255, 255}, opaque[3] = {10, 20, 30};
  EXPECT_EQ(0, std::memcmp(im.PixelAddress(0, 0), clear, 3));
  EXPECT_EQ(0, std::memcmp(im.PixelAddress(1, 0), opaque, 3));
  // 255 + ((128 * (0 - 255)) >> 8) = 255 - 128 = 127; ((128 * -155) >> 8) = -78 -> 177
  EXPECT_EQ(im.PixelAddress(2, 0)[0], 127);
  // 128 * -155 is -19840, and the shift by 8 rounds -77.5 down to -78. A division would round
  // towards zero, to -77, and give 178.
  EXPECT_EQ(im.PixelAddress(2, 0)[1], 177);
  EXPECT_EQ(im.PixelAddress(2, 0)[2], 255);
}

// The sides of picture and canvas all differ, so a turn that forgets to swap width and height
// shows up. Offset, base point and ats point are canvas coordinates and must turn along with the
// pixels.
TEST(ImageGeometry, QuarterTurnsMovePixelsAndPlacement) {
  for (int degrees : {90, 180, 270}) {
    qnImage im;
    MakeIndexed(im, 3, 2);
    im.canvas_width = 10, im.canvas_height = 8;
    im.offset_x = 1, im.offset_y = 2;
    im.base_x = 4, im.base_y = 5;
    im.SetAtsRecord(1, {{6, 7, 0, 0, 0}});
    ASSERT_EQ(im.Rotate(degrees), 1) << degrees;
    qnAtsRecord ats;
    im.GetAtsRecord(1, &ats);
    SCOPED_TRACE(degrees);
    if (degrees == 180) {
      ASSERT_EQ(im.width, 3u);
      for (uint32_t i = 0; i < 2; ++i) {
        for (uint32_t k = 0; k < 3; ++k) {
          // Pixels are mirrored by index, x to W - 1 - x, here 2 - k. The base and ats points
          // below are mirrored as W - x without the 1, so 4 on a canvas of 10 becomes 6.
          EXPECT_EQ(im.PixelAddress(k, i)[0], 2 - k);
          EXPECT_EQ(im.PixelAddress(k, i)[1], 1 - i);
        }
      }
      EXPECT_EQ(im.offset_x, 10u - 3 - 1);
      EXPECT_EQ(im.offset_y, 8u - 2 - 2);
      EXPECT_EQ(im.base_x, 6);
      EXPECT_EQ(ats.v[0], 4);
      EXPECT_EQ(ats.v[1], 1);
      // A half turn keeps the sizes, so the checks below, which expect a 2 x 3 picture on an 8 x
      // 10 canvas, do not apply.
      continue;
    }
    ASSERT_EQ(im.width, 2u);
    ASSERT_EQ(im.height, 3u);
    EXPECT_EQ(im.stride, 8u);
    EXPECT_EQ(im.canvas_width, 8);
    EXPECT_EQ(im.canvas_height, 10);
    for (uint32_t i = 0; i < 3; ++i) {
      for (uint32_t k = 0; k < 2; ++k) {
        // 90: old (i, H-1-k); 270: old (W-1-i, k)
        uint32_t ox = degrees == 90 ? i : 2 - i, oy = degrees == 90 ? 1 - k : k;
        // At 90 degrees the new top left pixel (0, 0) comes from old (0, 1), the bottom left one,
        // which makes the turn clockwise. At 270 it comes from old (2, 0), the top right one.
        EXPECT_EQ(im.PixelAddress(k, i)[0], ox) << k << "," << i;
        EXPECT_EQ(im.PixelAddress(k, i)[1], oy) << k << "," << i;
      }
    }
    if (degrees == 90) {
      // The old bottom margin becomes the left one: canvas height 8 - offset 2 - picture height 2
      // = 4. The old left offset 1 becomes the top one. A point (x, y) goes to (8 - y, x), so the
      // base (4, 5) becomes (3, 4).
      EXPECT_EQ(im.offset_x, 8u - 2 - 2);
      EXPECT_EQ(im.offset_y, 1u);
      EXPECT_EQ(im.base_x, 3);
      EXPECT_EQ(im.base_y, 4);
      EXPECT_EQ(ats.v[0], 1);
      EXPECT_EQ(ats.v[1], 6);
    } else {
      // The other way round, the old top offset 2 becomes the left one, and the right margin 10 -
      // 3 - 1 = 6 becomes the top one. A point (x, y) goes to (y, 10 - x), so the ats point (6, 7)
      // becomes (7, 4).
      EXPECT_EQ(im.offset_x, 2u);
      EXPECT_EQ(im.offset_y, 10u - 3 - 1);
      EXPECT_EQ(im.base_x, 5);
      EXPECT_EQ(im.base_y, 6);
      EXPECT_EQ(ats.v[0], 7);
      EXPECT_EQ(ats.v[1], 4);
    }
  }
}

TEST(ImageGeometry, TurnsComposeAndOddAnglesAreRefused) {
  qnImage im, ref;
  MakeIndexed(im, 5, 3);
  MakeIndexed(ref, 5, 3);
  im.canvas_width = 9, im.canvas_height = 7, im.offset_x = 2, im.offset_y = 1;
  // Only quarter turns are done. 45 is refused and 0 succeeds as no turn at all; the comparison
  // with ref below also shows that neither touched the pixels.
  EXPECT_EQ(im.Rotate(45), 0);
  EXPECT_EQ(im.Rotate(0), 1);
  ASSERT_EQ(im.Rotate(90), 1);
  // The two turns make a full circle. Offset (2, 1) becomes (7 - 3 - 1, 2) = (3, 2) on the 7 x 9
  // canvas, and the second turn brings back (2, 7 - 3 - 3) = (2, 1).
  ASSERT_EQ(im.Rotate(270), 1);
  EXPECT_EQ(0, std::memcmp(im.pixels, ref.pixels, ref.byte_size));
  EXPECT_EQ(im.offset_x, 2u);
  EXPECT_EQ(im.offset_y, 1u);
  for (int i = 0; i < 2; ++i) ASSERT_EQ(im.Rotate(180), 1);
  EXPECT_EQ(0, std::memcmp(im.pixels, ref.pixels, ref.byte_size));
}

TEST(ImageGeometry, CanvasZeroReadsAsTheImageSize) {
  // Blank images have canvas 0: the placement must stay on the picture, not go negative.
  qnImage im;
  MakeIndexed(im, 4, 2);
  ASSERT_EQ(im.Rotate(90), 1);
  // With the canvas height read as 2 the turn gives 2 - 2 - 0 = 0. Using the stored 0 would give 0
  // - 2 - 0, which is below zero.
  EXPECT_EQ(im.offset_x, 0u);
  EXPECT_EQ(im.offset_y, 0u);
  ASSERT_EQ(im.Mirror(1), 1);
  EXPECT_EQ(im.offset_x, 0u);
  ASSERT_EQ(im.Mirror(0), 1);
  EXPECT_EQ(im.offset_y, 0u);
}

// Mirror(1) swaps left and right, Mirror(0) top and bottom. An offset becomes canvas - size -
// offset, since it marks the picture's near edge: 100 - 30 - 10 = 60. A point becomes canvas -
// position: 100 - 15 = 85.
TEST(ImageGeometry, MirrorsAndFlip) {
  qnImage im;
  MakeIndexed(im, 30, 3);
  im.canvas_width = 100, im.canvas_height = 20;
  im.offset_x = 10, im.offset_y = 4;
  im.base_x = 15, im.base_y = 6;
  im.SetAtsRecord(2, {{40, 9, 0, 0, 0}});
  ASSERT_EQ(im.Mirror(1), 1);
  EXPECT_EQ(im.offset_x, 60u);
  EXPECT_EQ(im.base_x, 85);
  EXPECT_EQ(im.PixelAddress(0, 1)[0], 29);
  EXPECT_EQ(im.PixelAddress(0, 1)[1], 1);
  ASSERT_EQ(im.Mirror(0), 1);
  EXPECT_EQ(im.offset_y, 20u - 3 - 4);
  EXPECT_EQ(im.base_y, 14);
  EXPECT_EQ(im.PixelAddress(0, 0)[1], 2);
  qnAtsRecord ats;
  im.GetAtsRecord(2, &ats);
  // The record has been through both mirrors: 100 - 40 = 60 and 20 - 9 = 11.
  EXPECT_EQ(ats.v[0], 60);
  EXPECT_EQ(ats.v[1], 11);
  // This undoes the row order of Mirror(0), so row 0 is back on top, while the offset stays at the
  // mirrored 13.
  ASSERT_EQ(im.FlipRows(), 1);
  EXPECT_EQ(im.PixelAddress(0, 0)[1], 0);
  EXPECT_EQ(im.offset_y, 13u);  // FlipRows moves pixels only
}

TEST(ImageGeometry, CropKeepsTheRectangleAndRefusesEmptyOnes) {
  qnImage im;
  MakeIndexed(im, 6, 5);
  // Rectangles are left, top, right, bottom, with right and bottom outside. This one is cut to the
  // whole 6 x 5 picture. The three refused ones below must leave that size alone for the last crop
  // to work.
  EXPECT_EQ(im.Crop({-3, -3, 100, 100}), 1);
  EXPECT_EQ(im.width, 6u);
  EXPECT_EQ(im.Crop({4, 1, 2, 3}), 0);  // inverted
  EXPECT_EQ(im.Crop({7, 0, 9, 5}), 0);  // outside
  EXPECT_EQ(im.Crop({2, 2, 2, 4}), 0);  // empty
  // The bottom 100 is cut to the height 5, so rows 2 to 4 and columns 1 to 3 remain. Pixel (0, 0)
  // is then old (1, 2).
  ASSERT_EQ(im.Crop({1, 2, 4, 100}), 1);
  EXPECT_EQ(im.width, 3u);
  EXPECT_EQ(im.height, 3u);
  EXPECT_EQ(im.stride, 12u);
  EXPECT_EQ(im.PixelAddress(0, 0)[0], 1);
  EXPECT_EQ(im.PixelAddress(0, 0)[1], 2);
}

TEST(ImageGeometry, GrowWithinCanvasStopsAtTheCanvasEdge) {
  // Rows are filled by position, so the order of the fields matters: canvas, offset and size of
  // the picture, margins asked for, then the expected size and offset.
  struct Case {
    const char* what;
    int32_t cw, ch;
    uint32_t ox, oy, w, h;
    // Margins go left, right, top, bottom, as GrowWithinCanvas takes them, not in the left, top,
    // right, bottom order of a rectangle.
    int32_t l, r, t, b;
    uint32_t want_w, want_h, want_ox, want_oy;
  };
  const Case cases[] = {
      {"room everywhere", 20, 20, 5, 5, 4, 4, 2, 3, 1, 1, 9, 6, 3, 4},
      {"margins past the room", 20, 10, 2, 1, 4, 4, 10, 100, 10, 100, 20, 10, 0, 0},
      {"fills its canvas", 4, 4, 0, 0, 4, 4, 5, 5, 5, 5, 4, 4, 0, 0},
      {"canvas 0", 0, 0, 0, 0, 4, 4, 5, 5, 5, 5, 4, 4, 0, 0},
      // The picture reaches past its canvas: no room on that side (never a negative one).
      {"past the canvas", 10, 10, 8, 8, 6, 6, 3, 3, 3, 3, 9, 9, 5, 5},
  };
  for (const Case& c : cases) {
    qnImage im;
    MakeIndexed(im, c.w, c.h);
    im.canvas_width = c.cw, im.canvas_height = c.ch, im.offset_x = c.ox, im.offset_y = c.oy;
    // Each side grows by the smaller of the margin and the room on the canvas. In the second case
    // left is min(10, 2) = 2 and right min(100, 20 - 2 - 4) = 14, so width 4 becomes 20. In the
    // last, the room on the right is 10 - 8 - 6 = -4 and counts as 0.
    ASSERT_EQ(im.GrowWithinCanvas(c.l, c.r, c.t, c.b), 1) << c.what;
    EXPECT_EQ(im.width, c.want_w) << c.what;
    EXPECT_EQ(im.height, c.want_h) << c.what;
    EXPECT_EQ(im.offset_x, c.want_ox) << c.what;
    EXPECT_EQ(im.offset_y, c.want_oy) << c.what;
    // The drop in offset is the growth on the left and top, so the old last pixel must now lie
    // that much further in. Its colour and alpha show that the picture moved whole.
    uint32_t l = c.ox - c.want_ox, t = c.oy - c.want_oy;
    EXPECT_EQ(im.PixelAddress(l + c.w - 1, t + c.h - 1)[0], c.w - 1) << c.what;
    EXPECT_EQ(im.PixelAddress(l + c.w - 1, t + c.h - 1)[3], 255) << c.what;
    // Only a picture that grew to the left has a new column 0 to look at, and new pixels must be
    // clear.
    if (l > 0) {
      EXPECT_EQ(im.PixelAddress(0, t)[3], 0) << c.what;
    }
  }
  qnImage im;
  MakeIndexed(im, 2, 2);
  EXPECT_EQ(im.GrowWithinCanvas(-1, 0, 0, 0), 0);
  qnImage none;
  EXPECT_EQ(none.GrowWithinCanvas(1, 1, 1, 1), 0);
}

// The tent blur written plainly for one line (24-bit, Blur32's normalisation).
std::vector<int> RefTentLine(const std::vector<int>& line, int r) {
  // Radius 0 has the single weight 256 and T 65536, which would return each value as it is; the
  // shortcut gives the same.
  if (r == 0) return line;
  int n = int(line.size());
  std::vector<int> out(line.size());
  // T stands in for a division by the weight sum, scaled to 24 bits. For r = 2 the weights are 85,
  // 171, 256, 171, 85, in all 768, and T is 21845, so T * 768 is 16776960, just under 2^24.
  uint64_t T = 65536 / (r + 1);
  for (int x = 0; x < n; ++x) {
    uint64_t sum = 0;
    for (int k = -r; k <= r; ++k) {
      int w = ((r + 1) * 256 + r / 2 - 256 * std::abs(k)) / (r + 1);
      // Positions past either end read the end pixel again, so the line is extended by its edge
      // colour and the weights keep their full sum.
      sum += uint64_t(w) * uint64_t(line[size_t(std::clamp(x + k, 0, n - 1))]);
    }
    uint64_t v = T * sum;
    // Bit 23 rounds to nearest. It is needed because T is rounded down: with r = 2 a flat 255
    // leaves 254 after the shift alone, and this bit brings it back to 255.
    out[size_t(x)] = int((v >> 24) + ((v >> 23) & 1));
  }
  return out;
}

TEST(ImageBlur, TwentyFourBitMatchesTheTentFormula) {
  qnImage im;
  ASSERT_EQ(im.Allocate(9, 6, 3), 1);
  // The values wrap and vary from byte to byte, so a wrong neighbour or channel would give a
  // different sum. Nine pixels take 27 bytes, so a padding byte in each row is filled too.
  for (uint32_t i = 0; i < im.byte_size; ++i) im.pixels[i] = uint8_t(i * 37 + 11);
  std::vector<std::vector<int>> ch(6, std::vector<int>(9));
  for (uint32_t y = 0; y < 6; ++y) {
    for (uint32_t x = 0; x < 9; ++x) ch[y][x] = im.PixelAddress(x, y)[1];
  }
  // The radii differ so that swapping the two directions would show. Rows go first and columns
  // work on the rounded row results; the other order could round differently.
  const int rh = 2, rv = 3;
  for (auto& row : ch) row = RefTentLine(row, rh);
  for (int x = 0; x < 9; ++x) {
    std::vector<int> col(6);
    for (int y = 0; y < 6; ++y) col[size_t(y)] = ch[size_t(y)][size_t(x)];
    col = RefTentLine(col, rv);
    for (int y = 0; y < 6; ++y) ch[size_t(y)][size_t(x)] = col[size_t(y)];
  }
  ASSERT_EQ(im.Blur24(rh, rv), 1);  // canvas 0: no room to grow, edges extend
  ASSERT_EQ(im.width, 9u);
  for (uint32_t y = 0; y < 6; ++y) {
    for (uint32_t x = 0; x < 9; ++x) EXPECT_EQ(im.PixelAddress(x, y)[1], ch[y][x]) << x << "," << y;
  }
}

// One line of a 32-bit blur written plainly: the mean colour of the window's
// visible pixels stands in for clear ones; windows with none are not written.
void RefTentLine32(const std::vector<std::array<int, 4>>& line, int r, std::vector<std::array<int, 4>>& out) {
  const int n = int(line.size());
  const uint64_t T = 65536 / (r + 1);
  for (int x = 0; x < n; ++x) {
    // The mean is not weighted by distance or alpha: each visible pixel counts once for each place
    // it takes in the window, including the repeats past an edge.
    int count = 0, msum[3] = {0, 0, 0};
    for (int k = -r; k <= r; ++k) {
      const auto& p = line[size_t(std::clamp(x + k, 0, n - 1))];
      if (p[3] == 0) continue;
      ++count;
      for (int c = 0; c < 3; ++c) msum[c] += p[c];
    }
    // Without a visible pixel there is no mean, and the division below would be by 0. The output
    // keeps what the caller put there, so callers must fill it first.
    if (count == 0) continue;
    uint64_t sum[4] = {0, 0, 0, 0};
    for (int k = -r; k <= r; ++k) {
      const auto& p = line[size_t(std::clamp(x + k, 0, n - 1))];
      const uint64_t w = uint64_t(((r + 1) * 256 + r / 2 - 256 * std::abs(k)) / (r + 1));
      for (int c = 0; c < 3; ++c) {
        const int M = msum[c] / count, a = p[3];
        // Soft pixels are mixed with the mean by alpha: a = 128, p = 200, M = 100 gives (25600 +
        // 12700) >> 8 = 149. Opaque ones need their own branch, as the shift by 8 would turn 200
        // into 199.
        sum[c] += w * uint64_t(a == 255 ? p[c] : (a == 0 ? M : (a * p[c] + (255 - a) * M) >> 8));
      }
      // Alpha is summed as it is, with clear pixels as 0, so edges fade although their colour does
      // not darken.
      sum[3] += w * uint64_t(p[3]);
    }
    for (int c = 0; c < 4; ++c) {
      const uint64_t v = T * sum[c];
      out[size_t(x)][size_t(c)] = int((v >> 24) + ((v >> 23) & 1));
    }
  }
}

TEST(ImageBlur, ThirtyTwoBitMatchesTheFormulaWithClearAndOpaqueAreas) {
  const uint32_t W = 11, H = 8;
  qnImage im;
  ASSERT_EQ(im.Allocate(W, H, 4), 1);
  for (uint32_t y = 0; y < H; ++y) {
    for (uint32_t x = 0; x < W; ++x) {
      uint8_t* p = im.PixelAddress(x, y);
      p[0] = uint8_t(x * 23 + y), p[1] = uint8_t(y * 31), p[2] = uint8_t(x * y * 7);
      // An opaque block, a clear band and soft alphas elsewhere.
      p[3] = (x < 4 && y < 4) ? 255 : (x >= 8 ? 0 : uint8_t(40 + 20 * ((x + y) % 7)));
    }
  }
  // At radius 1 the windows of columns 9 and 10 lie wholly in the clear band and are not written;
  // at radius 3 each row window reaches at least column 7. Both cases are needed.
  for (int r : {1, 3}) {
    qnImage copy;
    // The blur works in place, so each radius starts from a fresh copy of the same picture.
    ASSERT_EQ(copy.CopyPixelsFrom(im), 1);
    std::vector<std::vector<std::array<int, 4>>> grid(H, std::vector<std::array<int, 4>>(W));
    for (uint32_t y = 0; y < H; ++y) {
      for (uint32_t x = 0; x < W; ++x) {
        for (int c = 0; c < 4; ++c) grid[y][x][size_t(c)] = copy.PixelAddress(x, y)[c];
      }
    }
    // The zeros are what a row window without visible pixels must leave behind: clear black.
    std::vector<std::vector<std::array<int, 4>>> horizontal(H, std::vector<std::array<int, 4>>(W, {0, 0, 0, 0}));
    for (uint32_t y = 0; y < H; ++y) RefTentLine32(grid[y], r, horizontal[y]);
    auto result = horizontal;
    for (uint32_t x = 0; x < W; ++x) {
      std::vector<std::array<int, 4>> column(H), out(H);
      // The column pass starts from the row results, so a pixel whose column window shows nothing
      // keeps its row result.
      for (uint32_t y = 0; y < H; ++y) column[y] = out[y] = horizontal[y][x];
      RefTentLine32(column, r, out);
      for (uint32_t y = 0; y < H; ++y) result[y][x] = out[y];
    }
    ASSERT_EQ(copy.Blur32(r, r), 1);
    for (uint32_t y = 0; y < H; ++y) {
      for (uint32_t x = 0; x < W; ++x) {
        for (int c = 0; c < 4; ++c) {
          ASSERT_EQ(copy.PixelAddress(x, y)[c], result[y][x][size_t(c)])
              << "r " << r << " at " << x << "," << y << " c " << c;
        }
      }
    }
  }
}

TEST(ImageBlur, FlatPicturesStayFlatAtEveryRadius) {
  // White shows any loss in the weights. At r 100 the reference formula has T = 648 in place of
  // 648.87 and a weight sum of 25856, so 255 comes to about 254.66 and only rounding restores it.
  for (int r : {1, 2, 4, 8, 100, 128, 255}) {
    for (uint32_t bpp : {3u, 4u}) {
      qnImage im;
      ASSERT_EQ(im.Allocate(5, 4, bpp), 1);
      std::memset(im.pixels, 255, im.byte_size);
      ASSERT_EQ(bpp == 3 ? im.Blur24(r, r) : im.Blur32(r, r), 1);
      for (uint32_t y = 0; y < 4; ++y) {
        for (uint32_t x = 0; x < 5; ++x) {
          for (uint32_t c = 0; c < bpp; ++c) ASSERT_EQ(im.PixelAddress(x, y)[c], 255) << "r " << r << " bpp " << bpp;
        }
      }
    }
  }
}

TEST(ImageBlur, RadiiAreLimitedAndZeroChangesNothing) {
  qnImage a, b, c;
  for (qnImage* im : {&a, &b, &c}) {
    ASSERT_EQ(im->Allocate(7, 3, 4), 1);
    for (uint32_t i = 0; i < im->byte_size; ++i) im->pixels[i] = uint8_t(i * 13);
    // Picture and canvas are equally high, so only the width can grow: 100 on the left and 300 -
    // 100 - 7 = 193 on the right.
    im->canvas_width = 300, im->canvas_height = 3, im->offset_x = 100;
  }
  std::vector<uint8_t> before(a.pixels, a.pixels + a.byte_size);
  // A negative radius counts as 0, and with both at 0 the picture must neither change nor grow.
  ASSERT_EQ(a.Blur32(0, -4), 1);
  EXPECT_TRUE(std::equal(before.begin(), before.end(), a.pixels));
  // 300 is held at 255, so b and c must end up byte for byte equal.
  ASSERT_EQ(b.Blur32(300, 0), 1);
  ASSERT_EQ(c.Blur32(255, 0), 1);
  EXPECT_EQ(b.width, 7u + 100 + 193);  // left room 100, right room 193
  ASSERT_EQ(b.byte_size, c.byte_size);
  EXPECT_EQ(0, std::memcmp(b.pixels, c.pixels, b.byte_size));
}

TEST(ImageBlur, TransparentPixelsTakeTheirNeighboursColour) {
  qnImage im;
  ASSERT_EQ(im.Allocate(5, 1, 4), 1);
  SetPixel(im, 2, 0, 200, 100, 50, 255);  // one opaque pixel among clear ones
  ASSERT_EQ(im.Blur32(1, 0), 1);
  // Its clear neighbours take its colour rather than a mix with black.
  EXPECT_EQ(im.PixelAddress(1, 0)[0], 200);
  EXPECT_EQ(im.PixelAddress(1, 0)[2], 50);
  // With radius 1 the weights are 128, 256, 128, so the reference formula gives 255 * 128 / 512 =
  // 63.75, rounded to 64. The test asks only for a value between clear and opaque.
  EXPECT_GT(im.PixelAddress(1, 0)[3], 0);
  EXPECT_LT(im.PixelAddress(1, 0)[3], 255);
  // Windows without any visible pixel stay clear black.
  const uint8_t zero[4] = {0, 0, 0, 0};
  EXPECT_EQ(0, std::memcmp(im.PixelAddress(4, 0), zero, 4));
}

TEST(ImageAnalysis, OpaqueBounds) {
  qnImage rgb, argb;
  ASSERT_EQ(rgb.Allocate(4, 3, 3), 1);
  qnRect r;
  ASSERT_EQ(rgb.GetOpaqueBounds(&r), 1);
  // Without an alpha channel the whole picture counts as opaque.
  EXPECT_TRUE(RectsEqual(r, qnRect{0, 0, 4, 3}));
  ASSERT_EQ(argb.Allocate(6, 5, 4), 1);
  ASSERT_EQ(argb.GetOpaqueBounds(&r), 1);
  // An all clear picture still succeeds and gives an empty rectangle at its far corner, so callers
  // must check for emptiness and not only the result.
  EXPECT_TRUE(RectsEqual(r, qnRect{6, 5, 6, 5}));
  argb.PixelAddress(1, 3)[3] = 1;
  argb.PixelAddress(4, 2)[3] = 200;
  ASSERT_EQ(argb.GetOpaqueBounds(&r), 1);
  // Any alpha above 0 counts, even 1. The far sides lie one past the last visible pixel: columns 1
  // to 4 and rows 2 to 3 give right 5 and bottom 4.
  EXPECT_TRUE(RectsEqual(r, qnRect{1, 2, 5, 4}));
  qnImage none;
  EXPECT_EQ(none.GetOpaqueBounds(&r), 0);
}

TEST(ImagePixels, ChannelReadsAndWritesForEachDepth) {
  qnImage a16, a24, a32;
  ASSERT_EQ(a16.Allocate(2, 2, 2), 1);
  ASSERT_EQ(a24.Allocate(2, 2, 3), 1);
  ASSERT_EQ(a32.Allocate(2, 2, 4), 1);
  for (qnImage* im : {&a16, &a24, &a32}) {
    // The writer takes the row before the column, while the reads below take x before y, so (1, 0)
    // here and (0, 1) there are the same pixel. Channels 0 to 3 get 0x15, 0x25, 0x35 and 0x45.
    for (int c = 0; c < 4; ++c) im->SetPixelChannel(uint32_t(0x10 * (c + 1) + 5), 1, 0, c);
    im->SetPixelChannel(0xFF, 5, 0, 0);  // outside: nothing
  }
  EXPECT_EQ(a32.GetPixelChannel(0, 1, 0), 0x45352515u);
  // Reading from channel 2 drops the bytes below it, so red moves to the lowest byte with alpha
  // above it.
  EXPECT_EQ(a32.GetPixelChannel(0, 1, 2), 0x4535u);
  EXPECT_EQ(a24.GetPixelChannel(0, 1, 0), 0x352515u);    // no alpha
  EXPECT_EQ(a16.GetPixelChannel(0, 1, 0), 0x40302010u);  // nibbles widened as n << 4
  // A 16-bit pixel keeps the high nibble of each value: blue 1 and green 2 share the first byte,
  // red 3 and alpha 4 the second, the earlier channel in the low half.
  EXPECT_EQ(a16.PixelAddress(0, 1)[0], 0x21);
  EXPECT_EQ(a16.PixelAddress(0, 1)[1], 0x43);
  EXPECT_EQ(a32.GetPixelChannel(2, 0, 0), 0u);
  EXPECT_EQ(a32.GetPixelChannel(-1, 0, 0), 0u);
  a32.offset_x = 10, a32.offset_y = 20;
  // The offset is taken off first, so canvas (10, 21) is pixel (0, 1). Canvas (9, 21) falls left
  // of the picture and reads as 0.
  EXPECT_EQ(a32.GetCanvasPixel(10, 21), 0x45352515u);
  EXPECT_EQ(a32.GetCanvasPixel(9, 21), 0u);
}

TEST(ImageCopy, CopyRectToCutsRatherThanShifts) {
  qnImage src, dst;
  MakeIndexed(src, 8, 4);
  ASSERT_EQ(dst.Allocate(6, 6, 4), 1);
  // The first pair is the place in dst. Three columns and one row fall outside it and are dropped
  // from the source as well, so dst (0, 0) gets source (3, 1) and only 5 x 3 pixels are written.
  ASSERT_EQ(qnImage::CopyRectTo(src, dst, -3, -1, 0, 0, 8, 4), 1);
  EXPECT_EQ(dst.PixelAddress(0, 0)[0], 3);
  EXPECT_EQ(dst.PixelAddress(0, 0)[1], 1);
  EXPECT_EQ(dst.PixelAddress(4, 2)[0], 7);
  EXPECT_EQ(dst.PixelAddress(5, 0)[3], 0);
  EXPECT_EQ(dst.PixelAddress(0, 3)[3], 0);
  qnImage rgb;
  ASSERT_EQ(rgb.Allocate(2, 2, 3), 1);
  EXPECT_EQ(qnImage::CopyRectTo(src, rgb, 0, 0, 0, 0, 2, 2), 0);  // depths differ
  EXPECT_EQ(qnImage::CopyRectTo(src, dst, 6, 0, 0, 0, 2, 2), 0);  // nothing inside
}

TEST(ImageScale, ResamplesToTheNewCanvas) {
  qnImage im;
  ASSERT_EQ(im.Allocate(4, 4, 4), 1);
  for (uint32_t y = 0; y < 4; ++y) {
    for (uint32_t x = 0; x < 4; ++x) SetPixel(im, x, y, uint8_t(x * 40), uint8_t(y * 40), 9, 255);
  }
  im.canvas_width = 8, im.canvas_height = 8, im.offset_x = 3, im.offset_y = 2;
  // The picture shrinks by the ratio of new to old canvas, 4 / 8, so 4 x 4 becomes 2 x 2 and each
  // new pixel is the mean of a 2 x 2 block. The y offset is 2 * 0.5 + 0.5 = 1.5, cut to 1.
  ASSERT_EQ(im.ScaleToCanvasSize(4, 4), 1);  // both shrink: box 2 x 2
  ASSERT_EQ(im.width, 2u);
  EXPECT_EQ(im.canvas_width, 4);
  EXPECT_EQ(im.offset_x, 2u);  // 3 * 0.5 + 0.5
  EXPECT_EQ(im.offset_y, 1u);
  EXPECT_EQ(im.PixelAddress(1, 0)[0], (80 + 120) / 2);
  EXPECT_EQ(im.PixelAddress(1, 1)[1], (80 + 120) / 2);
  // This starts from the shrunken picture, whose columns hold 20 and 100. New column x samples at
  // x / 2, so column 3 falls at 1.5, past the last pixel, and repeats 100.
  ASSERT_EQ(im.ScaleToCanvasSize(8, 8), 1);  // bilinear up
  ASSERT_EQ(im.width, 4u);
  EXPECT_EQ(im.PixelAddress(0, 0)[0], 20);
  EXPECT_EQ(im.PixelAddress(1, 0)[0], 60);   // halfway between 20 and 100
  EXPECT_EQ(im.PixelAddress(3, 0)[0], 100);  // the edge repeats
}

TEST(ImageScale, SixteenBitPicturesKeepRedAndAlpha) {
  qnImage im;
  ASSERT_EQ(im.Allocate(2, 2, 2), 1);
  for (uint32_t i = 0; i < 4; ++i) {
    im.PixelAddress(i % 2, i / 2)[0] = 0x21;
    im.PixelAddress(i % 2, i / 2)[1] = 0xF3;
  }
  // The canvas is 0 and reads as 2 x 2, so the picture doubles. All pixels are equal, so
  // resampling must return the same two bytes; losing any of the four nibbles would show.
  ASSERT_EQ(im.ScaleToCanvasSize(4, 4), 1);
  ASSERT_EQ(im.width, 4u);
  for (uint32_t y = 0; y < 4; ++y) {
    for (uint32_t x = 0; x < 4; ++x) {
      EXPECT_EQ(im.PixelAddress(x, y)[0], 0x21);
      EXPECT_EQ(im.PixelAddress(x, y)[1], 0xF3);
    }
  }
}

TEST(ImageScale, RefusesCanvasesWithoutAPicture) {
  qnImage im;
  MakeIndexed(im, 4, 4);
  EXPECT_EQ(im.ScaleToCanvasSize(0, 4), 0);
  EXPECT_EQ(im.ScaleToCanvasSize(4, -2), 0);
  im.canvas_width = 1000;
  // 4 * 1 / 1000 is 0.004, which leaves no column. The refusal must keep the old picture, as the
  // width check after it shows.
  EXPECT_EQ(im.ScaleToCanvasSize(1, 4), 0);  // the new width rounds to 0
  EXPECT_EQ(im.width, 4u);
  // With the canvas still 1000 wide the factor is 20000, which would make the picture 80000 pixels
  // wide.
  EXPECT_EQ(im.ScaleToCanvasSize(20000000, 4), 0);  // past the size limits
}

}  // namespace
