// A full 1280 x 720 frame with the 3D view showing the end-to-end game's
// scene (the lit, fogged, textured box in its room, drawn through the
// shader definition's vertex program and effect), against the same frame
// with an image plane showing the very pixels that frame produced: the
// cost of drawing the scene over the cost of putting its picture on the
// screen.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "bench/bench_scale.h"
#include "core/file_manager.h"
#include "core/file_manager_config.h"
#include "core/input_devices.h"
#include "core/settings.h"
#include "graphics/image_codecs.h"
#include "graphics/image_handle.h"
#include "graphics/screen.h"
#include "model3d/task_3d_view.h"
#include "platform/gfx/direct3d.h"
#include "platform/gfx/memory_window.h"
#include "tests/graphics/tile_grid_settings.h"
#include "tests/support/view3d_fixture.h"

namespace {

namespace fx = qvrtest::view3d_fixture;

const int kW = int(qvrbench::Scaled(1280, 320));
const int kH = int(qvrbench::Scaled(720, 180));
constexpr uint32_t kViewOwner = 1, kPictureOwner = 2;

// The pictures and shaders categories, mounted from folders of a scratch
// game folder.
class View3DBenchCategories : public qnFileManagerConfig {
 public:
  View3DBenchCategories() {
    Set(0, "image", "hg3", "image");
    Set(1, "shader", "shd", "shd");
  }
  std::string GetGameCode() const override { return "BENCH"; }
  int FindResourceCategory(const char* name, const char*) const override {
    for (int i = 0; i < 2; ++i)
      if (name && std::strcmp(categories_[i].name, name) == 0) return i;
    return -1;
  }
  const qnResourceCategory* GetResourceCategory(int index) const override {
    return index >= 0 && index < 2 ? &categories_[index] : nullptr;
  }

 private:
  void Set(int i, const char* mount, const char* ext, const char* name) {
    std::snprintf(categories_[i].int_, sizeof categories_[i].int_, "%s", mount);
    std::snprintf(categories_[i].ext, sizeof categories_[i].ext, "%s", ext);
    std::snprintf(categories_[i].name, sizeof categories_[i].name, "%s", name);
  }
  qnResourceCategory categories_[2] = {};
};

void WriteBytes(const std::filesystem::path& path, const void* data, size_t size) {
  std::ofstream out(path, std::ios::binary);
  out.write(static_cast<const char*>(data), std::streamsize(size));
}

struct View3DStage {
  std::filesystem::path previous, scratch;
  View3DBenchCategories categories;
  std::unique_ptr<qnFileManager> files;
  std::unique_ptr<pf::MemoryWindow> window;
  qnSettings settings;
  qnInputDevices input{0};
  std::unique_ptr<qnScreen> screen;
  std::unique_ptr<qnTask3DView> view;

  View3DStage() {
    RegisterPictureCodecs();
    previous = std::filesystem::current_path();
    scratch = std::filesystem::temp_directory_path() /
              ("qvr_bench_view3d_" + std::to_string(std::chrono::steady_clock::now().time_since_epoch().count()));
    for (const char* folder : {"model", "image", "shader"}) std::filesystem::create_directories(scratch / folder);
    const std::string room = fx::RoomWithBoxText();
    WriteBytes(scratch / "model" / "room.dae", room.data(), room.size());
    const std::vector<uint8_t> shader = fx::ShaderFile(), texture = fx::CrateTexture();
    WriteBytes(scratch / "shader" / "Common.shd", shader.data(), shader.size());
    WriteBytes(scratch / "image" / "crate.hg3", texture.data(), texture.size());
    std::filesystem::current_path(scratch);
    files = std::make_unique<qnFileManager>();
    files->SetConfig(&categories);
    for (const char* folder : {"model", "image", "shader"}) files->Mount(folder, "", folder, nullptr);

    pf::SetAdapterConfig(pf::SoftwareAdapter());
    window = std::make_unique<pf::MemoryWindow>(kW, kH);
    qvrtest::ApplyTileGridSettings(settings, kW, kH, kW, kH);
    screen = std::make_unique<qnScreen>(0, 1, 0, &settings, &input, window.get());
  }
  ~View3DStage() {
    view.reset();
    screen.reset();
    pf::ClearAdapterConfig();
    files.reset();
    std::filesystem::current_path(previous);
    std::error_code ignored;
    std::filesystem::remove_all(scratch, ignored);
  }
  // The view with the scene loaded, the mover half way along its slide.
  bool OpenScene() {
    view = std::make_unique<qnTask3DView>(60, int32_t(kViewOwner), "view", screen.get());
    qn3D_ViewSetupRecord setup{};
    setup.depth = 10.0f;
    view->HandleMessage(0, k3DMsgSetup, 0, TaskParam(&setup), 0, nullptr);
    view->HandleMessage(0, k3DMsgLoad, 0, TaskParam("model/room.dae"), 0, nullptr);
    if (!view->current_scene()) return false;
    view->HandleMessage(0, k3DMsgSetFog, (12 << 16) | 3, int32_t(0xFF8090A0u), 0, nullptr);
    view->set_frame_time(100);
    view->HandleMessage(0, k3DMsgPlayAnimation, TaskParam(fx::kMoverReference), 60, 0, nullptr);
    view->set_frame_time(130);
    // The box must be on the screen, or the benchmark would time an empty view.
    FullFrame();
    int lit = 0;
    for (int y = 0; y < kH; y += 4)
      for (int x = 0; x < kW; x += 4) lit += (window->PixelAt(x, y) & 0xFFFFFFu) != 0;
    return lit > (kW / 4) * (kH / 4) / 50;
  }
  void FullFrame() {
    screen->AddDirtyRect(nullptr);
    screen->RenderFrame();
  }
};

void BM_View3DFrame(benchmark::State& state) {
  View3DStage stage;
  if (!stage.OpenScene()) {
    state.SkipWithError("the scene did not load or draw");
    return;
  }
  for (auto _ : state) stage.FullFrame();
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_View3DFrame)->Unit(benchmark::kMillisecond);

// The picture the scene frame leaves in the window, shown by an image plane
// over the whole screen instead of the view.
void BM_ImagePlaneOfTheSamePixelsReference(benchmark::State& state) {
  View3DStage stage;
  if (!stage.OpenScene()) {
    state.SkipWithError("the scene did not load or draw");
    return;
  }
  stage.FullFrame();
  qnImageHandle* picture = CreateBlankImageHandle(uint32_t(kW), uint32_t(kH));
  for (int y = 0; y < kH; ++y) {
    for (int x = 0; x < kW; ++x) {
      const uint32_t rgb = stage.window->PixelAt(x, y);
      uint8_t* p = picture->GetPixelAddress(x, y);
      p[0] = uint8_t(rgb), p[1] = uint8_t(rgb >> 8), p[2] = uint8_t(rgb >> 16), p[3] = 0xFF;
    }
  }
  stage.view.reset();
  stage.screen->UploadImageToTiles(picture, 0, 0, kW, kH, 0, 0);
  qnImageHandle::Release(picture);
  stage.screen->AddImagePlane(kPictureOwner, 0, 0, float(kW), float(kH), 10.0f, 0, 0);
  stage.screen->SetPlaneVisible(kPictureOwner, 1);
  for (auto _ : state) stage.FullFrame();
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_ImagePlaneOfTheSamePixelsReference)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
