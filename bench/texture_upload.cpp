// Uploads into the texture tile grid on the software device: a full 1280 x
// 720 picture into 32-bit tiles and into 16-bit tiles with dither, and a
// 300 x 100 text rectangle across tile borders, with the blitter's workers off
// and on. The reference is memcpy of the bytes the upload writes.
#include <benchmark/benchmark.h>

#include <cstring>
#include <memory>
#include <thread>
#include <vector>

#include "bench/blit_bench_util.h"
#include "graphics/blit_workers.h"
#include "graphics/d3d_device.h"
#include "graphics/image.h"
#include "graphics/texture_tiles.h"
#include "platform/gfx/direct3d.h"
#include "platform/gfx/memory_window.h"

namespace {

using blitbench::kHeight;
using blitbench::kWidth;

constexpr int kTextWidth = 300, kTextHeight = 100;
// Across the tile corner at (512, 512) of 256-pixel tiles.
constexpr int kTextX = 400, kTextY = 450;

// A device on a window in memory, for as long as a benchmark runs.
struct Device {
  pf::MemoryWindow window{kWidth, kHeight};
  qnD3DDevice device;
  Device() {
    pf::AdapterConfig a = pf::SoftwareAdapter();
    a.display_mode.Format = pf::Fmt::X8R8G8B8;
    a.texture_memory = 1ull << 30;
    pf::SetAdapterConfig(a);
    device.Create(&window, 0);
  }
  ~Device() {
    device.Destroy();
    pf::ClearAdapterConfig();
  }
};

std::unique_ptr<qnImage> Picture(int w, int h) {
  blitbench::Picture bytes(4, w, h);
  auto image = std::make_unique<qnImage>();
  image->Allocate(uint32_t(w), uint32_t(h), 4);
  for (int y = 0; y < h; ++y)
    std::memcpy(image->PixelAddress(0, uint32_t(y)), bytes.bytes.data() + size_t(y) * bytes.stride(), bytes.stride());
  return image;
}

qnTextureTileConfig ScreenGrid(bool sixteen_bit) {
  qnTextureTileConfig c;
  c.tiles_across = (kWidth + 255) / 256;
  c.tiles_down = (kHeight + 255) / 256;
  c.areas[0] = {0, 0, c.tiles_across, c.tiles_down};
  c.first_16bit_row = sixteen_bit ? 0 : c.tiles_down;
  return c;
}

// range(0): 4 or 2 destination bytes per pixel; range(1): full screen (0) or text rectangle (1)
void BM_MemcpyReference(benchmark::State& state) {
  const size_t bpp = size_t(state.range(0));
  const bool text = state.range(1) != 0;
  const int w = text ? kTextWidth : kWidth, h = text ? kTextHeight : kHeight;
  std::vector<uint8_t> source(size_t(kWidth) * kHeight * 4, 7), dest(size_t(kWidth) * kHeight * bpp);
  for (auto _ : state) {
    for (int y = 0; y < h; ++y)
      std::memcpy(dest.data() + size_t(y) * kWidth * bpp, source.data() + size_t(y) * kWidth * 4, size_t(w) * bpp);
    benchmark::ClobberMemory();
  }
  state.SetLabel(text ? "300x100 rows" : "full screen");
  state.SetBytesProcessed(int64_t(state.iterations()) * w * h * int64_t(bpp));
}
BENCHMARK(BM_MemcpyReference)->ArgsProduct({{4, 2}, {0, 1}})->Unit(benchmark::kMicrosecond);

// range(0): 0 32-bit tiles, 1 16-bit tiles with dither; range(1): full screen (0)
// or text rectangle (1); range(2): workers off (0) or on (1)
void BM_UploadImage(benchmark::State& state) {
  const bool sixteen = state.range(0) != 0;
  const bool text = state.range(1) != 0;
  const bool workers = state.range(2) != 0;
  Device device;
  if (!qnD3DDevice::Instance()) {
    state.SkipWithError("no device");
    return;
  }
  if (workers && !StartBlitWorkers(std::thread::hardware_concurrency(), 1)) {
    state.SkipWithError("one processor: no workers");
    return;
  }
  qnTextureTiles grid(ScreenGrid(sixteen));
  auto image = text ? Picture(kTextWidth, kTextHeight) : Picture(kWidth, kHeight);
  const int x = text ? kTextX : 0, y = text ? kTextY : 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(
        grid.UploadImage(x, y, image.get(), 0, 0, int32_t(image->width), int32_t(image->height), sixteen ? 1 : 0));
    grid.ClearDirtyFlags();
  }
  StopBlitWorkers();
  state.SetLabel(std::string(sixteen ? "16-bit dither" : "32-bit") + (text ? " 300x100" : " full screen") +
                 (workers ? " workers" : " single"));
  state.SetBytesProcessed(int64_t(state.iterations()) * image->width * image->height * (sixteen ? 2 : 4));
}
BENCHMARK(BM_UploadImage)->ArgsProduct({{0, 1}, {0, 1}, {0}})->Unit(benchmark::kMicrosecond);
// With the workers on, the main thread mostly waits: timed on real time.
BENCHMARK(BM_UploadImage)->ArgsProduct({{0, 1}, {0, 1}, {1}})->UseRealTime()->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
