// The heaviest frame a game of the demo's kind asks for, at 1280 x 720 on one
// core: a soft rule-image wipe from one full-screen picture to another, shown
// by full-screen image planes over the screen tiles, the message window
// revealing its text over the lower part of the screen, and a few hundred
// particles falling over it all; each frame runs every task's update and the
// screen's draw and present. The budget is a frame at 60 frames a second:
// the "frame_share" counter is the frame's time over 1/60 s.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "authoring/hg_picture_writer.h"
#include "authoring/qns_assembler.h"
#include "bench/bench_page_text.h"
#include "bench/bench_scale.h"
#include "bench/bench_task_tree.h"
#include "core/file_manager.h"
#include "core/file_manager_config.h"
#include "core/handle_table.h"
#include "graphics/d3d_device.h"
#include "graphics/d3d_renderer.h"
#include "graphics/image_codecs.h"
#include "graphics/image_handle.h"
#include "script/particle_messages.h"
#include "script/particle_task.h"
#include "script/script_task.h"
#include "task/effect2d_rule_wipe.h"
#include "task/effect_blocks.h"
#include "task/string_plane2_messages.h"
#include "task/string_plane2_task.h"
#include "task/task_numbers.h"
#include "tests/graphics/software_screen.h"

namespace {

const int kW = int(qvrbench::Scaled(1280, 320));
const int kH = int(qvrbench::Scaled(720, 180));
constexpr int kWipeFrames = 90;  // the demo's wipe: 90 sixtieths
constexpr int kImagePlanes = 3;  // background, character and the picture the wipe shows
constexpr uint32_t kParticles = 300;
constexpr double kFrameBudgetSeconds = 1.0 / 60.0;

// Each particle i falls from x = 53 i mod width at three pixels a sixtieth,
// its start spread down the screen by its index.
std::string FallingFlakesScript() {
  const std::string w = std::to_string(kW), h = std::to_string(kH);
  return ".version 2 0\n.globals 64\n.stack 256\n"
         "  native 36 0\n  popto G0\n  eos\n"
         "  native 1 0\n  popto G4\n  eos\n"
         "  mul G0 53\n  mod pop " +
         w +
         "\n  itof pop\n  popto G8\n  eos\n"
         "  mul G4 3\n  mul G0 37\n  add pop pop\n  mod pop " +
         h +
         "\n  itof pop\n  popto G12\n  eos\n"
         "  push G8\n  push G12\n  push 0\n  native 27 12\n  end\n";
}

// A picture of varied opaque colours (or, with `rule`, a diagonal gradient
// in the blue byte that a rule image reads as each pixel's level).
qnImageHandle* Picture(uint32_t seed, bool rule) {
  qnImageHandle* p = CreateBlankImageHandle(uint32_t(kW), uint32_t(kH));
  for (int y = 0; y < kH; ++y)
    for (int x = 0; x < kW; ++x) {
      seed = seed * 1103515245u + 12345u;
      uint8_t* px = p->GetPixelAddress(x, y);
      const uint8_t level = uint8_t((x + y) * 255 / (kW + kH));
      px[0] = rule ? level : uint8_t(seed >> 8);
      px[1] = rule ? 0 : uint8_t(seed >> 16);
      px[2] = rule ? 0 : uint8_t(seed >> 24);
      px[3] = 0xFF;
    }
  return p;
}

std::vector<uint8_t> FlakePicture() {
  constexpr uint32_t kSide = 16;
  std::vector<uint8_t> pixels(kSide * kSide * 4);
  for (uint32_t i = 0; i < kSide * kSide; ++i) {
    const uint32_t x = i % kSide, y = i / kSide;
    const uint32_t edge = std::min(std::min(x, kSide - 1 - x), std::min(y, kSide - 1 - y));
    const uint32_t bgra = (std::min(edge * 64, 255u) << 24) | 0xF0F0F0u;  // soft edges
    std::memcpy(&pixels[i * 4], &bgra, 4);
  }
  qvrauthor::Hg3Frame frame{
      0, {qvrauthor::Hg3StdInfo(kSide, kSide, 32), qvrauthor::Hg3Stripe(0, 0, kSide, pixels, kSide, kSide, 4)}};
  return qvrauthor::WriteHg3({frame});
}

// The particle script and picture, read through the file manager from a
// scratch folder.
class FrameBenchCategories : public qnFileManagerConfig {
 public:
  std::string GetGameCode() const override { return "BENCH"; }
  int FindResourceCategory(const char*, const char*) const override { return -1; }
  const qnResourceCategory* GetResourceCategory(int) const override { return nullptr; }
};

void WriteFile(const std::filesystem::path& path, const std::vector<uint8_t>& bytes) {
  std::ofstream out(path, std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

struct HeaviestFrameStage {
  std::filesystem::path previous, scratch;
  FrameBenchCategories categories;
  std::unique_ptr<qnFileManager> files;
  std::unique_ptr<qvrtest::SoftwareScreen> stage;
  qvrbench::BenchSettings settings;
  std::unique_ptr<Task_Eff2D_Wipe> wipe;
  std::unique_ptr<qnTaskStringPlane2> window;
  std::unique_ptr<qnTaskParticle> particles;
  uint32_t picture_ids[3] = {};  // before, after, rule
  qnWipeBlock wipe_block{};
  qnTextPlaneSetup window_setup{};
  std::string text;
  int32_t now = 1000, wipe_start = 0;
  bool ok = false;

  HeaviestFrameStage() {
    RegisterPictureCodecs();
    qn::SetScriptFileReader(qn::ReadGameScriptFile);
    previous = std::filesystem::current_path();
    scratch = std::filesystem::temp_directory_path() /
              ("qvr_bench_frame_" + std::to_string(std::chrono::steady_clock::now().time_since_epoch().count()));
    std::filesystem::create_directories(scratch);
    qvrauthor::QnsBuilder script;
    if (!script.Assemble(FallingFlakesScript())) return;
    WriteFile(scratch / "flakes.qns", script.File());
    WriteFile(scratch / "flake.hg3", FlakePicture());
    std::filesystem::current_path(scratch);
    files = std::make_unique<qnFileManager>();
    files->SetConfig(&categories);
    stage = std::make_unique<qvrtest::SoftwareScreen>(kW, kH);
    qnScreen* screen = stage->screen.get();
    // One core: the device draws on the calling thread alone.
    qnD3DRenderer* renderer = nullptr;
    if (!screen->GetRenderer(&renderer) || !renderer || !renderer->Device()) return;
    renderer->Device()->GetDevice()->SetDrawThreads(1);

    for (int i = 0; i < 3; ++i)
      picture_ids[i] = qn::HandleTable::Global().Add(qn::HandleType::kImage, Picture(uint32_t(7 + i), i == 2));
    for (uint32_t id = 1; id <= kImagePlanes; ++id) {
      screen->AddImagePlane(id, 0, 0, float(kW), float(kH), float(id), 0, 0);
      screen->SetPlaneVisible(id, 1);
    }
    wipe = std::make_unique<Task_Eff2D_Wipe>(60, 10, "WIPE", &settings, screen);
    wipe_block.duration = kWipeFrames;
    wipe_block.area.image1 = picture_ids[0];
    wipe_block.area.image2 = picture_ids[1];
    wipe_block.area.rule_image = picture_ids[2];
    StartWipe();

    window = std::make_unique<qnTaskStringPlane2>(60, 11, "MESSAGE WINDOW", screen, nullptr);
    window_setup.size = qnTextPlaneSetup::kSize;
    FillDefaultTextPlaneSetup(&window_setup, nullptr);
    window_setup.style.page_width = kW - kW / 8;
    window_setup.style.page_height = kH / 4;
    window_setup.style.char_delay = 1;
    window_setup.x = kW / 16;
    window_setup.y = kH - kH / 4 - kH / 32;
    window_setup.attach = 1;
    text = qvrbench::RevealPageText();
    StartMessage();

    particles = std::make_unique<qnTaskParticle>(60, 12, "SNOW", screen);
    qnParticleBlock block{};
    std::strcpy(block.script_name, "flakes.qns");
    std::strcpy(block.picture_name, "flake.hg3");
    block.count = kParticles;
    block.depth = 50;
    intptr_t out = 0;
    particles->HandleMessage(0, kParticleMsgLoad, 0, TaskParam(&block), 0, &out);
    particles->HandleMessage(0, kParticleMsgStart, 0, 0, 0, &out);
    if (!particles->machine() || particles->count() != kParticles) return;
    for (int i = 0; i < 4; ++i) Frame();
    ok = wipe->set_up();
  }
  ~HeaviestFrameStage() {
    particles.reset();
    window.reset();
    wipe.reset();
    for (uint32_t id : picture_ids)
      if (id) {
        if (void* p = qn::HandleTable::Global().Remove(id, qn::HandleType::kImage))
          qnImageHandle::Release(static_cast<qnImageHandle*>(p));
      }
    stage.reset();
    pf::ClearAdapterConfig();
    files.reset();
    std::filesystem::current_path(previous);
    std::error_code ignored;
    std::filesystem::remove_all(scratch, ignored);
  }

  void StartWipe() {
    intptr_t out = 0;
    wipe->HandleMessage(0, kTaskMsgEff2DWipeSetup, 0, TaskParam(&wipe_block), 0, &out);
    wipe->set_frame_time(now);
    wipe->HandleMessage(0, kTaskMsgEffectStart, 0, 0, 0, &out);
    wipe_start = now;
  }
  void StartMessage() {
    intptr_t out = 0;
    window->HandleMessage(0, kStringPlane2MsgSetup, 0, TaskParam(&window_setup), 0, &out);
    window->HandleMessage(0, kStringPlane2MsgAppendText, 0, TaskParam(text.c_str()), 0, &out);
    window->HandleMessage(0, kStringPlane2MsgMessageLimit, 0, -1, 0, &out);
  }

  // One sixtieth: every task's update, then the screen's draw and present.
  void Frame() {
    ++now;
    // The wipe and the message start again before they end, so that every
    // frame measured has both at work.
    if (now - wipe_start >= kWipeFrames - 1) StartWipe();
    if (!window->revealing()) StartMessage();
    wipe->set_frame_time(now);
    wipe->Animate(now);
    window->set_frame_time(now);
    window->Update(now, 0);
    particles->set_frame_time(now);
    particles->Update(now, 0);
    stage->screen->RenderFrame();
  }
};

void BM_HeaviestFrame(benchmark::State& state) {
  HeaviestFrameStage stage;
  if (!stage.ok) {
    state.SkipWithError("the frame's tasks were not set up");
    return;
  }
  for (auto _ : state) stage.Frame();
  state.counters["frame_share"] = benchmark::Counter(double(state.iterations()) * kFrameBudgetSeconds,
                                                     benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_HeaviestFrame)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
