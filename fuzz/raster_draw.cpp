// Any vertex bytes and states through the software device's draw call: the
// device must stay inside its target, texture and depth buffers whatever the
// positions (NaN, huge, negative), texture coordinates, rhw and states are.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "platform/gfx/device.h"
#include "platform/gfx/direct3d.h"
#include "platform/gfx/memory_window.h"

namespace {

// Built once on the first input and kept for the whole run, so the colour and depth left by
// earlier draws are still there when the next input draws.
struct Bench {
  pf::MemoryWindow window{37, 29};
  pf::Direct3D8* d3d = pf::Direct3DCreate8(pf::kSdkVersion);
  pf::Device8* dev = nullptr;
  pf::Texture8* tex = nullptr;
  Bench() {
    pf::PresentParameters pp{};
    pp.BackBufferFormat = pf::Fmt::X8R8G8B8;
    pp.SwapEffect = pf::SwapEffect::Copy;
    pp.Windowed = 1;
    pp.EnableAutoDepthStencil = 1;
    pp.AutoDepthStencilFormat = pf::Fmt::D16;
    d3d->CreateDevice(0, pf::DeviceType::Hal, &window, 0x44, &pp, &dev);
    dev->CreateTexture(8, 4, 1, 0, pf::Fmt::A4R4G4B4, pf::Pool::Managed, &tex);
  }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static Bench b;
  // The header takes bytes 0 to 15; vertex data starts at byte 16.
  if (size < 16) return 0;
  // Header: primitive type, FVF choice, states.
  const uint32_t types[] = {pf::Prim::TriangleList, pf::Prim::TriangleStrip, pf::Prim::TriangleFan, pf::Prim::LineList,
                            pf::Prim::LineStrip};
  uint32_t type = types[data[0] % 5];
  bool textured = data[1] & 1;
  uint32_t fvf = textured ? 0x144 : 0x44;
  // The stride has to agree with the vertex format chosen above; the textured format takes 8 more
  // bytes per vertex.
  uint32_t stride = textured ? 28 : 20;
  // Byte 2 packs four switches in its low bits, while the modulo on the other bytes bounds each
  // state: 1 + 27 % 13 gives 2. Every state is set again for each input, so none carries over.
  b.dev->SetRenderState(pf::Rs::AlphaBlendEnable, data[2] & 1);
  b.dev->SetRenderState(pf::Rs::SrcBlend, 1 + data[3] % 13);
  b.dev->SetRenderState(pf::Rs::DestBlend, 1 + data[4] % 13);
  b.dev->SetRenderState(pf::Rs::AlphaTestEnable, data[2] & 2);
  b.dev->SetRenderState(pf::Rs::AlphaFunc, 1 + data[5] % 8);
  b.dev->SetRenderState(pf::Rs::ZEnable, data[2] & 4);
  b.dev->SetRenderState(pf::Rs::ZFunc, 1 + data[6] % 8);
  b.dev->SetRenderState(pf::Rs::CullMode, 1 + data[7] % 3);
  b.dev->SetRenderState(pf::Rs::ShadeMode, 1 + (data[2] >> 3 & 1));
  b.dev->SetRenderState(pf::Rs::BlendOp, 1 + data[8] % 5);
  b.dev->SetTextureStageState(0, pf::Tss::ColorOp, 1 + data[9] % 16);
  b.dev->SetTextureStageState(0, pf::Tss::AlphaOp, 1 + data[10] % 16);
  b.dev->SetTextureStageState(0, pf::Tss::ColorArg1, data[11] & 0x37);
  b.dev->SetTextureStageState(0, pf::Tss::AddressU, 1 + data[12] % 5);
  b.dev->SetTextureStageState(0, pf::Tss::AddressV, 1 + data[13] % 5);
  b.dev->SetTextureStageState(0, pf::Tss::MagFilter, data[14] % 4);
  b.dev->SetTextureStageState(0, pf::Tss::MinFilter, data[15] % 4);
  b.dev->SetTexture(0, textured ? b.tex : nullptr);
  // Bytes 12 and 13 serve twice, here and as address modes. The far corner is at most 7 + 20 = 27
  // by 7 + 16 = 23, inside the 37 by 29 window.
  pf::Viewport8 vp{data[12] % 8u, data[13] % 8u, 20, 16, 0, 1};
  b.dev->SetViewport(&vp);
  b.dev->SetVertexShader(fvf);

  size_t count = (size - 16) / stride;
  uint32_t prims;
  // Five vertices make 1 listed triangle, 3 in a strip or fan, 2 listed lines or 4 in a line
  // strip. The count checks keep the unsigned subtraction from wrapping.
  switch (type) {
    case pf::Prim::TriangleList: prims = static_cast<uint32_t>(count / 3); break;
    case pf::Prim::LineList: prims = static_cast<uint32_t>(count / 2); break;
    case pf::Prim::LineStrip: prims = count >= 2 ? static_cast<uint32_t>(count - 1) : 0; break;
    default: prims = count >= 3 ? static_cast<uint32_t>(count - 2) : 0; break;
  }
  if (prims == 0 || prims > 64) return 0;
  // Copies whole vertices only, leaving out any trailing partial one.
  std::vector<uint8_t> vertices(data + 16, data + 16 + count * stride);
  b.dev->DrawPrimitiveUP(type, prims, vertices.data(), stride);
  return 0;
}
