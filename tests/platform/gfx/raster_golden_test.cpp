// Golden pixels of the software device: exact values for the cases the
// engine's drawing depends on.
#include <gtest/gtest.h>

#include <algorithm>

#include "tests/platform/gfx/device_fixture.h"

namespace {

using qvrtest::DeviceTest;
using qvrtest::Ref;

// Gives the colour expected after a trip through a 4-bit format: the high nibble of each byte is
// kept and multiplied by 17, which repeats it in both halves. 0x12345678 becomes 0x11335577, and a
// nibble of 0xF gives the full 0xFF.
uint32_t Widen4444(uint32_t c) {
  uint32_t out = 0;
  for (int sh = 0; sh < 32; sh += 8) out |= ((c >> (sh + 4)) & 0xF) * 17u << sh;
  return out;
}

// At one texel per pixel, linear filtering must give the same result as point sampling, so both
// filters share one expected image. The quad is 64 by 32 pixels, the size of the texture.
TEST_F(DeviceTest, UnscaledQuadReproducesItsTextureExactly) {
  struct Case {
    uint32_t format;
    uint32_t filter;
  };
  const Case cases[] = {{pf::Fmt::A8R8G8B8, pf::Filter::Point},
                        {pf::Fmt::A8R8G8B8, pf::Filter::Linear},
                        {pf::Fmt::A4R4G4B4, pf::Filter::Point},
                        {pf::Fmt::A4R4G4B4, pf::Filter::Linear}};
  Open(96, 64);
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "format " << c.format << " filter " << c.filter);
    std::vector<uint32_t> texels = qvrtest::RandomPixels(64 * 32, 7, true);
    Ref<pf::Texture8> tex;
    tex.p = MakeTexture(64, 32, c.format, texels);
    ClearTo(0xFF000000);
    dev->SetRenderState(pf::Rs::AlphaBlendEnable, 0);
    ModulateStage();
    dev->SetTextureStageState(0, pf::Tss::MagFilter, c.filter);
    dev->SetTextureStageState(0, pf::Tss::MinFilter, c.filter);
    dev->SetTexture(0, tex.p);
    // Reset just before the draw, so the totals below belong to this quad alone.
    dev->ResetCounters();
    Quad(10, 5, 74, 37, 0xFFFFFFFF);
    std::vector<uint32_t> img = Target();
    for (int y = 0; y < 64; ++y) {
      for (int x = 0; x < 96; ++x) {
        // The right and bottom edges are left out: columns 10 to 73 and rows 5 to 36 are covered,
        // which is exactly 64 by 32.
        bool inside = x >= 10 && x < 74 && y >= 5 && y < 37;
        uint32_t want = 0xFF000000;
        if (inside) {
          uint32_t t = texels[(y - 5) * 64 + (x - 10)];
          // The expected alpha is 0xFF whatever the texel holds, as it is for the cleared pixels
          // around the quad.
          want = (c.format == pf::Fmt::A4R4G4B4 ? Widen4444(t) : t) | 0xFF000000;
        }
        ASSERT_EQ(img[y * 96 + x], want) << x << "," << y;
      }
    }
    // The 1:1 case is drawn without interpolation.
    EXPECT_EQ(dev->Counters().direct_texel_pixels, 64u * 32u);
    // Together with the check above, this proves that the 2048 pixels came from the direct path.
    // Matching colours alone would not show which path drew them.
    EXPECT_EQ(dev->Counters().general_pixels, 0u);
    dev->SetTexture(0, nullptr);
  }
}

