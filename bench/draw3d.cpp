// The 3D pipeline of the software device against references in the same run:
// a tilted textured quad and a 2,000-triangle mesh over a 1280 x 720 view,
// drawn through a vertex program (indexed lists, clipping, the stage
// cascade) and, as the reference, the very same screen-space triangles
// through the pre-transformed 2D path; and 100,000 vertices through the
// interpreter's m4x4 program against a plain C++ loop doing the same product.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "bench/bench_device.h"
#include "bench/bench_scale.h"
#include "platform/gfx/d3dx_math.h"
#include "platform/gfx/device.h"
#include "platform/gfx/direct3d.h"
#include "platform/gfx/memory_window.h"
#include "platform/gfx/vs_assembler.h"
#include "platform/gfx/vs_interpreter.h"
#include "platform/gfx/vs_tokens.h"

namespace {

const int kW = static_cast<int>(qvrbench::Scaled(1280, 160));
const int kH = static_cast<int>(qvrbench::Scaled(720, 96));

// Object-space vertex: position, colour, coordinates.
struct MeshVertex {
  // The vertex declaration in Stage describes these fields by type and order: three floats, a
  // colour, two floats. Change both together, since sizeof(MeshVertex) is also the stream's
  // stride.
  float x, y, z;
  uint32_t color;
  float u, v;
};

// The same vertex after the transform, as the 2D path takes it.
struct ScreenVertex {
  // The order must match the XyzRhw | Diffuse | Tex1 format that Draw2d selects.
  float x, y, z, rhw;
  uint32_t color;
  float u, v;
};

// m4x4 takes the dot product of v0 with c0 to c3 in turn, so those registers must hold the
// matrix's columns. The input registers 0, 5 and 7 are the ones the declaration in Stage binds.
constexpr const char* kProgram =
    "vs.1.1\n"
    "m4x4 oPos, v0, c0\n"
    "mov oD0, v5\n"
    "mov oT0, v7\n";

// The view tilts the object back so the far side shrinks (a true perspective).
pf::Matrix ViewProjection() {
  pf::Matrix tilt, move, proj, vp;
  // Vectors are rows here, so the factors apply left to right: tilt about the object's centre,
  // push away, project. The edge at y = 1 ends up about 1.64 away and the one at y = -1 about
  // 2.76.
  pf::MatrixRotationX(&tilt, -0.6f);
  pf::MatrixTranslation(&move, 0, 0, 2.2f);
  pf::MatrixMultiply(&vp, &tilt, &move);
  // Left-handed perspective, 60 degrees, near 0.1, far 100.
  const float aspect = static_cast<float>(kW) / kH, ys = 1.0f / std::tan(0.5236f), zn = 0.1f, zf = 100.0f;
  std::memset(&proj, 0, sizeof proj);
  proj.m[0][0] = ys / aspect;
  proj.m[1][1] = ys;
  // Together with m[3][2] this maps the near plane to depth 0 and the far plane to 1 after the
  // division by w. m[2][3] = 1 makes w the view distance.
  proj.m[2][2] = zf / (zf - zn);
  proj.m[2][3] = 1.0f;
  proj.m[3][2] = -zn * zf / (zf - zn);
  pf::MatrixMultiply(&vp, &vp, &proj);
  return vp;
}

// A grid of cols x rows quads over [-1, 1]^2 (two triangles each).
void Grid(int cols, int rows, std::vector<MeshVertex>* vertices, std::vector<uint16_t>* indices) {
  // Both loops run to and including the end, giving (cols + 1) * (rows + 1) vertices row by row;
  // the index arithmetic below depends on that order. A 50 x 20 grid has 51 * 21 = 1071 vertices.
  for (int y = 0; y <= rows; ++y)
    for (int x = 0; x <= cols; ++x) {
      float u = static_cast<float>(x) / cols, v = static_cast<float>(y) / rows;
      vertices->push_back({u * 2 - 1, v * 2 - 1, 0, 0xFFFFFFFFu, u, v});
    }
  for (int y = 0; y < rows; ++y)
    for (int x = 0; x < cols; ++x) {
      // In a grid 50 wide, the quad at x 3, y 2 has a = 2 * 51 + 3 = 105, b = 106, c = 156 and d =
      // 157. Indices are 16 bits wide, so a grid may not exceed 65,536 vertices.
      uint16_t a = static_cast<uint16_t>(y * (cols + 1) + x), b = static_cast<uint16_t>(a + 1),
               c = static_cast<uint16_t>(a + cols + 1), d = static_cast<uint16_t>(c + 1);
      indices->insert(indices->end(), {a, b, c, c, b, d});
    }
}

// Holds one mesh in two forms, indexed object-space buffers for Draw3d and flat screen-space
// triangles for Draw2d, with shared texture and stage settings. The constructor returns early on
// failure and leaves ok false; Run checks it before drawing.
struct Stage {
  std::unique_ptr<pf::MemoryWindow> window;
  pf::Direct3D8* d3d = nullptr;
  pf::Device8* dev = nullptr;
  pf::Texture8* texture = nullptr;
  pf::VertexBuffer8* vb = nullptr;
  pf::IndexBuffer8* ib = nullptr;
  uint32_t shader = 0;
  std::vector<ScreenVertex> screen;  // the mesh's triangles, transformed, one after another
  uint32_t triangles = 0;
  bool ok = false;

