// A software device on a memory window, with helpers that draw the quads the
// engine draws (pre-transformed vertices with colour and one texture set).
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

#include "platform/gfx/device.h"
#include "platform/gfx/direct3d.h"
#include "platform/gfx/memory_window.h"

namespace qvrtest {

// Creates a device that renders into a memory window, feeds it textures and vertices, and reads
// the finished pixels back. Open has to run before the other helpers, because the device pointer
// is null until then, and it may run again to start afresh. A test then sets states, clears, draws
// with Quad and looks at the result through Pixel or Target, which read whatever render target is
// bound. Vertices go to the device as raw bytes, so field order and size must match the vertex
// format.
struct TexVertex {
  float x, y, z, rhw;
  uint32_t color;
  float u, v;
};
static_assert(sizeof(TexVertex) == 28);

struct ColorVertex {
  float x, y, z, rhw;
  uint32_t color;
};
static_assert(sizeof(ColorVertex) == 20);

// Owns one reference without adding one, and releases it at the end. A copy would release the same
// reference twice, so hand on p instead.
template <typename T>
struct Ref {
  T* p = nullptr;
  ~Ref() { reset(); }
  void reset() {
    if (p) p->Release();
    p = nullptr;
  }
  T* operator->() const { return p; }
  // Lets go of the old object first, since the call that receives this address overwrites p.
  T** out() {
    reset();
    return &p;
  }
};

class DeviceTest : public ::testing::Test {
 protected:
  void Open(int w, int h, bool depth = false, uint32_t depth_format = pf::Fmt::D16) {
    // Device, then interface, then window: the device was given a plain pointer to the window,
    // which must outlive it.
    dev.reset();
    d3d.reset();
    window = std::make_unique<pf::MemoryWindow>(w, h);
    d3d.p = pf::Direct3DCreate8(pf::kSdkVersion);
    ASSERT_NE(d3d.p, nullptr);
    pf::PresentParameters pp{};
    pp.BackBufferFormat = pf::Fmt::X8R8G8B8;
    pp.BackBufferCount = 1;
    pp.SwapEffect = pf::SwapEffect::Copy;
    pp.Windowed = 1;
    pp.EnableAutoDepthStencil = depth ? 1 : 0;
    pp.AutoDepthStencilFormat = depth_format;
    ASSERT_EQ(d3d->CreateDevice(0, pf::DeviceType::Hal, window.get(), 0x44, &pp, dev.out()), pf::Hr::Ok);
    dev->SetRenderState(pf::Rs::CullMode, pf::Cull::None);
    // Tests that want depth must switch this on after Open, even when they asked for a depth
    // surface.
    dev->SetRenderState(pf::Rs::ZEnable, 0);
  }

  // The blend/alpha-test states of the engine's usual preset.
  void AlphaBlending() {
    dev->SetRenderState(pf::Rs::AlphaBlendEnable, 1);
    dev->SetRenderState(pf::Rs::SrcBlend, pf::Blend::SrcAlpha);
    dev->SetRenderState(pf::Rs::DestBlend, pf::Blend::InvSrcAlpha);
    dev->SetRenderState(pf::Rs::AlphaTestEnable, 1);
    // With GreaterEqual, a reference of 1 drops only pixels whose alpha is 0.
    dev->SetRenderState(pf::Rs::AlphaRef, 1);
    dev->SetRenderState(pf::Rs::AlphaFunc, pf::Cmp::GreaterEqual);
    ModulateStage();
  }

  void ModulateStage() {
    dev->SetTextureStageState(0, pf::Tss::ColorOp, pf::TexOp::Modulate);
    dev->SetTextureStageState(0, pf::Tss::ColorArg1, pf::TexArg::Texture);
    dev->SetTextureStageState(0, pf::Tss::ColorArg2, pf::TexArg::Diffuse);
    dev->SetTextureStageState(0, pf::Tss::AlphaOp, pf::TexOp::Modulate);
    dev->SetTextureStageState(0, pf::Tss::AlphaArg1, pf::TexArg::Texture);
    dev->SetTextureStageState(0, pf::Tss::AlphaArg2, pf::TexArg::Diffuse);
  }

