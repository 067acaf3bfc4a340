// The blitter's dispatch: conversions, clipping, the row split and the
// workers, the scaling paths and fills.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <thread>

#include "graphics/blit_request.h"
#include "graphics/blit_workers.h"
#include "tests/graphics/blit_test_util.h"

namespace {

using blittest::Block;
using blittest::FillPattern;
using blittest::WholeRequest;

// Thresholds 1 to 16, indexed by row and column modulo 4. A low nibble reaches at most 15, so the
// cell of 16 never rounds up, and the cell of 1 does so for any low nibble but 0.
constexpr uint8_t kDither[4][4] = {{5, 12, 7, 10}, {13, 4, 15, 2}, {6, 11, 8, 9}, {14, 3, 16, 1}};

// The copy table's conversions, written plainly: source pixel -> destination pixel.
void RefConvert(uint32_t dbpp, uint32_t sbpp, const uint8_t* s, uint8_t* d, bool dither, int row, int col) {
  uint32_t b, g, r, a;
  if (sbpp == 2) {
    // Times 17 repeats a nibble in both halves of a byte, so 8 becomes 0x88 and 15 becomes 255
    // rather than 240.
    b = (s[0] & 15) * 17, g = (s[0] >> 4) * 17, r = (s[1] & 15) * 17, a = (s[1] >> 4) * 17;
  } else {
    b = s[0], g = s[1], r = s[2], a = sbpp == 4 ? s[3] : 255;
  }
  if (dbpp == sbpp) {
    std::memcpy(d, s, dbpp);
  } else if (dbpp == 4) {
    d[0] = uint8_t(b), d[1] = uint8_t(g), d[2] = uint8_t(r), d[3] = uint8_t(a);
  } else if (dbpp == 3) {
    d[0] = uint8_t(b), d[1] = uint8_t(g), d[2] = uint8_t(r);
  } else {
    auto nib = [&](uint32_t c) {
      uint32_t n = c >> 4;
      // Only 32-bit sources are dithered. Under threshold 5 the value 0x18 goes from 1 to 2 and
      // 0x14 stays 1; the cap keeps 0xFF at 15, where a carry would spill out of the nibble.
      if (dither && sbpp == 4 && (c & 15) >= kDither[row & 3][col & 3]) n = std::min(15u, n + 1);
      return n;
    };
    if (sbpp == 3) a = 0xF0;
    // Green and blue share the first byte, alpha and red the second, with blue and red in the low
    // nibbles; alpha is cut to four bits and never dithered.
    d[0] = uint8_t(nib(g) << 4 | nib(b));
    d[1] = uint8_t((a & 0xF0) | nib(r));
  }
}

TEST(BlitCopy, EveryConversionMatchesItsFormula) {
  for (uint32_t dbpp = 2; dbpp <= 4; ++dbpp) {
    for (uint32_t sbpp = 2; sbpp <= 4; ++sbpp) {
      for (bool dither : {false, true}) {
        Block source(sbpp, 37, 23), dest(dbpp, 37, 23);
        FillPattern(source, dbpp * 10 + sbpp);
        qnBlitRequest q = WholeRequest(dest, source);
        q.dither = dither;
        ASSERT_EQ(BlitCopy(q), 1);
        for (int y = 0; y < 23; ++y) {
          for (int x = 0; x < 37; ++x) {
            uint8_t want[4];
            RefConvert(dbpp, sbpp, source.at(x, y), want, dither, y, x);
            ASSERT_EQ(0, std::memcmp(dest.at(x, y), want, dbpp)) << dbpp << "<-" << sbpp << " at " << x << "," << y;
          }
        }
      }
    }
  }
}

TEST(BlitCopy, DitherValues) {
  // Pure red keeps nibble 15 everywhere; value 8 rounds up exactly where the threshold is at most 8.
  Block red(4, 8, 8), grey(4, 8, 8), out(2, 8, 8);
  for (int y = 0; y < 8; ++y) {
    for (int x = 0; x < 8; ++x) {
      red.at(x, y)[2] = 255, red.at(x, y)[3] = 255;
      grey.at(x, y)[0] = 8;
    }
  }
  qnBlitRequest q = WholeRequest(out, red);
  q.dither = 1;
  ASSERT_EQ(BlitCopy(q), 1);
  for (int y = 0; y < 8; ++y) {
    for (int x = 0; x < 8; ++x) EXPECT_EQ(out.at(x, y)[1], 0xFF);
  }
  q.source_pixels = grey.bytes.data();
  ASSERT_EQ(BlitCopy(q), 1);
  for (int y = 0; y < 8; ++y) {
    // The low nibble is blue. Threshold 5 at 0,0 turns 8 into 1, threshold 12 at 1,0 leaves it 0.
    for (int x = 0; x < 8; ++x) EXPECT_EQ(out.at(x, y)[0] & 15, kDither[y & 3][x & 3] <= 8 ? 1 : 0) << x << "," << y;
  }
}

TEST(BlitBlend, TwentyFourBitSourceOntoThirtyTwoBitsCopiesWithOpaqueAlpha) {
  Block source(3, 5, 3), dest(4, 5, 3, 0x11);
  FillPattern(source, 9);
  // Were the opacity of 3 used, almost all of the 0x11 background would remain; the comparison
  // demands the source's three bytes unchanged.
  qnBlitRequest q = WholeRequest(dest, source);
  q.opacity = 3;  // the 24-bit source pairs act as conversions
  ASSERT_EQ(BlitBlend(q), 1);
  for (int y = 0; y < 3; ++y) {
    for (int x = 0; x < 5; ++x) {
      EXPECT_EQ(0, std::memcmp(dest.at(x, y), source.at(x, y), 3));
      EXPECT_EQ(dest.at(x, y)[3], 255);
    }
  }
}

struct ClipCase {
  const char* what;
  int32_t sx, sy, dx, dy, w, h;
  int result;
  int32_t want_sx, want_sy, want_dx, want_dy, want_w, want_h;
};

// Both rectangles are cut by the same amount, so each remaining source pixel keeps its
// destination. With both negative, the 2 columns missing in the source and 3 more still left of
// the destination take 5 of the 10, which leaves source 3, destination 0 and width 5.
TEST(ClipBlitRequest, KeepsTheRectanglesAligned) {
  // Source block 100 x 50, destination block 80 x 40.
  const ClipCase cases[] = {
      {"inside", 5, 6, 7, 8, 10, 10, 1, 5, 6, 7, 8, 10, 10},
      {"destination left of the block", 0, 0, -10, 0, 100, 20, 1, 10, 0, 0, 0, 80, 20},
      {"destination above the block", 0, 0, 0, -5, 20, 20, 1, 0, 5, 0, 0, 20, 15},
      {"source left and above", -3, -4, 0, 0, 20, 20, 1, 0, 0, 3, 4, 17, 16},
      {"right and bottom overhang", 90, 45, 10, 10, 30, 30, 1, 90, 45, 10, 10, 10, 5},
      {"both negative", -2, 0, -5, 0, 10, 10, 1, 3, 0, 0, 0, 5, 10},
      {"destination past the right edge", 0, 0, 80, 0, 10, 10, 0, 0, 0, 0, 0, 0, 0},
      {"empty", 0, 0, 0, 0, 0, 10, 0, 0, 0, 0, 0, 0, 0},
      {"far off", 0, 0, -1000000000, 0, 10, 10, 0, 0, 0, 0, 0, 0, 0},
  };
  Block source(4, 100, 50), dest(4, 80, 40);
  for (const ClipCase& c : cases) {
    qnBlitRequest q = WholeRequest(dest, source);
    q.source_x = c.sx, q.source_y = c.sy, q.dest_x = c.dx, q.dest_y = c.dy;
    q.source_w = q.dest_w = c.w;
    q.source_h = q.dest_h = c.h;
    ASSERT_EQ(ClipBlitRequest(q, 0), c.result) << c.what;
    if (!c.result) continue;
    EXPECT_EQ(q.source_x, c.want_sx) << c.what;
    EXPECT_EQ(q.source_y, c.want_sy) << c.what;
    EXPECT_EQ(q.dest_x, c.want_dx) << c.what;
    EXPECT_EQ(q.dest_y, c.want_dy) << c.what;
    EXPECT_EQ(q.dest_w, c.want_w) << c.what;
    EXPECT_EQ(q.dest_h, c.want_h) << c.what;
    EXPECT_EQ(q.source_w, c.want_w) << c.what;
    EXPECT_EQ(q.dest_stride, 320u);
    EXPECT_EQ(q.source_stride, 400u);
  }
  // Rectangles of different sizes are not clipped; the test form answers for depth or size.
  qnBlitRequest q = WholeRequest(dest, source);
  EXPECT_EQ(ClipBlitRequest(q, 0), 0);
  EXPECT_EQ(ClipBlitRequest(q, 1), 1);
  q.source_bpp = 3;
  EXPECT_EQ(ClipBlitRequest(q, 1), 0);
}

TEST(BlitBlend, PictureHangingOffTheLeftEdgeIsCutNotShifted) {
  Block source(4, 10, 1), dest(4, 10, 1);
  // Each pixel carries its own column number, so a shifted picture would show the wrong number:
  // destination column 0 must hold 4 and column 5 must hold 9.
  for (int x = 0; x < 10; ++x) source.at(x, 0)[0] = uint8_t(x), source.at(x, 0)[3] = 255;
  qnBlitRequest q = WholeRequest(dest, source);
  q.dest_x = -4;
  ASSERT_EQ(BlitBlend(q), 1);
  for (int x = 0; x < 6; ++x) EXPECT_EQ(dest.at(x, 0)[0], x + 4);
  EXPECT_EQ(dest.at(6, 0)[3], 0);  // past the source's end nothing is drawn
}

TEST(BlitCopy, BottomUpSourceReadsRowsFromTheEnd) {
  Block source(4, 2, 4), dest(4, 2, 2);
  for (int y = 0; y < 4; ++y) source.at(0, y)[0] = uint8_t(10 + y);
  qnBlitRequest q = WholeRequest(dest, source);
  q.source_y = 1;
  q.source_h = 2;
  q.source_bottom_up = 1;
  ASSERT_EQ(BlitCopy(q), 1);
  EXPECT_EQ(dest.at(0, 0)[0], 12);  // rectangle row 1 is block row 4 - 1 - 1
  EXPECT_EQ(dest.at(0, 1)[0], 11);
}

TEST(SplitBlitRequest, HalvesTheRowsAndNeverSplitsOneRow) {
  Block source(4, 4, 7), dest(4, 4, 7);
  qnBlitRequest q = WholeRequest(dest, source);
  ASSERT_EQ(ClipBlitRequest(q, 0), 1);
  qnBlitRequest halves[2];
  ASSERT_TRUE(SplitBlitRequest(q, halves));
  // The odd row goes to the first half. The second starts four rows down in both blocks, and
  // first_row keeps its distance from the top of the undivided rectangle, on which the dither
  // pattern depends.
  EXPECT_EQ(halves[0].dest_h, 4);
  EXPECT_EQ(halves[1].dest_h, 3);
  EXPECT_EQ(halves[1].dest_y, 4);
  EXPECT_EQ(halves[1].source_y, 4);
  EXPECT_EQ(halves[1].first_row, 4u);
  EXPECT_EQ(halves[1].half_number, 1u);
  q.dest_h = q.source_h = 1;
  EXPECT_FALSE(SplitBlitRequest(q, halves));
}

class BlitWorkersTest : public testing::Test {
 protected:
  // The workers are not part of the fixture and would run on into the next test; stopping them
  // here also covers a test left early by a failed ASSERT.
  void TearDown() override { StopBlitWorkers(); }
};

TEST_F(BlitWorkersTest, StartOnlyWithTwoProcessorsAndTheSetting) {
  EXPECT_EQ(StartBlitWorkers(1, 1), 0);
  EXPECT_FALSE(BlitWorkersRunning());
  EXPECT_EQ(StartBlitWorkers(8, 0), 0);
  EXPECT_EQ(StartBlitWorkers(2, 1), 1);
  EXPECT_TRUE(BlitWorkersRunning());
  EXPECT_EQ(StartBlitWorkers(2, 1), 1);
  StopBlitWorkers();
  EXPECT_FALSE(BlitWorkersRunning());
  StopBlitWorkers();
}

TEST_F(BlitWorkersTest, OutputIsByteIdenticalWithAndWithoutWorkers) {
  struct Case {
    uint32_t dbpp, sbpp, mode, mask, dither;
    bool copy;
  };
  const Case cases[] = {
      {4, 4, 0, 0, 0, false}, {3, 4, 0, 0, 0, false}, {2, 4, 0, 0, 0, false}, {4, 2, 0, 0, 0, false},
      {3, 2, 0, 0, 0, false}, {2, 2, 0, 0, 0, false}, {4, 3, 0, 0, 0, false}, {2, 3, 0, 0, 0, false},
      {4, 4, 1, 0, 0, false}, {4, 4, 4, 0, 0, false}, {3, 4, 5, 0, 0, false}, {4, 4, 0, 2, 0, false},
      {4, 3, 0, 3, 0, true},  {2, 4, 0, 0, 1, true},  {3, 2, 0, 0, 0, true},  {4, 4, 0, 0, 0, true},
  };
  for (const Case& c : cases) {
    // Large enough to be split; 241 rows: the first half has 121, not a
    // multiple of the dither period.
    Block source(c.sbpp, 320, 241), dest(c.dbpp, 330, 250);
    FillPattern(source, c.dbpp + 7 * c.sbpp + c.mode);
    FillPattern(dest, 3 + c.mask);
    // Both targets begin as copies of one background, as blending reads the destination; a
    // difference can then come only from the way the rows were run.
    Block single = dest, split = dest;
    auto run = [&](Block& target) {
      qnBlitRequest q = WholeRequest(target, source);
      // The picture hangs two rows off the top and leaves 3 columns free on the left and 7 on the
      // right, so the final comparison also covers clipped and untouched pixels.
      q.dest_x = 3, q.dest_y = -2;
      q.dest_w = q.source_w = 320;
      q.dest_h = q.source_h = 241;
      q.opacity = 201;
      q.blend_mode = c.mode;
      q.mask_channel = c.mask;
      q.dither = c.dither;
      return c.copy ? BlitCopy(q) : BlitBlend(q);
    };
    // This run must come before the start: the workers are stopped at the beginning of each pass,
    // by the last pass or because none were started yet.
    ASSERT_EQ(run(single), 1);
    ASSERT_EQ(StartBlitWorkers(2, 1), 1);
    ASSERT_EQ(run(split), 1);
    StopBlitWorkers();
    EXPECT_EQ(single.bytes, split.bytes) << c.dbpp << "<-" << c.sbpp << " mode " << c.mode << " mask " << c.mask;
  }
}

// Indexed by half_number: each half writes only its own element, so the two threads share none,
// and the test reads them after RunOnBlitWorkers has returned.
std::thread::id g_ran_on[2];

int RecordThread(const qnBlitRequest& q) {
  g_ran_on[q.half_number] = std::this_thread::get_id();
  // Half 0 gives 0 and half 1 gives 2, so a joined result of 2 proves that the second half ran and
  // its value was not lost.
  return q.half_number == 1 ? 2 : 0;
}

TEST_F(BlitWorkersTest, EachWorkerRunsItsHalfAndTheResultsAreJoined) {
  ASSERT_EQ(StartBlitWorkers(2, 1), 1);
  Block source(4, 4, 4), dest(4, 4, 4);
  qnBlitRequest q = WholeRequest(dest, source);
  ASSERT_EQ(ClipBlitRequest(q, 0), 1);
  qnBlitRequest halves[2];
  ASSERT_TRUE(SplitBlitRequest(q, halves));
  for (int round = 0; round < 3; ++round) {
    g_ran_on[0] = g_ran_on[1] = std::thread::id();
    EXPECT_EQ(RunOnBlitWorkers(RecordThread, halves), 2);
    EXPECT_NE(g_ran_on[0], std::this_thread::get_id());
    EXPECT_NE(g_ran_on[1], std::this_thread::get_id());
    EXPECT_NE(g_ran_on[0], g_ran_on[1]);
    EXPECT_NE(g_ran_on[0], std::thread::id());
  }
}

// Bilinear scaling written plainly: 15-bit steps from the source rectangle's corner.
void RefBilinear(const Block& s, int sx, int sy, int sw, int sh, Block& d, int dx, int dy, int dw, int dh) {
  // Positions have 15 fraction bits. For 40 columns onto 60 the step is 1310720 / 60 = 21845;
  // destination column 2 samples at 43690, which is source column 1 with a fraction of 10922 out
  // of 32768.
  int64_t stx = int64_t(sw) * 32768 / dw, sty = int64_t(sh) * 32768 / dh;
  for (int j = 0; j < dh; ++j) {
    for (int i = 0; i < dw; ++i) {
      // Pixels off the block are skipped, yet i and j still count from the rectangle's corner, so
      // clipping does not shift the samples.
      if (dx + i < 0 || dy + j < 0 || dx + i >= d.w || dy + j >= d.h) continue;
      int64_t px = (int64_t(sx) << 15) + i * stx, py = (int64_t(sy) << 15) + j * sty;
      int64_t x0 = px >> 15, y0 = py >> 15, fx = px & 0x7FFF, fy = py & 0x7FFF;
      // The second sample stops at the last column and row of the source rectangle, not of the
      // block, so a neighbouring picture in a sheet does not bleed in.
      int64_t x1 = std::min<int64_t>(x0 + 1, sx + sw - 1), y1 = std::min<int64_t>(y0 + 1, sy + sh - 1);
      const uint8_t *a = s.at(int(x0), int(y0)), *b = s.at(int(x1), int(y0)), *c = s.at(int(x0), int(y1)),
                    *e = s.at(int(x1), int(y1));
      // Four samples of alpha 0 leave the destination as it was, whatever their colours; one
      // nonzero alpha is enough to write all four channels.
      if ((a[3] | b[3] | c[3] | e[3]) == 0) continue;
      // Each weight is cut down on its own, so the four may add up to less than 32768. With fx =
      // fy = 1 they are 32766, 0, 0 and 0, and four samples of 255 give 254. The kernel has to
      // lose the same bits to match.
      int64_t w00 = ((32768 - fx) * (32768 - fy)) >> 15, w10 = (fx * (32768 - fy)) >> 15;
      int64_t w01 = ((32768 - fx) * fy) >> 15, w11 = (fx * fy) >> 15;
      for (int k = 0; k < 4; ++k)
        d.at(dx + i, dy + j)[k] = uint8_t((a[k] * w00 + b[k] * w10 + c[k] * w01 + e[k] * w11) >> 15);
    }
  }
}

qnBlitRequest ScaleRequest(Block& dest, const Block& source, int sx, int sy, int sw, int sh, int dx, int dy, int dw,
                           int dh) {
  qnBlitRequest q = WholeRequest(dest, source);
  q.source_x = sx, q.source_y = sy, q.source_w = sw, q.source_h = sh;
  q.dest_x = dx, q.dest_y = dy, q.dest_w = dw, q.dest_h = dh;
  return q;
}

TEST(BlitCopyScaling, BilinearSamplesFromTheSourceRectangle) {
  Block source(4, 40, 30);
  FillPattern(source, 77);
  struct Case {
    int sx, sy, sw, sh, dx, dy, dw, dh;
  };
  // Enlarging, a sheet rectangle away from the origin, a destination hanging
  // off the block, and a mild shrink (bilinear, not box).
  const Case cases[] = {{0, 0, 40, 30, 0, 0, 60, 45},
                        {12, 7, 5, 6, 1, 1, 24, 24},
                        {3, 3, 10, 10, -7, 20, 30, 30},
                        {0, 0, 40, 30, 2, 2, 30, 20}};
  for (const Case& c : cases) {
    // Both blocks start at 0x33, so pixels outside the drawn area are compared too. The 60 x 45
    // case is wider than the 50 columns and loses its last ten.
    Block dest(4, 50, 45, 0x33), want(4, 50, 45, 0x33);
    RefBilinear(source, c.sx, c.sy, c.sw, c.sh, want, c.dx, c.dy, c.dw, c.dh);
    ASSERT_EQ(BlitCopy(ScaleRequest(dest, source, c.sx, c.sy, c.sw, c.sh, c.dx, c.dy, c.dw, c.dh)), 1);
    EXPECT_EQ(dest.bytes, want.bytes) << c.sx << "," << c.sy << " " << c.dw << "x" << c.dh;
  }
}

TEST(BlitCopyScaling, BoxShrinkAveragesWhatEachPixelCovers) {
  Block source(4, 4, 4), one(4, 1, 1), three(4, 3, 3);
  uint32_t sum = 0;
  for (int i = 0; i < 16; ++i) {
    source.at(i % 4, i / 4)[0] = uint8_t(i * 13);
    source.at(i % 4, i / 4)[3] = 255;
    sum += uint32_t(i * 13);
  }
  ASSERT_EQ(BlitCopy(ScaleRequest(one, source, 0, 0, 4, 4, 0, 0, 1, 1)), 1);
  // The sum is 13 * 120 = 1560, and the mean 97.5 is cut to 97, not rounded.
  EXPECT_EQ(one.at(0, 0)[0], sum / 16);
  // 3 x 3 is not below half of 4 x 4: bilinear.
  Block want(4, 3, 3);
  RefBilinear(source, 0, 0, 4, 4, want, 0, 0, 3, 3);
  ASSERT_EQ(BlitCopy(ScaleRequest(three, source, 0, 0, 4, 4, 0, 0, 3, 3)), 1);
  EXPECT_EQ(three.bytes, want.bytes);
  // A 24-bit box of a rectangle away from the origin.
  Block s24(3, 10, 10), d24(3, 2, 1);
  for (int y = 0; y < 10; ++y) {
    for (int x = 0; x < 10; ++x) s24.at(x, y)[1] = uint8_t(x * 10 + y);
  }
  // Six columns by four rows go onto two pixels, twelve source pixels each. The first mean is 642
  // / 12, cut to 53.
  ASSERT_EQ(BlitCopy(ScaleRequest(d24, s24, 4, 2, 6, 4, 0, 0, 2, 1)), 1);
  // Column 0 covers source columns 4..6, column 1 covers 7..9; rows 2..5.
  auto mean = [&](int x0) {
    uint32_t s = 0;
    for (int y = 2; y < 6; ++y) {
      for (int x = x0; x < x0 + 3; ++x) s += s24.at(x, y)[1];
    }
    return s / 12;
  };
  EXPECT_EQ(d24.at(0, 0)[1], mean(4));
  EXPECT_EQ(d24.at(1, 0)[1], mean(7));
}

TEST(BlitCopyScaling, RefusesWhatItCannotDraw) {
  Block s32(4, 8, 8), d32(4, 16, 16), s24(3, 8, 8), d24(3, 16, 16), d16(2, 16, 16), s16(2, 8, 8);
  // Enlarging 24- or 16-bit pictures has no kernel: a failure, not a silent success.
  EXPECT_EQ(BlitCopy(ScaleRequest(d24, s24, 0, 0, 8, 8, 0, 0, 16, 16)), 0);
  EXPECT_EQ(BlitCopy(ScaleRequest(d16, s16, 0, 0, 8, 8, 0, 0, 16, 16)), 0);
  // Different depths never scale.
  EXPECT_EQ(BlitCopy(ScaleRequest(d24, s32, 0, 0, 8, 8, 0, 0, 16, 16)), 0);
  // Empty rectangles and source rectangles outside the block.
  EXPECT_EQ(BlitCopy(ScaleRequest(d32, s32, 0, 0, 8, 8, 0, 0, 0, 16)), 0);
  EXPECT_EQ(BlitCopy(ScaleRequest(d32, s32, 0, 0, 0, 8, 0, 0, 16, 16)), 0);
  EXPECT_EQ(BlitCopy(ScaleRequest(d32, s32, 4, 0, 8, 8, 0, 0, 16, 16)), 0);
  EXPECT_EQ(BlitCopy(ScaleRequest(d32, s32, -1, 0, 8, 8, 0, 0, 16, 16)), 0);
  EXPECT_EQ(BlitCopy(ScaleRequest(s32, d32, 0, 9, 16, 16, 0, 0, 2, 2)), 0);
  // A destination entirely off its block draws nothing and writes nothing.
  Block before = d32;
  // A destination off the block is a valid request with nothing left to draw, so it returns 1,
  // unlike the source rectangles above that reach outside theirs.
  EXPECT_EQ(BlitCopy(ScaleRequest(d32, s32, 0, 0, 8, 8, 100, 100, 16, 16)), 1);
  EXPECT_EQ(d32.bytes, before.bytes);
  // 1:1 copies and blends of different sizes.
  EXPECT_EQ(BlitBlend(ScaleRequest(d32, s32, 0, 0, 8, 8, 0, 0, 16, 16)), 0);
}

TEST(FillPixelRect, FillsEachDepthInsideTheBlock) {
  Block b4(4, 5, 4), b2(2, 5, 4), b3(3, 5, 4, 100);
  auto fill = [](Block& b, int x, int y, int w, int h, uint32_t colour) {
    qnFillRequest f;
    f.bpp = b.bpp, f.pixels = b.bytes.data(), f.width = b.w, f.height = b.h;
    f.x = x, f.y = y, f.w = w, f.h = h, f.colour = colour;
    return FillPixelRect(f);
  };
  ASSERT_EQ(fill(b4, -2, 1, 4, 10, 0x80112233), 1);
  for (int y = 0; y < 4; ++y) {
    for (int x = 0; x < 5; ++x) {
      // Four columns from -2 leave columns 0 and 1; ten rows from 1 are cut to rows 1 to 3.
      uint32_t want = (x < 2 && y >= 1) ? 0x80112233u : 0u;
      uint32_t got;
      std::memcpy(&got, b4.at(x, y), 4);
      EXPECT_EQ(got, want) << x << "," << y;
    }
  }
  ASSERT_EQ(fill(b2, 0, 0, 5, 4, 0xC0A05030), 1);
  // The colour is alpha, red, green, blue from the top byte down, and each is cut to its high
  // nibble: green 5 and blue 3, then alpha C and red A.
  EXPECT_EQ(b2.at(4, 3)[0], 0x53);
  EXPECT_EQ(b2.at(4, 3)[1], 0xCA);
  // 24 bits: alpha 0 changes nothing, alpha 255 sets, others blend.
  Block before = b3;
  ASSERT_EQ(fill(b3, 0, 0, 5, 4, 0x00FFFFFF), 1);
  EXPECT_EQ(b3.bytes, before.bytes);
  ASSERT_EQ(fill(b3, 0, 0, 1, 1, 0xFF0A141E), 1);
  EXPECT_EQ(b3.at(0, 0)[0], 0x1E);
  EXPECT_EQ(b3.at(0, 0)[2], 0x0A);
  ASSERT_EQ(fill(b3, 1, 0, 1, 1, 0x80C80000), 1);
  // Red rises by 12800 >> 8 = 50 to 150; blue falls by the same 50 to 50, with the shift working
  // on a negative difference.
  EXPECT_EQ(b3.at(1, 0)[2], 100 + ((128 * (200 - 100)) >> 8));
  EXPECT_EQ(b3.at(1, 0)[0], 100 + ((128 * (0 - 100)) >> 8));
  // Nothing inside the block, or no such depth.
  EXPECT_EQ(fill(b4, 5, 0, 3, 3, 1), 0);
  EXPECT_EQ(fill(b4, 0, 0, 0, 3, 1), 0);
  Block b5(5, 2, 2);
  EXPECT_EQ(fill(b5, 0, 0, 2, 2, 1), 0);
}

}  // namespace
