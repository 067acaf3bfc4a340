// Surface converters and the device's texture conversion: the pixel values
// of each converter, which pairs the table offers, the common part of
// different sizes and a failed lock.
#include <gtest/gtest.h>

#include <vector>

#include "graphics/texture_convert.h"
#include "platform/gfx/pixel_format.h"
#include "tests/graphics/texture_test_util.h"

namespace {

using texturetest::TextureDeviceTest;

constexpr uint32_t kFormats[6] = {pf::Fmt::A8R8G8B8, pf::Fmt::X8R8G8B8, pf::Fmt::A4R4G4B4,
                                  pf::Fmt::X1R5G5B5, pf::Fmt::A1R5G5B5, pf::Fmt::R5G6B5};

class TextureConvertTest : public TextureDeviceTest {
 protected:
  pf::Texture8* Make(uint32_t format, uint32_t w, uint32_t h, const std::vector<uint32_t>& pixels) {
    pf::Texture8* t = device->CreateTexture(format, 2, &w, &h);
    if (!t) return nullptr;
    uint32_t bpp = pf::FormatBytesPerPixel(format);
    int32_t pitch = 0;
    uint8_t* p = LockTexture(t, nullptr, &pitch);
    for (size_t i = 0; i < pixels.size() && i < size_t(w) * h; ++i)
      std::memcpy(p + (i / w) * pitch + (i % w) * bpp, &pixels[i], bpp);
    UnlockTexture(t);
    return t;
  }
  std::vector<uint32_t> Read(pf::Texture8* t) {
    uint32_t w = 0, h = 0, format = 0;
    GetTextureLevelDesc(t, &w, &h, &format);
    uint32_t bpp = pf::FormatBytesPerPixel(format);
    std::vector<uint32_t> out(size_t(w) * h, 0);
    int32_t pitch = 0;
    uint8_t* p = LockTexture(t, nullptr, &pitch);
    for (size_t i = 0; i < out.size(); ++i) std::memcpy(&out[i], p + (i / w) * pitch + (i % w) * bpp, bpp);
    UnlockTexture(t);
    return out;
  }
};

TEST_F(TextureConvertTest, ConvertersProduceTheDocumentedPixels) {
  struct Case {
    uint32_t from, to;
    std::vector<uint32_t> in, out;
  };
  const Case cases[] = {
      // The alpha byte dropped to 0, or set to 0xFF; colour bytes untouched.
      {pf::Fmt::A8R8G8B8, pf::Fmt::X8R8G8B8, {0x80123456, 0xFFFFFFFF}, {0x00123456, 0x00FFFFFF}},
      {pf::Fmt::X8R8G8B8, pf::Fmt::A8R8G8B8, {0x00123456, 0x7F000000}, {0xFF123456, 0xFF000000}},
      // 565: R 10110, G 101101, B 01101 keeps the top four bits of each -> R 1011, G 1011, B 0110.
      {pf::Fmt::R5G6B5, pf::Fmt::A4R4G4B4, {0xB5AD, 0xFFFF, 0x0000, 0x0001}, {0xFBB6, 0xFFFF, 0xF000, 0xF000}},
      // 1555: alpha 0 still becomes opaque; R 10110, G 01101, B 11011 -> B, 6, D.
      {pf::Fmt::A1R5G5B5, pf::Fmt::A4R4G4B4, {0x59BB, 0x7FFF, 0x8000, 0x0421}, {0xFB6D, 0xFFFF, 0xF000, 0xF000}},
      {pf::Fmt::X1R5G5B5, pf::Fmt::A4R4G4B4, {0x59BB, 0xD9BB}, {0xFB6D, 0xFB6D}},
      // The same format copies every bit.
      {pf::Fmt::A4R4G4B4, pf::Fmt::A4R4G4B4, {0x1234, 0xFEDC}, {0x1234, 0xFEDC}},
      {pf::Fmt::A8R8G8B8, pf::Fmt::A8R8G8B8, {0x01020304, 0x80FF00FF}, {0x01020304, 0x80FF00FF}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.from << " -> " << c.to);
    pf::Texture8* source = Make(c.from, 2, 2, c.in);
    ASSERT_NE(source, nullptr);
    pf::Texture8* made = device->ConvertTexture(c.to, source);
    ASSERT_NE(made, nullptr);
    uint32_t w = 0, h = 0, format = 0;
    GetTextureLevelDesc(made, &w, &h, &format);
    EXPECT_EQ(format, c.to);
    EXPECT_EQ(w, 2u);
    EXPECT_EQ(h, 2u);
    std::vector<uint32_t> got = Read(made);
    got.resize(c.out.size());
    EXPECT_EQ(got, c.out);
    EXPECT_EQ(made->Pool(), pf::Pool::Managed);
    made->Release();
    source->Release();
  }
}

TEST_F(TextureConvertTest, ConversionIsOfferedExactlyWhereTheTableHasAConverter) {
  for (int row = 0; row < 6; ++row) {
    pf::Texture8* source = Make(kFormats[row], 4, 4, {});
    ASSERT_NE(source, nullptr);
    for (int column = 0; column < 6; ++column) {
      SCOPED_TRACE(testing::Message() << kFormats[row] << " -> " << kFormats[column]);
      EXPECT_EQ(SurfaceConverterIndex(kFormats[row]), row);
      pf::Texture8* made = device->ConvertTexture(kFormats[column], source);
      bool offered = qnSurfaceConverterTable[row][column] != nullptr;
      // The same format, the 32-bit alpha pair and every 16-bit format into A4R4G4B4.
      bool expected = row == column || (row < 2 && column < 2) || (row >= 3 && column == 2);
      EXPECT_EQ(offered, expected);
      EXPECT_EQ(made != nullptr, expected);
      if (made) made->Release();
    }
    // Formats outside the table, and no source at all.
    EXPECT_EQ(device->ConvertTexture(pf::Fmt::D16, source), nullptr);
    EXPECT_EQ(device->ConvertTexture(0, source), nullptr);
    source->Release();
  }
  EXPECT_EQ(device->ConvertTexture(pf::Fmt::A8R8G8B8, nullptr), nullptr);
  EXPECT_EQ(SurfaceConverterIndex(pf::Fmt::D32), -1);
}

TEST_F(TextureConvertTest, ConvertersWorkOnTheCommonPartAndFailCleanlyOnALockedSurface) {
  pf::Texture8* source = Make(pf::Fmt::R5G6B5, 4, 2, std::vector<uint32_t>(8, 0xFFFF));
  pf::Texture8* dest = Make(pf::Fmt::A4R4G4B4, 2, 4, std::vector<uint32_t>(8, 0x1111));
  ASSERT_TRUE(source && dest);
  pf::Surface8* s = source->Level0();
  pf::Surface8* d = dest->Level0();
  ASSERT_EQ(Convert565To4444(device.get(), s, d), 1);
  // Only the 2 x 2 common part changed.
  EXPECT_EQ(Read(dest), (std::vector<uint32_t>{0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0x1111, 0x1111, 0x1111, 0x1111}));

  // A destination that cannot be locked: 0, and the source is not left locked.
  pf::LockedRect held{};
  ASSERT_TRUE(pf::Succeeded(d->LockRect(&held, nullptr, 0)));
  EXPECT_EQ(Convert565To4444(device.get(), s, d), 0);
  EXPECT_FALSE(s->IsLocked());
  d->UnlockRect();
  // A source that cannot be locked.
  ASSERT_TRUE(pf::Succeeded(s->LockRect(&held, nullptr, 0)));
  EXPECT_EQ(Convert565To4444(device.get(), s, d), 0);
  EXPECT_FALSE(d->IsLocked());
  s->UnlockRect();
  // The copy of the same format fails without a device and with a missing surface.
  EXPECT_EQ(CopySurfaceSameFormat(nullptr, s, s), 0);
  EXPECT_EQ(CopySurfaceSameFormat(device.get(), s, nullptr), 0);
  EXPECT_EQ(ConvertArgbToXrgb(device.get(), nullptr, d), 0);
  source->Release();
  dest->Release();
}

}  // namespace
