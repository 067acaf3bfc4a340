// Render-target pool and render-target sets.
#include <gtest/gtest.h>

#include <cstring>

#include "graphics/render_target.h"
#include "tests/graphics/fake_adapter.h"

namespace {

using qvrtest::WrapperTest;

// Exercises the two ways of drawing off screen: a pool of numbered targets sized from the client
// area, and separate render-target sets whose picture can be read back. SetUp only installs the
// adapter; each test opens the device itself, since client size, settings and adapter decide what
// may be created. Pool targets are selected from 1 upwards and 0 leaves them again, while a set is
// drawn between BeginRenderTargetSet and EndRenderTargetSet and read afterwards.
class TargetTest : public WrapperTest {
 protected:
  void SetUp() override {
    WrapperTest::SetUp();
    InstallAdapter(pf::Fmt::X8R8G8B8);
  }
};

TEST_F(TargetTest, PoolRefusalsAndSizes) {
  ASSERT_EQ(Open(800, 600), 1);
  EXPECT_EQ(device->CreateRenderTargetPool(3), 0);  // above max_rendertargets 2
  EXPECT_EQ(device->RenderTargetPool(), nullptr);
  EXPECT_EQ(device->SelectRenderTarget(1), 0);
  EXPECT_EQ(device->SetTexture(-1, 0), 0);
  ASSERT_EQ(device->CreateRenderTargetPool(2), 1);
  const qnRenderTargetPool* pool = device->RenderTargetPool();
  // Each side of the client area is rounded up to a power of two: 800 and 600 both become 1024.
  EXPECT_EQ(pool->width, 1024u);
  EXPECT_EQ(pool->height, 1024u);
  EXPECT_EQ(pool->format, pf::Fmt::A8R8G8B8);
  EXPECT_NE(pool->depth, nullptr);
  // A smaller request keeps the larger pool.
  EXPECT_EQ(device->CreateRenderTargetPool(1), 1);
  EXPECT_EQ(device->RenderTargetPool(), pool);
  EXPECT_EQ(device->RenderTargetPool()->count, 2);
  EXPECT_EQ(device->SelectRenderTarget(3), 0);
  // Negative numbers name pool textures: -1 is the first and -2 the second, so -3 lies beyond this
  // pool of two.
  EXPECT_EQ(device->SetTexture(-2, 0), 1);
  EXPECT_EQ(device->SetTexture(-3, 0), 0);
  EXPECT_EQ(device->GetFirstRenderTargetTexture(), pool->textures[0]);
  device->DestroyRenderTargetPool();
  EXPECT_EQ(device->GetFirstRenderTargetTexture(), nullptr);
}

TEST_F(TargetTest, SharedPoolGoesWithItsLastUser) {
  ASSERT_EQ(Open(800, 600), 1);
  ASSERT_EQ(device->AcquireRenderTargetPool(1), 1);
  ASSERT_EQ(device->AcquireRenderTargetPool(2), 1);  // a larger request rebuilds it for both
  EXPECT_EQ(device->RenderTargetPoolUsers(), 2);
  EXPECT_EQ(device->RenderTargetPool()->count, 2);
  // The count drops from 2 to 1 and the pool keeps both targets, so target 2 can still be selected
  // below.
  device->ReleaseRenderTargetPool();
  ASSERT_NE(device->RenderTargetPool(), nullptr);  // the other user still draws into it
  EXPECT_EQ(device->SelectRenderTarget(2), 1);
  device->ReleaseRenderTargetPool();
  EXPECT_EQ(device->RenderTargetPool(), nullptr);
  EXPECT_EQ(device->RenderTargetPoolUsers(), 0);
  // A refused request counts no user; a release without users still destroys
  // a pool made outside the count (as a capture does).
  EXPECT_EQ(device->AcquireRenderTargetPool(3), 0);
  EXPECT_EQ(device->RenderTargetPoolUsers(), 0);
  ASSERT_EQ(device->CreateRenderTargetPool(1), 1);
  device->ReleaseRenderTargetPool();
  EXPECT_EQ(device->RenderTargetPool(), nullptr);
}

TEST_F(TargetTest, PoolSettings) {
  struct Case {
    int backbuffer, max_targets, max_size, count;
    int client_w, client_h;
    int result;
  };
  // The size limit applies to the rounded size and includes the limit itself: 1920 x 1080 becomes
  // 2048 x 2048, which passes with 2048.
  const Case cases[] = {
      {0, 2, -1, 1, 800, 600, 0},                                     // render-target textures not allowed
      {1, 0, -1, 1, 800, 600, 0},                                     // no render targets at all
      {1, 4, -1, 3, 800, 600, 1},     {1, 2, 1024, 1, 1280, 720, 0},  // 2048 x 1024 above the size limit
      {1, 2, 0, 1, 1920, 1080, 1},                                    // 0: no limit
      {1, 2, 2048, 1, 1920, 1080, 1}, {1, 2, -1, 0, 800, 600, 0},     // a pool of no targets is no pool
      {1, 2, -1, -1, 800, 600, 0},
  };
  for (const Case& c : cases) {
    qnD3DDeviceSettings s;
    s.backbuffer = c.backbuffer;
    s.max_rendertargets = c.max_targets;
    s.backbuffer_max_size = c.max_size;
    // Opening succeeds in every row; the settings refuse only the pool.
    ASSERT_EQ(Open(c.client_w, c.client_h, s), 1);
    EXPECT_EQ(device->CreateRenderTargetPool(c.count), c.result)
        << c.backbuffer << " " << c.max_targets << " " << c.max_size << " " << c.count;
    EXPECT_EQ(device->RenderTargetPool() != nullptr, c.result == 1) << c.count;
    // The next row needs a device opened with its own settings.
    device.reset();
  }
}

TEST_F(TargetTest, SelectingAPoolTargetDrawsIntoItWithAClientSizedViewport) {
  ASSERT_EQ(Open(800, 600), 1);
  ASSERT_EQ(device->CreateRenderTargetPool(1), 1);
  ASSERT_EQ(device->SelectRenderTarget(1), 1);
  uint32_t w = 0, h = 0;
  // The target is 1024 x 1024, but the viewport keeps the client size, and the clear below is
  // confined to it.
  device->GetViewportSize(&w, &h);
  EXPECT_EQ(w, 800u);
  EXPECT_EQ(h, 600u);
  EXPECT_EQ(device->ClearTarget(0xFF336699), 1);
  ASSERT_EQ(device->SelectRenderTarget(0), 1);
  pf::Texture8* t = device->GetFirstRenderTargetTexture();
  // Pool textures cannot be locked by the engine: read through a copy.
  pf::Surface8* level = nullptr;
  t->GetSurfaceLevel(0, &level);
  pf::Surface8* copy = nullptr;
  ASSERT_EQ(device->GetDevice()->CreateImageSurface(1024, 1024, pf::Fmt::A8R8G8B8, &copy), pf::Hr::Ok);
  // No rectangles and a count of 0 copy the whole surface, so the copy must have the target's size
  // and format.
  ASSERT_EQ(device->GetDevice()->CopyRects(level, nullptr, 0, copy, nullptr), pf::Hr::Ok);
  const uint32_t* px = copy->Pixels32();
  // Pitch is in bytes; divided by 4 it gives the row step in 32-bit pixels.
  const int row = copy->Pitch() / 4;
  // (799, 599) is the last pixel inside the 800 x 600 viewport, and (800, 600) is just past its
  // corner.
  EXPECT_EQ(px[599 * row + 799], 0xFF336699u);
  EXPECT_EQ(px[600 * row + 800], 0u);  // outside the client area: untouched
  copy->Release();
  level->Release();
}

TEST_F(TargetTest, RenderTargetSetRendersIntoAReadableImage) {
  ASSERT_EQ(Open(320, 240), 1);
  qnRenderTargetSet* set = device->CreateRenderTargetSet(64, 32);
  ASSERT_NE(set, nullptr);
  EXPECT_NE(set->depth, nullptr);
  pf::Surface8* before = nullptr;
  // Kept for comparison, to show that ending the set puts the earlier target back. Both surfaces
  // obtained this way are released at the end.
  device->GetDevice()->GetRenderTarget(&before);
  ASSERT_EQ(device->BeginRenderTargetSet(set), 1);
  // Forced, so the states are written whatever the cache holds.
  device->SetRenderPreset(0, 0, 1);
  device->SetVertexFormat(0x44);
  // The layout must agree with the vertex format set above: a position of four floats, then a
  // 32-bit colour. The half-pixel offsets put the edges between pixel centres, so the quad covers
  // x 4 to 7 and y 0 to 1.
  struct V {
    float x, y, z, rhw;
    uint32_t c;
  } quad[4] = {{3.5f, -0.5f, 0.5f, 1, 0xFF00FF00},
               {7.5f, -0.5f, 0.5f, 1, 0xFF00FF00},
               {3.5f, 1.5f, 0.5f, 1, 0xFF00FF00},
               {7.5f, 1.5f, 0.5f, 1, 0xFF00FF00}};
  device->DrawPrimitiveUser(pf::Prim::TriangleStrip, quad, 2);
  ASSERT_EQ(device->EndRenderTargetSet(), 1);
  pf::Surface8* after = nullptr;
  device->GetDevice()->GetRenderTarget(&after);
  EXPECT_EQ(after, before);
  int32_t pitch = 0;
  const uint8_t* bits = device->ReadRenderTargetSet(set, &pitch);
  ASSERT_NE(bits, nullptr);
  EXPECT_EQ(pitch, 64 * 4);
  uint32_t p;
  // Byte 16 of the first row is pixel (4, 0), the quad's top left corner.
  std::memcpy(&p, bits + 4 * 4, 4);
  EXPECT_EQ(p, 0xFF00FF00u);
  // The last pixel, (63, 31), starts at byte 256 * 31 + 252 = 8188 of 8192, far from the quad.
  std::memcpy(&p, bits + pitch * 31 + 4 * 63, 4);
  EXPECT_EQ(p, 0xFF000000u);  // cleared to opaque black
  // The bits belong to the locked image, so they are read before this call and not after it.
  device->UnlockRenderTargetSet(set);
  device->FreeRenderTargetSet(set);
  device->FreeRenderTargetSet(nullptr);
  before->Release();
  after->Release();
  // Above the size limit (the capabilities' 8192) a set is refused.
  EXPECT_EQ(device->CreateRenderTargetSet(16384, 16), nullptr);
}

TEST_F(TargetTest, QueryTextureFormatFollowsTheAdapter) {
  // Replaces the adapter from SetUp, which has to happen before Open.
  pf::ClearAdapterConfig();
  pf::AdapterConfig a = pf::SoftwareAdapter();
  // Only plain A4R4G4B4 textures are accepted. Any other usage is refused in every format, which
  // is why the render-target format below is 0.
  a.check_format = [](uint32_t usage, uint32_t, uint32_t format) { return usage == 0 && format == pf::Fmt::A4R4G4B4; };
  pf::SetAdapterConfig(a);
  ASSERT_EQ(Open(), 1);
  EXPECT_EQ(device->QueryTextureFormat(), 2);
  EXPECT_EQ(device->RenderTargetFormat(), 0u);
  // A 4444 render-target set needs a 4444 render target, which this device cannot draw.
  EXPECT_EQ(device->CreateRenderTargetSet(32, 32), nullptr);
}

}  // namespace
