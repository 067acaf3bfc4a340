// The real program playing the demo game, against a bare windowed program
// that links the same window library, both started as players start them:
//   - spawn to the first presented frame (from the frame dump's file time),
//     against the bare program's spawn to exit after its one frame;
//   - the largest resident set of a whole headless play, against the bytes
//     the game's pictures take decoded (the goal allows 20 MB over them).
// Each run plays a private copy of the game with its own single-instance name
// and its own home folder, so a test playing the demo beside it is not a
// second instance and no settings of a developer's are read or written.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <sstream>
#include <string>
#include <vector>

#include "core/archive.h"
#include "core/shared_buffer.h"
#include "graphics/image_codec_registry.h"
#include "graphics/image_codecs.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;

// A private copy of the demo game in a scratch folder, removed at the end.
class GameCopy {
 public:
  GameCopy() {
    char pattern[] = "/tmp/qvr_bench_startup_XXXXXX";
    if (!mkdtemp(pattern)) return;
    root_ = pattern;
    std::error_code error;
    fs::copy(QVR_BENCH_DEMO_GAME_DIR, root_ / "game", fs::copy_options::recursive, error);
    fs::create_directories(root_ / "home", error);
    if (error) return;
    std::ifstream in(root_ / "game" / "startup.xml", std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    std::string settings = text.str();
    const size_t open = settings.find("<mutex>");
    const size_t close = settings.find("</mutex>");
    if (open == std::string::npos || close == std::string::npos || close < open) return;
    settings.replace(open + 7, close - open - 7, "qvr_bench_startup_" + std::to_string(getpid()));
    std::ofstream out(root_ / "game" / "startup.xml", std::ios::binary | std::ios::trunc);
    out << settings;
    ready_ = static_cast<bool>(out.flush());
  }
  ~GameCopy() {
    std::error_code error;
    if (!root_.empty()) fs::remove_all(root_, error);
  }
  GameCopy(const GameCopy&) = delete;
  GameCopy& operator=(const GameCopy&) = delete;

  bool ready() const { return ready_; }
  std::string game() const { return (root_ / "game").string(); }
  std::string home() const { return (root_ / "home").string(); }
  std::string frames() const { return (root_ / "frames").string(); }
  std::string peak_file() const { return (root_ / "peak.txt").string(); }

 private:
  fs::path root_;
  bool ready_ = false;
};

struct RunResult {
  bool ok = false;
  double seconds = 0;
  timespec spawned{};  // wall clock at the spawn, to set beside file times
  long peak_kb = 0;    // the program's largest resident set
};

// Runs a program to its end in `dir` with the environment's variables and
// `extra` on top; output goes to /dev/null. The program is started by the
// time program, which reports its largest resident set into `peak_file`: a
// child spawned straight from here would report this process's own resident
// set as its peak when that is larger (the kernel keeps the larger of the two
// across the exec of a child that shared this process's memory).
RunResult Run(const char* program, const std::string& dir, const std::vector<std::string>& extra,
              const std::string& peak_file) {
  std::vector<std::string> env_text;
  for (char** e = environ; *e; ++e) {
    const std::string entry(*e);
    bool replaced = false;
    for (const std::string& x : extra) replaced |= entry.compare(0, x.find('=') + 1, x, 0, x.find('=') + 1) == 0;
    if (!replaced) env_text.push_back(entry);
  }
  env_text.insert(env_text.end(), extra.begin(), extra.end());
  std::vector<char*> envp;
  for (std::string& e : env_text) envp.push_back(e.data());
  envp.push_back(nullptr);
  std::string launcher = "/usr/bin/time", format = "-f", peak_format = "%M", output = "-o", peak = peak_file,
              path(program);
  char* argv[] = {launcher.data(), format.data(), peak_format.data(), output.data(), peak.data(), path.data(), nullptr};

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addchdir_np(&actions, dir.c_str());
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_adddup2(&actions, 1, 2);

  RunResult result;
  clock_gettime(CLOCK_REALTIME, &result.spawned);
  const auto start = std::chrono::steady_clock::now();
  pid_t pid = -1;
  const int spawned = posix_spawn(&pid, launcher.c_str(), &actions, nullptr, argv, envp.data());
  posix_spawn_file_actions_destroy(&actions);
  if (spawned != 0) return result;
  int status = 0;
  if (waitpid(pid, &status, 0) != pid) return result;
  result.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  // A failed program makes the time program write a line before the figure.
  std::ifstream report(peak_file);
  for (std::string line; std::getline(report, line);) result.peak_kb = std::atol(line.c_str());
  result.ok = WIFEXITED(status) && WEXITSTATUS(status) == 0 && result.peak_kb > 0;
  return result;
}

// Frames are dumped only when a folder is given; `extra` are more variables
// of the form NAME=VALUE.
std::vector<std::string> HeadlessEnv(const GameCopy& copy, const std::string& frame_dir = "",
                                     std::initializer_list<const char*> extra = {}) {
  std::vector<std::string> env = {"QVR_HEADLESS=1", "HOME=" + copy.home(),
                                  "XDG_CONFIG_HOME=", "XDG_DATA_HOME=", "QVR_FRAME_DIR=" + frame_dir};
  env.insert(env.end(), extra.begin(), extra.end());
  return env;
}

// Bytes of every picture of the game's image archive once decoded to 32-bit
// pixels, as the engine holds them.
double DecodedPictureBytes(const std::string& game) {
  RegisterPictureCodecs();
  qnArchive archive;
  if (!archive.Open((game + "/image.int").c_str())) return -1;
  double total = 0;
  for (uint32_t i = 0; i < archive.GetEntryCount(); ++i) {
    qnArchiveHandle* handle = archive.OpenEntryByIndex(i);
    if (!handle) return -1;
    qnSharedBufferRef bytes;
    const int32_t size = archive.GetEntrySize(handle);
    const bool read = size > 0 && bytes.Allocate(static_cast<uint64_t>(size)) &&
                      archive.ReadEntry(bytes.data, handle, static_cast<uint32_t>(size)) == size;
    archive.CloseEntry(handle);
    qnImageFrameInfo info;
    if (!read || !QueryImageFrameInfo(&info, bytes, 0)) return -1;
    total += double(info.width) * double(info.height) * 4;
    bytes.Release();
  }
  return total;
}

void BM_BareWindowFirstFrame(benchmark::State& state) {
  GameCopy copy;
  if (!copy.ready()) return state.SkipWithError("the demo game could not be copied");
  long peak_kb = 0;
  for (auto _ : state) {
    const RunResult run = Run(QVR_BENCH_BARE_WINDOW_PATH, copy.game(), HeadlessEnv(copy), copy.peak_file());
    if (!run.ok) return state.SkipWithError("the bare window program failed");
    state.SetIterationTime(run.seconds);
    peak_kb = std::max(peak_kb, run.peak_kb);
  }
  state.counters["peak_MB"] = double(peak_kb) / 1024;
}
BENCHMARK(BM_BareWindowFirstFrame)->UseManualTime()->Unit(benchmark::kMillisecond);

// Spawn to the first presented frame: the moment its dump was written. The
// end of the run (after one game frame) is reported beside it.
void BM_QvrFirstFrame(benchmark::State& state) {
  GameCopy copy;
  if (!copy.ready()) return state.SkipWithError("the demo game could not be copied");
  const std::vector<std::string> env = HeadlessEnv(copy, copy.frames(), {"QVR_QUIT_AFTER_FRAMES=1"});
  const std::string first_frame = copy.frames() + "/frame_000001.bmp";
  long peak_kb = 0;
  double exit_seconds = 0;
  for (auto _ : state) {
    std::error_code error;
    fs::remove_all(copy.frames(), error);
    fs::create_directories(copy.frames(), error);
    const RunResult run = Run(QVR_BENCH_QVR_PATH, copy.game(), env, copy.peak_file());
    struct stat frame {};
    if (!run.ok || stat(first_frame.c_str(), &frame) != 0) {
      return state.SkipWithError("qvr did not present a frame and end cleanly");
    }
    state.SetIterationTime(double(frame.st_mtim.tv_sec - run.spawned.tv_sec) +
                           double(frame.st_mtim.tv_nsec - run.spawned.tv_nsec) / 1e9);
    exit_seconds += run.seconds;
    peak_kb = std::max(peak_kb, run.peak_kb);
  }
  state.counters["peak_MB"] = double(peak_kb) / 1024;
  state.counters["exit_ms"] = benchmark::Counter(exit_seconds * 1000, benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_QvrFirstFrame)->UseManualTime()->Unit(benchmark::kMillisecond);

// A whole play, clicked through as the play command does; memory is the
// figure, so one play a repetition suffices.
void BM_QvrWholePlayPeakMemory(benchmark::State& state) {
  GameCopy copy;
  if (!copy.ready()) return state.SkipWithError("the demo game could not be copied");
  const double decoded = DecodedPictureBytes(copy.game());
  if (decoded < 0) return state.SkipWithError("the demo's pictures could not be read");
  const std::vector<std::string> env = HeadlessEnv(copy, "", {"QVR_CLICK_EVERY=1", "QVR_QUIT_AFTER_FRAMES=5000"});
  long peak_kb = 0;
  for (auto _ : state) {
    const RunResult run = Run(QVR_BENCH_QVR_PATH, copy.game(), env, copy.peak_file());
    if (!run.ok) return state.SkipWithError("qvr did not end the demo cleanly");
    state.SetIterationTime(run.seconds);
    peak_kb = std::max(peak_kb, run.peak_kb);
  }
  const double peak_mb = double(peak_kb) / 1024;
  const double decoded_mb = decoded / (1024 * 1024);
  state.counters["peak_MB"] = peak_mb;
  state.counters["decoded_pictures_MB"] = decoded_mb;
  // Under 20 the goal is met: resident memory beyond the decoded pictures.
  state.counters["over_pictures_MB"] = peak_mb - decoded_mb;
}
BENCHMARK(BM_QvrWholePlayPeakMemory)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace

BENCHMARK_MAIN();