// Each blend preset's factor pair gives exactly clamp(round((s * SF + d * DF) / 255))
// per channel, alpha included. The expected values are worked out by hand.
TEST_F(DeviceTest, BlendFactorsGiveTheirFormulaExactly) {
  // want[i] belongs to sources[i] over dests[i]; sources and destinations are not crossed. In the
  // first preset, pair 0 has source alpha 128, so red is (255 * 128 + 16 * 127) / 255 = 135.97,
  // rounded to 0x88. Clamping shows in the third preset, pair 3: green 0x34 + 0xCD is 0x101 and
  // becomes 0xFF.
  struct Preset {
    uint32_t src, dst;
    uint32_t want[4];
  };
  const uint32_t sources[4] = {0x80FF4020, 0x40C0C0C0, 0xFF00FF7F, 0x00123456};
  const uint32_t dests[4] = {0xFF102030, 0x80808080, 0x00FFFFFF, 0xFFABCDEF};
  const Preset presets[] = {
      {pf::Blend::SrcAlpha, pf::Blend::InvSrcAlpha, {0xbf883028, 0x70909090, 0xff00ff7f, 0xffabcdef}},
      {pf::Blend::SrcAlpha, pf::Blend::One, {0xff904040, 0x90b0b0b0, 0xffffffff, 0xffabcdef}},
      {pf::Blend::One, pf::Blend::InvSrcAlpha, {0xffff5038, 0xa0ffffff, 0xff00ff7f, 0xffbdffff}},
      {pf::Blend::Zero, pf::Blend::SrcColor, {0x80100806, 0x20606060, 0x0000ff7f, 0x000c2a51}},
      {pf::Blend::InvDestColor, pf::Blend::Zero, {0x00ef381a, 0x20606060, 0xff000000, 0x00060a05}},
      {pf::Blend::DestColor, pf::Blend::One, {0xff202836, 0xa0e0e0e0, 0x00ffffff, 0xffb7f7ff}},
  };
  Open(16, 16);
  // An A8R8G8B8 render target keeps the destination alpha.
  Ref<pf::Texture8> rt;
  ASSERT_EQ(dev->CreateTexture(16, 16, 1, pf::Usage::RenderTarget, pf::Fmt::A8R8G8B8, pf::Pool::Default, rt.out()),
            pf::Hr::Ok);
  Ref<pf::Surface8> level;
  rt->GetSurfaceLevel(0, level.out());
  ASSERT_EQ(dev->SetRenderTarget(level.p, nullptr), pf::Hr::Ok);
  dev->SetRenderState(pf::Rs::AlphaBlendEnable, 1);
  for (size_t p = 0; p < std::size(presets); ++p) {
    dev->SetRenderState(pf::Rs::SrcBlend, presets[p].src);
    dev->SetRenderState(pf::Rs::DestBlend, presets[p].dst);
    for (int i = 0; i < 4; ++i) {
      // Clearing before each quad makes the destination exactly dests[i]; otherwise the previous
      // result would be blended in.
      ASSERT_EQ(dev->Clear(0, nullptr, pf::Clear::Target, dests[i], 1.0f, 0), pf::Hr::Ok);
      Quad(2, 2, 4, 4, sources[i]);  // untextured: the diffuse colour is the source
      EXPECT_EQ(Pixel(3, 3), presets[p].want[i]) << "preset " << p << " pair " << i;
      // A pixel outside the quad keeps the clear colour, alpha included, which shows that this
      // target stores alpha.
      EXPECT_EQ(Pixel(1, 1), dests[i]);
    }
  }
}

TEST_F(DeviceTest, AlphaTestDropsTransparentTexelsBeforeTheDepthWrite) {
  Open(8, 4, /*depth=*/true);
  AlphaBlending();
  dev->SetRenderState(pf::Rs::ZEnable, 1);
  // Texel 0 transparent, texel 1 opaque red.
  Ref<pf::Texture8> tex;
  // The quad is two pixels wide, so each texel decides one pixel.
  tex.p = MakeTexture(2, 1, pf::Fmt::A8R8G8B8, {0x00FFFFFF, 0xFFFF0000});
  ASSERT_EQ(dev->Clear(0, nullptr, pf::Clear::Target | pf::Clear::ZBuffer, 0xFF000000, 1.0f, 0), pf::Hr::Ok);
  dev->SetTexture(0, tex.p);
  // Pixel 0 takes the texel with alpha 0 and is dropped, so its depth stays at the cleared 1.0.
  // Pixel 1 is drawn and stores 0.2.
  Quad(0, 0, 2, 1, 0xFFFFFFFF, 0, 0, 1, 1, /*z=*/0.2f);
  EXPECT_EQ(Pixel(0, 0), 0xFF000000u);
  EXPECT_EQ(Pixel(1, 0), 0xFFFF0000u);
  // A deeper green quad still shows where the transparent texel wrote no depth.
  dev->SetTexture(0, nullptr);
  // At depth 0.6 the green quad passes against 1.0 in pixel 0 and fails against 0.2 in pixel 1.
  // Had the dropped texel written its depth, pixel 0 would stay black.
  Quad(0, 0, 2, 1, 0xFF00FF00, 0, 0, 1, 1, /*z=*/0.6f);
  EXPECT_EQ(Pixel(0, 0), 0xFF00FF00u);
  EXPECT_EQ(Pixel(1, 0), 0xFFFF0000u);
}

