// Loading a packed 10,000-line scene file and reading every line's kind and
// text, against inflating the same stream alone with zlib, in the same run.
// The difference is what the scene reader adds to the inflate: its checks of
// the body and the walk.
#include <benchmark/benchmark.h>
#include <zlib.h>

#include <string>
#include <vector>

#include "authoring/scene_file_writer.h"
#include "script/scene_data.h"

namespace {

// 200 scenes of 50 lines: a name, speakers, messages and script lines.
std::vector<uint8_t> MakeSceneFile() {
  std::vector<qvrauthor::SceneLines> scenes;
  for (int s = 0; s < 200; ++s) {
    qvrauthor::SceneLines lines{qvrauthor::Line(0xF0, "scene" + std::to_string(s))};
    for (int l = 1; l < 50; ++l) {
      const uint8_t code = l % 3 == 0 ? 0x21 : (l % 7 == 0 ? 0x30 : 0x20);
      lines.push_back(qvrauthor::Line(
          code, "\x82\xB1\x82\xEA\x82\xCD line " + std::to_string(s * 50 + l) + " of the evening story, told slowly."));
    }
    scenes.push_back(std::move(lines));
  }
  return qvrauthor::SceneFile(scenes, true);
}

void BM_SceneLoadAndWalk(benchmark::State& state) {
  const std::vector<uint8_t> file = MakeSceneFile();
  for (auto _ : state) {
    qnSceneData scene;
    scene.SetFileImage(file.data(), file.size());
    size_t bytes = 0;
    const int32_t scenes = scene.GetLineKind(-1, 0);
    for (int32_t s = 0; s < scenes; ++s) {
      const int32_t lines = scene.GetLineKind(s, -1);
      for (int32_t l = 0; l < lines; ++l) bytes += size_t(scene.GetLineKind(s, l)) + scene.GetLineText(s, l).size();
    }
    benchmark::DoNotOptimize(bytes);
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(file.size()));
}

void BM_ZlibInflateAlone(benchmark::State& state) {
  const std::vector<uint8_t> file = MakeSceneFile();
  const qnSceneFileHeader* header = reinterpret_cast<const qnSceneFileHeader*>(file.data());
  std::vector<uint8_t> body(size_t(header->unpacked_size));
  for (auto _ : state) {
    uLongf n = body.size();
    uncompress(body.data(), &n, file.data() + sizeof *header, uLong(header->packed_size));
    benchmark::DoNotOptimize(body.data());
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(file.size()));
}

BENCHMARK(BM_SceneLoadAndWalk);
BENCHMARK(BM_ZlibInflateAlone);

}  // namespace

BENCHMARK_MAIN();
