// Opening a game's loose file from its folder as the file manager does: the
// name confined below the folder and the file opened beneath it, through the
// folders as they stand (no link followed out of the folder). The reference
// opens the same file by its plain path in the same run: the difference is
// what confining the open costs. Both the exact name and a name in another
// letter case are measured, and a name that is not there (the file manager
// then goes on to the archives).
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "core/file_stream.h"
#include "platform/os/by_path_files.h"
#include "platform/os/file_io.h"
#include "platform/os/fs_path.h"

namespace {

// A game folder of the usual shape: a few hundred pictures in one folder.
struct GameFolder {
  std::string base;
  GameFolder() {
    char tmpl[] = "/tmp/qvr-bench-XXXXXX";
    base = mkdtemp(tmpl);
    std::filesystem::create_directories(base + "/Data/Picture");
    for (int i = 0; i < 400; ++i) {
      std::ofstream(base + "/Data/Picture/ev" + std::to_string(i) + ".hg3") << "picture";
    }
  }
  ~GameFolder() { std::filesystem::remove_all(base); }
};

const GameFolder& Folder() {
  static GameFolder folder;
  return folder;
}

void OpenBeneath(benchmark::State& state, const char* game_name) {
  const std::string& base = Folder().base;
  for (auto _ : state) {
    std::string below;
    qnFile file;
    const bool found = pf::ResolveConfinedBelow(base, game_name, below) && file.OpenBeneath(base, below, game_name);
    benchmark::DoNotOptimize(found);
  }
}

void OpenByPath(benchmark::State& state, const char* game_name) {
  const std::string& base = Folder().base;
  for (auto _ : state) {
    std::string path;
    pf::FileHandle file;
    const bool found = pf::ResolveConfinedPath(base, game_name, path) &&
                       pf::by_path::OpenFile(file, path, pf::FileAccess::kRead, pf::FileDisposition::kOpenExisting);
    benchmark::DoNotOptimize(found);
  }
}

void BM_ExactNameBeneath(benchmark::State& state) { OpenBeneath(state, "Data\\Picture\\ev200.hg3"); }
void BM_ExactNameByPathReference(benchmark::State& state) { OpenByPath(state, "Data\\Picture\\ev200.hg3"); }
void BM_OtherCaseBeneath(benchmark::State& state) { OpenBeneath(state, "DATA\\PICTURE\\EV200.HG3"); }
void BM_OtherCaseByPathReference(benchmark::State& state) { OpenByPath(state, "DATA\\PICTURE\\EV200.HG3"); }
void BM_MissingNameBeneath(benchmark::State& state) { OpenBeneath(state, "Data\\Picture\\none.hg3"); }
void BM_MissingNameByPathReference(benchmark::State& state) { OpenByPath(state, "Data\\Picture\\none.hg3"); }

BENCHMARK(BM_ExactNameBeneath);
BENCHMARK(BM_ExactNameByPathReference);
BENCHMARK(BM_OtherCaseBeneath);
BENCHMARK(BM_OtherCaseByPathReference);
BENCHMARK(BM_MissingNameBeneath);
BENCHMARK(BM_MissingNameByPathReference);

}  // namespace

BENCHMARK_MAIN();