TEST_F(DeviceTest, ModulateWithTheVertexColourAndAnUnboundTextureGivesTheDiffuse) {
  Open(4, 4);
  dev->SetRenderState(pf::Rs::AlphaBlendEnable, 0);
  ModulateStage();
  Ref<pf::Texture8> tex;
  tex.p = MakeTexture(1, 1, pf::Fmt::A8R8G8B8, {0xFF80C0FF});
  dev->SetTexture(0, tex.p);
  Quad(0, 0, 2, 2, 0x80FF8040);
  // round(0x80 * 0xFF / 255) = 0x80, round(0xC0 * 0x80 / 255) = 0x60, round(0xFF * 0x40 / 255) = 0x40.
  EXPECT_EQ(Pixel(0, 0), 0xFF806040u);
  dev->SetTexture(0, nullptr);
  // With no texture bound, the stage must pass the diffuse colour through unchanged. The quad
  // covers a corner the first one left alone, so the pixel read there comes from this draw.
  Quad(2, 2, 4, 4, 0x80123456);
  EXPECT_EQ(Pixel(3, 3), 0xFF123456u);
}

TEST_F(DeviceTest, WrapAndMirrorAddressing) {
  // 4 texels; the quad covers u from -1 to 2 over 12 pixels (one texel per pixel).
  Open(12, 1);
  dev->SetRenderState(pf::Rs::AlphaBlendEnable, 0);
  ModulateStage();
  Ref<pf::Texture8> tex;
  // The low byte numbers the texels from 1 to 4, so an expected row can be written as a list of
  // those numbers.
  tex.p = MakeTexture(4, 1, pf::Fmt::A8R8G8B8, {0xFF000001, 0xFF000002, 0xFF000003, 0xFF000004});
  dev->SetTexture(0, tex.p);
  struct Case {
    uint32_t mode;
    uint32_t want[12];
  };
  // Pixel x samples texel x - 4. Pixel 0 therefore asks for texel -4: wrapping gives the first
  // texel, mirroring the last one, and clamping the first. Pixels 4 to 7 lie inside the texture
  // and read 1, 2, 3, 4 in every mode.
  const Case cases[] = {{pf::Address::Wrap, {1, 2, 3, 4, 1, 2, 3, 4, 1, 2, 3, 4}},
                        {pf::Address::Mirror, {4, 3, 2, 1, 1, 2, 3, 4, 4, 3, 2, 1}},
                        {pf::Address::Clamp, {1, 1, 1, 1, 1, 2, 3, 4, 4, 4, 4, 4}}};
  for (const Case& c : cases) {
    // v stays between 0 and 1 in this quad, so setting the mode for u is enough.
    dev->SetTextureStageState(0, pf::Tss::AddressU, c.mode);
    Quad(0, 0, 12, 1, 0xFFFFFFFF, -1, 0, 2, 1);
    for (int x = 0; x < 12; ++x) EXPECT_EQ(Pixel(x, 0), 0xFF000000u | c.want[x]) << "mode " << c.mode << " x " << x;
  }
}

TEST_F(DeviceTest, PointAndLinearMagnification) {
  // Two texels stretched over 8 pixels: point repeats them, linear ramps between them.
  Open(8, 1);
  dev->SetRenderState(pf::Rs::AlphaBlendEnable, 0);
  ModulateStage();
  // Without clamping, for instance with wrapping, linear filtering would mix the opposite texel
  // into the pixels at both ends, and the ramp would not begin at 0 and end at 255.
  dev->SetTextureStageState(0, pf::Tss::AddressU, pf::Address::Clamp);
  Ref<pf::Texture8> tex;
  tex.p = MakeTexture(2, 1, pf::Fmt::A8R8G8B8, {0xFF000000, 0xFF0000FF});
  dev->SetTexture(0, tex.p);
  Quad(0, 0, 8, 1, 0xFFFFFFFF);
  const uint32_t point[8] = {0, 0, 0, 0, 255, 255, 255, 255};
  for (int x = 0; x < 8; ++x) EXPECT_EQ(Pixel(x, 0) & 0xFF, point[x]) << x;
  // The two texels are enlarged four times, so it is the magnification filter that applies.
  dev->SetTextureStageState(0, pf::Tss::MagFilter, pf::Filter::Linear);
  Quad(0, 0, 8, 1, 0xFFFFFFFF);
  // Pixel x samples u*2 - 0.5 = (x + 0.5) / 4 - 0.5: weights -3/8 .. 11/8, clamped at both ends.
  const uint32_t linear[8] = {0, 0, 32, 96, 159, 223, 255, 255};
  // Pixel 2 has weight 2.5 / 4 - 0.5 = 0.125, and 255 * 0.125 = 31.9 rounds to 32. Pixel 6 has
  // weight 1.125, which is clamped to 1 and gives 255.
  for (int x = 0; x < 8; ++x) EXPECT_EQ(Pixel(x, 0) & 0xFF, linear[x]) << x;
}

