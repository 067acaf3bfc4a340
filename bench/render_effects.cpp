// Render post effects and particles on the software screen at 1280 x 720.
//
// A full-screen frame through the mosaic (shrink and enlarge through the two
// pool textures) and through the blur (the band, the trail laid over it and
// the copy back), against the same frame without an effect: the plane drawn
// once to the back buffer, one full-screen copy. A frame of 1,000 particles
// (each particle's script run on the machine, the sort by depth and one
// perspective quad per particle), against 1,000 plain image planes of the
// same size drawn in one frame.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

#include "authoring/qns_assembler.h"
#include "bench/bench_scale.h"
#include "core/input_devices.h"
#include "core/settings.h"
#include "graphics/image_handle.h"
#include "graphics/plane_manager.h"
#include "graphics/screen.h"
#include "platform/gfx/direct3d.h"
#include "platform/gfx/memory_window.h"
#include "script/particle_task.h"
#include "script/script_holder.h"
#include "task/render_blur_task.h"
#include "task/render_mosaic_task.h"
#include "task/task_factory.h"
#include "tests/graphics/tile_grid_settings.h"

namespace {

const int kW = int(qvrbench::Scaled(1280, 320));
const int kH = int(qvrbench::Scaled(720, 180));
const uint32_t kParticles = uint32_t(qvrbench::Scaled(1000, 50));
constexpr float kBandDepth = 100;

struct Stage {
  std::unique_ptr<pf::MemoryWindow> window;
  qnSettings settings;
  qnInputDevices input{0};
  std::unique_ptr<qnScreen> screen;

  Stage() {
    pf::SetAdapterConfig(pf::SoftwareAdapter());
    window = std::make_unique<pf::MemoryWindow>(kW, kH);
    qvrtest::ApplyTileGridSettings(settings, kW, kH, kW, kH);
    screen = std::make_unique<qnScreen>(0, 1, 0, &settings, &input, window.get());
    qnImageHandle* picture = CreateBlankImageHandle(uint32_t(kW), uint32_t(kH));
    uint32_t s = 1;
    for (int y = 0; y < kH; ++y)
      for (int x = 0; x < kW; ++x) {
        s = s * 1103515245u + 12345u;
        uint8_t* p = picture->GetPixelAddress(x, y);
        p[0] = uint8_t(s >> 8), p[1] = uint8_t(s >> 16), p[2] = uint8_t(s >> 24), p[3] = 0xFF;
      }
    screen->UploadImageToTiles(picture, 0, 0, kW, kH, 0, 0);
    qnImageHandle::Release(picture);
  }
  ~Stage() {
    screen.reset();
    pf::ClearAdapterConfig();
  }
  void FullScreenPlane() {
    screen->AddImagePlane(1, 0, 0, float(kW), float(kH), kBandDepth, 0, 0);
    screen->SetPlaneVisible(1, 1);
  }
  void Frame() {
    screen->AddDirtyRect(nullptr);
    screen->RenderFrame();
  }
  qnTaskCreateArgs Args() {
    qnTaskCreateArgs args;
    args.name = "effect";
    args.id = 900;
    args.frame_rate = 60;
    args.screen = screen.get();
    return args;
  }
};

void BM_MosaicFrame(benchmark::State& state) {
  Stage stage;
  stage.FullScreenPlane();
  qnTaskRenderMosaic mosaic(stage.Args());
  qnMosaicBlock block{0, 0, float(kW), float(kH), 8, 8, 50, 500, 0xFFFFFFFF};
  mosaic.HandleMessage(0, kRenderMsgMosaicBlock, 0, TaskParam(&block), 0, nullptr);
  mosaic.HandleMessage(0, kRenderMsgMosaicEnable, 0, 1, 0, nullptr);
  for (auto _ : state) stage.Frame();
  state.SetBytesProcessed(int64_t(state.iterations()) * kW * kH * 4);
}
BENCHMARK(BM_MosaicFrame)->Unit(benchmark::kMillisecond);

void BM_BlurFrame(benchmark::State& state) {
  Stage stage;
  stage.FullScreenPlane();
  qnTaskRenderBlur blur(stage.Args());
  qnBlurBlock block{{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}}, 2, 0, 0, 0x80FFFFFF, 50, 500};
  blur.HandleMessage(0, kRenderMsgBlurBlock, 0, TaskParam(&block), 0, nullptr);
  blur.HandleMessage(0, kRenderMsgBlurEnable, 0, 1, 0, nullptr);
  for (auto _ : state) stage.Frame();
  state.SetBytesProcessed(int64_t(state.iterations()) * kW * kH * 4);
}
BENCHMARK(BM_BlurFrame)->Unit(benchmark::kMillisecond);

