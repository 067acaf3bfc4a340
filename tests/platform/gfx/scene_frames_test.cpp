// A scene's clears and draws wait for its end and run a band of rows at a
// time, layers of 1:1 texels together: every frame leaves exactly the pixels
// and depths it leaves drawn call by call, whatever reads or changes pixels
// in between, with the AVX2 kernels or without, on one thread or several.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>

#include "tests/platform/gfx/device_fixture.h"

namespace {

using qvrtest::DeviceTest;
using qvrtest::Ref;

constexpr int kSceneW = 203, kSceneH = 150;  // a width that is no multiple of 8

class SceneFrames : public DeviceTest {
 protected:
  void SetUp() override {
    for (Ref<pf::Texture8>& t : textures) t.reset();
    alpha_target.reset();
    Open(kSceneW, kSceneH, true);
    AlphaBlending();
    for (int i = 0; i < 3; ++i) {
      // Alpha from clear to opaque, as layers have; one 16-bit texture.
      std::vector<uint32_t> px = qvrtest::RandomPixels(kSceneW * kSceneH, 40u + static_cast<uint32_t>(i), false);
      for (size_t k = 0; k < px.size(); k += 3) px[k] |= 0xFF000000u;
      for (size_t k = 1; k < px.size(); k += 5) px[k] &= 0x00FFFFFFu;
      textures[i].p = MakeTexture(kSceneW, kSceneH, i == 2 ? pf::Fmt::A4R4G4B4 : pf::Fmt::A8R8G8B8, px);
    }
  }

  // A 1:1 quad of texture t over [x0, x1) x [y0, y1).
  void Layer(int t, float x0, float y0, float x1, float y1, float z = 0.5f) {
    dev->SetTexture(0, textures[t].p);
    Quad(x0, y0, x1, y1, 0xFFFFFFFF, x0 / kSceneW, y0 / kSceneH, x1 / kSceneW, y1 / kSceneH, z);
  }

  // Depths as the pixels show them: a probe quad at each of a few depths,
  // drawn with the test on and no write, over a cleared copy of the frame.
  std::vector<uint32_t> DepthProbe() {
    std::vector<uint32_t> seen;
    dev->SetRenderState(pf::Rs::ZEnable, 1);
    dev->SetRenderState(pf::Rs::ZWriteEnable, 0);
    dev->SetRenderState(pf::Rs::AlphaBlendEnable, 0);
    dev->SetTexture(0, nullptr);
    for (float z : {0.05f, 0.3f, 0.45f, 0.6f, 0.95f}) {
      ClearTo(0xFF000000);
      Quad(0, 0, kSceneW, kSceneH, 0xFFFFFFFF, 0, 0, 1, 1, z);
      std::vector<uint32_t> img = Target();
      seen.insert(seen.end(), img.begin(), img.end());
    }
    return seen;
  }

  struct Recipe {
    const char* name;
    std::function<void()> draw;
  };

  // The recipe drawn in a scene leaves the pixels and depths it leaves drawn
  // call by call, with the AVX2 kernels or without, on one thread or several.
  void ExpectSceneLikeCalls(const char* name, const std::function<void()>& draw) {
    for (int threads : {1, 3}) {
      for (bool avx2 : {true, false}) {
        pf::UseAvx2Kernels(avx2);
        SCOPED_TRACE(testing::Message() << name << ", " << threads << " threads" << (avx2 ? ", avx2" : ""));
        std::vector<uint32_t> image[2], depth[2];
        for (int in_scene = 0; in_scene < 2; ++in_scene) {
          SetUp();
          dev->SetDrawThreads(threads);
          if (in_scene) {
            ASSERT_EQ(dev->BeginScene(), pf::Hr::Ok);
          }
          draw();
          if (in_scene) {
            ASSERT_EQ(dev->EndScene(), pf::Hr::Ok);
          }
          image[in_scene] = Target();
          depth[in_scene] = DepthProbe();
        }
        EXPECT_EQ(image[1], image[0]);
        EXPECT_EQ(depth[1], depth[0]);
        // Something was drawn: the frame is not the clear colour alone.
        EXPECT_NE(std::count(image[0].begin(), image[0].end(), 0xFF203040u), static_cast<long>(image[0].size()));
      }
    }
    pf::UseAvx2Kernels(true);
  }

