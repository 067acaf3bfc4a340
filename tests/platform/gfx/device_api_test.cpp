// The software device's resource, state and reset rules.
#include <gtest/gtest.h>

#include "platform/gfx/pixel_format.h"
#include "tests/platform/gfx/device_fixture.h"

namespace {

using qvrtest::DeviceTest;
using qvrtest::Ref;

// Drives the device through its public calls and checks both the returned codes and what can be
// read back: states, surface memory, widened texels, free texture memory and target pixels. Each
// device test calls Open first, which creates the window and the device. The pixel format tests
// need no device; they tie DecodeRow to DecodePixel, which then serves as the reference for the
// texels that surfaces hand out. References are released by hand or through Ref, and the moment
// matters where a held resource changes what Reset answers.
TEST(PixelFormat, SixteenBitFormatsWidenToFullIntensity) {
  struct Case {
    uint32_t format;
    uint16_t pixel;
    uint32_t argb;
  };
  // Widening repeats the top bits of a field in the low ones, so full stays full. In 0x8410 red is
  // 16, giving 128 + 4 = 0x84, and green is 32, giving 128 + 2 = 0x82. A one-bit alpha becomes 0
  // or 255, and X1R5G5B5 is opaque although its top bit is clear.
  const Case cases[] = {
      {pf::Fmt::A4R4G4B4, 0xF8C1, 0xFF88CC11}, {pf::Fmt::A4R4G4B4, 0x0000, 0x00000000},
      {pf::Fmt::R5G6B5, 0xFFFF, 0xFFFFFFFF},   {pf::Fmt::R5G6B5, 0x8410, 0xFF848284},
      {pf::Fmt::A1R5G5B5, 0x7C1F, 0x00FF00FF}, {pf::Fmt::A1R5G5B5, 0x8000, 0xFF000000},
      {pf::Fmt::X1R5G5B5, 0x03E0, 0xFF00FF00},
  };
  for (const Case& c : cases) {
    uint8_t bytes[2];
    std::memcpy(bytes, &c.pixel, 2);
    EXPECT_EQ(pf::DecodePixel(c.format, bytes), c.argb) << c.format << " " << std::hex << c.pixel;
    uint32_t row;
    // A row of one pixel has to agree with the single-pixel decoder.
    pf::DecodeRow(c.format, bytes, &row, 1);
    EXPECT_EQ(row, c.argb);
  }
}

TEST_F(DeviceTest, StatesKeepTheirValuesUntilAReset) {
  Open(16, 16);
  // Defaults the engine relies on.
  uint32_t v = 0;
  dev->GetRenderState(pf::Rs::ZWriteEnable, &v);
  EXPECT_EQ(v, 1u);
  dev->GetRenderState(pf::Rs::ColorWriteEnable, &v);
  EXPECT_EQ(v, 0xFu);
  // Each stage starts with its own number as coordinate set, so stage 3 is read here; stage 0
  // could not be told from a plain zero.
  dev->GetTextureStageState(3, pf::Tss::TexCoordIndex, &v);
  EXPECT_EQ(v, 3u);
  dev->GetTextureStageState(1, pf::Tss::ColorOp, &v);
  EXPECT_EQ(v, pf::TexOp::Disable);
  // Nothing the device does on its own changes a state.
  dev->SetRenderState(pf::Rs::EdgeAntialias, 1);
  dev->SetTextureStageState(0, pf::Tss::AddressU, pf::Address::Mirror);
  dev->BeginScene();
  ClearTo(0xFF000000);
  Quad(0, 0, 4, 4, 0xFFFFFFFF);
  dev->EndScene();
  ASSERT_EQ(dev->Present(nullptr, nullptr, nullptr, nullptr), pf::Hr::Ok);
  dev->GetRenderState(pf::Rs::EdgeAntialias, &v);
  EXPECT_EQ(v, 1u);
  dev->GetTextureStageState(0, pf::Tss::AddressU, &v);
  EXPECT_EQ(v, pf::Address::Mirror);
  // Count is one past the last render state, and stage 8 is likewise one past the last stage.
  EXPECT_EQ(dev->SetRenderState(pf::Rs::Count, 1), pf::Hr::InvalidCall);
  EXPECT_EQ(dev->SetTextureStageState(8, pf::Tss::ColorOp, 1), pf::Hr::InvalidCall);
  // A reset returns them to their defaults.
  pf::PresentParameters pp{};
  pp.BackBufferFormat = pf::Fmt::X8R8G8B8;
  pp.SwapEffect = pf::SwapEffect::Copy;
  pp.Windowed = 1;
  ASSERT_EQ(dev->Reset(&pp), pf::Hr::Ok);
  dev->GetRenderState(pf::Rs::EdgeAntialias, &v);
  EXPECT_EQ(v, 0u);
}

TEST_F(DeviceTest, ResetIsRefusedWhileDefaultPoolResourcesAreHeld) {
  Open(16, 16);
  pf::Texture8* rt = nullptr;
  ASSERT_EQ(dev->CreateTexture(16, 16, 1, pf::Usage::RenderTarget, pf::Fmt::A8R8G8B8, pf::Pool::Default, &rt),
            pf::Hr::Ok);
  pf::Texture8* managed = nullptr;
  ASSERT_EQ(dev->CreateTexture(16, 16, 1, 0, pf::Fmt::A4R4G4B4, pf::Pool::Managed, &managed), pf::Hr::Ok);
  pf::Surface8* level = nullptr;
  rt->GetSurfaceLevel(0, &level);
  // Once the test drops its own references below, this binding is what still refers to the render
  // target.
  dev->SetRenderTarget(level, nullptr);
  dev->SetTexture(0, managed);
  pf::PresentParameters pp{};
  pp.BackBufferFormat = pf::Fmt::X8R8G8B8;
  pp.SwapEffect = pf::SwapEffect::Copy;
  pp.Windowed = 1;
  // The test still holds the texture and its level, both in the default pool, so the reset has to
  // fail here.
  EXPECT_EQ(dev->Reset(&pp), pf::Hr::InvalidCall);
  level->Release();
  rt->Release();
  // The device's own bindings do not hold a reset back; managed textures survive it.
  EXPECT_EQ(dev->Reset(&pp), pf::Hr::Ok);
  pf::SurfaceDesc d{};
  EXPECT_EQ(managed->GetLevelDesc(0, &d), pf::Hr::Ok);
  EXPECT_EQ(d.Format, pf::Fmt::A4R4G4B4);
  managed->Release();
}

TEST_F(DeviceTest, CopyRectsRules) {
  Open(16, 16);
  Ref<pf::Surface8> a, b, c;
  ASSERT_EQ(dev->CreateImageSurface(8, 8, pf::Fmt::A4R4G4B4, a.out()), pf::Hr::Ok);
  ASSERT_EQ(dev->CreateImageSurface(8, 8, pf::Fmt::A4R4G4B4, b.out()), pf::Hr::Ok);
  ASSERT_EQ(dev->CreateImageSurface(8, 8, pf::Fmt::A8R8G8B8, c.out()), pf::Hr::Ok);
  pf::LockedRect lr{};
  ASSERT_EQ(a->LockRect(&lr, nullptr, 0), pf::Hr::Ok);
  // Each pixel carries its own index under a full alpha nibble, so a copied value tells where it
  // came from. Indexing straight through relies on rows of 8 pixels without padding.
  for (int i = 0; i < 64; ++i) static_cast<uint16_t*>(lr.Bits)[i] = static_cast<uint16_t>(0xF000 | i);
  a->UnlockRect();
  // Another format is refused, and so is a rectangle outside either surface.
  EXPECT_EQ(dev->CopyRects(a.p, nullptr, 0, c.p, nullptr), pf::Hr::InvalidCall);
  // The right edge of 10 lies past the width of 8.
  pf::RECT r{4, 4, 10, 6};
  EXPECT_EQ(dev->CopyRects(a.p, &r, 1, b.p, nullptr), pf::Hr::InvalidCall);
  // Right and bottom are exclusive, so this is 4 x 2 pixels. Source (2, 3) goes to (0, 6) and
  // source (5, 4) to (3, 7), the two corners checked below.
  pf::RECT ok{2, 3, 6, 5};
  pf::POINT at{0, 6};
  ASSERT_EQ(dev->CopyRects(a.p, &ok, 1, b.p, &at), pf::Hr::Ok);
  // The source rectangle fits, but at x = 6 its 4 columns would end at 10 in the destination.
  pf::POINT off{6, 6};
  EXPECT_EQ(dev->CopyRects(a.p, &ok, 1, b.p, &off), pf::Hr::InvalidCall);
  ASSERT_EQ(b->LockRect(&lr, nullptr, pf::Lock::ReadOnly), pf::Hr::Ok);
  EXPECT_EQ(static_cast<uint16_t*>(lr.Bits)[6 * 8 + 0], 0xF000 | (3 * 8 + 2));
  EXPECT_EQ(static_cast<uint16_t*>(lr.Bits)[7 * 8 + 3], 0xF000 | (4 * 8 + 5));
  // A locked surface cannot take part.
  EXPECT_EQ(dev->CopyRects(a.p, nullptr, 0, b.p, nullptr), pf::Hr::InvalidCall);
  b->UnlockRect();
  // The sampled copy of the 16-bit surface follows the copy.
  EXPECT_EQ(b->Texels().texels[6 * 8], pf::DecodePixel(pf::Fmt::A4R4G4B4, b->Data() + 6 * 16));
}

TEST(PixelFormat, WideRowsOfTheTileFormatWidenLikeSinglePixels) {
  // Rows long and short, so the eight-at-a-time part and the rest both run.
  std::vector<uint8_t> bytes(2 * 45);
  // The factor 37 is odd, so no two of the 90 bytes are equal and a pixel taken from the wrong
  // place shows.
  for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<uint8_t>(i * 37 + 11);
  for (int count = 0; count <= 45; ++count) {
    // One extra element keeps a marker behind the row, which reveals a write past count; it also
    // gives a count of 0 something to check.
    std::vector<uint32_t> row(static_cast<size_t>(count) + 1, 0x12345678u);
    pf::DecodeRow(pf::Fmt::A4R4G4B4, bytes.data(), row.data(), count);
    for (int i = 0; i < count; ++i)
      ASSERT_EQ(row[static_cast<size_t>(i)], pf::DecodePixel(pf::Fmt::A4R4G4B4, &bytes[2 * static_cast<size_t>(i)]))
          << count << " " << i;
    EXPECT_EQ(row[static_cast<size_t>(count)], 0x12345678u);
  }
}

TEST_F(DeviceTest, UnlockWidensOnlyTheLockedRectangleOfASixteenBitTexture) {
  Open(16, 16);
  // Sizes that are not multiples of eight, so that row ends and the 26 columns of the partial lock
  // do not fall on even blocks.
  constexpr int kW = 37, kH = 19;
  Ref<pf::Texture8> t;
  ASSERT_EQ(dev->CreateTexture(kW, kH, 1, 0, pf::Fmt::A4R4G4B4, pf::Pool::Managed, t.out()), pf::Hr::Ok);
  pf::Surface8* level = t->Level0();
  // Writes through the surface's own rows and not through the locked pointer, so it reaches texels
  // outside a partial lock as well. The two seeds used differ in all four nibbles (0x1111 ^ 0xBEEF
  // = 0xAFFE), so each channel of each texel changes between the fills.
  auto fill = [&](uint16_t seed) {
    for (int y = 0; y < kH; ++y)
      for (int x = 0; x < kW; ++x) {
        uint16_t v = static_cast<uint16_t>((x * 2654435761u + y * 40503u) >> 7 ^ seed);
        std::memcpy(level->Row(static_cast<uint32_t>(y)) + 2 * x, &v, 2);
      }
  };
  pf::LockedRect lr{};
  ASSERT_EQ(t->LockRect(0, &lr, nullptr, 0), pf::Hr::Ok);
  fill(0x1111);
  ASSERT_EQ(t->UnlockRect(0), pf::Hr::Ok);
  // Keeps the first fill for comparison; the copy and its indexing below count on rows packed at
  // kW * 2 bytes.
  std::vector<uint8_t> first(level->Data(), level->Data() + kW * kH * 2);
  // A partial lock; every texel changes in memory, but only the locked ones
  // count as written.
  pf::RECT part{5, 3, 31, 14};
  ASSERT_EQ(t->LockRect(0, &lr, &part, 0), pf::Hr::Ok);
  fill(0xBEEF);
  ASSERT_EQ(t->UnlockRect(0), pf::Hr::Ok);
  pf::TexelSource texels = level->Texels();
  for (int y = 0; y < kH; ++y) {
    for (int x = 0; x < kW; ++x) {
      bool inside = x >= part.left && x < part.right && y >= part.top && y < part.bottom;
      // Outside the rectangle the texels must still show the first fill, though the memory beneath
      // already holds the second.
      const uint8_t* want = inside ? level->Row(static_cast<uint32_t>(y)) + 2 * x : &first[(y * kW + x) * 2];
      ASSERT_EQ(texels.texels[y * texels.pitch + x], pf::DecodePixel(pf::Fmt::A4R4G4B4, want))
          << x << "," << y << (inside ? " inside" : " outside");
    }
  }
}

TEST_F(DeviceTest, ResourceLimitsAndLocks) {
  Open(16, 16);
  pf::Texture8* t = nullptr;
  EXPECT_EQ(dev->CreateTexture(0, 16, 1, 0, pf::Fmt::A8R8G8B8, pf::Pool::Managed, &t), pf::Hr::InvalidCall);
  EXPECT_EQ(dev->CreateTexture(16384, 16, 1, 0, pf::Fmt::A8R8G8B8, pf::Pool::Managed, &t), pf::Hr::InvalidCall);
  EXPECT_EQ(dev->CreateTexture(16, 16, 1, 0, pf::Fmt::D16, pf::Pool::Managed, &t), pf::Hr::InvalidCall);
  // Render-target textures are 32-bit and in the default pool.
  EXPECT_EQ(dev->CreateTexture(16, 16, 1, pf::Usage::RenderTarget, pf::Fmt::A4R4G4B4, pf::Pool::Default, &t),
            pf::Hr::InvalidCall);
  EXPECT_EQ(dev->CreateTexture(16, 16, 1, pf::Usage::RenderTarget, pf::Fmt::A8R8G8B8, pf::Pool::Managed, &t),
            pf::Hr::InvalidCall);
  ASSERT_EQ(dev->CreateTexture(16, 8, 1, 0, pf::Fmt::A8R8G8B8, pf::Pool::Managed, &t), pf::Hr::Ok);
  pf::LockedRect lr{};
  // The right edge of 17 is one past the width; the same rectangle ending at 16 is accepted below.
  pf::RECT outside{8, 4, 17, 8};
  EXPECT_EQ(t->LockRect(0, &lr, &outside, 0), pf::Hr::InvalidCall);
  pf::RECT part{8, 4, 16, 8};
  ASSERT_EQ(t->LockRect(0, &lr, &part, pf::Lock::NoDirtyUpdate), pf::Hr::Ok);
  EXPECT_EQ(lr.Pitch, 64);
  // Bits points at the rectangle's corner, not at the start of the level: 4 rows of 64 bytes and 8
  // pixels of 4 bytes make 288.
  EXPECT_EQ(static_cast<uint8_t*>(lr.Bits) - t->Level0()->Data(), 4 * 64 + 8 * 4);
  EXPECT_EQ(t->LockRect(0, &lr, nullptr, 0), pf::Hr::InvalidCall);  // already locked
  EXPECT_EQ(t->UnlockRect(0), pf::Hr::Ok);
  EXPECT_EQ(t->UnlockRect(0), pf::Hr::InvalidCall);
  t->Release();
  // Memory accounting follows live resources.
  uint32_t before = dev->GetAvailableTextureMem();
  ASSERT_EQ(dev->CreateTexture(256, 256, 1, 0, pf::Fmt::A8R8G8B8, pf::Pool::Managed, &t), pf::Hr::Ok);
  // The whole cost of the texture is its texels, 262144 bytes, and releasing it gives back the
  // same amount.
  EXPECT_EQ(before - dev->GetAvailableTextureMem(), 256u * 256u * 4u);
  t->Release();
  EXPECT_EQ(dev->GetAvailableTextureMem(), before);
  // Draws with untransformed vertices wait for the 3D pipeline.
  float xyz[9] = {0, 0, 0, 1, 0, 0, 0, 1, 0};
  dev->SetVertexShader(0x002);
  EXPECT_EQ(dev->DrawPrimitiveUP(pf::Prim::TriangleList, 1, xyz, 12), pf::Hr::NotAvailable);
  dev->SetVertexShader(0x144);
  // The array has only 36 bytes, so the short stride must be refused before three vertices of 28
  // bytes are read.
  EXPECT_EQ(dev->DrawPrimitiveUP(pf::Prim::TriangleList, 1, xyz, 12), pf::Hr::InvalidCall);  // stride below 28
}

TEST_F(DeviceTest, CursorNeedsA32By32ArgbSurface) {
  Open(16, 16);
  Ref<pf::Surface8> small, rgb, ok;
  dev->CreateImageSurface(16, 16, pf::Fmt::A8R8G8B8, small.out());
  dev->CreateImageSurface(32, 32, pf::Fmt::R5G6B5, rgb.out());
  dev->CreateImageSurface(32, 32, pf::Fmt::A8R8G8B8, ok.out());
  EXPECT_EQ(dev->SetCursorProperties(0, 0, small.p), pf::Hr::InvalidCall);
  EXPECT_EQ(dev->SetCursorProperties(0, 0, rgb.p), pf::Hr::InvalidCall);
  // The hot spot has to lie within the image, whose last column is 31.
  EXPECT_EQ(dev->SetCursorProperties(32, 0, ok.p), pf::Hr::InvalidCall);
  // Index 33 is column 1 of row 1, so the check also covers the step from one row to the next.
  ok->Pixels32()[33] = 0x80FF0000;
  EXPECT_EQ(dev->SetCursorProperties(1, 2, ok.p), pf::Hr::Ok);
  EXPECT_EQ(window->CursorImage()[33], 0x80FF0000u);
  // The return value is the visibility before the call: hidden first, then shown.
  EXPECT_EQ(dev->ShowCursor(1), 0);
  EXPECT_EQ(dev->ShowCursor(1), 1);
  EXPECT_TRUE(window->CursorVisible());
}

TEST_F(DeviceTest, TheAutomaticDepthSurfaceIsMadeWhenADrawFirstTestsDepth) {
  // 32 x 16 pixels of 16-bit depth.
  const uint32_t depth_bytes = 32u * 16u * 2u;
  struct Case {
    const char* name;
    bool partial_clear;  // a depth clear of part of the surface comes first
    float draw_z;        // the depth of a quad tested against the clear's 0.25
    bool drawn;
  } cases[] = {{"behind the cleared depth", false, 0.5f, false},
               {"in front of it", false, 0.2f, true},
               {"after a partial clear, behind", true, 0.5f, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A new device for each case, so that no depth surface is left over from the one before.
    Open(32, 16, true);
    const uint32_t at_start = dev->GetAvailableTextureMem();
    // Draws without the depth test and whole clears need no surface.
    ClearTo(0xFF000000);
    Quad(0, 0, 8, 8, 0xFF00FF00);
    const pf::RECT top{0, 0, 32, 8};
    const pf::ClearRect part{top.left, top.top, top.right, top.bottom};
    if (c.partial_clear) {
      // After a partial clear one value no longer describes the whole surface, so the memory is
      // taken at once.
      ASSERT_EQ(dev->Clear(1, &part, pf::Clear::ZBuffer, 0, 0.25f, 0), pf::Hr::Ok);
      EXPECT_EQ(at_start - dev->GetAvailableTextureMem(), depth_bytes);
    } else {
      // A whole clear takes no memory, but its 0.25 must be kept for the surface made later.
      ASSERT_EQ(dev->Clear(0, nullptr, pf::Clear::ZBuffer, 0, 0.25f, 0), pf::Hr::Ok);
      EXPECT_EQ(dev->GetAvailableTextureMem(), at_start);
    }
    // The first draw that tests depth makes it, holding the cleared depth.
    dev->SetRenderState(pf::Rs::ZEnable, 1);
    // The quad stays in rows 0 to 7, the part that the partial clear covers, so it meets 0.25 in
    // each case: 0.5 is rejected, 0.2 passes.
    Quad(16, 0, 24, 8, 0xFFFF0000, 0, 0, 1, 1, c.draw_z);
    EXPECT_EQ(at_start - dev->GetAvailableTextureMem(), depth_bytes);
    EXPECT_EQ(Pixel(20, 4), c.drawn ? 0xFFFF0000u : 0xFF000000u);
    EXPECT_EQ(Pixel(4, 4), 0xFF00FF00u);
    Ref<pf::Surface8> depth;
    ASSERT_EQ(dev->GetDepthStencilSurface(depth.out()), pf::Hr::Ok);
    EXPECT_EQ(depth->Format(), pf::Fmt::D16);
  }
  // Asking for the surface makes it too; a device without one answers none.
  Open(32, 16, true);
  Ref<pf::Surface8> asked;
  EXPECT_EQ(dev->GetDepthStencilSurface(asked.out()), pf::Hr::Ok);
  EXPECT_NE(asked.p, nullptr);
  Open(32, 16, false);
  Ref<pf::Surface8> none;
  EXPECT_NE(dev->GetDepthStencilSurface(none.out()), pf::Hr::Ok);
}

}  // namespace
