// Every compositing and conversion kernel against a direct, unoptimised
// implementation of its formula, over exhaustive (source alpha, destination
// alpha) sweeps and random pixels.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <functional>

#include "graphics/blit_request.h"
#include "tests/graphics/blit_test_util.h"

namespace {

using blittest::Block;
using blittest::FillPattern;
using blittest::WholeRequest;

// ---- the formulas, written plainly ----

int64_t T(int64_t a, int64_t o) { return ((a + 1) * o >> 8) & 0xFF; }
// Widens a 4-bit channel to 8 bits: 15 becomes 255 and 8 becomes 136. Shifting right by 4 gives
// the nibble back exactly.
int64_t W4(int64_t n) { return n * 17; }
int64_t Shr8(int64_t v) { return v >> 8; }  // arithmetic on negative values

// Source over destination where both have alpha. The exits depend on their order: a scaled alpha
// of 0 returns before the copy for a transparent destination, so a source faded to nothing leaves
// even that as it was.
void Ref32Over32(uint8_t* d, const uint8_t* s, int64_t o) {
  int64_t A = T(s[3], o), D = d[3];
  if (A == 0) return;
  if (A == 255 || D == 0) {
    std::memcpy(d, s, 4);
    return;
  }
  if (D == 255) {
    // For a darker source the product is negative and the shift rounds down: A 128, source 0 and
    // destination 255 give -32640 >> 8 = -128, hence 127. A division would round towards zero and
    // give 128.
    for (int c = 0; c < 3; ++c) d[c] = uint8_t(d[c] + Shr8(A * (s[c] - d[c])));
    return;
  }
  // C weighs the destination where the source does not cover it, E the source alone and F the
  // overlap, which shows the source colour. With A = D = 128 each of them is 64.
  int64_t C = ((256 - A) * D) >> 8, E = ((256 - D) * A) >> 8, F = (D * A) / 256;
  // The | 1 keeps the divisor above zero: with A = D = 1 all three weights round down to 0.
  int64_t Wt = (C + E + F) | 1;
  for (int c = 0; c < 3; ++c) {
    // Multiplies by a rounded-down reciprocal, so results land slightly low. With A = D = 128, Wt
    // is 193 and 65536 / 193 is 339, and white over white comes out as 253. A kernel that divides
    // exactly would not match.
    int64_t v = ((65536 / Wt) * (d[c] * C + s[c] * (E + F))) >> 16;
    ASSERT_LE(v, 255);
    d[c] = uint8_t(v);
  }
  d[3] = uint8_t(Wt);
}

void Ref32Over24(uint8_t* d, const uint8_t* s, int64_t o) {
  int64_t A = T(s[3], o);
  if (A == 0) return;
  // Alpha 255 needs its own branch, because the shifted form does not quite reach the source: from
  // 0 towards 255 it gives 255 * 255 >> 8 = 254.
  for (int c = 0; c < 3; ++c) d[c] = A == 255 ? s[c] : uint8_t(d[c] + Shr8(A * (s[c] - d[c])));
}

int64_t Clamp255(int64_t v) { return std::clamp<int64_t>(v, 0, 255); }

void Ref32Over4444(uint8_t* d, const uint8_t* s, int64_t o) {
  int64_t S = s[3], D8 = W4(d[1] >> 4);
  // Opacity scales the combined alpha and not S. The colour step below still multiplies by the
  // unscaled S, so at lower opacity it can overshoot and needs the clamp: white over clear black
  // at opacity 128 gives 255 * 255 / 128 = 508.
  int64_t X = T(std::min<int64_t>(S + D8 - (S * D8) / 256, 255), o);
  if (X == 0) return;
  // Byte 0 holds channel 0 in its low nibble and channel 1 in its high one; byte 1 holds channel 2
  // low and alpha high.
  int64_t c[3] = {W4(d[0] & 15), W4(d[0] >> 4), W4(d[1] & 15)};
  int64_t r[3];
  for (int i = 0; i < 3; ++i) r[i] = Clamp255(c[i] + ((s[i] - c[i]) * S) / X) >> 4;
  d[0] = uint8_t(r[1] << 4 | r[0]);
  d[1] = uint8_t((X >> 4) << 4 | r[2]);
}

// The opacity parameter is unnamed because the three formulas with a 4444 source ignore it. The
// sweeps still vary the opacity, so a kernel that applied it would fail.
void Ref4444Over32(uint8_t* d, const uint8_t* s, int64_t) {
  int64_t F = W4(s[1] >> 4), E = d[3];
  // The minimum is needed at the top end: two alphas of 255 give 510 - 254 = 256, one more than a
  // byte holds.
  int64_t G = std::min<int64_t>(E + F - (E * F) / 256, 255);
  if (G == 0) return;
  int64_t sc[3] = {W4(s[0] & 15), W4(s[0] >> 4), W4(s[1] & 15)};
  // F is at most G, so the step does not exceed the difference and no clamp is needed. The
  // division rounds towards zero, unlike the shift used for 24-bit destinations.
  for (int c = 0; c < 3; ++c) d[c] = uint8_t(d[c] + ((sc[c] - d[c]) * F) / G);
  d[3] = uint8_t(G);
}

void Ref4444Over24(uint8_t* d, const uint8_t* s, int64_t) {
  int64_t a = W4(s[1] >> 4);
  if (a == 0) return;
  int64_t sc[3] = {W4(s[0] & 15), W4(s[0] >> 4), W4(s[1] & 15)};
  for (int c = 0; c < 3; ++c) d[c] = a == 255 ? uint8_t(sc[c]) : uint8_t(d[c] + Shr8((sc[c] - d[c]) * a));
}

void Ref4444Over4444(uint8_t* d, const uint8_t* s, int64_t) {
  int64_t f = W4(d[1] >> 4), g = W4(s[1] >> 4);
  int64_t h = std::min<int64_t>(f + g - (f * g) / 256, 255);
  if (h == 0) return;
  int64_t dc[3] = {W4(d[0] & 15), W4(d[0] >> 4), W4(d[1] & 15)};
  int64_t sc[3] = {W4(s[0] & 15), W4(s[0] >> 4), W4(s[1] & 15)};
  int64_t r[3];
  for (int c = 0; c < 3; ++c) {
    r[c] = dc[c] + ((sc[c] - dc[c]) * g) / h;
    // These checks stand in for a clamp: g is at most h, so the result has to lie between the two
    // channels.
    EXPECT_GE(r[c], 0);
    EXPECT_LE(r[c], 255);
    r[c] >>= 4;
  }
  d[0] = uint8_t(r[1] << 4 | r[0]);
  d[1] = uint8_t((h >> 4) << 4 | r[2]);
}

// Blends one channel, with mode from 1 to 5: saturating add, multiply, screen, a switch between
// two formulas on the source value, and a division by the inverted destination. The s + 1 makes
// white neutral in mode 2, since d * 256 >> 8 = d.
int64_t Mode(int64_t mode, int64_t s, int64_t d) {
  switch (mode) {
    case 1: return std::min<int64_t>(s + d, 255);
    case 2: return (d * (s + 1)) >> 8;
    case 3: return s + d - ((d * (s + 1)) >> 8);
    // From 128 up the doubled screen result cannot go negative: its smallest value, at s = 128 and
    // d = 0, is 128 * 2 - 255 = 1.
    case 4: return s < 128 ? (d * (s + 1)) >> 8 : (s + d - ((d * (s + 1)) >> 8)) * 2 - 255;
    // A destination of 255 is answered first, because the divisor 255 - d would be 0.
    case 5: return d == 255 ? 255 : std::min<int64_t>(s * 255 / (255 - d), 255);
  }
  return -1;
}

void RefMode32(uint8_t* d, const uint8_t* s, int64_t o, int64_t mode) {
  int64_t A = T(s[3], o);
  if (A == 0) return;
  int64_t D = d[3];
  // U weighs the source alone, V the destination alone and S the overlap, where the mode's result
  // shows. Over a transparent destination V and S are 0, so the mode has no effect there.
  int64_t U = ((256 - D) * A) >> 8, V = ((256 - A) * D) >> 8, S = (D * A) >> 8, Wt = (U + V + S) | 1;
  for (int c = 0; c < 3; ++c) {
    int64_t m = Mode(mode, s[c], d[c]);
    int64_t v = ((s[c] * U + d[c] * V + m * S) * (65536 / Wt)) >> 16;
    ASSERT_GE(v, 0);
    ASSERT_LE(v, 255);
    d[c] = uint8_t(v);
  }
  d[3] = uint8_t(Wt);
}

void RefMode24(uint8_t* d, const uint8_t* s, int64_t o, int64_t mode) {
  int64_t A = T(s[3], o);
  if (A == 0) return;
  // The weights add up to 256, so a channel whose mode result equals d stays exactly d, whatever
  // the alpha.
  for (int c = 0; c < 3; ++c) d[c] = uint8_t((d[c] * (256 - A) + Mode(mode, s[c], d[c]) * A) >> 8);
}

using RefFn = std::function<void(uint8_t*, const uint8_t*)>;

RefFn ModeReference(uint32_t dest_bpp, int64_t o, int64_t mode) {
  // Captures by value, because the returned function is called after these parameters are gone.
  return [=](uint8_t* dp, const uint8_t* sp) {
    if (dest_bpp == 4) {
      RefMode32(dp, sp, o, mode);
    } else {
      RefMode24(dp, sp, o, mode);
    }
  };
}

// Runs a kernel through BlitBlend (or BlitCopy) on the two blocks and checks
// every destination pixel against the reference applied to the inputs.
void ExpectMatchesReference(Block dest, const Block& source, qnBlitRequest q, const RefFn& ref, bool copy = false) {
  // The expected block is worked out before the kernel runs, since the kernel overwrites dest in
  // place.
  Block expected = dest;
  for (int32_t y = 0; y < dest.h; ++y) {
    for (int32_t x = 0; x < dest.w; ++x) ref(expected.at(x, y), source.at(x, y));
  }
  // Points the request at this function's own copy, so the caller's block is unchanged for the
  // next opacity.
  q.dest_pixels = dest.bytes.data();
  q.source_pixels = source.bytes.data();
  ASSERT_NE(copy ? BlitCopy(q) : BlitBlend(q), 0);
  // The sweeps compare millions of pixels: equal blocks are settled by one
  // comparison, and only a difference is looked for pixel by pixel.
  if (dest.bytes == expected.bytes) return;
  for (int32_t y = 0; y < dest.h; ++y) {
    for (int32_t x = 0; x < dest.w; ++x) {
      ASSERT_EQ(0, std::memcmp(dest.at(x, y), expected.at(x, y), dest.bpp))
          << "pixel " << x << "," << y << " dest " << int(dest.bpp) << " <- source " << int(source.bpp);
    }
  }
}

// A 256 x 256 sweep: source alpha = column, destination alpha = row (32-bit),
// colours fixed per call. 4444 alphas take the column's (row's) low nibble.
Block SweepSource(uint32_t bpp, uint8_t s) {
  Block b(bpp, 256, 256);
  for (int y = 0; y < 256; ++y) {
    for (int x = 0; x < 256; ++x) {
      uint8_t* p = b.at(x, y);
      uint8_t c[3] = {s, uint8_t(255 - s), uint8_t(s * 7 + y)};
      if (bpp == 4) {
        std::memcpy(p, c, 3);
        p[3] = uint8_t(x);
      } else if (bpp == 3) {
        std::memcpy(p, c, 3);
      } else {
        // Keeps the top nibble of each channel: s = 128 gives the channels 0x80 and 0x7F, packed
        // as 0x78.
        p[0] = uint8_t((c[1] & 0xF0) | (c[0] >> 4));
        p[1] = uint8_t((x & 15) << 4 | (c[2] >> 4));
      }
    }
  }
  return b;
}

Block SweepDest(uint32_t bpp, uint8_t d) {
  Block b(bpp, 256, 256);
  for (int y = 0; y < 256; ++y) {
    for (int x = 0; x < 256; ++x) {
      uint8_t* p = b.at(x, y);
      uint8_t c[3] = {d, uint8_t(255 - d), uint8_t(d ^ x)};
      if (bpp == 4) {
        std::memcpy(p, c, 3);
        p[3] = uint8_t(y);
      } else if (bpp == 3) {
        // A 24-bit destination has no alpha to sweep, so the row goes into the third channel, and
        // each source alpha meets all 256 values there.
        c[2] = uint8_t(y);
        std::memcpy(p, c, 3);
      } else {
        p[0] = uint8_t((c[1] & 0xF0) | (c[0] >> 4));
        p[1] = uint8_t((y & 15) << 4 | (c[2] >> 4));
      }
    }
  }
  return b;
}

constexpr uint8_t kColours[] = {0, 1, 128, 255};
// Opacity 1 is an edge of T: source alpha 255 gives 256 * 1 >> 8 = 1, while 254 and below give 0.
constexpr uint32_t kOpacities[] = {255, 128, 1, 0};

// Ties a pair of depths to its formula. The signature includes the opacity even where the formula
// ignores it, so all six fit one table.
struct AlphaPair {
  uint32_t dest_bpp, source_bpp;
  void (*ref)(uint8_t*, const uint8_t*, int64_t);
};

TEST(CompositeKernels, AlphaPairsMatchTheirFormulaOverFullSweeps) {
  const AlphaPair pairs[] = {{4, 4, Ref32Over32},   {3, 4, Ref32Over24},   {2, 4, Ref32Over4444},
                             {4, 2, Ref4444Over32}, {3, 2, Ref4444Over24}, {2, 2, Ref4444Over4444}};
  for (const AlphaPair& pair : pairs) {
    for (uint8_t s : kColours) {
      const Block source = SweepSource(pair.source_bpp, s);
      for (uint8_t d : kColours) {
        Block dest = SweepDest(pair.dest_bpp, d);
        for (uint32_t o : kOpacities) {
          SCOPED_TRACE(testing::Message()
                       << pair.dest_bpp << "<-" << pair.source_bpp << " s=" << int(s) << " d=" << int(d) << " o=" << o);
          qnBlitRequest q = WholeRequest(dest, source);
          q.opacity = o;
          ExpectMatchesReference(dest, source, q, [&](uint8_t* dp, const uint8_t* sp) { pair.ref(dp, sp, o); });
          // A fatal failure leaves only the helper, so the test has to return by itself or go on
          // through the remaining combinations.
          if (HasFatalFailure()) return;
        }
      }
    }
  }
}

TEST(CompositeKernels, BlendModesMatchTheirFormulaOverFullSweeps) {
  for (uint32_t mode = 1; mode <= 5; ++mode) {
    for (uint32_t dest_bpp : {4u, 3u}) {
      for (uint8_t s : kColours) {
        const Block source = SweepSource(4, s);
        for (uint8_t d : kColours) {
          Block dest = SweepDest(dest_bpp, d);
          for (uint32_t o : {255u, 128u}) {
            SCOPED_TRACE(testing::Message() << "mode " << mode << " dest " << dest_bpp << " s=" << int(s)
                                            << " d=" << int(d) << " o=" << o);
            qnBlitRequest q = WholeRequest(dest, source);
            q.opacity = o;
            q.blend_mode = mode;
            ExpectMatchesReference(dest, source, q, ModeReference(dest_bpp, o, mode));
            if (HasFatalFailure()) return;
          }
        }
      }
    }
  }
}

TEST(CompositeKernels, RandomPixelsMatchForEveryPairAndMode) {
  for (uint32_t seed = 1; seed <= 4; ++seed) {
    for (uint32_t o : {255u, 200u, 77u}) {
      const AlphaPair pairs[] = {{4, 4, Ref32Over32},   {3, 4, Ref32Over24},   {2, 4, Ref32Over4444},
                                 {4, 2, Ref4444Over32}, {3, 2, Ref4444Over24}, {2, 2, Ref4444Over4444}};
      for (const AlphaPair& pair : pairs) {
        // Rows of 61 pixels are no multiple of 2, 4 or 8, so a kernel that works in groups would
        // have pixels left over at the row end.
        Block source(pair.source_bpp, 61, 37), dest(pair.dest_bpp, 61, 37);
        FillPattern(source, seed);
        FillPattern(dest, seed + 100);
        qnBlitRequest q = WholeRequest(dest, source);
        q.opacity = o;
        ExpectMatchesReference(dest, source, q, [&](uint8_t* dp, const uint8_t* sp) { pair.ref(dp, sp, o); });
      }
      for (uint32_t mode = 1; mode <= 5; ++mode) {
        for (uint32_t dest_bpp : {4u, 3u}) {
          Block source(4, 61, 37), dest(dest_bpp, 61, 37);
          FillPattern(source, seed * 3);
          FillPattern(dest, seed * 5);
          qnBlitRequest q = WholeRequest(dest, source);
          q.opacity = o;
          q.blend_mode = mode;
          ExpectMatchesReference(dest, source, q, ModeReference(dest_bpp, o, mode));
        }
      }
    }
  }
}

TEST(CompositeKernels, MaskMultipliesTheDestinationAlphaByOneSourceByte) {
  for (uint32_t source_bpp : {4u, 3u}) {
    for (uint32_t channel = 1; channel <= 4; ++channel) {
      Block source(source_bpp, 256, 256), dest(4, 256, 256);
      for (int y = 0; y < 256; ++y) {
        for (int x = 0; x < 256; ++x) {
          // The chosen byte carries the column number and the others hold 99, so reading the wrong
          // byte gives a wrong alpha.
          for (uint32_t c = 0; c < source_bpp; ++c)
            source.at(x, y)[c] = uint8_t(c == std::min(channel - 1, source_bpp - 1) ? x : 99);
          uint8_t* d = dest.at(x, y);
          d[0] = 10, d[1] = 20, d[2] = 30, d[3] = uint8_t(y);
        }
      }
      // Channel 4 of a three-byte source falls back to its last byte, index 2.
      uint32_t byte = std::min(channel - 1, source_bpp == 3 ? 2u : 3u);
      // Adding and subtracting 1 keeps both ends exact: a source byte of 255 gives (256 * (d + 1)
      // - 1) >> 8 = d, and a source byte of 0 gives 0.
      RefFn ref = [byte](uint8_t* d, const uint8_t* s) { d[3] = uint8_t(((s[byte] + 1) * (d[3] + 1) - 1) >> 8); };
      qnBlitRequest q = WholeRequest(dest, source);
      q.mask_channel = channel;
      ExpectMatchesReference(dest, source, q, ref);
      // With a mask channel set, BlitCopy has to give the same result as BlitBlend.
      ExpectMatchesReference(dest, source, q, ref, /*copy=*/true);
    }
  }
}

TEST(CompositeKernels, EdgeCasesOfTheRules) {
  // Opacity 255 and source alpha 255 replace a 32-bit destination exactly.
  Block source(4, 1, 1), dest(4, 1, 1);
  const uint8_t s[4] = {1, 2, 3, 255}, d[4] = {200, 100, 50, 77};
  std::memcpy(source.at(0, 0), s, 4);
  std::memcpy(dest.at(0, 0), d, 4);
  qnBlitRequest q = WholeRequest(dest, source);
  ASSERT_EQ(BlitBlend(q), 1);
  EXPECT_EQ(0, std::memcmp(dest.at(0, 0), s, 4));
  // Opacity 0 changes nothing on 32- and 24-bit destinations.
  for (uint32_t dest_bpp : {4u, 3u}) {
    Block target(dest_bpp, 1, 1, 0x5A);
    qnBlitRequest none = WholeRequest(target, source);
    none.opacity = 0;
    ASSERT_EQ(BlitBlend(none), 1);
    EXPECT_EQ(target.at(0, 0)[0], 0x5A);
  }
  // Onto a transparent destination the source comes with its stored alpha.
  const uint8_t half[4] = {9, 8, 7, 100};
  std::memcpy(source.at(0, 0), half, 4);
  std::memset(dest.at(0, 0), 0, 4);
  // The scaled alpha is 101 * 128 >> 8 = 50, not 0, so the copy for a transparent destination
  // applies, and the stored alpha of 100 is expected instead of 50.
  q.opacity = 128;
  ASSERT_EQ(BlitBlend(q), 1);
  EXPECT_EQ(0, std::memcmp(dest.at(0, 0), half, 4));
  // Onto 24 bits: multiply by white and add black leave the destination as it was.
  for (auto [mode, colour] : {std::pair{2u, uint8_t(255)}, std::pair{1u, uint8_t(0)}}) {
    Block src(4, 1, 1, colour), dst(3, 1, 1);
    // The fill value went into the alpha byte as well. For black that would be alpha 0, which
    // leaves the destination alone and would make the case pass without testing the mode.
    src.at(0, 0)[3] = 255;
    dst.at(0, 0)[0] = 12, dst.at(0, 0)[1] = 130, dst.at(0, 0)[2] = 250;
    qnBlitRequest m = WholeRequest(dst, src);
    m.blend_mode = mode;
    ASSERT_EQ(BlitBlend(m), 1);
    EXPECT_EQ(dst.at(0, 0)[0], 12);
    EXPECT_EQ(dst.at(0, 0)[1], 130);
    EXPECT_EQ(dst.at(0, 0)[2], 250);
  }
  // 4444 over 4444 with both alphas 15 gives alpha 15.
  Block s16(2, 1, 1), d16(2, 1, 1);
  s16.at(0, 0)[1] = 0xF3;
  d16.at(0, 0)[1] = 0xF9;
  qnBlitRequest q16 = WholeRequest(d16, s16);
  ASSERT_EQ(BlitBlend(q16), 1);
  // The sum 255 + 255 - 254 = 256 has to be limited to 255 first; 256 >> 4 is 16, whose set bit
  // would be lost from the byte and leave alpha 0.
  EXPECT_EQ(d16.at(0, 0)[1] >> 4, 15);
}

TEST(CompositeKernels, HalfOpacityOnto4444KeepsEveryChannelInItsNibble) {
  // White at full alpha over clear black at opacity 128: the scaled divisor
  // would give 509 and carry into the alpha nibble.
  Block source(4, 1, 1, 255), dest(2, 1, 1, 0);
  qnBlitRequest q = WholeRequest(dest, source);
  q.opacity = 128;
  ASSERT_EQ(BlitBlend(q), 1);
  EXPECT_EQ(dest.at(0, 0)[0], 0xFF);  // G and B saturate at 15
  EXPECT_EQ(dest.at(0, 0)[1], 0x8F);  // R 15, alpha nibble t[255] >> 4 = 8
}

TEST(CompositeKernels, RefusesUnsupportedPairsAndUnknownModes) {
  Block s4(4, 2, 2), s3(3, 2, 2), s2(2, 2, 2), d4(4, 2, 2), d3(3, 2, 2), d2(2, 2, 2);
  struct Case {
    Block* dest;
    Block* source;
    uint32_t mode, mask;
  };
  const Case refused[] = {
      {&d2, &s4, 1, 0},                    // blend modes only onto 24 and 32 bits
      {&d4, &s3, 2, 0},                    // blend modes only from 32 bits
      {&d4, &s2, 3, 0}, {&d4, &s4, 6, 0},  // mode above 5
      {&d3, &s4, 0, 1},                    // masks only onto 32 bits
      {&d4, &s2, 0, 1}, {&d4, &s4, 0, 5},  // mask channel above 4
  };
  for (const Case& c : refused) {
    // A fresh request for each case keeps the mode and mask of the case before from carrying over.
    qnBlitRequest q = WholeRequest(*c.dest, *c.source);
    q.blend_mode = c.mode;
    q.mask_channel = c.mask;
    EXPECT_EQ(BlitBlend(q), 0) << c.dest->bpp << "<-" << c.source->bpp << " mode " << c.mode << " mask " << c.mask;
  }
  // No kernel pair has five bytes per pixel, so both entry points must return 0.
  Block bad(5, 2, 2);
  qnBlitRequest q = WholeRequest(d4, bad);
  EXPECT_EQ(BlitBlend(q), 0);
  EXPECT_EQ(BlitCopy(q), 0);
}

}  // namespace
