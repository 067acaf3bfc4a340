// Screen transitions per frame.
//
// A full-screen 1280 x 720 rule-wipe frame (the weight table and the blend by
// rule level) against a plain alpha blend of the same two pictures by
// pixman (OVER through a constant mask) and against a plain copy of the same
// bytes. A raster wave on a plane cut into a 64 x 36 grid (the per-vertex
// hook on every piece vertex, vertex building and drawing) against drawing
// the same plane undistorted.
#include <benchmark/benchmark.h>
#include <pixman.h>

#include <cstring>
#include <memory>
#include <vector>

#include "bench/bench_scale.h"
#include "core/settings.h"
#include "graphics/d3d_device.h"
#include "graphics/plane_manager.h"
#include "platform/gfx/direct3d.h"
#include "platform/gfx/memory_window.h"
#include "task/effect2d_kernels.h"
#include "task/effect_blocks.h"
#include "task/effect_raster.h"
#include "task/task_numbers.h"
#include "tests/graphics/tile_grid_settings.h"

namespace {

const int kW = int(qvrbench::Scaled(1280, 160));
const int kH = int(qvrbench::Scaled(720, 90));

struct Pictures {
  std::vector<uint8_t> before, after, rule, out;
  Pictures() : before(size_t(kW) * kH * 4), after(before.size()), rule(before.size()), out(before.size()) {
    for (size_t i = 0; i < before.size(); ++i) {
      before[i] = uint8_t(i * 7);
      after[i] = uint8_t(i * 13 + 5);
      rule[i] = uint8_t((i / 4) % kW * 255 / kW);  // a left-to-right gradient
    }
  }
  qn::PixelRows Rows(std::vector<uint8_t>& v) { return {v.data(), uint64_t(kW) * 4}; }
};

void BM_RuleWipeFrame(benchmark::State& state) {
  Pictures p;
  uint32_t e = 0;
  for (auto _ : state) {
    qn::LevelWeights weights;
    qn::SweepWeights(e++ % 60, 60, weights);
    qn::BlendByRule(p.Rows(p.rule), p.Rows(p.before), p.Rows(p.after), p.Rows(p.out), kW, kH, weights);
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(p.out.size()));
}
BENCHMARK(BM_RuleWipeFrame)->Unit(benchmark::kMicrosecond);

void BM_CrossFadeFrame(benchmark::State& state) {
  Pictures p;
  for (auto _ : state) {
    qn::CrossFade(p.Rows(p.before), p.Rows(p.after), p.Rows(p.out), kW, kH, 128);
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(p.out.size()));
}
BENCHMARK(BM_CrossFadeFrame)->Unit(benchmark::kMicrosecond);

// Reference: the after picture blended over the before picture at half
// opacity by pixman, into the same output bytes.
void BM_PixmanBlendReference(benchmark::State& state) {
  Pictures p;
  pixman_image_t* src =
      pixman_image_create_bits(PIXMAN_a8r8g8b8, kW, kH, reinterpret_cast<uint32_t*>(p.after.data()), kW * 4);
  pixman_image_t* dst =
      pixman_image_create_bits(PIXMAN_a8r8g8b8, kW, kH, reinterpret_cast<uint32_t*>(p.out.data()), kW * 4);
  pixman_color_t half = {0, 0, 0, 0x8080};
  pixman_image_t* mask = pixman_image_create_solid_fill(&half);
  for (auto _ : state) {
    std::memcpy(p.out.data(), p.before.data(), p.out.size());  // the blend works in place
    pixman_image_composite32(PIXMAN_OP_OVER, src, mask, dst, 0, 0, 0, 0, 0, 0, kW, kH);
    benchmark::ClobberMemory();
  }
  pixman_image_unref(mask);
  pixman_image_unref(src);
  pixman_image_unref(dst);
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(p.out.size()));
}
BENCHMARK(BM_PixmanBlendReference)->Unit(benchmark::kMicrosecond);

