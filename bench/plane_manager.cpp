// Per-frame cost of the draw list on the software device.
//
// Dirty collection over 50, 200 and 1000 standing image planes (the cost a
// frame pays for planes that do not move), against a copy of the same
// planes' piece bytes, the floor of any pass that looks at every piece.
// Ten full-screen image planes turned by 30 degrees that move every frame
// (cut, vertex building, collection and drawing), against the device
// drawing the same ten full-screen textured quads handed to it directly.
#include <benchmark/benchmark.h>

#include <cstring>
#include <memory>
#include <vector>

#include "bench/bench_scale.h"
#include "core/settings.h"
#include "graphics/d3d_device.h"
#include "graphics/plane_manager.h"
#include "graphics/texture_tiles.h"
#include "platform/gfx/direct3d.h"
#include "platform/gfx/memory_window.h"
#include "tests/graphics/tile_grid_settings.h"

namespace {

// Measures the plane manager's frame work for planes at rest and for planes in motion, each beside
// a lower-level reference. Every benchmark builds its own Stage, which holds a memory window, a
// software device and a manager on top of them. A frame changes its planes if it has any to move,
// collects the dirty rectangle, draws where drawing is measured, and then finishes the frame. The
// references skip that path and copy the planes' pieces or hand quads straight to the device.
const int kW = int(qvrbench::Scaled(1280, 320));
const int kH = int(qvrbench::Scaled(720, 180));

struct Stage {
  std::unique_ptr<pf::MemoryWindow> window;
  std::unique_ptr<qnD3DDevice> device;
  qnSettings settings;
  std::unique_ptr<qnPlaneManager> manager;

