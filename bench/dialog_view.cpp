// One ImGui frame of the debug-information dialog, drawn and read back
// without a desktop window, against an empty ImGui frame of the same size on
// the same software renderer.
#include <benchmark/benchmark.h>

#include "platform/ui/dialog.h"
#include "platform/ui/imgui_view.h"
#include "platform/ui/window.h"

namespace {

pf::INT_PTR QuietProc(pf::HWND, pf::WindowMessage, pf::WPARAM, pf::LPARAM) { return 0; }

void BM_DebugDialogFrame(benchmark::State& state) {
  const pf::HWND dialog = pf::CreateDialogParam(112, 0, QuietProc, 0);
  pf::DialogSnapshot snapshot;
  pf::SnapshotDialog(dialog, snapshot);
  pf::OffscreenDialogView view(snapshot.width, snapshot.height);
  for (auto _ : state) {
    if (!view.Draw(dialog)) state.SkipWithError("the dialog could not be drawn");
    benchmark::DoNotOptimize(view.pixels().data());
  }
  pf::DestroyWindow(dialog);
}
BENCHMARK(BM_DebugDialogFrame);

void BM_Reference_EmptyFrame(benchmark::State& state) {
  const pf::HWND dialog = pf::CreateDialogParam(112, 0, QuietProc, 0);
  pf::DialogSnapshot snapshot;
  pf::SnapshotDialog(dialog, snapshot);
  pf::OffscreenDialogView view(snapshot.width, snapshot.height);
  for (auto _ : state) {
    if (!view.DrawEmpty()) state.SkipWithError("no frame could be drawn");
    benchmark::DoNotOptimize(view.pixels().data());
  }
  pf::DestroyWindow(dialog);
}
BENCHMARK(BM_Reference_EmptyFrame);

}  // namespace

BENCHMARK_MAIN();
