// One reveal frame of the message window on an 800 x 600 page: the task's
// update (the characters that became due drawn, and only the area they
// changed copied into the screen tiles), against two references on the same
// page and text: drawing the due characters alone (the part no frame can
// avoid), and drawing them then copying the whole page into the tiles.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "bench/bench_scale.h"
#include "core/input_devices.h"
#include "core/settings.h"
#include "graphics/image.h"
#include "graphics/image_handle.h"
#include "graphics/screen.h"
#include "graphics/text_plane.h"
#include "platform/gfx/direct3d.h"
#include "platform/gfx/memory_window.h"
#include "platform/os/text_codec.h"
#include "task/string_plane2_task.h"

namespace {

const int kW = int(qvrbench::Scaled(800, 320));
const int kH = int(qvrbench::Scaled(600, 240));
constexpr uint32_t kLastReveal = 280;  // sixtieths: the text below has some 300 characters, one per sixtieth

struct Stage {
  std::unique_ptr<pf::MemoryWindow> window;
  qnSettings settings;
  qnInputDevices input{0};
  std::unique_ptr<qnScreen> screen;

  Stage() {
    pf::SetAdapterConfig(pf::SoftwareAdapter());
    window = std::make_unique<pf::MemoryWindow>(kW, kH);
    qn::ApplyDefaultSettings(settings);
    settings.screen_width = settings.screen_v_width = settings.cur_width = uint16_t(kW);
    settings.screen_height = settings.screen_v_height = settings.cur_height = uint16_t(kH);
    settings.texture_size_x = settings.texture_size_y = 256;
    settings.texture_vt_x = (kW + 255) / 256;
    settings.texture_vt_y = (kH + 255) / 256;
    settings.texture_area[0] = {0, 0, settings.texture_vt_x, settings.texture_vt_y};
    settings.texture_bpp16y = 1000;
    screen = std::make_unique<qnScreen>(0, 1, 0, &settings, &input, window.get());
  }
};

std::string PageText() {
  std::string unit;
  pf::Utf8ToSjis("「今日は[良/よ]い天気ですね……」と、彼女は言った。空は青く、風は穏やかだ。", unit);
  std::string s;
  while (s.size() < 600) s += unit;
  return s;
}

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
  Stage stage;
  qnTaskStringPlane2 window(60, 7, "message window", stage.screen.get(), nullptr);
  qnTextPlaneSetup block = WindowSetup();
  const std::string text = PageText();
  intptr_t out = 0;
  auto restart = [&] {
    window.HandleMessage(0, qnTaskStringPlane2::kMsgSetup, 0, TaskParam(&block), 0, &out);
    window.HandleMessage(0, qnTaskStringPlane2::kMsgAppendText, 0, TaskParam(text.c_str()), 0, &out);
    window.HandleMessage(0, qnTaskStringPlane2::kMsgMessageLimit, 0, -1, 0, &out);
    window.HandleMessage(0, 40, 0, 1, 0, &out);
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
  Stage stage;
  qnTextPlane plane;
  const qnTextPlaneSetup block = WindowSetup();
  plane.ApplyStyle(block.style);
  const std::string text = PageText();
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
