// Rebuilding the message list from a generated scene file of 20,000 lines
// (5,000 scenes of a speaker, two messages and a script line): the records,
// the speaker choices, the unfiltered list and its lines, against reading the
// same lines' kinds and texts through the scene data alone, in the same run.
// Each runs at 10,000 and 20,000 lines, so a rebuild that grew faster than
// the lines would show in its ratio to the reference.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "authoring/scene_file_writer.h"
#include "script/scene_data.h"
#include "tools/mes_list_records.h"

namespace {

qnSceneData MakeScenes(int64_t lines) {
  std::vector<qvrauthor::SceneLines> scenes;
  for (int64_t s = 0; s < lines / 4; ++s) {
    scenes.push_back({
        qvrauthor::Line(0x21, "\x88\xa8\x82\xcc" + std::to_string(s % 997)),  // a speaker of 997
        qvrauthor::Line(0x20, "\x82\xb1\x82\xea\x82\xcd line " + std::to_string(s) + " of the evening story,"),
        qvrauthor::Line(0x20, " told slowly by the fire."),
        qvrauthor::Line(0x30, "se" + std::to_string(s % 10)),
    });
  }
  const std::vector<uint8_t> file = qvrauthor::SceneFile(scenes, false);
  qnSceneData data;
  data.SetFileImage(file.data(), file.size());
  return data;
}

void BM_MesListRebuild(benchmark::State& state) {
  const qnSceneData data = MakeScenes(state.range(0));
  for (auto _ : state) {
    const std::vector<qnMesListRecord> records = qn::BuildMesListRecords(data);
    const std::vector<std::string> choices = qn::MesListSpeakerChoices(records);
    size_t bytes = choices.size();
    for (size_t i : qn::FilterMesList(records, 0, "", "")) bytes += qn::MesListLine(records[i]).size();
    benchmark::DoNotOptimize(bytes);
  }
  state.SetItemsProcessed(int64_t(state.iterations()) * state.range(0));
}

void BM_SceneLinesAlone(benchmark::State& state) {
  const qnSceneData data = MakeScenes(state.range(0));
  for (auto _ : state) {
    size_t bytes = 0;
    for (int32_t s = 0; s < data.scene_count(); ++s) {
      const int32_t lines = data.PeekLineKind(s, -1);
      for (int32_t l = 0; l < lines; ++l) bytes += size_t(data.PeekLineKind(s, l)) + data.GetLineText(s, l).size();
    }
    benchmark::DoNotOptimize(bytes);
  }
  state.SetItemsProcessed(int64_t(state.iterations()) * state.range(0));
}

BENCHMARK(BM_MesListRebuild)->Arg(10000)->Arg(20000);
BENCHMARK(BM_SceneLinesAlone)->Arg(10000)->Arg(20000);

}  // namespace

BENCHMARK_MAIN();
