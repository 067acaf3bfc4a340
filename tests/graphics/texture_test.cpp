// The texture wrapper: depth choice by what the device offers, power-of-two
// sizes, locks of a rectangle or of the whole texture, and its refusals.
#include <gtest/gtest.h>

#include "tests/graphics/texture_test_util.h"

namespace {

using TextureTest = texturetest::TextureDeviceTest;
using texturetest::ReadTexel;

// Each case opens a fresh device whose format filter accepts only what its kind names, so the
// depth of the result shows the fallback. A refusal must leave the wrapper with a null texture and
// a size of 0 x 0.
TEST_F(TextureTest, TextureCreationRoundsSidesAndChoosesTheDepth) {
  struct Case {
    int bits;
    uint32_t w, h;
    int kind;  // what the device accepts: 1 A8R8G8B8, 2 only A4R4G4B4, 0 neither
    bool made;
    int bits_out;
    uint32_t w_out, h_out;
  };
  // 300 x 100 rounds up to 512 x 128, while 256 and 1 are powers of two already and stay. A 32-bit
  // request drops to 16 bits when only A4R4G4B4 is accepted; a 16-bit request is made even with
  // kind 0.
  const Case cases[] = {
      {32, 300, 100, 1, true, 32, 512, 128}, {32, 256, 256, 1, true, 32, 256, 256}, {16, 300, 1, 1, true, 16, 512, 1},
      {32, 64, 64, 2, true, 16, 64, 64},     {16, 64, 64, 0, true, 16, 64, 64},     {32, 64, 64, 0, false, 0, 0, 0},
      {24, 64, 64, 1, false, 0, 0, 0},       {32, 0, 64, 1, false, 0, 0, 0},        {32, 64, 0, 1, false, 0, 0, 0},
      {32, 16384, 16, 1, false, 0, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.bits << " bits " << c.w << " x " << c.h << " kind " << c.kind);
    device.reset();
    OpenDevice([kind = c.kind](uint32_t usage, uint32_t, uint32_t f) {
      if (usage != 0) return true;  // render targets and depth buffers: as usual
      return (kind == 1 && f == pf::Fmt::A8R8G8B8) || (kind >= 1 && f == pf::Fmt::A4R4G4B4);
    });
    qnTexture t;
    pf::Texture8* made = t.Create(c.bits, c.w, c.h);
    EXPECT_EQ(made != nullptr, c.made);
    EXPECT_EQ(t.GetTexture(), made);
    // The 99s show that GetSize writes both sides after a refusal too.
    uint32_t w = 99, h = 99;
    t.GetSize(&w, &h);
    EXPECT_EQ(w, c.w_out);
    EXPECT_EQ(h, c.h_out);
    if (!made) continue;
    EXPECT_EQ(t.GetBitsPerPixel(), c.bits_out);
    EXPECT_EQ(t.RowBytes(), c.w_out * uint32_t(c.bits_out / 8));
    uint32_t format = 0;
    ASSERT_EQ(GetTextureLevelDesc(made, nullptr, nullptr, &format), 1);
    EXPECT_EQ(format, c.bits_out == 32 ? pf::Fmt::A8R8G8B8 : pf::Fmt::A4R4G4B4);
    EXPECT_EQ(made->Pool(), pf::Pool::Managed);
  }
}

TEST_F(TextureTest, TextureLocksARectangleOrTheWholeTexture) {
  qnTexture t;
  ASSERT_NE(t.Create(32, 64, 32), nullptr);
  qnTextureLock whole;  // width 0: everything
  ASSERT_EQ(t.Lock(&whole), 1);
  EXPECT_GE(whole.pitch, 64 * 4);
  for (uint32_t y = 0; y < 32; ++y)
    for (uint32_t x = 0; x < 64; ++x) {
      // As x stays below 1000, each texel gets its own number, up to 31063 at (63, 31).
      uint32_t v = y * 1000 + x;
      std::memcpy(whole.pixels + y * whole.pitch + x * 4, &v, 4);
    }
  EXPECT_EQ(t.Unlock(), 1);

  qnTextureLock part;
  part.x = 10;
  part.y = 20;
  // 10 + 54 = 64 and 20 + 12 = 32, so the rectangle ends exactly on the right and bottom edges,
  // the furthest a lock may reach.
  part.width = 54;
  part.height = 12;
  ASSERT_EQ(t.Lock(&part), 1);
  uint32_t first = 0;
  std::memcpy(&first, part.pixels, 4);
  EXPECT_EQ(first, 20u * 1000 + 10);
  EXPECT_EQ(part.pitch, whole.pitch);
  t.Unlock();
  EXPECT_EQ(ReadTexel(t, 63, 31), 31u * 1000 + 63);

  // Rectangles reaching past the texture, by a pixel or by wrapping 32 bits, are refused.
  const qnTextureLock bad[] = {{0, 0, 65, 1, 0, nullptr},
                               {10, 31, 1, 2, 0, nullptr},
                               {0xFFFFFFF0u, 0, 0x20, 1, 0, nullptr},
                               {0, 1, 1, 0xFFFFFFFFu, 0, nullptr}};
  // Lock writes to the structure it is given, hence a copy of each const entry. In 32 bits
  // 0xFFFFFFF0 + 0x20 wraps to 0x10, which would pass a plain check of the sum against 64.
  for (qnTextureLock b : bad) {
    EXPECT_EQ(t.Lock(&b), 0) << b.x << "," << b.y << " " << b.width << "x" << b.height;
    EXPECT_EQ(b.pixels, nullptr);
  }
  // A refused lock leaves the texture unlocked.
  qnTextureLock again;
  EXPECT_EQ(t.Lock(&again), 1);
  t.Unlock();
}

TEST_F(TextureTest, ARecreatedTextureIsClearedAndAWrapperWithoutOneRefusesEverything) {
  qnTexture t;
  ASSERT_NE(t.Create(16, 8, 8), nullptr);
  qnTextureLock whole;
  ASSERT_EQ(t.Lock(&whole), 1);
  // The pitch counts bytes per row, so this fills all 8 rows with any padding, and each 16-bit
  // texel reads 0xABAB.
  std::memset(whole.pixels, 0xAB, size_t(whole.pitch) * 8);
  t.Unlock();
  EXPECT_EQ(ReadTexel(t, 7, 7), 0xABABu);
  // Create on a wrapper that already holds a texture replaces it; the old 0xAB bytes must not show
  // through.
  ASSERT_NE(t.Create(32, 8, 8), nullptr);
  for (uint32_t y = 0; y < 8; ++y)
    for (uint32_t x = 0; x < 8; ++x) EXPECT_EQ(ReadTexel(t, x, y), 0u);

  t.Release();
  EXPECT_EQ(t.GetTexture(), nullptr);
  qnTextureLock lock;
  EXPECT_EQ(t.Lock(&lock), 0);
  EXPECT_EQ(t.Unlock(), 0);
  t.Clear();  // nothing to clear, nothing happens
  uint32_t w = 1, h = 1;
  t.GetSize(&w, &h);
  EXPECT_EQ(w + h, 0u);

  // Without a device nothing is made.
  device.reset();
  qnTexture orphan;
  EXPECT_EQ(orphan.Create(32, 8, 8), nullptr);
}

}  // namespace
