// The window layer's hot paths: a message posted and taken back on one thread
// (input events and the game thread's requests go this way) and a frame's
// dirty rectangle handed to the window server. References in the same run: a
// mutex-guarded deque for the queue, memcpy of the same rows for the present.
#include <benchmark/benchmark.h>

#include <cstring>
#include <deque>
#include <mutex>
#include <utility>
#include <vector>

#include "platform/ui/fake_window_server.h"
#include "platform/ui/message.h"
#include "platform/ui/window.h"

namespace {

pf::HWND MakeWindow() {
  static bool registered = [] {
    pf::WindowClass cls;
    cls.name = "BenchClass";
    cls.procedure = pf::DefWindowProc;
    return pf::RegisterClass(cls) != 0;
  }();
  (void)registered;
  pf::CreateWindowParams p;
  p.class_name = "BenchClass";
  p.window_rect = pf::RECT{0, 0, 1280, 720};
  return pf::CreateWindow(p);
}

// A message of the bench's own: a registered one, as no window class names it.
pf::WindowMessage BenchMessage() {
  static const pf::WindowMessage message = pf::RegisterWindowMessage("qvr-bench-message");
  return message;
}

void BM_PostAndPeek(benchmark::State& state) {
  pf::HWND hwnd = MakeWindow();
  pf::MSG msg;
  const pf::WindowMessage message = BenchMessage();
  for (auto _ : state) {
    pf::PostMessage(hwnd, message, 1, 2);
    pf::PeekMessage(msg, pf::PM_REMOVE);
    // Kept as a value read: a message's number is const, and g++ takes no
    // asm output to a record that holds one.
    benchmark::DoNotOptimize(std::as_const(msg));
  }
  pf::DestroyWindow(hwnd);
}
BENCHMARK(BM_PostAndPeek);

void BM_Reference_LockedDeque(benchmark::State& state) {
  std::mutex mutex;
  std::deque<pf::MSG> queue;
  pf::MSG msg;
  const pf::WindowMessage message = BenchMessage();
  for (auto _ : state) {
    {
      std::lock_guard<std::mutex> lock(mutex);
      queue.push_back(pf::MSG{0, message, 1, 2, 0, {}});
    }
    std::lock_guard<std::mutex> lock(mutex);
    msg = queue.front();
    queue.pop_front();
    benchmark::DoNotOptimize(std::as_const(msg));
  }
}
BENCHMARK(BM_Reference_LockedDeque);

constexpr int kWidth = 1280, kHeight = 720;
const pf::RECT kDirty{100, 100, 400, 200};  // 300 x 100

void BM_PresentDirtyRect(benchmark::State& state) {
  pf::FakeWindowServer server;
  pf::HWND hwnd = MakeWindow();
  std::vector<uint8_t> frame(static_cast<size_t>(kWidth) * kHeight * 4, 0x5A);
  const pf::FrameView view{frame.data(), kWidth, kHeight, kWidth * 4};
  pf::PresentFrame(hwnd, view, pf::RECT{0, 0, kWidth, kHeight});
  for (auto _ : state) benchmark::DoNotOptimize(pf::PresentFrame(hwnd, view, kDirty));
  state.SetBytesProcessed(state.iterations() * 300 * 100 * 4);
  pf::DestroyWindow(hwnd);
}
BENCHMARK(BM_PresentDirtyRect);

void BM_Reference_MemcpyRows(benchmark::State& state) {
  std::vector<uint8_t> src(static_cast<size_t>(kWidth) * kHeight * 4, 0x5A), dst(src.size());
  for (auto _ : state) {
    for (int y = kDirty.top; y < kDirty.bottom; ++y) {
      const size_t offset = (static_cast<size_t>(y) * kWidth + kDirty.left) * 4;
      std::memcpy(dst.data() + offset, src.data() + offset, 300 * 4);
    }
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(state.iterations() * 300 * 100 * 4);
}
BENCHMARK(BM_Reference_MemcpyRows);

}  // namespace

BENCHMARK_MAIN();
