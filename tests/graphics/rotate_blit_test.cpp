// The rotated and scaled blit: placement, the kernel choice, a vanishing
// scale, clipping, the channel range and parity with the 1:1 kernels.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

#include "graphics/blit_request.h"
#include "graphics/rotate_blit.h"
#include "tests/graphics/blit_test_util.h"

namespace {

using blittest::Block;
using blittest::FillPattern;

qnRotateBlitRequest Request(Block& dest, const Block& source) {
  qnRotateBlitRequest q;
  q.dest_bpp = dest.bpp;
  q.dest_pixels = dest.bytes.data();
  q.dest_width = dest.w;
  q.dest_height = dest.h;
  q.dest_stride = dest.stride;
  q.clip_right = dest.w;
  q.clip_bottom = dest.h;
  q.source_bpp = source.bpp;
  q.source_pixels = source.bytes.data();
  q.source_width = source.w;
  q.source_height = source.h;
  q.source_stride = source.stride;
  return q;
}

Block Opaque(int w, int h, uint32_t seed) {
  Block b(4, w, h);
  FillPattern(b, seed);
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) b.at(x, y)[3] = 255;
  }
  return b;
}

TEST(BlitRotated, IdentityPlacesEveryPixelAtThePosition) {
  Block source = Opaque(7, 5, 3), dest(4, 20, 20);
  qnRotateBlitRequest q = Request(dest, source);
  q.position_x = 6;
  q.position_y = 9;
  ASSERT_EQ(BlitRotated(q), 1);
  for (int y = 0; y < 20; ++y) {
    for (int x = 0; x < 20; ++x) {
      bool inside = x >= 6 && x < 13 && y >= 9 && y < 14;
      if (inside) {
        ASSERT_EQ(0, std::memcmp(dest.at(x, y), source.at(x - 6, y - 9), 4)) << x << "," << y;
      } else {
        ASSERT_EQ(dest.at(x, y)[3], 0) << x << "," << y;
      }
    }
  }
}

TEST(BlitRotated, HalfPiIsAHalfTurn) {
  Block source = Opaque(4, 3, 5), dest(4, 16, 16);
  qnRotateBlitRequest q = Request(dest, source);
  q.angle = 3.14159265f / 2;
  q.position_x = 10;
  q.position_y = 8;
  ASSERT_EQ(BlitRotated(q), 1);
  // Turned about the pivot (0, 0): source pixel (i, j) lands on (10 - i, 8 - j), sampled exactly.
  for (int j = 0; j < 3; ++j) {
    for (int i = 0; i < 4; ++i) {
      EXPECT_EQ(0, std::memcmp(dest.at(10 - i, 8 - j), source.at(i, j), 4)) << i << "," << j;
    }
  }
}

TEST(BlitRotated, RefusesOtherDepthsAndTheAlternativeKernel) {
  Block s32 = Opaque(4, 4, 1), s24(3, 4, 4), d32(4, 8, 8), d24(3, 8, 8);
  EXPECT_EQ(BlitRotated(Request(d32, s24)), 0);
  EXPECT_EQ(BlitRotated(Request(d24, s32)), 0);
  qnRotateBlitRequest q = Request(d32, s32);
  q.alternative_kernel = 1;
  EXPECT_EQ(BlitRotated(q), 0);
  q.alternative_kernel = 0;
  q.blend_mode = 6;
  EXPECT_EQ(BlitRotated(q), 0);
  Block before = d32;
  EXPECT_EQ(d32.bytes, before.bytes);
}

TEST(BlitRotated, ZeroScaleAndOutsideClipDrawNothing) {
  Block source = Opaque(6, 6, 2), dest(4, 12, 12);
  const Block before = dest;
  qnRotateBlitRequest q = Request(dest, source);
  q.scale_x = 0;
  q.position_x = q.position_y = 3;
  EXPECT_EQ(BlitRotated(q), 1);
  EXPECT_EQ(dest.bytes, before.bytes);
  q.scale_x = 1;
  q.clip_left = 20;
  q.clip_right = 30;
  EXPECT_EQ(BlitRotated(q), 1);
  EXPECT_EQ(dest.bytes, before.bytes);
  // A picture placed entirely off the destination.
  q = Request(dest, source);
  q.position_x = -100;
  EXPECT_EQ(BlitRotated(q), 1);
  EXPECT_EQ(dest.bytes, before.bytes);
  // Only the clip rectangle receives pixels.
  q = Request(dest, source);
  q.clip_left = 2, q.clip_top = 2, q.clip_right = 4, q.clip_bottom = 3;
  ASSERT_EQ(BlitRotated(q), 1);
  for (int y = 0; y < 12; ++y) {
    for (int x = 0; x < 12; ++x) EXPECT_EQ(dest.at(x, y)[3], (x >= 2 && x < 4 && y == 2) ? 255 : 0) << x << "," << y;
  }
}

