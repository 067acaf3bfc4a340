// Mixing 32 playing buffers, as 32 streamed channels give the mixer, for one
// second of output, against a plain loop that sums the same 32 sources into
// 16-bit samples with no volume, pan or cursor work. The real-time budget is
// the second itself: "x_realtime" is how many seconds of sound one second of
// mixing makes.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <memory>
#include <random>
#include <vector>

#include "bench/bench_scale.h"
#include "platform/audio/mixer_device.h"

namespace {

constexpr int kChannels = 32;
constexpr uint32_t kRate = 44100;

// Two seconds of noise per source, as a streaming ring holds.
std::vector<std::vector<int16_t>> Sources(size_t frames) {
  std::mt19937 random(7);
  std::uniform_int_distribution<int> sample(-1000, 1000);
  std::vector<std::vector<int16_t>> sources(kChannels, std::vector<int16_t>(frames * 2));
  for (auto& s : sources) std::generate(s.begin(), s.end(), [&] { return static_cast<int16_t>(sample(random)); });
  return sources;
}

void Report(benchmark::State& state, size_t frames) {
  state.counters["x_realtime"] =
      benchmark::Counter(double(frames) / kRate * double(state.iterations()), benchmark::Counter::kIsRate);
}

void BM_MixerThirtyTwoChannels(benchmark::State& state) {
  const size_t frames = qvrbench::Scaled(kRate, 2048);
  const auto sources = Sources(2 * kRate);
  pf::MixerDevice device;
  pf::WaveFormat format = pf::MixFormat();
  std::vector<std::unique_ptr<pf::MixerBuffer>> buffers;
  for (int c = 0; c < kChannels; ++c) {
    pf::BufferDesc desc;
    desc.flags = pf::kBufferCtrlVolume | pf::kBufferCtrlPan | pf::kBufferCtrlPositionNotify;
    desc.bytes = 2 * kRate * 4;
    desc.format = &format;
    std::unique_ptr<pf::MixerBuffer> buffer;
    device.CreateSoundBuffer(desc, &buffer);
    void *p1, *p2;
    uint32_t n1, n2;
    buffer->Lock(0, 0, &p1, &n1, &p2, &n2, pf::kLockEntireBuffer);
    std::copy_n(reinterpret_cast<const uint8_t*>(sources[c].data()), n1, static_cast<uint8_t*>(p1));
    buffer->Unlock(p1, n1, nullptr, 0);
    buffer->SetVolume(-600);  // the levels a game mixes at: volume and pan in use
    buffer->SetPan((c % 5 - 2) * 500);
    buffer->Play(0, 0, pf::kPlayLooping);
    buffers.push_back(std::move(buffer));
  }
  std::vector<int16_t> out(frames * 2);
  for (auto _ : state) {
    device.Render(out.data(), frames);
    benchmark::DoNotOptimize(out.data());
  }
  Report(state, frames);
}
BENCHMARK(BM_MixerThirtyTwoChannels)->Unit(benchmark::kMillisecond);

void BM_PlainSumThirtyTwoSources(benchmark::State& state) {
  const size_t frames = qvrbench::Scaled(kRate, 2048);
  const auto sources = Sources(2 * kRate);
  std::vector<int32_t> acc(frames * 2);
  std::vector<int16_t> out(frames * 2);
  size_t cursor = 0;
  for (auto _ : state) {
    std::fill(acc.begin(), acc.end(), 0);
    for (const auto& s : sources) {
      for (size_t i = 0; i < frames * 2; ++i) acc[i] += s[(cursor + i) % s.size()];
    }
    for (size_t i = 0; i < frames * 2; ++i) out[i] = static_cast<int16_t>(std::clamp(acc[i], -32768, 32767));
    cursor = (cursor + frames * 2) % sources[0].size();
    benchmark::DoNotOptimize(out.data());
  }
  Report(state, frames);
}
BENCHMARK(BM_PlainSumThirtyTwoSources)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
