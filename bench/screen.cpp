// Frame cost through the screen front end on the software device.
//
// A frame with 200 standing planes and one moving one (dirty collection,
// drawing and a present of the small changed area), against the idle frame
// of the same planes (collection alone). A full-screen redraw of five image
// planes, against the device drawing five full-screen textured quads handed
// to it directly with the same clear and present. The per-frame dump
// (capture, flatten and a BMP written to disk), against the same frame
// without the dump.
#include <benchmark/benchmark.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>

#include "bench/bench_scale.h"
#include "core/input_devices.h"
#include "core/settings.h"
#include "graphics/image_handle.h"
#include "graphics/plane_manager.h"
#include "graphics/screen.h"
#include "graphics/texture_tiles.h"
#include "platform/gfx/direct3d.h"
#include "platform/gfx/memory_window.h"
#include "tests/graphics/tile_grid_settings.h"

namespace {

// Each benchmark builds its own Stage, which sets up a software device, an in-memory window, a
// screen and tiles filled with a noise picture. The screen benchmarks add planes, let the stage
// settle and then time RenderFrame, changing the scene first unless the idle cost is wanted. The
// device reference borrows the renderer and the texture of tile 0 from the same kind of stage and
// draws without planes. Stages change the process-wide adapter configuration, so one must be gone
// before the next is built.
const int kW = int(qvrbench::Scaled(1280, 320));
const int kH = int(qvrbench::Scaled(720, 180));
constexpr int kLayers = 5;

// The screen is given raw pointers to the settings, input and window, so these are declared before
// it and outlive it. The planes pointer is obtained from the screen and isn't released here.
struct Stage {
  std::unique_ptr<pf::MemoryWindow> window;
  qnSettings settings;
  qnInputDevices input{0};
  std::unique_ptr<qnScreen> screen;
  qnPlaneManager* planes = nullptr;