TEST_F(DeviceTest, SharedEdgesAreDrawnOnce) {
  // Half-transparent quads over black: a pixel drawn twice would be brighter.
  Open(32, 32);
  ClearTo(0xFF000000);
  AlphaBlending();
  // A fan of triangles around a centre with fractional positions plus the two
  // triangles of quads that share the diagonal and a vertical edge.
  Quad(2, 2, 16, 16, 0x80FFFFFF);
  // This quad begins at x = 16, where the first one ends, so column 16 belongs to it alone.
  Quad(16, 2, 30, 16, 0x80FFFFFF);
  // The first vertex is the centre, and the last repeats the second to close the ring, so six
  // vertices make four triangles. The fan stays below y = 17, clear of the quads, which end at 16.
  qvrtest::ColorVertex fan[] = {{16.3f, 23.7f, 0.5f, 1, 0x80FFFFFF}, {3.1f, 17.2f, 0.5f, 1, 0x80FFFFFF},
                                {29.6f, 17.9f, 0.5f, 1, 0x80FFFFFF}, {27.2f, 30.8f, 0.5f, 1, 0x80FFFFFF},
                                {4.4f, 30.1f, 0.5f, 1, 0x80FFFFFF},  {3.1f, 17.2f, 0.5f, 1, 0x80FFFFFF}};
  dev->SetVertexShader(0x44);
  ASSERT_EQ(dev->DrawPrimitiveUP(pf::Prim::TriangleFan, 4, fan, sizeof(qvrtest::ColorVertex)), pf::Hr::Ok);
  std::vector<uint32_t> img = Target();
  int lit = 0;
  for (uint32_t p : img) {
    // One layer of half-transparent white over black gives 0x80. A second layer would give 128 +
    // 128 * 127 / 255, about 0xC0, so any pixel covered twice fails here.
    ASSERT_TRUE(p == 0xFF000000u || p == 0xFF808080u) << std::hex << p;
    lit += p != 0xFF000000u;
  }
  // The two quads cover 28 x 14 pixels; the fan adds its own area.
  EXPECT_GT(lit, 28 * 14);
  // Row 9 crosses both diagonals and the edge at x = 16. A gap would show as black here, which the
  // two-colour check above would let through.
  for (int x = 2; x < 30; ++x) EXPECT_EQ(Pixel(x, 9), 0xFF808080u) << x;
  EXPECT_EQ(Pixel(1, 9), 0xFF000000u);
  EXPECT_EQ(Pixel(30, 9), 0xFF000000u);
}

TEST_F(DeviceTest, ViewportClipsDrawingAndClearing) {
  Open(16, 16);
  ClearTo(0xFF000000);
  // Position 4, 5 and size 6 by 3: columns 4 to 9 and rows 5 to 7.
  pf::Viewport8 vp{4, 5, 6, 3, 0, 1};
  ASSERT_EQ(dev->SetViewport(&vp), pf::Hr::Ok);
  // The clear goes to blue on purpose. If it ignored the viewport, the pixels outside would be
  // blue and not black.
  ClearTo(0xFF0000FF);
  dev->SetRenderState(pf::Rs::AlphaBlendEnable, 0);
  Quad(0, 0, 16, 16, 0xFFFF0000);
  // Only the viewport changed, to the quad's colour.
  for (int y = 0; y < 16; ++y)
    for (int x = 0; x < 16; ++x) {
      bool inside = x >= 4 && x < 10 && y >= 5 && y < 8;
      ASSERT_EQ(Pixel(x, y), inside ? 0xFFFF0000u : 0xFF000000u) << x << "," << y;
    }
  // 10 + 8 is 18, beyond the 16-pixel target, so the viewport is refused.
  pf::Viewport8 bad{10, 10, 8, 8, 0, 1};
  EXPECT_EQ(dev->SetViewport(&bad), pf::Hr::InvalidCall);
}

