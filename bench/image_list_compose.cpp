// A 1280 x 720 image list of 60 layers of 128 x 128: one layer moved and the
// changed tiles recomposed, against recomposing the whole canvas.
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "graphics/image.h"
#include "graphics/image_handle.h"
#include "graphics/image_list.h"

namespace {

// Times recomposition after one layer moves, and a full redraw, on identical stages. Each
// benchmark builds its own Stage, which fills one picture, puts it in every layer and composes
// once, so the timed loops start from a composed canvas.
constexpr int kLayers = 60, kSide = 128, kCanvasW = 1280, kCanvasH = 720;

struct Stage {
  qnImageHandle* picture = CreateBlankImageHandle(kSide, kSide);
  std::unique_ptr<qnImageList> list = qnImageList::Create(kCanvasW, kCanvasH, 256, 256);

  Stage() {
    uint8_t* p = picture->image->pixels;
    for (size_t i = 0; i < size_t(kSide) * kSide * 4; ++i) p[i] = uint8_t(i * 7 + (i % 4 == 3 ? 200 : 0));
    for (int i = 0; i < kLayers; ++i) list->SetLayer(picture->image, i, Place(i, 0));
    list->Compose(nullptr, 0);
  }
  ~Stage() {
    // The layers were set from the picture's image, so the list goes first; left to member
    // destruction, it would outlive the Release below.
    list.reset();
    qnImageHandle::Release(picture);
  }
  // Twelve layers to a row: layer 30 lands at x 600, y 260, plus the shift.
  static qnLayerPlacement Place(int i, int shift) { return {(i % 12) * 100 + shift, (i / 12) * 120 + 20, 255, 0, 1}; }
};

void BM_OneLayerChanged(benchmark::State& state) {
  Stage stage;
  int shift = 0;
  for (auto _ : state) {
    // Alternates 4 and 0, so no update repeats the previous position.
    shift ^= 4;
    stage.list->UpdateLayer(30, stage.picture->image, Stage::Place(30, shift), kLayerUpdateX | kLayerUpdateY);
    benchmark::DoNotOptimize(stage.list->Compose(nullptr, 0));
  }
}
BENCHMARK(BM_OneLayerChanged)->Unit(benchmark::kMicrosecond);

void BM_FullRecompositionReference(benchmark::State& state) {
  Stage stage;
  for (auto _ : state) benchmark::DoNotOptimize(stage.list->RedrawAll(nullptr));
}
BENCHMARK(BM_FullRecompositionReference)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
