// A group's indices drawn in pieces of at most MaxPrimitiveCount triangles,
// ending whatever the counts.
#include "model3d/draw_chunks.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

#include "graphics/d3d_device.h"
#include "platform/gfx/direct3d.h"
#include "platform/gfx/memory_window.h"
#include "platform/gfx/vs_assembler.h"
#include "platform/gfx/vs_tokens.h"

namespace draw_chunks_test {

// Each case sets an adapter whose caps carry its triangle limit, builds a device on it, and
// records the device's calls while DrawTriangleChunks runs over one index buffer. The returned
// total is compared with the sum of the case's pieces, and the recorded draws with the pieces in
// order. With a limit of 2, 15 indices make 5 triangles, drawn as 2, 2 and 1.
TEST(DrawChunks, PiecesOfTheDevicesLimitAndAnEnd) {
  struct ChunkCase {
    uint32_t max_primitives;
    uint32_t index_count;
    std::vector<uint32_t> calls;  // triangles per call
  } cases[] = {
      {2, 15, {2, 2, 1}}, {2, 17, {2, 2, 1}},  // 2 indices left over: not drawn, and the loop ends
      {100, 16, {5}},     {2, 2, {}},          // fewer than one triangle
      {0, 15, {}},                             // a device that takes no triangles draws nothing (and ends)
  };
  for (const ChunkCase& c : cases) {
    SCOPED_TRACE(testing::Message() << c.max_primitives << " / " << c.index_count);
    pf::AdapterConfig a = pf::SoftwareAdapter();
    a.caps.MaxPrimitiveCount = c.max_primitives;
    pf::SetAdapterConfig(a);
    auto window = std::make_unique<pf::MemoryWindow>(8, 8);
    auto device = std::make_unique<qnD3DDevice>();
    ASSERT_EQ(device->Create(window.get(), 0), 1);
    // Three vertices, every index 0-2.
    pf::VertexBuffer8* vb = device->CreateVertexBuffer(3 * 12, pf::Fvf::Xyz);
    // Two bytes for each 16-bit index and room for one more: 15 indices give 32 bytes.
    pf::IndexBuffer8* ib = device->CreateIndexBuffer(c.index_count * 2 + 2);
    ASSERT_TRUE(vb && ib);
    uint8_t* p = nullptr;
    ib->Lock(0, 0, &p, 0);
    // The remainder keeps every index within the three vertices; their contents are left unset
    // because only the calls are checked, not pixels.
    for (uint32_t i = 0; i < c.index_count; ++i) reinterpret_cast<uint16_t*>(p)[i] = static_cast<uint16_t>(i % 3);
    ib->Unlock();
    std::vector<uint32_t> tokens;
    ASSERT_EQ(pf::AssembleVertexShader("vs.1.1\nmov oPos, v0\n", &tokens, nullptr), pf::Hr::Ok);
    using namespace pf::vs;
    const uint32_t decl[] = {DeclStream(0), DeclReg(0, DeclType::Float3), kDeclEnd};
    const uint32_t shader = device->CreateVertexShader(decl, tokens.data());
    ASSERT_NE(shader, 0u);
    device->SetVertexShaderAndStride(pf::Fvf::Xyz, shader);
    device->GetDevice()->RecordCalls(true);
    uint32_t total = 0;
    for (uint32_t n : c.calls) total += n;
    EXPECT_EQ(DrawTriangleChunks(device.get(), vb, ib, 0, c.index_count), total);
    std::vector<uint32_t> calls;
    for (const pf::Device8::CallRecord& r : device->GetDevice()->TakeCallRecords())
      if (r.kind == pf::Device8::CallRecord::kDraw) calls.push_back(r.primitive_count);
    EXPECT_EQ(calls, c.calls);
    // Buffers are unbound before the test drops its own references, and the device goes before the
    // config it was made from is cleared, so the next case starts from a fresh one.
    device->GetDevice()->SetStreamSource(0, nullptr, 0);
    device->GetDevice()->SetIndices(nullptr, 0);
    vb->Release();
    ib->Release();
    device.reset();
    pf::ClearAdapterConfig();
  }
}

}  // namespace draw_chunks_test