TEST_F(DeviceTest, RenderTargetTextureIsSampledAfterwards) {
  Open(16, 16);
  Ref<pf::Texture8> rt;
  ASSERT_EQ(dev->CreateTexture(16, 16, 1, pf::Usage::RenderTarget, pf::Fmt::A8R8G8B8, pf::Pool::Default, rt.out()),
            pf::Hr::Ok);
  Ref<pf::Surface8> back, level;
  // The back buffer is kept so that drawing can return to it after the texture has been filled.
  dev->GetRenderTarget(back.out());
  rt->GetSurfaceLevel(0, level.out());
  ASSERT_EQ(dev->SetRenderTarget(level.p, nullptr), pf::Hr::Ok);
  ASSERT_EQ(dev->Clear(0, nullptr, pf::Clear::Target, 0x00000000, 1.0f, 0), pf::Hr::Ok);
  // Blending is off, so the colour goes into the texture as given and its alpha of 0x80 is still
  // there when the texture is sampled.
  dev->SetRenderState(pf::Rs::AlphaBlendEnable, 0);
  Quad(0, 0, 8, 16, 0x80FF0000);
  // The target has to change before the texture is sampled, since drawing is refused while the
  // same texture is both bound and drawn into.
  ASSERT_EQ(dev->SetRenderTarget(back.p, nullptr), pf::Hr::Ok);
  ClearTo(0xFF0000FF);
  AlphaBlending();
  dev->SetTexture(0, rt.p);
  Quad(0, 0, 16, 16, 0xFFFFFFFF);
  // Left half: red at alpha 0x80 over blue; right half: alpha 0 fails the alpha test.
  EXPECT_EQ(Pixel(3, 3), 0xFF80007Fu);
  EXPECT_EQ(Pixel(12, 3), 0xFF0000FFu);
  // A texture cannot be drawn into while it is sampled.
  ASSERT_EQ(dev->SetRenderTarget(level.p, nullptr), pf::Hr::Ok);
  qvrtest::TexVertex v[3] = {
      {0, 0, 0, 1, 0xFFFFFFFF, 0, 0}, {4, 0, 0, 1, 0xFFFFFFFF, 1, 0}, {0, 4, 0, 1, 0xFFFFFFFF, 0, 1}};
  // rt is still bound to stage 0 from the draw above, and its level is the target again, so the
  // draw must fail.
  EXPECT_EQ(dev->DrawPrimitiveUP(pf::Prim::TriangleList, 1, v, sizeof v[0]), pf::Hr::InvalidCall);
  dev->SetTexture(0, nullptr);
  dev->SetRenderTarget(back.p, nullptr);
}

TEST_F(DeviceTest, PresentChangesOnlyItsRectangleOfTheWindow) {
  Open(64, 48);
  ClearTo(0xFF112233);
  ASSERT_EQ(dev->Present(nullptr, nullptr, nullptr, nullptr), pf::Hr::Ok);
  ClearTo(0xFFAABBCC);
  // Left, top, right, bottom, with the last two left out: columns 10 to 39 and rows 12 to 19.
  pf::RECT r{10, 12, 40, 20};
  // The whole back buffer has the new colour by now, so the old colour around the rectangle shows
  // that the rest was not copied to the window.
  ASSERT_EQ(dev->Present(&r, &r, nullptr, nullptr), pf::Hr::Ok);
  std::vector<uint32_t> img = window->Image();
  for (int y = 0; y < 48; ++y)
    for (int x = 0; x < 64; ++x) {
      bool inside = x >= 10 && x < 40 && y >= 12 && y < 20;
      ASSERT_EQ(img[y * 64 + x], inside ? 0xFFAABBCCu : 0xFF112233u) << x << "," << y;
    }
  // A partial present counts the same as a full one.
  EXPECT_EQ(window->PresentCount(), 2);
}

TEST_F(DeviceTest, DamageClipConfinesBackBufferDrawing) {
  Open(16, 16);
  ClearTo(0xFF000000);
  pf::RECT damage{2, 3, 6, 7};
  dev->SetDamageClip(&damage);
  // The clear asks for the whole target; the clip confines it to columns 2 to 5 and rows 3 to 6.
  ClearTo(0xFFFFFFFF);
  std::vector<uint32_t> img = Target();
  for (int y = 0; y < 16; ++y)
    for (int x = 0; x < 16; ++x) {
      bool inside = x >= 2 && x < 6 && y >= 3 && y < 7;
      ASSERT_EQ(img[y * 16 + x], inside ? 0xFFFFFFFFu : 0xFF000000u);
    }
  // Null removes the clip again.
  dev->SetDamageClip(nullptr);
}