  Stage(int cols, int rows) {
    window = std::make_unique<pf::MemoryWindow>(kW, kH);
    d3d = pf::Direct3DCreate8(pf::kSdkVersion);
    dev = qvrbench::CreateBenchDevice(d3d, window.get(), false);
    if (!dev) return;
    dev->SetDrawThreads(1);
    dev->SetRenderState(pf::Rs::CullMode, pf::Cull::None);
    dev->SetRenderState(pf::Rs::ZEnable, 0);
    dev->SetTextureStageState(0, pf::Tss::ColorOp, pf::TexOp::Modulate);
    dev->SetTextureStageState(0, pf::Tss::ColorArg1, pf::TexArg::Texture);
    dev->SetTextureStageState(0, pf::Tss::ColorArg2, pf::TexArg::Diffuse);
    dev->SetTextureStageState(0, pf::Tss::MagFilter, pf::Filter::Linear);
    dev->SetTextureStageState(0, pf::Tss::MinFilter, pf::Filter::Linear);
    dev->CreateTexture(256, 256, 1, 0, pf::Fmt::A8R8G8B8, pf::Pool::Managed, &texture);
    pf::LockedRect lr{};
    texture->LockRect(0, &lr, nullptr, 0);
    // Red holds x, green holds y and blue x ^ y, all opaque: the texel at x 16, y 3 is 0xFF100313.
    for (int y = 0; y < 256; ++y)
      for (int x = 0; x < 256; ++x)
        reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(lr.Bits) + y * lr.Pitch)[x] =
            0xFF000000u | static_cast<uint32_t>(x) << 16 | static_cast<uint32_t>(y) << 8 | ((x ^ y) & 0xFF);
    texture->UnlockRect(0);
    dev->SetTexture(0, texture);

    std::vector<MeshVertex> vertices;
    std::vector<uint16_t> indices;
    Grid(cols, rows, &vertices, &indices);
    triangles = static_cast<uint32_t>(indices.size() / 3);
    const uint32_t vbytes = static_cast<uint32_t>(vertices.size() * sizeof(MeshVertex));
    dev->CreateVertexBuffer(vbytes, 0, 0, pf::Pool::Managed, &vb);
    dev->CreateIndexBuffer(static_cast<uint32_t>(indices.size() * 2), 0, pf::Fmt::Index16, pf::Pool::Managed, &ib);
    uint8_t* p = nullptr;
    vb->Lock(0, 0, &p, 0);
    std::memcpy(p, vertices.data(), vbytes);
    vb->Unlock();
    ib->Lock(0, 0, &p, 0);
    std::memcpy(p, indices.data(), indices.size() * 2);
    ib->Unlock();

