// The 32-to-16-bit narrowing row kernels: every kernel this processor runs
// gives, pixel for pixel, the ordered-dither rule written plainly.
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <vector>

#include "graphics/blit_convert.h"
#include "graphics/blit_narrow.h"
#include "graphics/blit_request.h"
#include "tests/graphics/blit_test_util.h"

namespace {

using qn::blit::NarrowLevel;

// The high nibble, raised by one (up to 15) when the low nibble reaches the
// threshold of pixel (row, column); alpha is never dithered.
uint16_t ReferencePixel(const uint8_t* p, bool dither, uint32_t row, uint32_t column) {
  auto nibble = [&](uint32_t c) {
    uint32_t n = c >> 4;
    if (dither && (c & 15) >= qn::blit::kDitherMatrix[row & 3][column & 3] && n < 15) ++n;
    return n;
  };
  return uint16_t(nibble(p[0]) | nibble(p[1]) << 4 | nibble(p[2]) << 8 | (p[3] >> 4) << 12);
}

TEST(NarrowRowKernels, EveryLevelMatchesThePerPixelRule) {
  std::mt19937 random(20261214);
  int levels_run = 0;
  for (NarrowLevel level : {NarrowLevel::kScalar, NarrowLevel::kSse2, NarrowLevel::kAvx2}) {
    qn::blit::NarrowRowFn narrow = qn::blit::NarrowRowKernel(level);
    if (!narrow) continue;
    ++levels_run;
    for (int round = 0; round < 400; ++round) {
      const int32_t width = int32_t(random() % 90);
      const uint32_t row = random();
      const bool dither = round % 4 != 0;
      std::vector<uint8_t> source(size_t(width) * 4 + 1), dest(size_t(width) * 2 + 2, 0xA5);
      for (auto& b : source) b = uint8_t(random());
      // Edge values (0, 15, 16, 240, 255...) are where the carry and the cap meet.
      for (int32_t i = 0; i < width * 4; i += 5) source[size_t(i)] = uint8_t(0xF0 | (random() & 15));
      narrow(dest.data(), source.data(), width, qn::blit::NarrowRowBias(row, dither));
      for (int32_t x = 0; x < width; ++x) {
        uint16_t got = uint16_t(dest[size_t(2 * x)] | dest[size_t(2 * x + 1)] << 8);
        ASSERT_EQ(got, ReferencePixel(&source[size_t(4 * x)], dither, row, uint32_t(x)))
            << "level " << int(level) << " width " << width << " row " << row << " x " << x;
      }
      // Nothing past the row is written.
      EXPECT_EQ(dest[size_t(2 * width)], 0xA5);
      EXPECT_EQ(dest[size_t(2 * width + 1)], 0xA5);
    }
  }
  EXPECT_GE(levels_run, 1);
}

TEST(NarrowRowKernels, BlitCopyDithersFromTheRectangleCorner) {
  // Random rectangles inside a larger block: the matrix phase follows the
  // rectangle, not the block, and pixels outside the rectangle stay.
  std::mt19937 random(7);
  blittest::Block source(4, 97, 41);
  blittest::FillPattern(source, 3);
  for (int round = 0; round < 60; ++round) {
    blittest::Block dest(2, 97, 41, 0x5A);
    const blittest::Block before = dest;
    qnBlitRequest q = blittest::WholeRequest(dest, source);
    q.source_x = int32_t(random() % 60), q.source_y = int32_t(random() % 30);
    q.dest_x = int32_t(random() % 60), q.dest_y = int32_t(random() % 30);
    q.dest_w = q.source_w = 1 + int32_t(random() % 37);
    q.dest_h = q.source_h = 1 + int32_t(random() % 11);
    q.dither = round % 3 != 0;
    ASSERT_EQ(BlitCopy(q), 1);
    for (int32_t y = 0; y < dest.h; ++y) {
      for (int32_t x = 0; x < dest.w; ++x) {
        const uint8_t* got = dest.at(x, y);
        const bool inside = x >= q.dest_x && x < q.dest_x + q.dest_w && y >= q.dest_y && y < q.dest_y + q.dest_h;
        uint16_t want = uint16_t(before.at(x, y)[0] | before.at(x, y)[1] << 8);
        if (inside)
          want = ReferencePixel(source.at(q.source_x + x - q.dest_x, q.source_y + y - q.dest_y), q.dither != 0,
                                uint32_t(y - q.dest_y), uint32_t(x - q.dest_x));
        ASSERT_EQ(uint16_t(got[0] | got[1] << 8), want) << "round " << round << " at " << x << "," << y;
      }
    }
  }
}

}  // namespace
