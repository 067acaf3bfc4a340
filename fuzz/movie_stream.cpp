// Arbitrary bytes as a movie: the first byte picks the forced container and
// whether the streams are stepped in file order or each on its own (as the
// player does, holding the other's packets), the rest goes through the stream adapter into its demuxer and the
// decoders, which decode a bounded number of packets with pictures scaled and sound resampled as the player does.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/movie/movie_decoder.h"
#include "tests/platform/movie/movie_test_sources.h"

namespace {
constexpr pf::MovieContainer kContainers[] = {
    pf::MovieContainer::kMpegProgram, pf::MovieContainer::kMpegAudio, pf::MovieContainer::kMpegVideo,
    pf::MovieContainer::kVideoCd,     pf::MovieContainer::kAvi,       pf::MovieContainer::kQuickTime,
    pf::MovieContainer::kWave,
};
constexpr size_t kContainerCount = sizeof kContainers / sizeof kContainers[0];
constexpr int kMaxPackets = 64;
// Keeps the pictures and sound read, so nothing is optimised away.
volatile size_t g_checksum = 0;
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  const pf::MovieContainer container = kContainers[data[0] % kContainerCount];
  qvrtest::MemoryMovieSource source(std::vector<uint8_t>(data + 1, data + size));
  auto decoder = pf::MovieDecoder::Open(&source, container, true, nullptr);
  if (!decoder) return 0;
  decoder->SetVideoTarget(32, 24);
  size_t checksum = 0;
  const pf::MovieDecoder::VideoOut video = [&](const uint8_t* pixels, int32_t width, int32_t height, int32_t pitch,
                                               int64_t) {
    checksum += pixels[static_cast<size_t>(height - 1) * pitch + static_cast<size_t>(width - 1) * 4];
  };
  const pf::MovieDecoder::AudioOut audio = [&](const int16_t* samples, size_t frames, int64_t) {
    checksum += static_cast<uint16_t>(samples[frames * 2 - 1]);
  };
  const bool by_stream = (data[0] / kContainerCount) % 2 == 1;
  bool ended[2] = {false, false};
  for (int i = 0; i < kMaxPackets; ++i) {
    if (!by_stream) {
      if (decoder->Next(video, audio) != pf::MovieDecoder::Step::kMore) break;
      continue;
    }
    // Sound first for a few steps, then pictures, as a player's rings ask.
    const int which = (i / 3) % 2;
    if (ended[which]) continue;
    const auto step = decoder->NextOf(which == 0 ? pf::MovieStream::kAudio : pf::MovieStream::kVideo, video, audio);
    if (step == pf::MovieDecoder::Step::kError) break;
    if (step == pf::MovieDecoder::Step::kEnd) ended[which] = true;
    if (ended[0] && ended[1]) break;
  }
  g_checksum = checksum;
  return 0;
}
