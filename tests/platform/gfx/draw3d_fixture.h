// A small 3D scene on the software device: vertices of clip-space position,
// colour and one coordinate set, a vertex program assembled from text and
// drawn as an indexed triangle list into an 8 x 8 target.
#pragma once

#include <string>
#include <vector>

#include "device_fixture.h"
#include "platform/gfx/vs_assembler.h"
#include "platform/gfx/vs_tokens.h"

namespace qvrtest {

struct ClipVertex {
  float x, y, z, w;
  float r, g, b, a;
  float u, v;
};
static_assert(sizeof(ClipVertex) == 40);

// Position, colour and coordinates taken over as they are.
inline constexpr const char* kPassThrough = "vs.1.1\nmov oPos, v0\nmov oD0, v5\nmov oT0, v7\n";

class Draw3dTest : public DeviceTest {
 protected:
  void Open3d(bool depth = false) {
    Open(8, 8, depth);
    ClearTo(0xFF000000u);
    // The colour of the vertices passes through unless a test sets stages.
    dev->SetTextureStageState(0, pf::Tss::ColorOp, pf::TexOp::SelectArg1);
    dev->SetTextureStageState(0, pf::Tss::ColorArg1, pf::TexArg::Diffuse);
    dev->SetTextureStageState(0, pf::Tss::AlphaOp, pf::TexOp::SelectArg1);
    dev->SetTextureStageState(0, pf::Tss::AlphaArg1, pf::TexArg::Diffuse);
  }

  static std::vector<uint32_t> Declaration() {
    using namespace pf::vs;
    return {DeclStream(0), DeclReg(0, DeclType::Float4), DeclReg(5, DeclType::Float4), DeclReg(7, DeclType::Float2),
            kDeclEnd};
  }

  // Assembles and makes the program current; 0 on failure.
  uint32_t UseProgram(const std::string& text) {
    std::vector<uint32_t> tokens;
    std::string errors;
    EXPECT_EQ(pf::AssembleVertexShader(text, &tokens, &errors), pf::Hr::Ok) << errors;
    std::vector<uint32_t> decl = Declaration();
    uint32_t handle = 0;
    EXPECT_EQ(dev->CreateVertexShader(decl.data(), tokens.data(), &handle, 0), pf::Hr::Ok);
    EXPECT_EQ(dev->SetVertexShader(handle), pf::Hr::Ok);
    return handle;
  }

  void SetConstant(uint32_t reg, float x, float y, float z, float w) {
    const float c[4] = {x, y, z, w};
    ASSERT_EQ(dev->SetVertexShaderConstant(reg, c, 1), pf::Hr::Ok);
  }

  // Fills buffers with the vertices and indices and draws every triangle.
  pf::HResult Draw(const std::vector<ClipVertex>& vertices, const std::vector<uint16_t>& indices,
                   uint32_t stride = sizeof(ClipVertex), uint32_t start = 0, uint32_t triangles = 0) {
    Ref<pf::VertexBuffer8> vb;
    Ref<pf::IndexBuffer8> ib;
    const uint32_t vbytes = static_cast<uint32_t>(vertices.size() * sizeof(ClipVertex));
    const uint32_t ibytes = static_cast<uint32_t>(indices.size() * 2);
    EXPECT_EQ(dev->CreateVertexBuffer(vbytes, 0, 0, pf::Pool::Managed, vb.out()), pf::Hr::Ok);
    EXPECT_EQ(dev->CreateIndexBuffer(ibytes, 0, pf::Fmt::Index16, pf::Pool::Managed, ib.out()), pf::Hr::Ok);
    uint8_t* p = nullptr;
    EXPECT_EQ(vb->Lock(0, 0, &p, 0), pf::Hr::Ok);
    std::memcpy(p, vertices.data(), vbytes);
    vb->Unlock();
    EXPECT_EQ(ib->Lock(0, 0, &p, 0), pf::Hr::Ok);
    std::memcpy(p, indices.data(), ibytes);
    ib->Unlock();
    dev->SetStreamSource(0, vb.p, stride);
    dev->SetIndices(ib.p, 0);
    if (triangles == 0) triangles = static_cast<uint32_t>(indices.size() / 3);
    pf::HResult hr =
        dev->DrawIndexedPrimitive(pf::Prim::TriangleList, 0, static_cast<uint32_t>(vertices.size()), start, triangles);
    dev->SetStreamSource(0, nullptr, 0);
    dev->SetIndices(nullptr, 0);
    return hr;
  }

  // A quad over the whole view at depth z (clip space, w = 1).
  static std::vector<ClipVertex> FullQuad(float z, float r, float g, float b, float a) {
    return {{-1, 1, z, 1, r, g, b, a, 0, 0},
            {1, 1, z, 1, r, g, b, a, 1, 0},
            {-1, -1, z, 1, r, g, b, a, 0, 1},
            {1, -1, z, 1, r, g, b, a, 1, 1}};
  }
  static std::vector<uint16_t> QuadIndices() { return {0, 1, 2, 2, 1, 3}; }

  static int Channel(uint32_t argb, int shift) { return static_cast<int>((argb >> shift) & 0xFF); }
};

}  // namespace qvrtest