    std::vector<uint32_t> tokens;
    if (!pf::Succeeded(pf::AssembleVertexShader(kProgram, &tokens, nullptr))) return;
    using namespace pf::vs;
    // Fields are read in this order from stream 0, so they fall at offsets 0, 12 and 16 of
    // MeshVertex.
    const uint32_t decl[] = {DeclStream(0), DeclReg(0, DeclType::Float3), DeclReg(5, DeclType::Color),
                             DeclReg(7, DeclType::Float2), kDeclEnd};
    if (!pf::Succeeded(dev->CreateVertexShader(decl, tokens.data(), &shader, 0))) return;
    pf::Matrix vp = ViewProjection(), t;
    // Transposing turns columns into rows, so that each constant register receives one column for
    // m4x4. The CPU transform below uses vp untransposed, with the vertex as a row.
    pf::MatrixTranspose(&t, &vp);
    dev->SetVertexShaderConstant(0, t.m, 4);

    // The reference's vertices: the same transform and viewport mapping.
    for (uint16_t i : indices) {
      // Indices are resolved here, so the reference holds three vertices per triangle, 6,000 for
      // the large mesh. The whole mesh lies inside the view, so leaving out clipping gives the
      // same triangles.
      const MeshVertex& m = vertices[i];
      pf::Vector4 in{m.x, m.y, m.z, 1}, c;
      pf::Vec4Transform(&c, &in, &vp);
      const float rhw = 1.0f / c.w;
      // Divides by w and maps -1..1 to pixels, with y turned over because screen rows grow
      // downwards: 0.5 becomes x = 1.5 * 640 = 960 and y = 0.5 * 360 = 180. rhw is kept for
      // perspective-correct texturing.
      screen.push_back({(1 + c.x * rhw) * kW * 0.5f, (1 - c.y * rhw) * kH * 0.5f, c.z * rhw, rhw, m.color, m.u, m.v});
    }
    ok = true;
  }

  // Unbinds first, so that no resource is still set on the device when it is released. The null
  // checks cover a constructor that returned early.
  ~Stage() {
    if (dev) {
      dev->SetTexture(0, nullptr);
      dev->SetStreamSource(0, nullptr, 0);
      dev->SetIndices(nullptr, 0);
    }
    if (vb) vb->Release();
    if (ib) ib->Release();
    if (texture) texture->Release();
    if (dev) dev->Release();
    if (d3d) d3d->Release();
  }

  // Sets shader, stream and indices on each call, so it does not depend on what Draw2d left
  // behind.
  bool Draw3d() {
    dev->SetVertexShader(shader);
    dev->SetStreamSource(0, vb, sizeof(MeshVertex));
    dev->SetIndices(ib, 0);
    return pf::Succeeded(dev->DrawIndexedPrimitive(pf::Prim::TriangleList, 0, 0, 0, triangles));
  }

  bool Draw2d() {
    dev->SetVertexShader(pf::Fvf::XyzRhw | pf::Fvf::Diffuse | pf::Fvf::Tex1);
    return pf::Succeeded(dev->DrawPrimitiveUP(pf::Prim::TriangleList, triangles, screen.data(), sizeof(ScreenVertex)));
  }
};

void Run(benchmark::State& state, int cols, int rows, bool three_d) {
  Stage s(cols, rows);
  if (!s.ok) {
    state.SkipWithError("stage not built");
    return;
  }
  for (auto _ : state) {
    s.dev->Clear(0, nullptr, pf::Clear::Target, 0xFF000000u, 1.0f, 0);
    if (!(three_d ? s.Draw3d() : s.Draw2d())) {
      state.SkipWithError("draw refused");
      return;
    }
    // There is no scene here whose end would run the drawing, so queued draws are run inside the
    // timed loop; otherwise a round could measure mere queueing.
    s.dev->RunPendingDraws();
  }
  state.counters["triangles"] = s.triangles;
}