  // The order matters: the adapter is chosen before the device is created, and the manager comes
  // last because it is given pointers to the device and the filled-in settings.
  Stage() {
    pf::SetAdapterConfig(pf::SoftwareAdapter());
    window = std::make_unique<pf::MemoryWindow>(kW, kH);
    device = std::make_unique<qnD3DDevice>();
    device->Create(window.get(), 0);
    qvrtest::ApplyTileGridSettings(settings, kW, kH, kW, kH);
    manager = std::make_unique<qnPlaneManager>(device.get(), &settings);
  }
  // Tears down in reverse: the manager goes before the device it points to, and the adapter
  // setting is cleared once the device is gone. The window is a member, so it is destroyed after
  // this body and outlives both.
  ~Stage() {
    manager.reset();
    device.reset();
    pf::ClearAdapterConfig();
  }
  // Runs two untimed frames so that the work caused by adding planes stays out of the measured
  // loop.
  void Settle() {
    for (int i = 0; i < 2; ++i) {
      manager->CollectDirtyRect(nullptr);
      manager->FinishFrame();
    }
  }
};

// Standing 64 x 64 planes spread over the screen.
void AddStandingPlanes(Stage* stage, int count) {
  for (int i = 0; i < count; ++i) {
    // Taking the remainder by the screen size less 64 keeps each plane fully on screen. At 1280 x
    // 720, i = 13 gives x = 1261 % 1216 = 45 and y = 689 % 656 = 33.
    const float x = float((i * 97) % (kW - 64)), y = float((i * 53) % (kH - 64));
    stage->manager->AddImagePlane(uint32_t(i + 1), x, y, 0, 64, 64);
    stage->manager->SetPlaneVisible(uint32_t(i + 1), 1);
  }
  stage->Settle();
}

// No plane changes inside the loop, so the time is that of finding nothing new to redraw.
void BM_CollectStandingPlanes(benchmark::State& state) {
  Stage stage;
  const int count = int(state.range(0));
  AddStandingPlanes(&stage, count);
  for (auto _ : state) {
    pf::RECT r;
    benchmark::DoNotOptimize(stage.manager->CollectDirtyRect(&r));
    stage.manager->FinishFrame();
  }
  state.SetItemsProcessed(state.iterations() * count);
}
BENCHMARK(BM_CollectStandingPlanes)->Arg(50)->Arg(200)->Arg(1000)->Unit(benchmark::kMicrosecond);

void BM_CopyPieceBytesReference(benchmark::State& state) {
  Stage stage;
  const int count = int(state.range(0));
  AddStandingPlanes(&stage, count);
  std::vector<const qnTexturedPiece*> blocks;
  std::vector<size_t> sizes;
  // The piece pointers are gathered once, ahead of the timing. They belong to the manager's
  // meshes, so no plane may be added, removed or changed while the loop uses them.
  for (const qnPlaneEntry& e : stage.manager->Entries()) {
    blocks.push_back(e.tile_mesh->Pieces());
    sizes.push_back(e.tile_mesh->PieceCount() * sizeof(qnTexturedPiece));
  }
  std::vector<uint8_t> sink(sizeof(qnTexturedPiece) * 64);
  for (auto _ : state) {
    // The sink holds 64 pieces and is reused for each block; the cap keeps a copy from running
    // past its end.
    for (size_t i = 0; i < blocks.size(); ++i) std::memcpy(sink.data(), blocks[i], std::min(sizes[i], sink.size()));
    benchmark::DoNotOptimize(sink.data());
  }
  state.SetItemsProcessed(state.iterations() * count);
}
BENCHMARK(BM_CopyPieceBytesReference)->Arg(50)->Arg(200)->Arg(1000)->Unit(benchmark::kMicrosecond);

constexpr int kMovingPlanes = 10;

void BM_MovingFullScreenPlanes(benchmark::State& state) {
  Stage stage;
  for (uint32_t id = 1; id <= kMovingPlanes; ++id) {
    stage.manager->AddImagePlane(id, 0, 0, 0, float(kW), float(kH));
    // The origin is the middle of the screen, and the translation set in the loop starts from the
    // same point: 640, 360 at 1280 x 720.
    stage.manager->SetPlaneOrigin(0, id, kW / 2.0f, kH / 2.0f, 5000);
    stage.manager->SetPlaneRotation(0, id, 0, 0, 0.5235988f);
    stage.manager->SetPlaneBlend(id, 1);
    stage.manager->SetPlaneVisible(id, 1);
  }
  float shift = 0;
  for (auto _ : state) {
    // Runs 1, 2, up to 8, then 0 and again 1, so each frame's translation differs from the last
    // and no frame finds its planes at rest.
    shift = shift >= 8 ? 0 : shift + 1;
    for (uint32_t id = 1; id <= kMovingPlanes; ++id)
      stage.manager->SetPlaneTranslation(0, id, kW / 2.0f + shift, kH / 2.0f + shift, 0);
    pf::RECT r;
    // Collection follows the moves and precedes drawing; FinishFrame then closes the frame before
    // the next moves.
    stage.manager->CollectDirtyRect(&r);
    stage.manager->Draw(nullptr, 0, 1e6f);
    stage.manager->FinishFrame();
  }
  state.SetItemsProcessed(state.iterations() * kMovingPlanes);
}
BENCHMARK(BM_MovingFullScreenPlanes)->Unit(benchmark::kMillisecond);

void BM_DeviceQuadsReference(benchmark::State& state) {
  Stage stage;
  // Borrows the manager's first tile texture, so the reference samples a texture of the same kind
  // as the planes do.
  pf::Texture8* texture = stage.manager->Tiles()->Tile(0)->GetTexture();
  const float w = float(kW), h = float(kH);
  // Two triangles share the diagonal from the top left to the bottom right corner, with texture
  // coordinates from 0 to 1 across the screen. All bits set in the color means opaque white.
  const qnTexturedScreenVertex quad[6] = {{0, 0, 0.5f, 1, ~0u, 0, 0}, {w, 0, 0.5f, 1, ~0u, 1, 0},
                                          {w, h, 0.5f, 1, ~0u, 1, 1}, {0, 0, 0.5f, 1, ~0u, 0, 0},
                                          {w, h, 0.5f, 1, ~0u, 1, 1}, {0, h, 0.5f, 1, ~0u, 0, 1}};
  for (auto _ : state) {
    for (int i = 0; i < kMovingPlanes; ++i) {
      // State is set again for each quad, so its cost is counted ten times a frame along with the
      // drawing.
      stage.device->SetRenderPreset(1, 0, 0);
      stage.device->SetVertexFormat(kFvfTexturedScreen);
      stage.device->SetTexture(texture, 0);
      // The 2 counts triangles, not vertices: the six entries of quad.
      stage.device->DrawPrimitiveUser(pf::Prim::TriangleList, quad, 2);
    }
  }
  state.SetItemsProcessed(state.iterations() * kMovingPlanes);
}
BENCHMARK(BM_DeviceQuadsReference)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