TEST_F(DeviceTest, LinesLeaveOutTheirLastPixelWithoutLastPixel) {
  Open(12, 4);
  ClearTo(0xFF000000);
  dev->SetRenderState(pf::Rs::LastPixel, 0);
  // The line runs from x = 1 to x = 9. With LastPixel off it lights the eight pixels 1 to 8; with
  // it on, pixel 9 as well.
  qvrtest::ColorVertex line[2] = {{1, 1, 0.5f, 1, 0xFFFFFFFF}, {9, 1, 0.5f, 1, 0xFFFFFFFF}};
  dev->SetVertexShader(0x44);
  ASSERT_EQ(dev->DrawPrimitiveUP(pf::Prim::LineList, 1, line, sizeof line[0]), pf::Hr::Ok);
  for (int x = 0; x < 12; ++x) EXPECT_EQ(Pixel(x, 1), (x >= 1 && x < 9) ? 0xFFFFFFFFu : 0xFF000000u) << x;
  dev->SetRenderState(pf::Rs::LastPixel, 1);
  // Drawn over the first line without a clear, which is enough because pixel 9 was still black.
  ASSERT_EQ(dev->DrawPrimitiveUP(pf::Prim::LineList, 1, line, sizeof line[0]), pf::Hr::Ok);
  EXPECT_EQ(Pixel(9, 1), 0xFFFFFFFFu);
}

TEST_F(DeviceTest, TrianglesWithAVertexBehindTheViewerAreRejected) {
  Open(8, 8);
  ClearTo(0xFF000000);
  dev->SetRenderState(pf::Rs::AlphaBlendEnable, 0);
  // The third vertex has rhw 0. Both triangles must disappear whole, with no part of them drawn,
  // so the target stays black.
  const float rhw[4] = {1, 1, 0, 1};
  Quad(0, 0, 8, 8, 0xFFFFFFFF, 0, 0, 1, 1, 0.5f, -0.5f, rhw);
  // The strip's two triangles both use vertex 2.
  for (uint32_t p : Target()) ASSERT_EQ(p, 0xFF000000u);
}

TEST_F(DeviceTest, PerspectiveAndOneToOnePathsAgree) {
  // The same tiles drawn once with equal rhw (1:1 path) and once with rhw
  // varying by a rounding error (per-pixel path) must give the same image.
  Open(160, 120);
  std::vector<uint32_t> texels = qvrtest::RandomPixels(64 * 64, 3, false);
  Ref<pf::Texture8> tex;
  tex.p = MakeTexture(64, 64, pf::Fmt::A4R4G4B4, texels);
  AlphaBlending();
  dev->SetTextureStageState(0, pf::Tss::AddressU, pf::Address::Mirror);
  dev->SetTextureStageState(0, pf::Tss::AddressV, pf::Address::Mirror);
  dev->SetTexture(0, tex.p);
  std::vector<uint32_t> images[2];
  for (int pass = 0; pass < 2; ++pass) {
    ClearTo(0xFF204060);
    dev->ResetCounters();
    const float flat[4] = {1, 1, 1, 1};
    // 1.0000001f is the next float above 1. The difference is too small to change the picture but
    // enough to make the four values unequal, which rules out the 1:1 path.
    const float skew[4] = {1, 1.0000001f, 1, 1.0000001f};
    for (int i = 0; i < 6; ++i) {
      // Whole-number positions keep one texel on one pixel. The last two tiles run past the right
      // and bottom edges (tile 5 spans x 122 to 186 on a 160-pixel target), so clipping is
      // compared as well.
      float x = static_cast<float>(7 + i * 23), y = static_cast<float>(3 + i * 17);
      Quad(x, y, x + 64, y + 64, i % 2 ? 0xFFFFFFFF : 0xC0FF8040, 0, 0, 1, 1, 0.5f, -0.5f, pass ? skew : flat);
    }
    images[pass] = Target();
    // Makes sure that each pass took its own path. If both had used the same one, equal images
    // would prove nothing.
    if (pass == 0)
      EXPECT_EQ(dev->Counters().general_pixels, 0u);
    else
      EXPECT_EQ(dev->Counters().direct_texel_pixels, 0u);
  }
  EXPECT_EQ(images[0], images[1]);
}