// Angles, scales and places that are no number or infinite come from script
// arithmetic gone wrong; such a picture is not drawn at all.
TEST(BlitRotated, NonFiniteAnglesScalesAndPlacesDrawNothing) {
  const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
  struct Case {
    const char* what;
    float qnRotateBlitRequest::*field;
    float value;
  } cases[] = {
      {"angle NaN", &qnRotateBlitRequest::angle, nan},
      {"angle +inf", &qnRotateBlitRequest::angle, inf},
      {"angle -inf", &qnRotateBlitRequest::angle, -inf},
      {"scale x NaN", &qnRotateBlitRequest::scale_x, nan},
      {"scale y +inf", &qnRotateBlitRequest::scale_y, inf},
      {"pivot x NaN", &qnRotateBlitRequest::pivot_x, nan},
      {"position y -inf", &qnRotateBlitRequest::position_y, -inf},
  };
  Block source = Opaque(5, 5, 4), dest(4, 12, 12);
  const Block before = dest;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    qnRotateBlitRequest q = Request(dest, source);
    q.position_x = q.position_y = 3;
    ASSERT_EQ(BlitRotated(q), 1);  // finite: drawn
    ASSERT_NE(dest.bytes, before.bytes);
    dest = before;
    q = Request(dest, source);
    q.position_x = q.position_y = 3;
    q.*c.field = c.value;
    EXPECT_EQ(BlitRotated(q), 1);
    EXPECT_EQ(dest.bytes, before.bytes);
  }
}

TEST(BlitRotated, ChannelsStayInRangeOverEveryAlphaPair) {
  // White over white at every (destination alpha, source alpha): the general
  // case's rounding reaches 509 when it is not limited.
  Block source(4, 256, 1), dest(4, 256, 1);
  for (int j = 1; j < 256; ++j) {
    for (int x = 0; x < 256; ++x) {
      uint8_t* s = source.at(x, 0);
      s[0] = s[1] = s[2] = 255, s[3] = uint8_t(j);
      uint8_t* d = dest.at(x, 0);
      d[0] = d[1] = d[2] = 255, d[3] = uint8_t(x);
    }
    qnRotateBlitRequest q = Request(dest, source);
    ASSERT_EQ(BlitRotated(q), 1);
    for (int a = 0; a < 256; ++a) {
      // The general case written plainly in 64 bits, limited to 255.
      int64_t want = 255;
      if (a != 0 && a != 255 && j != 255) {
        int64_t u = int64_t(a) * j, v = int64_t(256 - a) * j, w = int64_t(256 - j) * a, W = (u + v + w) >> 8;
        want = std::min<int64_t>(255, ((65536 / W) * (255 * (u + v) + 255 * w)) >> 24);
      }
      ASSERT_EQ(dest.at(a, 0)[0], want) << "a " << a << " J " << j;
      // Nothing wraps to a dark value: white over white stays (nearly) white.
      ASSERT_GE(dest.at(a, 0)[2], 250) << "a " << a << " J " << j;
    }
  }
}

TEST(BlitRotated, BlendModesAndOpacityMatchTheOneToOneKernelAtAngleZero) {
  for (uint32_t mode = 1; mode <= 5; ++mode) {
    for (uint32_t opacity : {255u, 140u}) {
      Block source(4, 23, 17), a(4, 23, 17);
      FillPattern(source, mode + opacity);
      FillPattern(a, 11 * mode);
      Block b = a;
      qnRotateBlitRequest q = Request(a, source);
      q.blend_mode = mode;
      q.opacity = opacity;
      ASSERT_EQ(BlitRotated(q), 1);
      qnBlitRequest flat;
      flat.dest_bpp = 4, flat.dest_pixels = b.bytes.data(), flat.dest_width = b.w, flat.dest_height = b.h;
      flat.dest_w = b.w, flat.dest_h = b.h;
      flat.source_bpp = 4, flat.source_pixels = source.bytes.data(), flat.source_width = source.w;
      flat.source_height = source.h, flat.source_w = source.w, flat.source_h = source.h;
      flat.blend_mode = mode;
      flat.opacity = opacity;
      ASSERT_EQ(BlitBlend(flat), 1);
      // The rotated blit skips pixels whose four samples are all clear; so does the 1:1 rule (A = 0).
      EXPECT_EQ(a.bytes, b.bytes) << "mode " << mode << " opacity " << opacity;
    }
  }
}

TEST(BlitRotated, RotatedAndScaledLayerStaysInsideTheDestination) {
  // A large turned layer hanging over every edge: AddressSanitizer guards the writes.
  Block source = Opaque(64, 48, 9), dest(4, 50, 40);
  for (float angle : {0.3f, 1.0f, -0.7f, 1.5f}) {
    qnRotateBlitRequest q = Request(dest, source);
    q.angle = angle;
    q.scale_x = 1.5f;
    q.scale_y = -0.8f;  // mirrored
    q.pivot_x = 32;
    q.pivot_y = 24;
    q.position_x = 25.5f;
    q.position_y = 20.25f;
    ASSERT_EQ(BlitRotated(q), 1);
  }
  int drawn = 0;
  for (int y = 0; y < 40; ++y) {
    for (int x = 0; x < 50; ++x) drawn += dest.at(x, y)[3] != 0;
  }
  EXPECT_GT(drawn, 1000);
}

}  // namespace
