// One frame of 1,000 moving objects: each is a motion set with one motion
// script (x slides from p0 to p1 over p2, y = p3, with the clamped
// interpolation native), run for the frame's time. The reference computes the
// same positions in a plain loop over the same states, in the same run; the
// difference is what running motions as scripts costs a frame.
#include <benchmark/benchmark.h>

#include <cstring>
#include <memory>
#include <vector>

#include "authoring/qns_assembler.h"
#include "graphics/geometry_vector.h"
#include "script/script_holder.h"
#include "script/script_object_set.h"

namespace {

constexpr int kObjects = 1000;
constexpr int32_t kDuration = 600;

std::vector<uint8_t> SlideMotion() {
  qvrauthor::QnsBuilder builder;
  builder.Assemble(R"(
  push H152
  push H156
  push 0
  push H160
  itof H140.s
  native 41 20
  popto H24
  set H28 H164
)");
  return builder.File();
}

bool ReadSlide(const char*, std::vector<uint8_t>* out) {
  static const std::vector<uint8_t> file = SlideMotion();
  *out = file;
  return true;
}

int32_t Bits(float f) {
  int32_t w;
  std::memcpy(&w, &f, sizeof w);
  return w;
}

float StartX(int i) { return static_cast<float>(i % 320); }
float EndX(int i) { return static_cast<float>(640 - i % 320); }
float RowY(int i) { return static_cast<float>(i / 4); }

// The interpolation native 41 computes.
float Slide(float a, float b, float ta, float tb, float t) { return qn::InterpolateClamped(a, b, ta, tb, t); }

void BM_MotionSetsPerFrame(benchmark::State& state) {
  qn::SetScriptFileReader(ReadSlide);
  std::vector<std::unique_ptr<qnScriptObjectSet>> sets;
  for (int i = 0; i < kObjects; ++i) {
    sets.push_back(std::make_unique<qnScriptObjectSet>());
    const int32_t params[4] = {Bits(StartX(i)), Bits(EndX(i)), Bits(static_cast<float>(kDuration)), Bits(RowY(i))};
    if (sets.back()->Add(params, nullptr, "mot/slide.mot", 4, 0, 0, 0, 0) == 0) state.SkipWithError("no motion");
  }
  int32_t time = 1;
  for (auto _ : state) {
    for (auto& set : sets) set->Advance(time, 0);
    time = time % kDuration + 1;
  }
  // The last frame's positions are what the plain loop computes.
  const int32_t last = time == 1 ? kDuration : time - 1;
  for (int i = 0; i < kObjects; ++i) {
    const float t = static_cast<float>(last - 1);
    if (sets[i]->working_state().position[0] != Slide(StartX(i), EndX(i), 0, kDuration, t) ||
        sets[i]->working_state().position[1] != RowY(i))
      state.SkipWithError("a motion computed another position");
  }
  for (auto& set : sets) set->Destroy();
  state.SetItemsProcessed(state.iterations() * kObjects);
  qn::SetScriptFileReader(nullptr);
}
BENCHMARK(BM_MotionSetsPerFrame);

// Reference: the same positions written into the same states by a loop.
void BM_PlainLoopPerFrame(benchmark::State& state) {
  std::vector<qnMotionState> states(kObjects);
  std::vector<float> params(4 * kObjects);
  for (int i = 0; i < kObjects; ++i) {
    params[4 * i] = StartX(i);
    params[4 * i + 1] = EndX(i);
    params[4 * i + 2] = static_cast<float>(kDuration);
    params[4 * i + 3] = RowY(i);
  }
  int32_t time = 1;
  for (auto _ : state) {
    const float t = static_cast<float>(time - 1);
    for (int i = 0; i < kObjects; ++i) {
      const float* p = &params[4 * i];
      states[i].position[0] = Slide(p[0], p[1], 0, p[2], t);
      states[i].position[1] = p[3];
    }
    benchmark::DoNotOptimize(states.data());
    benchmark::ClobberMemory();
    time = time % kDuration + 1;
  }
  state.SetItemsProcessed(state.iterations() * kObjects);
}
BENCHMARK(BM_PlainLoopPerFrame);

}  // namespace

BENCHMARK_MAIN();