TEST_F(DeviceTest, BandThreadsGiveTheSameImage) {
  Open(640, 480);
  std::vector<uint32_t> texels = qvrtest::RandomPixels(256 * 256, 11, false);
  Ref<pf::Texture8> tex;
  tex.p = MakeTexture(256, 256, pf::Fmt::A8R8G8B8, texels);
  std::vector<uint32_t> images[2];
  for (int pass = 0; pass < 2; ++pass) {
    // Only the number of threads differs between the passes; the clear, states and quads are the
    // same.
    dev->SetDrawThreads(pass ? 4 : 1);
    ClearTo(0xFF000000);
    AlphaBlending();
    dev->SetTextureStageState(0, pf::Tss::MagFilter, pf::Filter::Linear);
    dev->SetTexture(0, tex.p);
    // Scaled, overlapping, Gouraud-free quads over most of the target.
    for (int i = 0; i < 5; ++i) {
      float o = static_cast<float>(i * 13);
      // Each quad lowers every colour channel by 16, alpha included, down to 0xBF for the fifth.
      // The quads overlap and are partly transparent, so a band that drew them in another order
      // would change the result. The last v of 1.3 also takes sampling past the edge of the
      // texture.
      Quad(o, o * 0.5f, 600 - o, 470 - o, 0xFFFFFFFF - static_cast<uint32_t>(i) * 0x10101010u, 0.1f, 0.05f, 0.9f, 1.3f);
    }
    images[pass] = Target();
  }
  EXPECT_EQ(images[0], images[1]);
  // Puts the device back to one drawing thread.
  dev->SetDrawThreads(1);
}

}  // namespace

namespace {

using qvrtest::DeviceTest;
using qvrtest::Ref;

// Quads drawn whole (one strip) and as two separate triangles give the same
// pixels: 1:1, scaled with linear filtering, and with fractional edges.
TEST_F(DeviceTest, RectanglePathMatchesTheTrianglePath) {
  Open(128, 96);
  std::vector<uint32_t> texels = qvrtest::RandomPixels(32 * 32, 5, false);
  Ref<pf::Texture8> tex;
  tex.p = MakeTexture(32, 32, pf::Fmt::A8R8G8B8, texels);
  struct Case {
    float x0, y0, x1, y1, u1, v1;
    uint32_t filter, color;
  };
  // The first case puts 32 texels on 32 pixels from whole positions, the second has fractional
  // edges and linear filtering, and the third takes u to 2.5, past the edge of the texture. The
  // last two colours are partly transparent, so a diagonal drawn twice would show.
  const Case cases[] = {{10, 7, 42, 39, 1, 1, pf::Filter::Point, 0xFFFFFFFF},
                        {3.3f, 5.7f, 97.2f, 80.1f, 1, 1, pf::Filter::Linear, 0xC0FF80FF},
                        {20, 10, 120, 90, 2.5f, 0.75f, pf::Filter::Point, 0x80FFFFFF}};
  for (const Case& c : cases) {
    std::vector<uint32_t> images[2];
    for (int pass = 0; pass < 2; ++pass) {
      ClearTo(0xFF102030);
      AlphaBlending();
      dev->SetTextureStageState(0, pf::Tss::MagFilter, c.filter);
      dev->SetTextureStageState(0, pf::Tss::MinFilter, c.filter);
      dev->SetTexture(0, tex.p);
      // Strip order: top left, top right, bottom left, bottom right.
      qvrtest::TexVertex v[4] = {{c.x0, c.y0, 0.5f, 1, c.color, 0, 0},
                                 {c.x1, c.y0, 0.5f, 1, c.color, c.u1, 0},
                                 {c.x0, c.y1, 0.5f, 1, c.color, 0, c.v1},
                                 {c.x1, c.y1, 0.5f, 1, c.color, c.u1, c.v1}};
      dev->SetVertexShader(0x144);
      if (pass == 0) {
        ASSERT_EQ(dev->DrawPrimitiveUP(pf::Prim::TriangleStrip, 2, v, sizeof v[0]), pf::Hr::Ok);
      } else {
        // These are the strip's own two triangles. The second is listed as 1, 3, 2 so that it
        // turns the same way as the first; both share the diagonal from vertex 1 to vertex 2.
        qvrtest::TexVertex t0[3] = {v[0], v[1], v[2]}, t1[3] = {v[1], v[3], v[2]};
        // One call per triangle, so neither call contains a whole rectangle.
        ASSERT_EQ(dev->DrawPrimitiveUP(pf::Prim::TriangleList, 1, t0, sizeof v[0]), pf::Hr::Ok);
        ASSERT_EQ(dev->DrawPrimitiveUP(pf::Prim::TriangleList, 1, t1, sizeof v[0]), pf::Hr::Ok);
      }
      images[pass] = Target();
    }
    EXPECT_EQ(images[0], images[1]) << c.x0 << "," << c.y0;
  }
}

}  // namespace