  // A texture filled from 32-bit ARGB values (narrowed for 16-bit formats by
  // keeping the top bits of each field).
  pf::Texture8* MakeTexture(int w, int h, uint32_t format, const std::vector<uint32_t>& argb,
                            uint32_t pool = pf::Pool::Managed, uint32_t usage = 0) {
    pf::Texture8* t = nullptr;
    EXPECT_EQ(dev->CreateTexture(w, h, 1, usage, format, pool, &t), pf::Hr::Ok);
    // EXPECT does not end the function, so a failed creation has to stop here.
    if (!t) return nullptr;
    pf::LockedRect lr{};
    EXPECT_EQ(t->LockRect(0, &lr, nullptr, 0), pf::Hr::Ok);
    for (int y = 0; y < h; ++y) {
      uint8_t* row = static_cast<uint8_t*>(lr.Bits) + y * lr.Pitch;
      for (int x = 0; x < w; ++x) {
        uint32_t c = argb[y * w + x];
        if (format == pf::Fmt::A4R4G4B4) {
          // Keeps the high nibble of each byte: 0x12345678 becomes 0x1357.
          uint16_t p = static_cast<uint16_t>((c >> 28) << 12 | ((c >> 20) & 0xF) << 8 | ((c >> 12) & 0xF) << 4 |
                                             ((c >> 4) & 0xF));
          std::memcpy(row + 2 * x, &p, 2);
        } else {
          // Any other format is written as four bytes a pixel, so only 32-bit ones may be passed.
          std::memcpy(row + 4 * x, &c, 4);
        }
      }
    }
    EXPECT_EQ(t->UnlockRect(0), pf::Hr::Ok);
    // The caller takes over the reference and has to release it.
    return t;
  }

  // Two triangles covering [x0, x1) x [y0, y1) after the usual -0.5 shift.
  void Quad(float x0, float y0, float x1, float y1, uint32_t color, float u0 = 0, float v0 = 0, float u1 = 1,
            float v1 = 1, float z = 0.5f, float shift = -0.5f, const float rhw[4] = nullptr) {
    float r[4] = {1, 1, 1, 1};
    if (rhw) std::memcpy(r, rhw, sizeof r);
    // Corners run top left, top right, bottom left, bottom right, the order of rhw too. With the
    // shift, 0 to 4 becomes -0.5 to 3.5, which covers the pixel centres 0 to 3.
    TexVertex v[4] = {{x0 + shift, y0 + shift, z, r[0], color, u0, v0},
                      {x1 + shift, y0 + shift, z, r[1], color, u1, v0},
                      {x0 + shift, y1 + shift, z, r[2], color, u0, v1},
                      {x1 + shift, y1 + shift, z, r[3], color, u1, v1}};
    ASSERT_EQ(dev->SetVertexShader(0x144), pf::Hr::Ok);
    ASSERT_EQ(dev->DrawPrimitiveUP(pf::Prim::TriangleStrip, 2, v, sizeof(TexVertex)), pf::Hr::Ok);
  }

  uint32_t Pixel(int x, int y) {
    Ref<pf::Surface8> target;
    dev->GetRenderTarget(target.out());
    // Pitch counts bytes, so it is divided by 4 to step in pixels.
    return target->Pixels32()[y * (target->Pitch() / 4) + x];
  }

  std::vector<uint32_t> Target() {
    Ref<pf::Surface8> target;
    dev->GetRenderTarget(target.out());
    std::vector<uint32_t> out;
    // Copies row by row, leaving out any padding, so the result is exactly width times height.
    for (uint32_t y = 0; y < target->Height(); ++y)
      out.insert(out.end(), target->Pixels32() + y * (target->Pitch() / 4),
                 target->Pixels32() + y * (target->Pitch() / 4) + target->Width());
    return out;
  }

  void ClearTo(uint32_t color) { ASSERT_EQ(dev->Clear(0, nullptr, pf::Clear::Target, color, 1.0f, 0), pf::Hr::Ok); }

  // Members are destroyed in reverse order, so the window goes last here as well.
  std::unique_ptr<pf::MemoryWindow> window;
  Ref<pf::Direct3D8> d3d;
  Ref<pf::Device8> dev;
};

inline std::vector<uint32_t> RandomPixels(int n, uint32_t seed, bool opaque) {
  std::vector<uint32_t> v(n);
  uint32_t s = seed;
  for (uint32_t& p : v) {
    s = s * 1664525u + 1013904223u;
    // Mixes high bits into the low ones, which repeat quickly in such a generator.
    p = s ^ (s >> 13);
    if (opaque) p |= 0xFF000000u;
  }
  return v;
}

}  // namespace qvrtest