  Stage() {
    pf::SetAdapterConfig(pf::SoftwareAdapter());
    window = std::make_unique<pf::MemoryWindow>(kW, kH);
    qvrtest::ApplyTileGridSettings(settings, kW, kH, kW, kH);
    screen = std::make_unique<qnScreen>(0, 1, 0, &settings, &input, window.get());
    screen->GetPlaneManager(&planes);
    // Varied opaque texels over the whole tile grid.
    qnImageHandle* picture = CreateBlankImageHandle(uint32_t(kW), uint32_t(kH));
    uint32_t s = 1;
    for (int y = 0; y < kH; ++y)
      for (int x = 0; x < kW; ++x) {
        // The colour bytes come from bits 8 and up, because the lowest byte of this generator
        // repeats after at most 256 steps.
        s = s * 1103515245u + 12345u;
        uint8_t* p = picture->GetPixelAddress(x, y);
        p[0] = uint8_t(s >> 8), p[1] = uint8_t(s >> 16), p[2] = uint8_t(s >> 24), p[3] = 0xFF;
      }
    screen->UploadImageToTiles(picture, 0, 0, kW, kH, 0, 0);
    qnImageHandle::Release(picture);
  }
  // The screen goes first, while the adapter configuration, window and settings it was built with
  // still exist.
  ~Stage() {
    screen.reset();
    pf::ClearAdapterConfig();
  }
  // Runs frames outside the timed loop, so that the first drawing of newly added planes isn't
  // measured.
  void Settle() {
    for (int i = 0; i < 8; ++i) screen->RenderFrame();
  }
};

// Gives the planes ids 1 to count and scatters them without a random source. At 1280 x 720, plane
// 13 has x = 1261 % 1216 = 45 and y = 689 % 656 = 33. Both screen sides must be larger than 64, or
// the remainder has no valid divisor.
void AddStandingPlanes(Stage* stage, int count) {
  for (int i = 0; i < count; ++i) {
    const float x = float((i * 97) % (kW - 64)), y = float((i * 53) % (kH - 64));
    stage->screen->AddImagePlane(uint32_t(i + 1), x, y, 64, 64, 0, 0, 0);
    stage->screen->SetPlaneVisible(uint32_t(i + 1), 1);
  }
}

void BM_FrameStandingPlanesOneMoving(benchmark::State& state) {
  Stage stage;
  const int count = int(state.range(0));
  AddStandingPlanes(&stage, count);
  const uint32_t mover = uint32_t(count + 1);
  stage.screen->AddImagePlane(mover, 0, 0, 64, 64, 0, 0, 0);
  stage.screen->SetPlaneVisible(mover, 1);
  stage.Settle();
  float x = 0;
  for (auto _ : state) {
    // Every frame gets a new position, so there is always a change to draw. At a width of 1280, x
    // climbs in steps of 3 to 1218, the first value not below 1216, and then returns to 0.
    x = x >= float(kW - 64) ? 0 : x + 3;
    stage.screen->SetPlaneTranslation(mover, x, 100, 0, 1);
    stage.screen->RenderFrame();
  }
  state.SetItemsProcessed(state.iterations() * (count + 1));
}
BENCHMARK(BM_FrameStandingPlanesOneMoving)->Arg(200)->Unit(benchmark::kMicrosecond);

void BM_IdleFrameReference(benchmark::State& state) {
  Stage stage;
  const int count = int(state.range(0));
  // One extra standing plane takes the place of the mover, so both benchmarks hold 201 planes for
  // an argument of 200.
  AddStandingPlanes(&stage, count + 1);
  stage.Settle();
  for (auto _ : state) stage.screen->RenderFrame();
  state.SetItemsProcessed(state.iterations() * (count + 1));
}
BENCHMARK(BM_IdleFrameReference)->Arg(200)->Unit(benchmark::kMicrosecond);

void BM_FullScreenFivePlanes(benchmark::State& state) {
  Stage stage;
  for (uint32_t id = 1; id <= kLayers; ++id) {
    stage.screen->AddImagePlane(id, 0, 0, float(kW), float(kH), float(id), 0, 0);
    stage.screen->SetPlaneVisible(id, 1);
  }
  stage.Settle();
  for (auto _ : state) {
    // Requested before each frame, since nothing in the scene changes and the frame would
    // otherwise be an idle one.
    stage.screen->AddDirtyRect(nullptr);
    stage.screen->RenderFrame();
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * kLayers * kW * kH * 4);
}
BENCHMARK(BM_FullScreenFivePlanes)->Unit(benchmark::kMillisecond);

void BM_DeviceFiveQuadsReference(benchmark::State& state) {
  Stage stage;
  qnD3DDevice* device = nullptr;
  qnD3DRenderer* renderer = nullptr;
  stage.screen->GetRenderer(&renderer);
  device = renderer->Device();
  pf::Texture8* texture = stage.planes->Tiles()->Tile(0)->GetTexture();
  const float w = float(kW), h = float(kH);
  // Two triangles share the diagonal from top left to bottom right, hence six vertices but a
  // primitive count of 2 in the draw call. The last two numbers run from 0 to 1, spreading the
  // whole texture over the screen.
  const qnTexturedScreenVertex quad[6] = {{0, 0, 0.5f, 1, ~0u, 0, 0}, {w, 0, 0.5f, 1, ~0u, 1, 0},
                                          {w, h, 0.5f, 1, ~0u, 1, 1}, {0, 0, 0.5f, 1, ~0u, 0, 0},
                                          {w, h, 0.5f, 1, ~0u, 1, 1}, {0, h, 0.5f, 1, ~0u, 0, 1}};
  for (auto _ : state) {
    device->BeginFrame();
    for (int i = 0; i < kLayers; ++i) {
      // State is set again for every quad, so its cost is counted five times per frame.
      device->SetRenderPreset(1, 0, 0);
      device->SetVertexFormat(kFvfTexturedScreen);
      device->SetTexture(texture, 0);
      device->DrawPrimitiveUser(pf::Prim::TriangleList, quad, 2);
    }
    pf::RECT all{0, 0, kW, kH};
    device->EndFrame(&all);
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * kLayers * kW * kH * 4);
}
BENCHMARK(BM_DeviceFiveQuadsReference)->Unit(benchmark::kMillisecond);

void DumpedFrame(benchmark::State& state, bool dump) {
  Stage stage;
  for (uint32_t id = 1; id <= kLayers; ++id) {
    stage.screen->AddImagePlane(id, 0, 0, float(kW), float(kH), float(id), 0, 0);
    stage.screen->SetPlaneVisible(id, 1);
  }
  stage.Settle();
  std::filesystem::path previous = std::filesystem::current_path();
  std::filesystem::path scratch =
      std::filesystem::temp_directory_path() /
      ("qvr_bench_dump_" + std::to_string(std::chrono::steady_clock::now().time_since_epoch().count()));
  std::filesystem::create_directories(scratch / "dump");
  // The capture below gets the relative name "dump", so the working directory moves to the scratch
  // folder. This affects the whole process until it is restored after the loop.
  std::filesystem::current_path(scratch);
  for (auto _ : state) {
    // Called in both variants, so the reference differs only in the flag.
    stage.screen->SetFrameCapture(dump ? 1 : 0, 0, "dump");
    stage.screen->AddDirtyRect(nullptr);
    stage.screen->RenderFrame();
  }
  // Restored before the removal, so that the scratch folder is no longer the current directory
  // when it is deleted.
  std::filesystem::current_path(previous);
  std::filesystem::remove_all(scratch);
}

void BM_DumpedFrame(benchmark::State& state) { DumpedFrame(state, true); }
BENCHMARK(BM_DumpedFrame)->Unit(benchmark::kMillisecond);
void BM_UndumpedFrameReference(benchmark::State& state) { DumpedFrame(state, false); }
BENCHMARK(BM_UndumpedFrameReference)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