namespace {

using qvrtest::DeviceTest;
using qvrtest::Ref;

// Wide spans go through the vector kernels: every pixel must still be the
// blend formula, whether its group of texels is mixed, all opaque or all
// transparent, with and without the depth buffer.
TEST_F(DeviceTest, WideSpansBlendByTheFormula) {
  // The four runs pair both settings: odd runs use a depth buffer, and runs 0 and 1 ask for the
  // AVX2 kernels.
  for (int run = 0; run < 4; ++run) {
    bool depth = run & 1;
    // The returned value, not the request, goes into the trace label.
    bool avx2 = pf::UseAvx2Kernels(run < 2);
    SCOPED_TRACE(testing::Message() << (depth ? "depth" : "no depth") << (avx2 ? ", avx2" : ", sse2"));
    Open(80, 8, depth);
    Ref<pf::Texture8> rt;
    ASSERT_EQ(dev->CreateTexture(80, 8, 1, pf::Usage::RenderTarget, pf::Fmt::A8R8G8B8, pf::Pool::Default, rt.out()),
              pf::Hr::Ok);
    Ref<pf::Surface8> level, zs;
    rt->GetSurfaceLevel(0, level.out());
    // Without a depth buffer zs stays null, and the same SetRenderTarget call serves both cases.
    if (depth) dev->GetDepthStencilSurface(zs.out());
    ASSERT_EQ(dev->SetRenderTarget(level.p, zs.p), pf::Hr::Ok);
    dev->SetRenderState(pf::Rs::ZEnable, depth ? 1 : 0);
    std::vector<uint32_t> src = qvrtest::RandomPixels(80 * 8, 21, false),
                          dst = qvrtest::RandomPixels(80 * 8, 22, false);
    for (int i = 0; i < 80 * 8; ++i) {
      // Each row of 80 pixels is split into ten groups of eight. Columns 16 to 23 become opaque
      // and 40 to 47 transparent, while column 70 puts a single transparent texel among random
      // ones.
      int group = (i % 80) / 8;
      if (group == 2) src[i] |= 0xFF000000u;  // an opaque group
      if (group == 5) src[i] &= 0x00FFFFFFu;  // a transparent group
      if (i % 80 == 70) src[i] &= 0x00FFFFFFu;
    }
    Ref<pf::Texture8> s_tex, d_tex;
    s_tex.p = MakeTexture(80, 8, pf::Fmt::A8R8G8B8, src);
    d_tex.p = MakeTexture(80, 8, pf::Fmt::A8R8G8B8, dst);
    if (depth) {
      ASSERT_EQ(dev->Clear(0, nullptr, pf::Clear::ZBuffer, 0, 1.0f, 0), pf::Hr::Ok);
    }
    // Blending is off for the first quad, so the target becomes an exact copy of dst, alpha
    // included, and the formula below can use dst as its destination.
    dev->SetRenderState(pf::Rs::AlphaBlendEnable, 0);
    ModulateStage();
    dev->SetTexture(0, d_tex.p);
    Quad(0, 0, 80, 8, 0xFFFFFFFF, 0, 0, 1, 1, 0.9f);
    AlphaBlending();
    dev->SetTexture(0, s_tex.p);
    // At 0.5 this quad is nearer than the 0.9 stored by the first, so with depth testing on it
    // still passes everywhere.
    Quad(0, 0, 80, 8, 0xFFFFFFFF, 0, 0, 1, 1, 0.5f);
    std::vector<uint32_t> img = Target();
    for (int i = 0; i < 80 * 8; ++i) {
      // want starts as the destination because a texel with alpha 0 must leave the pixel
      // untouched.
      uint32_t s = src[i], d = dst[i], a = s >> 24, want = d;
      if (a >= 1) {
        want = 0;
        for (int sh = 0; sh < 32; sh += 8) {
          // The weighted sum is divided by 255 with rounding, done in integers as (2v + 255) /
          // 510. For s = 255, d = 16 and a = 128, v is 34672 and the result is 136. The weights
          // add up to 255, so the result cannot exceed 255 and needs no clamp.
          uint32_t v = ((s >> sh) & 0xFF) * a + ((d >> sh) & 0xFF) * (255 - a);
          want |= ((2 * v + 255) / 510) << sh;
        }
      }
      ASSERT_EQ(img[i], want) << "pixel " << i % 80 << "," << i / 80;
    }
    dev->SetTexture(0, nullptr);
    Ref<pf::Surface8> back;
    dev->GetBackBuffer(0, 0, back.out());
    // Returns to the back buffer before this run's texture and surface references go out of scope.
    dev->SetRenderTarget(back.p, zs.p);
  }
  // The kernel choice is made through a free function and not through the device, so it is set
  // back here for the tests that follow.
  pf::UseAvx2Kernels(true);
}

}  // namespace
