// Per-frame cost of plane cells on the software device's plane manager.
//
// A trail of 64 afterimages following a moving plane (history shift, fading,
// scaling and placing every cell plane), against placing the same 64 planes
// with the same calls straight from a prepared array, so the difference is
// what the cells add. The longest history (one cell 65535 steps behind: the
// shift dominates), against moving the same bytes with one memmove.
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "bench/bench_scale.h"
#include "graphics/plane_manager.h"
#include "graphics/screen.h"
#include "task/plane_cells.h"
#include "task/simple_plane_task.h"
#include "tests/graphics/software_screen.h"

namespace {

// Times qnPlaneCells following one moving owner plane, and sets each case beside a reference that
// does only the underlying work. Every benchmark with cells builds its own Stage, creates the
// cells from a block and a source, then moves the owner and advances the cells once per iteration.
// The references replay the records captured after Create, or shift a plain array of the same
// record type.
constexpr uint32_t kOwner = 1;

struct Stage : qvrtest::SoftwareScreen {
  qnPlaneManager* planes = nullptr;
  qnPlaneGeometry geometry{0, 0, 0, 32, 32, 0, 0, 0xFFFFFFFFu};

  Stage() : SoftwareScreen(640, 480) {
    screen->GetPlaneManager(&planes);
    screen->AddImagePlane(kOwner, 0, 0, 32, 32, 0, 0, 0);
    screen->SetPlaneVisible(kOwner, 1);
  }
  // The source points at this Stage's geometry rather than holding a copy, so the Stage must
  // outlive any use of that pointer.
  qnPlaneCellSource Source() const {
    qnPlaneCellSource source;
    source.kind = qnTaskSimplePlane::kImage;
    source.geometry = &geometry;
    source.width = geometry.width;
    source.height = geometry.height;
    return source;
  }
  // The remainders keep the translation inside the 640 x 480 screen while changing it every frame:
  // frame 601 gives x = 1, y = 201.
  void Move(int64_t frame) {
    screen->SetPlaneTranslation(kOwner, static_cast<float>(frame % 600), static_cast<float>(frame % 400), 0, 0);
  }
};

// Fields not set here stay zero. The trail uses (64, 1) at full scale, many cells one step apart;
// the long history uses (1, 65535), one cell far behind.
qnPlaneCellBlock Block(int32_t n, int32_t k) {
  qnPlaneCellBlock b{};
  b.count = n;
  b.steps = k;
  b.end_alpha = 0;
  b.scale[0] = b.scale[1] = 0.5f;
  b.scale[2] = 1;
  b.offset[1] = -1;
  return b;
}

const int32_t kTrail = static_cast<int32_t>(qvrbench::Scaled(64, 8));

void BM_AfterimageTrailFrame(benchmark::State& state) {
  Stage stage;
  qnPlaneCells cells(stage.screen.get(), kOwner);
  if (!cells.Create(Block(kTrail, 1), stage.Source(), 0)) state.SkipWithError("no cells");
  int64_t frame = 0;
  for (auto _ : state) {
    // The owner moves first, so each advance has a new position to follow.
    stage.Move(++frame);
    cells.Advance();
  }
  state.SetItemsProcessed(state.iterations() * kTrail);
}
BENCHMARK(BM_AfterimageTrailFrame);

void BM_PlacingTheSamePlanesReference(benchmark::State& state) {
  Stage stage;
  qnPlaneCells cells(stage.screen.get(), kOwner);
  if (!cells.Create(Block(kTrail, 1), stage.Source(), 0)) state.SkipWithError("no cells");
  // One step per cell plus the leading record gives kTrail + 1 entries. The copy is taken before
  // any frame runs, and the loop below replays entries 1 to kTrail, leaving out entry 0.
  std::vector<qnPlaneCellRecord> placed(cells.records(), cells.records() + kTrail + 1);
  int64_t frame = 0;
  for (auto _ : state) {
    stage.Move(++frame);
    for (int32_t i = 1; i <= kTrail; ++i) {
      const qnPlaneCellRecord& r = placed[static_cast<size_t>(i)];
      // Cycles through 0 to 7, so neighbouring frames never pass the same origin, translation,
      // scale or color; frame 9 gives 1.
      const float f = static_cast<float>(frame & 7);
      stage.planes->SetPlaneOrigin(0, r.key, r.origin.x, r.origin.y, r.origin.z + f);
      stage.planes->SetPlaneTranslation(0, r.key, r.translation.x + f, r.translation.y, r.translation.z);
      stage.planes->SetPlaneMatrix(0, r.key, &r.matrix);
      stage.planes->SetPlaneScale(0, r.key, r.scale.x + f, r.scale.y, r.scale.z);
      stage.planes->SetPlaneFlatColor(1, r.argb - static_cast<uint32_t>(frame & 7), r.key);
      stage.planes->SetPlaneVisible(r.key, 1);
    }
  }
  state.SetItemsProcessed(state.iterations() * kTrail);
}
BENCHMARK(BM_PlacingTheSamePlanesReference);

const int32_t kHistory = static_cast<int32_t>(qvrbench::Scaled(65535, 1024));

void BM_LongestHistoryFrame(benchmark::State& state) {
  Stage stage;
  qnPlaneCells cells(stage.screen.get(), kOwner);
  if (!cells.Create(Block(1, kHistory), stage.Source(), 0)) state.SkipWithError("no cells");
  int64_t frame = 0;
  for (auto _ : state) {
    stage.Move(++frame);
    cells.Advance();
  }
  // Counts kHistory records per frame, the same as the memmove reference, so the two byte rates
  // can be compared.
  state.SetBytesProcessed(state.iterations() * int64_t{kHistory} * int64_t{sizeof(qnPlaneCellRecord)});
}
BENCHMARK(BM_LongestHistoryFrame);

void BM_HistoryMemmoveReference(benchmark::State& state) {
  // The extra record makes room for the shift: records 0 to kHistory - 1 move to 1 to kHistory.
  std::vector<qnPlaneCellRecord> records(static_cast<size_t>(kHistory) + 1);
  for (auto _ : state) {
    // Source and destination overlap in all but one record, which memcpy does not allow.
    std::memmove(&records[1], &records[0], static_cast<size_t>(kHistory) * sizeof(qnPlaneCellRecord));
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(state.iterations() * int64_t{kHistory} * int64_t{sizeof(qnPlaneCellRecord)});
}
BENCHMARK(BM_HistoryMemmoveReference);

}  // namespace

BENCHMARK_MAIN();
