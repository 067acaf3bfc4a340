// One reveal frame of the message window on an 800 x 600 page: the task's
// update (the characters that became due drawn, and only the area they
// changed copied into the screen tiles), against two references on the same
// page and text: drawing the due characters alone (the part no frame can
// avoid), and drawing them then copying the whole page into the tiles.
#include <benchmark/benchmark.h>

#include <string>

#include "bench/bench_page_text.h"
#include "bench/bench_scale.h"
#include "graphics/image.h"
#include "graphics/image_handle.h"
#include "graphics/screen.h"
#include "graphics/text_plane.h"
#include "task/plane_messages.h"
#include "task/string_plane2_messages.h"
#include "task/string_plane2_task.h"
#include "tests/graphics/software_screen.h"

namespace {

const int kW = int(qvrbench::Scaled(800, 320));
const int kH = int(qvrbench::Scaled(600, 240));
constexpr uint32_t kLastReveal = 280;  // sixtieths: the page text has some 300 characters, one per sixtieth

qnTextPlaneSetup WindowSetup() {
  qnTextPlaneSetup block{};
  block.size = qnTextPlaneSetup::kSize;
  FillDefaultTextPlaneSetup(&block, nullptr);
  block.style.page_width = kW;
  block.style.page_height = kH;
  block.style.char_delay = 1;
  block.attach = 1;
  return block;
}

void BM_MessageWindowRevealFrame(benchmark::State& state) {
  qvrtest::SoftwareScreen stage(kW, kH);
  qnTaskStringPlane2 window(60, 7, "message window", stage.screen.get(), nullptr);
  qnTextPlaneSetup block = WindowSetup();
  const std::string text = qvrbench::RevealPageText();
  intptr_t out = 0;
  auto restart = [&] {
    window.HandleMessage(0, kStringPlane2MsgSetup, 0, TaskParam(&block), 0, &out);
    window.HandleMessage(0, kStringPlane2MsgAppendText, 0, TaskParam(text.c_str()), 0, &out);
    window.HandleMessage(0, kStringPlane2MsgMessageLimit, 0, -1, 0, &out);
    window.HandleMessage(0, kPlaneMsgVisible, 0, 1, 0, &out);
  };
  restart();
  int32_t frame = 0;
  for (auto _ : state) {
    if (window.reveal_clock() > kLastReveal || !window.revealing()) {
      state.PauseTiming();
      frame = 0;
      window.set_frame_time(0);
      restart();
      state.ResumeTiming();
    }
    benchmark::DoNotOptimize(window.Update(++frame, 0));
  }
}
BENCHMARK(BM_MessageWindowRevealFrame)->Unit(benchmark::kMicrosecond);

// The same frames through the text plane alone, with or without a copy of
// the whole page into the tiles.
void RevealByHand(benchmark::State& state, bool copy_whole_page) {
  qvrtest::SoftwareScreen stage(kW, kH);
  qnTextPlane plane;
  const qnTextPlaneSetup block = WindowSetup();
  plane.ApplyStyle(block.style);
  const std::string text = qvrbench::RevealPageText();
  plane.AppendText(text.c_str());
  qnImageHandle page;
  plane.PageImage()->AddRef();
  page.image = plane.PageImage();
  uint32_t time = 0;
  for (auto _ : state) {
    if (++time > kLastReveal) {
      state.PauseTiming();
      plane.Clear();
      plane.AppendText(text.c_str());
      time = 1;
      state.ResumeTiming();
    }
    benchmark::DoNotOptimize(plane.DrawRevealed(time, 0xFFFFFFFFu));
    if (copy_whole_page) stage.screen->UploadImageToTiles(&page, 0, 0, kW, kH, 0, 0);
    plane.EmptyDirtyRect();
  }
}

void BM_Reference_DrawDueCharactersOnly(benchmark::State& state) { RevealByHand(state, false); }
BENCHMARK(BM_Reference_DrawDueCharactersOnly)->Unit(benchmark::kMicrosecond);

void BM_Reference_DrawAndCopyWholePage(benchmark::State& state) { RevealByHand(state, true); }
BENCHMARK(BM_Reference_DrawAndCopyWholePage)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