void BM_CopyReference(benchmark::State& state) {
  Pictures p;
  for (auto _ : state) {
    std::memcpy(p.out.data(), p.after.data(), p.out.size());
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(p.out.size()));
}
BENCHMARK(BM_CopyReference)->Unit(benchmark::kMicrosecond);

// A full-screen plane cut into a 64 x 36 grid of cells, two pieces each.
struct GridStage {
  static constexpr int kCellsAcross = 64, kCellsDown = 36;
  std::unique_ptr<pf::MemoryWindow> window;
  std::unique_ptr<qnD3DDevice> device;
  qnSettings settings;
  std::unique_ptr<qnPlaneManager> manager;

  GridStage() {
    pf::SetAdapterConfig(pf::SoftwareAdapter());
    window = std::make_unique<pf::MemoryWindow>(kW, kH);
    device = std::make_unique<qnD3DDevice>();
    device->Create(window.get(), 0);
    qvrtest::ApplyTileGridSettings(settings, kW, kH, kW, kH);
    manager = std::make_unique<qnPlaneManager>(device.get(), &settings);
    std::vector<qnTexturedPiece> pieces;
    const float cw = float(kW) / kCellsAcross, ch = float(kH) / kCellsDown;
    const float tw = float(manager->TileWidth()), th = float(manager->TileHeight());
    for (int j = 0; j < kCellsDown; ++j) {
      for (int i = 0; i < kCellsAcross; ++i) {
        const float x0 = i * cw, y0 = j * ch, x1 = x0 + cw, y1 = y0 + ch;
        // Each piece samples the tile under its top-left corner.
        const int column = int(x0 / tw), row = int(y0 / th);
        auto corner = [&](float x, float y) {
          return qnPieceVertex{x, y, 0, 0xFFFFFFFFu, (x - column * tw) / tw, (y - row * th) / th};
        };
        const int32_t tile = row * manager->TilesAcross() + column;
        const int32_t source = int32_t(pieces.size());
        pieces.push_back({source, tile, {corner(x0, y0), corner(x1, y0), corner(x1, y1)}});
        pieces.push_back({source + 1, tile, {corner(x0, y0), corner(x0, y1), corner(x1, y1)}});
      }
    }
    manager->AddPlaneFromTriangles(uint32_t(pieces.size()), pieces.data(), 1);
    manager->SetPlaneVisible(1, 1);
  }
  ~GridStage() {
    manager.reset();
    device.reset();
    pf::ClearAdapterConfig();
  }
  void Frame() {
    manager->CollectDirtyRect(nullptr);
    device->BeginFrame();
    manager->Draw(nullptr, 0, 1e6f);
    device->EndFrame(nullptr);
    manager->FinishFrame();
  }
};

void BM_GridPlaneUndistortedReference(benchmark::State& state) {
  GridStage stage;
  for (auto _ : state) {
    // The same change the hooked frame pays for: the pieces are built anew.
    stage.manager->FindEntry(1)->tile_mesh->MarkChanged();
    stage.Frame();
  }
}
BENCHMARK(BM_GridPlaneUndistortedReference)->Unit(benchmark::kMicrosecond);

void BM_GridPlaneRasterFrame(benchmark::State& state) {
  GridStage stage;
  Task_Eff_Raster raster(60, 2, "raster", nullptr, stage.manager.get());
  qnRasterBlock block{1, 1, 8.0f, 96.0f, 0.0f};
  qnTaskMessage setup{2, 0, kTaskMsgRasterSetup, 0, reinterpret_cast<intptr_t>(&block), 0};
  qnTaskMessage start{2, 0, kTaskMsgEffectStart, 0, 0, 0};
  intptr_t out = 0;
  raster.Dispatch(&setup, &out);
  raster.Dispatch(&start, &out);
  int32_t t = 0;
  for (auto _ : state) {
    raster.Update(++t, 0);
    stage.Frame();
  }
}
BENCHMARK(BM_GridPlaneRasterFrame)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
