// Ogg Vorbis decoding through the engine's decoder (engine file, loop-end
// bookkeeping, reads straight into the caller's buffer) against the Vorbis
// library's own file reader on the same file, ten seconds of stereo music.
#include <benchmark/benchmark.h>
#include <vorbis/vorbisfile.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <vector>

#include "authoring/ogg_vorbis_writer.h"
#include "bench/bench_scale.h"
#include "core/file_stream.h"
#include "sound/wl_ogg.h"

namespace {

// Synthesizes a stereo tune, encodes it to a temporary Ogg file once, and decodes that file from
// start to end in each iteration, through qnWLOgg on a qnFile or through vorbisfile. Both sides
// ask for 88200 bytes at a time and add up what they actually get, so their rates compare
// directly.
constexpr long kRate = 44100;

const std::string& OggFile() {
  static const std::string path = [] {
    const size_t frames = qvrbench::Scaled(10 * kRate, kRate / 10);
    std::vector<int16_t> music(frames * 2);
    for (size_t i = 0; i < frames; ++i) {
      const double t = double(i) / kRate;
      // The two amplitudes add up to at most 0.5, so the left channel stays within 16383 and the
      // right, at 0.8 of it, within 13106; the 16-bit casts cannot overflow.
      const double v =
          0.3 * std::sin(2 * M_PI * 220 * t) + 0.2 * std::sin(2 * M_PI * 330 * t * (1 + 0.01 * std::sin(t)));
      music[2 * i] = static_cast<int16_t>(v * 32767);
      music[2 * i + 1] = static_cast<int16_t>(v * 0.8 * 32767);
    }
    const std::string file = (std::filesystem::temp_directory_path() / "qvr-bench-music.ogg").string();
    // The temporary stream is closed at the end of this statement, so the file is complete before
    // its path is returned.
    std::ofstream(file, std::ios::binary) << qvrauthor::EncodeOggVorbis(music, 2, kRate);
    return file;
  }();
  return path;
}

void BM_EngineOggDecode(benchmark::State& state) {
  std::vector<uint8_t> buffer(88200);  // a half-second segment
  int64_t bytes = 0;
  for (auto _ : state) {
    auto* file = new qnFile();
    const std::string& path = OggFile();
    // Splits at the last slash: "/tmp/a.ogg" becomes "/tmp" and "a.ogg".
    const size_t slash = path.rfind('/');
    file->OpenBeneath(path.substr(0, slash), path.substr(slash + 1), "music.ogg");
    qnWLOgg ogg;
    ogg.OpenStream(file);
    for (int32_t got; (got = ogg.Read(buffer.data(), int32_t(buffer.size()))) > 0;) bytes += got;
  }
  state.SetBytesProcessed(bytes);
  // One second of 16-bit stereo is 44100 * 4 = 176400 bytes, so ten seconds decoded in 0.05 s
  // shows as 200.
  state.counters["x_realtime"] = benchmark::Counter(double(bytes) / (kRate * 4), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_EngineOggDecode)->Unit(benchmark::kMillisecond);

void BM_VorbisfileAlone(benchmark::State& state) {
  std::vector<char> buffer(88200);
  int64_t bytes = 0;
  for (auto _ : state) {
    OggVorbis_File vf;
    ov_fopen(OggFile().c_str(), &vf);
    int section = 0;
    // The arguments ask for little-endian, 2-byte, signed samples. A call may return less than the
    // buffer holds, so the loop runs until 0 or an error code.
    for (long got; (got = ov_read(&vf, buffer.data(), int(buffer.size()), 0, 2, 1, &section)) > 0;) bytes += got;
    // Also closes the file that ov_fopen opened.
    ov_clear(&vf);
  }
  state.SetBytesProcessed(bytes);
  state.counters["x_realtime"] = benchmark::Counter(double(bytes) / (kRate * 4), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_VorbisfileAlone)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
