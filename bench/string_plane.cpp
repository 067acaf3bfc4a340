// One frame of the string plane's reveal: the task's update with two new
// characters due on a page of about 150 (drawn onto the text image and the
// revealed runs copied into the screen tiles), against rendering the same two
// glyphs alone (the part the frame cannot avoid).
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "bench/bench_task_tree.h"
#include "graphics/glyph_renderer.h"
#include "graphics/screen.h"
#include "platform/gfx/direct3d.h"
#include "platform/os/text_codec.h"
#include "task/plane_messages.h"
#include "task/string_plane_messages.h"
#include "task/string_plane_task.h"
#include "tests/graphics/software_screen.h"

namespace {

constexpr int kW = 800, kH = 600;

struct Stage : qvrtest::SoftwareScreen {
  qvrbench::BenchSettings task_settings;
  std::unique_ptr<qnTaskStringPlane> plane;
  std::string page;

  Stage() : SoftwareScreen(kW, kH) {
    plane = std::make_unique<qnTaskStringPlane>(60, 5, "text", screen.get(), &task_settings);

    qnStringPlaneSetup block{};
    block.x = 40;
    block.y = 400;
    block.width = 720;
    block.height = 180;
    block.bytes_per_pixel = 4;
    block.attach = 1;
    block.size = 24;
    block.ruby_size = 10;
    block.char_spacing = 1;
    block.line_spacing = 6;
    block.capacity = 400;
    block.default_colour = 0xFFFFFFFFu;
    block.reveal_mode = 1;
    block.char_delay = 1;
    block.markup = 1;
    block.effects_mode = 2;
    Send(kStringPlaneMsgSetup, 0, TaskParam(&block));
    std::string unit;
    pf::Utf8ToSjis("「今日は[良/よ]い天気ですね……」と、彼女は言った。空は青く、風は穏やかだ。", unit);
    while (page.size() < 300) page += unit;
  }
  ~Stage() {
    plane.reset();
    screen.reset();
    pf::ClearAdapterConfig();
  }
  void Send(qnTaskMessageType type, intptr_t p1 = 0, intptr_t p2 = 0) {
    intptr_t out = 0;
    plane->HandleMessage(0, type, p1, p2, 0, &out);
  }
  // A fresh page, shown at frame time 0: one character due per frame time.
  void StartPage() {
    Send(kStringPlaneMsgClear);
    Send(kStringPlaneMsgAppendText, 0, TaskParam(page.c_str()));
    Send(kStringPlaneMsgMessageCount, 0, -1);
    Send(kPlaneMsgVisible, 0, 1);
  }
};

void BM_RevealFrameTwoNewCharacters(benchmark::State& state) {
  Stage stage;
  stage.StartPage();
  int32_t time = 0;
  for (auto _ : state) {
    time += 2;
    if (!stage.plane->revealing()) {
      state.PauseTiming();
      stage.plane->Update(0, 0);
      stage.StartPage();
      time = 2;
      state.ResumeTiming();
    }
    benchmark::DoNotOptimize(stage.plane->Update(time, 0));
  }
}
BENCHMARK(BM_RevealFrameTwoNewCharacters)->Unit(benchmark::kMicrosecond);

void BM_Reference_RenderTwoGlyphs(benchmark::State& state) {
  qnGlyphRenderer renderer(qnTaskStringPlane::kRendererSide, qnTaskStringPlane::kRendererSide);
  const uint16_t codes[] = {0x8DA1, 0x93FA, 0x82CD, 0x97C7, 0x82A2};
  size_t i = 0;
  for (auto _ : state) {
    for (int k = 0; k < 2; ++k) {
      benchmark::DoNotOptimize(renderer.RenderChar(22, codes[i++ % 5], {false, true}, false, false));
    }
  }
}
BENCHMARK(BM_Reference_RenderTwoGlyphs)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