  Ref<pf::Texture8> textures[3];
  Ref<pf::Texture8> alpha_target;
};

TEST_F(SceneFrames, AFrameInAScenePaintsWhatItsCallsPaintOneByOne) {
  auto clear_all = [this] { dev->Clear(0, nullptr, pf::Clear::Target | pf::Clear::ZBuffer, 0xFF203040, 1.0f, 0); };
  const Recipe recipes[] = {
      {"clear and five full layers",
       [&] {
         clear_all();
         for (int i = 0; i < 5; ++i) Layer(i % 3, 0, 0, kSceneW, kSceneH);
       }},
      {"layers at odd edges, one partly outside the target",
       [&] {
         clear_all();
         Layer(0, 3, 1, 150, 77);
         Layer(1, 9, 20, 203, 149);
         Layer(2, -20, 60, 97, 190);
       }},
      {"partial clears between layers",
       [&] {
         clear_all();
         Layer(0, 0, 0, kSceneW, kSceneH);
         const pf::ClearRect r{17, 30, 120, 101};
         dev->Clear(1, &r, pf::Clear::Target, 0x80FF0000, 1.0f, 0);
         Layer(1, 5, 5, 190, 140);
       }},
      {"a layer over exactly a cleared rectangle, partly failing the depth test, and one past its rows",
       [&] {
         clear_all();
         Layer(0, 0, 0, kSceneW, kSceneH);
         const pf::ClearRect r{17, 30, 120, 101};
         dev->Clear(1, &r, pf::Clear::Target | pf::Clear::ZBuffer, 0x80FF0000, 0.4f, 0);
         dev->SetRenderState(pf::Rs::ZEnable, 1);
         Layer(1, 17, 30, 120, 101, 0.3f);
         Layer(0, 17, 20, 120, 110, 0.5f);
         dev->Clear(1, &r, pf::Clear::Target | pf::Clear::ZBuffer, 0xFF00FF00, 0.2f, 0);
         Layer(1, 17, 30, 120, 101, 0.3f);  // behind the cleared depth: only the clear shows
       }},
      {"depth: layers in front and behind, with and without writes",
       [&] {
         clear_all();
         dev->SetRenderState(pf::Rs::ZEnable, 1);
         Layer(0, 0, 0, kSceneW, kSceneH, 0.5f);
         Layer(1, 20, 10, 180, 120, 0.7f);  // behind: fails where the first wrote
         dev->SetRenderState(pf::Rs::ZWriteEnable, 0);
         Layer(2, 40, 40, 200, 140, 0.4f);
         dev->SetRenderState(pf::Rs::ZWriteEnable, 1);
         const pf::ClearRect r{0, 100, kSceneW, kSceneH};
         dev->Clear(1, &r, pf::Clear::ZBuffer, 0, 0.3f, 0);
         Layer(0, 0, 50, kSceneW, kSceneH, 0.35f);
       }},
      {"no alpha test, other blends and untextured draws among the layers",
       [&] {
         clear_all();
         Layer(0, 0, 0, kSceneW, kSceneH);
         dev->SetRenderState(pf::Rs::AlphaTestEnable, 0);
         Layer(1, 10, 10, 160, 130);
         dev->SetRenderState(pf::Rs::DestBlend, pf::Blend::One);  // additive
         Layer(2, 30, 0, 203, 90);
         dev->SetRenderState(pf::Rs::DestBlend, pf::Blend::InvSrcAlpha);
         dev->SetTexture(0, nullptr);
         Quad(50, 50, 120, 110, 0x80FFFF00);
         Layer(1, 0, 60, kSceneW, kSceneH);
       }},
      {"scaled layers and lines among them",
       [&] {
         clear_all();
         Layer(0, 0, 0, kSceneW, kSceneH);
         dev->SetTexture(0, textures[1].p);
         Quad(10, 10, 190, 140, 0xFFFFFFFF, 0.1f, 0.2f, 0.6f, 0.9f);
         qvrtest::ColorVertex line[2] = {{5, 5, 0.5f, 1, 0xFF00FF00}, {180, 120, 0.5f, 1, 0xFF00FF00}};
         dev->SetTexture(0, nullptr);
         dev->SetVertexShader(0x44);
         dev->DrawPrimitiveUP(pf::Prim::LineList, 1, line, sizeof(line[0]));
         Layer(2, 0, 0, kSceneW, kSceneH);
       }},
      {"a texture changed after a draw that reads it",
       [&] {
         clear_all();
         Layer(0, 0, 0, kSceneW, kSceneH);
         pf::LockedRect lr{};
         ASSERT_EQ(textures[0]->LockRect(0, &lr, nullptr, 0), pf::Hr::Ok);
         for (int y = 0; y < kSceneH; ++y)
           std::memset(static_cast<uint8_t*>(lr.Bits) + y * lr.Pitch, 0x7F, kSceneW * 4);
         ASSERT_EQ(textures[0]->UnlockRect(0), pf::Hr::Ok);
         Layer(0, 40, 40, 120, 120);
       }},
      {"the target read in the middle of the frame",
       [&] {
         clear_all();
         Layer(0, 0, 0, kSceneW, kSceneH);
         const uint32_t seen = Pixel(100, 70);
         dev->SetRenderState(pf::Rs::AlphaBlendEnable, 0);
         dev->SetTexture(0, nullptr);
         Quad(0, 0, 4, 4, seen);  // what was read is drawn back
         dev->SetRenderState(pf::Rs::AlphaBlendEnable, 1);
         Layer(1, 0, 0, kSceneW, kSceneH);
       }},
  };
  for (const Recipe& r : recipes) ExpectSceneLikeCalls(r.name, r.draw);
}

TEST_F(SceneFrames, LayersBlendedTogetherPaintWhatTheirCallsPaint) {
  // Layers go through a row together, each piece of the row under the
  // layers that cover it, depth tests and alpha tests included; rows a layer
  // does not reach keep the others.
  auto clear_all = [this] { dev->Clear(0, nullptr, pf::Clear::Target | pf::Clear::ZBuffer, 0xFF203040, 1.0f, 0); };
  // A full layer drawn as the planes draw it, a square tile at a time (the
  // tiles of the right and bottom edges are cut by the target).
  auto tiled_layer = [this](int t, float tile, float z) {
    for (float y = 0; y < kSceneH; y += tile)
      for (float x = 0; x < kSceneW; x += tile) Layer(t, x, y, x + tile, y + tile, z);
  };
  auto render_target = [this] {
    // A target that keeps its alpha, cleared to a colour of alpha 0.
    ASSERT_EQ(dev->CreateTexture(kSceneW, kSceneH, 1, pf::Usage::RenderTarget, pf::Fmt::A8R8G8B8, pf::Pool::Default,
                                 alpha_target.out()),
              pf::Hr::Ok);
    Ref<pf::Surface8> level;
    ASSERT_EQ(alpha_target->GetSurfaceLevel(0, level.out()), pf::Hr::Ok);
    ASSERT_EQ(dev->SetRenderTarget(level.p, nullptr), pf::Hr::Ok);
    dev->Clear(0, nullptr, pf::Clear::Target, 0x00203040, 1.0f, 0);
  };
  const Recipe recipes[] = {
      {"four layers without an alpha test",
       [&] {
         clear_all();
         dev->SetRenderState(pf::Rs::AlphaTestEnable, 0);
         for (int i = 0; i < 4; ++i) Layer(i % 3, 0, 0, kSceneW, kSceneH);
       }},
      {"an alpha test of 0 and of 2 among the layers",
       [&] {
         clear_all();
         Layer(0, 0, 0, kSceneW, kSceneH);
         dev->SetRenderState(pf::Rs::AlphaRef, 0);
         Layer(1, 0, 0, kSceneW, kSceneH);
         dev->SetRenderState(pf::Rs::AlphaRef, 2);
         Layer(2, 0, 0, kSceneW, kSceneH);
         dev->SetRenderState(pf::Rs::AlphaRef, 1);
         Layer(0, 0, 0, kSceneW, kSceneH);
         Layer(1, 0, 0, kSceneW, kSceneH);
       }},
      {"a layer testing depth between two stacks",
       [&] {
         clear_all();
         Layer(0, 0, 0, kSceneW, kSceneH);
         Layer(1, 0, 0, kSceneW, kSceneH);
         dev->SetRenderState(pf::Rs::ZEnable, 1);
         Layer(2, 0, 0, kSceneW, kSceneH, 0.4f);
         dev->SetRenderState(pf::Rs::ZEnable, 0);
         Layer(0, 0, 0, kSceneW, kSceneH);
         Layer(1, 0, 0, kSceneW, kSceneH);
       }},
      {"layers over one span whose rows differ, a layer of another span between",
       [&] {
         clear_all();
         Layer(0, 7, 0, 190, 100);
         Layer(1, 7, 40, 190, kSceneH);
         Layer(2, 7, 90, 190, 120);
         Layer(0, 0, 0, 100, kSceneH);
         Layer(1, 7, 0, 190, kSceneH);
         Layer(2, 7, 0, 190, kSceneH);
       }},
      {"five layers testing depth, each in front of the last, drawn tile by tile",
       [&] {
         clear_all();
         dev->SetRenderState(pf::Rs::ZEnable, 1);
         for (int i = 0; i < 5; ++i) tiled_layer(i % 3, 64, 0.9f - 0.1f * static_cast<float>(i));
       }},
      {"layers testing depth behind, level with and in front of the ones before, with and without writes",
       [&] {
         clear_all();
         dev->SetRenderState(pf::Rs::ZEnable, 1);
         Layer(0, 0, 0, kSceneW, kSceneH, 0.5f);
         Layer(1, 0, 0, kSceneW, kSceneH, 0.7f);  // behind: passes only where the first's alpha test failed
         Layer(2, 0, 0, kSceneW, kSceneH, 0.5f);  // level: passes
         dev->SetRenderState(pf::Rs::ZWriteEnable, 0);
         Layer(0, 0, 0, kSceneW, kSceneH, 0.3f);
         Layer(1, 0, 0, kSceneW, kSceneH, 0.4f);  // behind the one before, which wrote nothing
         dev->SetRenderState(pf::Rs::ZWriteEnable, 1);
         Layer(2, 0, 0, kSceneW, kSceneH, 0.45f);
       }},
      {"alpha tests of 0 and 2 on layers testing depth, among layers that do not",
       [&] {
         clear_all();
         Layer(0, 0, 0, kSceneW, kSceneH);
         dev->SetRenderState(pf::Rs::ZEnable, 1);
         dev->SetRenderState(pf::Rs::AlphaRef, 0);
         Layer(1, 0, 0, kSceneW, kSceneH, 0.6f);
         dev->SetRenderState(pf::Rs::AlphaRef, 2);
         Layer(2, 0, 0, kSceneW, kSceneH, 0.5f);
         Layer(0, 0, 0, kSceneW, kSceneH, 0.55f);
         dev->SetRenderState(pf::Rs::ZEnable, 0);
         Layer(1, 0, 0, kSceneW, kSceneH);
         dev->SetRenderState(pf::Rs::AlphaTestEnable, 0);
         Layer(2, 0, 0, kSceneW, kSceneH);
       }},
      {"layers of different spans and rows overlapping, testing depth, under a partial clear",
       [&] {
         clear_all();
         dev->SetRenderState(pf::Rs::ZEnable, 1);
         tiled_layer(0, 48, 0.8f);
         const pf::ClearRect r{30, 20, 150, 90};
         dev->Clear(1, &r, pf::Clear::Target | pf::Clear::ZBuffer, 0xFF00FF00, 0.6f, 0);
         Layer(1, 30, 20, 150, 90, 0.7f);  // exactly over the clear, behind it
         Layer(2, 13, 5, 190, 60, 0.5f);
         Layer(0, 100, 40, 203, 150, 0.65f);
         tiled_layer(1, 40, 0.55f);
         Layer(2, 3, 3, 7, 140, 0.1f);  // narrower than the registers take
       }},
      {"more layers over one span than go through the registers together",
       [&] {
         clear_all();
         dev->SetRenderState(pf::Rs::ZEnable, 1);
         for (int i = 0; i < 40; ++i) {
           // Now in front, now behind the layers before.
           dev->SetRenderState(pf::Rs::ZWriteEnable, i % 7 != 3);
           Layer(i % 3, 0, 0, kSceneW, kSceneH, 0.9f - 0.02f * static_cast<float>(i) + (i % 4 == 1 ? 0.3f : 0.0f));
         }
       }},
      {"layers onto a target of alpha 0 that keeps its alpha",
       [&] {
         render_target();
         Layer(0, 0, 0, kSceneW, kSceneH);
         Layer(1, 0, 0, kSceneW, kSceneH);
         Layer(2, 0, 0, kSceneW, kSceneH);
       }},
  };
  for (const Recipe& r : recipes) ExpectSceneLikeCalls(r.name, r.draw);
}

TEST_F(SceneFrames, PendingDrawsRunBeforeTheFrameIsShownOrHandedOut) {
  ASSERT_EQ(dev->BeginScene(), pf::Hr::Ok);
  dev->Clear(0, nullptr, pf::Clear::Target, 0xFF112233, 1.0f, 0);
  // Handed out through the back buffer: the clear has run.
  Ref<pf::Surface8> back;
  ASSERT_EQ(dev->GetBackBuffer(0, 0, back.out()), pf::Hr::Ok);
  EXPECT_EQ(back->Pixels32()[0], 0xFF112233u);
  dev->Clear(0, nullptr, pf::Clear::Target, 0xFF445566, 1.0f, 0);
  // Shown by a present in the middle of the scene.
  ASSERT_EQ(dev->Present(nullptr, nullptr, nullptr, nullptr), pf::Hr::Ok);
  EXPECT_EQ(window->PixelAt(5, 5) & 0xFFFFFFu, 0x445566u);
  ASSERT_EQ(dev->EndScene(), pf::Hr::Ok);
}

}  // namespace