void BM_TiltedQuad_3dPath(benchmark::State& state) { Run(state, 1, 1, true); }
void BM_TiltedQuad_2dPathReference(benchmark::State& state) { Run(state, 1, 1, false); }
void BM_Mesh2000_3dPath(benchmark::State& state) { Run(state, 50, 20, true); }
void BM_Mesh2000_2dPathReference(benchmark::State& state) { Run(state, 50, 20, false); }
BENCHMARK(BM_TiltedQuad_3dPath)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TiltedQuad_2dPathReference)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Mesh2000_3dPath)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Mesh2000_2dPathReference)->Unit(benchmark::kMillisecond);

// ---- the interpreter

const size_t kVertices = qvrbench::Scaled(100000, 1000);

std::vector<float> Positions() {
  std::vector<float> p(kVertices * 4);
  for (size_t i = 0; i < kVertices; ++i) {
    // x steps through 0 to 0.99 and y moves on after each 100 vertices: vertex 1234 is (0.34,
    // 0.12, 0.5, 1). The w of 1 lets the matrix's translation take effect.
    p[i * 4] = static_cast<float>(i % 100) * 0.01f;
    p[i * 4 + 1] = static_cast<float>(i / 100 % 100) * 0.01f;
    p[i * 4 + 2] = 0.5f;
    p[i * 4 + 3] = 1.0f;
  }
  return p;
}

void BM_M4x4_Interpreter(benchmark::State& state) {
  std::vector<uint32_t> tokens;
  pf::VsProgram program;
  if (!pf::Succeeded(pf::AssembleVertexShader("vs.1.1\nm4x4 oPos, v0, c0\n", &tokens, nullptr)) ||
      !program.Decode(tokens.data(), tokens.size())) {
    state.SkipWithError("program not built");
    return;
  }
  pf::Matrix vp = ViewProjection(), t;
  pf::MatrixTranspose(&t, &vp);
  // Room for 96 registers of four floats. The matrix fills the first four, as
  // SetVertexShaderConstant does in Stage.
  std::vector<float> constants(96 * 4, 0.0f);
  std::memcpy(constants.data(), t.m, sizeof t.m);
  const std::vector<float> positions = Positions();
  float inputs[16][4] = {};
  pf::VsOutput out{};
  for (auto _ : state) {
    float sum = 0;
    for (size_t i = 0; i < kVertices; ++i) {
      std::memcpy(inputs[0], &positions[i * 4], 16);
      program.Run(inputs, constants.data(), 96, &out);
      // Summing w gives each vertex's result a use, in both loops alike.
      sum += out.position[3];
    }
    benchmark::DoNotOptimize(sum);
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * kVertices));
}

void BM_M4x4_PlainLoopReference(benchmark::State& state) {
  pf::Matrix vp = ViewProjection();
  const std::vector<float> positions = Positions();
  for (auto _ : state) {
    float sum = 0;
    for (size_t i = 0; i < kVertices; ++i) {
      const float* p = &positions[i * 4];
      float o[4];
      // Component c is the position times column c of vp, the same product m4x4 forms from
      // register c.
      for (int c = 0; c < 4; ++c) o[c] = p[0] * vp.m[0][c] + p[1] * vp.m[1][c] + p[2] * vp.m[2][c] + p[3] * vp.m[3][c];
      // The sum needs o[3] alone; this keeps the compiler from dropping the other three
      // components.
      benchmark::DoNotOptimize(o);
      sum += o[3];
    }
    benchmark::DoNotOptimize(sum);
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * kVertices));
}
BENCHMARK(BM_M4x4_Interpreter)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_M4x4_PlainLoopReference)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
