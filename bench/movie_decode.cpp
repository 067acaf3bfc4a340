// A 1280 x 720 MPEG-1 system stream decoded by the movie decoder with each
// picture scaled to an 800 x 600 window in B, G, R, X, as the player shows
// it, and converted at its own size (one pass from the decoded planes),
// against the same decoder handing out the pictures as decoded: FFmpeg
// decoding the same packets alone. The conversion runs in bands on as many
// threads as the process may use; pinned to one core (taskset -c N) it is
// the work of one thread. Run with --benchmark_repetitions=5 or more and
// --benchmark_enable_random_interleaving=true on a busy machine.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "bench/bench_scale.h"
#include "platform/movie/ffmpeg/movie_encoder.h"
#include "platform/movie/movie_decoder.h"
#include "tests/platform/movie/movie_test_sources.h"

namespace {

const std::vector<uint8_t>& Movie() {
  static const std::vector<uint8_t> bytes = [] {
    pf::MovieEncodeSpec spec;
    spec.muxer = "mpeg";
    spec.video = pf::MovieEncodeSpec::Video::kMpeg1;
    spec.audio = pf::MovieEncodeSpec::Audio::kNone;
    spec.width = 1280;
    spec.height = 720;
    spec.frames = static_cast<int32_t>(qvrbench::Scaled(50, 3));
    spec.frames_per_second = 25;
    spec.video_bit_rate = 6000000;  // a texture that moves: real work per picture
    std::vector<uint8_t> out;
    pf::EncodeMovie(spec, &out);
    return out;
  }();
  return bytes;
}

void DecodeMovie(benchmark::State& state, int32_t width, int32_t height) {
  if (Movie().empty()) {
    state.SkipWithError("the movie could not be written");
    return;
  }
  int64_t pictures = 0;
  for (auto _ : state) {
    qvrtest::MemoryMovieSource source(Movie());
    auto decoder = pf::MovieDecoder::Open(&source, pf::MovieContainer::kMpegProgram, false, nullptr);
    if (!decoder) {
      state.SkipWithError("the movie does not open");
      return;
    }
    decoder->SetVideoTarget(width, height);
    for (int packets = 0; packets < 100000; ++packets) {
      const auto step = decoder->Next(
          [&](const uint8_t* pixels, int32_t, int32_t, int32_t, int64_t) {
            benchmark::DoNotOptimize(pixels[0]);
            ++pictures;
          },
          nullptr);
      if (step != pf::MovieDecoder::Step::kMore) break;
    }
  }
  state.counters["pictures_per_s"] = benchmark::Counter(static_cast<double>(pictures), benchmark::Counter::kIsRate);
}

void BM_MovieDecodeAndScaleTo800x600(benchmark::State& state) { DecodeMovie(state, 800, 600); }
BENCHMARK(BM_MovieDecodeAndScaleTo800x600)->Unit(benchmark::kMillisecond);

void BM_MovieDecodeAndConvertAt1280x720(benchmark::State& state) { DecodeMovie(state, 1280, 720); }
BENCHMARK(BM_MovieDecodeAndConvertAt1280x720)->Unit(benchmark::kMillisecond);

void BM_MovieDecodeAlone(benchmark::State& state) { DecodeMovie(state, 0, 0); }
BENCHMARK(BM_MovieDecodeAlone)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