void BM_FullScreenCopyReference(benchmark::State& state) {
  Stage stage;
  stage.FullScreenPlane();
  for (auto _ : state) stage.Frame();
  state.SetBytesProcessed(int64_t(state.iterations()) * kW * kH * 4);
}
BENCHMARK(BM_FullScreenCopyReference)->Unit(benchmark::kMillisecond);

// Each particle falls with the particle time: x from its index, y from the
// time, a small depth that varies so the sort has work.
constexpr const char* kFallingScript = R"(
.version 2 0
.globals 64
.stack 256
  native 36 0
  popto G0
  eos
  native 1 0
  popto G4
  eos
  mul G0 37
  mod pop 1200
  itof pop
  popto G8
  eos
  mul G0 13
  add pop G4
  mod pop 700
  itof pop
  popto G12
  eos
  mod G0 17
  itof pop
  popto G16
  eos
  push G8
  push G12
  push G16
  native 27 12
  end
)";

std::vector<uint8_t>& FallingScriptFile() {
  static std::vector<uint8_t> file = [] {
    qvrauthor::QnsBuilder builder;
    std::string error;
    builder.Assemble(kFallingScript, &error);
    return builder.File();
  }();
  return file;
}

bool ReadFallingScript(const char*, std::vector<uint8_t>* out) {
  *out = FallingScriptFile();
  return true;
}

void BM_ParticleFrame(benchmark::State& state) {
  Stage stage;
  qn::SetScriptFileReader(ReadFallingScript);
  qnTaskParticle particles(60, 900, "snow", stage.screen.get());
  qnParticleBlock block{};
  std::snprintf(block.script_name, sizeof block.script_name, "fall.qns");
  block.count = kParticles;
  block.depth = kBandDepth;
  particles.HandleMessage(0, kParticleMsgLoad, 0, TaskParam(&block), 0, nullptr);
  particles.HandleMessage(0, kParticleMsgStart, 0, 0, 0, nullptr);
  // 16 x 16 quads, as the reference's planes.
  for (qnTaskParticle::Quad& q : particles.quads()) {
    q.v[1].x = q.v[3].x = 16;
    q.v[2].y = q.v[3].y = 16;
  }
  int32_t t = 1;
  for (auto _ : state) {
    particles.Update(++t, 0);
    stage.screen->RenderFrame();
  }
  qn::SetScriptFileReader(nullptr);
  state.SetItemsProcessed(int64_t(state.iterations()) * kParticles);
}
BENCHMARK(BM_ParticleFrame)->Unit(benchmark::kMicrosecond);

void BM_SpritePlanesReference(benchmark::State& state) {
  Stage stage;
  for (uint32_t i = 0; i < kParticles; ++i) {
    const float x = float((i * 37) % 1200 % uint32_t(kW - 16)), y = float((i * 13) % 700 % uint32_t(kH - 16));
    stage.screen->AddImagePlane(i + 1, x, y, 16, 16, kBandDepth + float(i % 17), 0, 0);
    stage.screen->SetPlaneVisible(i + 1, 1);
  }
  for (auto _ : state) stage.Frame();
  state.SetItemsProcessed(int64_t(state.iterations()) * kParticles);
}
BENCHMARK(BM_SpritePlanesReference)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
