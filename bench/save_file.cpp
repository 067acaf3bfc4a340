// A save as a game's save script makes one: a 320 x 240 thumbnail encoded
// as HG-2 and 4 KiB of variables appended as chunks, the container written
// as a save file (compressed, synced and renamed into place) and read back.
// The reference compresses the same picture bytes and variables with zlib
// alone at the same level and inflates them again, in the same run: the
// difference is what the picture encoding, the container and the safe file
// replacement cost.
#include <benchmark/benchmark.h>
#include <stdlib.h>
#include <zlib.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "core/save_container.h"
#include "core/save_folder.h"
#include "core/shared_buffer.h"
#include "graphics/image_codecs.h"
#include "graphics/image_handle.h"

namespace {

constexpr uint32_t kWidth = 320, kHeight = 240;

// A thumbnail of a scene: soft gradients with a little noise, as a
// shrunken game screen holds.
qnImageHandle* Thumbnail() {
  qnImageHandle* picture = CreateBlankImageHandle(kWidth, kHeight);
  uint32_t seed = 7;
  for (uint32_t y = 0; y < kHeight; ++y) {
    uint8_t* row = picture->GetPixelAddress(0, static_cast<int32_t>(y));
    for (uint32_t x = 0; x < kWidth; ++x) {
      seed = seed * 1103515245u + 12345u;
      row[x * 4 + 0] = static_cast<uint8_t>(x * 255 / kWidth + (seed >> 29));
      row[x * 4 + 1] = static_cast<uint8_t>(y * 255 / kHeight);
      row[x * 4 + 2] = static_cast<uint8_t>((x + y) / 3);
      row[x * 4 + 3] = 255;
    }
  }
  return picture;
}

std::vector<uint8_t> Variables() {
  std::vector<uint8_t> bytes(4096);
  for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<uint8_t>(i % 7 == 0 ? i / 7 : 0);
  return bytes;
}

struct Folder {
  Folder() {
    char name[] = "/tmp/qvr_bench_save_XXXXXX";
    path = mkdtemp(name) ? name : "";
  }
  ~Folder() {
    std::error_code ignored;
    if (!path.empty()) std::filesystem::remove_all(path, ignored);
  }
  std::string path;
};

void BM_SaveWithThumbnailWrittenAndRead(benchmark::State& state) {
  RegisterPictureCodecs();
  qnImageHandle* picture = Thumbnail();
  const std::vector<uint8_t> variables = Variables();
  Folder folder;
  if (folder.path.empty()) {
    state.SkipWithError("no temporary folder");
    return;
  }
  // The engine saves only below the base of its save folders.
  qn::SetSaveFolderBase(qn::QvrSaveFolderBase(folder.path));
  for (auto _ : state) {
    qnSaveContainer save(1);
    qnSharedBufferRef encoded;
    const uint32_t size = picture->EncodeHg2(&encoded);
    save.AppendChunk(1, encoded.data, size);
    encoded.Release();
    save.AppendChunk(2, variables.data(), static_cast<uint32_t>(variables.size()));
    if (!save.WriteFile(folder.path.c_str(), "save0001.dat")) {
      state.SkipWithError("the save was not written");
      break;
    }
    qnSaveContainer back;
    if (!back.ReadFile(folder.path.c_str(), "save0001.dat")) {
      state.SkipWithError("the save was not read");
      break;
    }
    uint32_t thumbnail_size = 0;
    benchmark::DoNotOptimize(back.FindChunk(1, &thumbnail_size));
  }
  qnImageHandle::Release(picture);
}
BENCHMARK(BM_SaveWithThumbnailWrittenAndRead)->Unit(benchmark::kMillisecond);

void BM_ReferenceZlibAloneOnTheSameBytes(benchmark::State& state) {
  RegisterPictureCodecs();
  qnImageHandle* picture = Thumbnail();
  std::vector<uint8_t> bytes(picture->GetPixels(), picture->GetPixels() + size_t{kWidth} * kHeight * 4);
  const std::vector<uint8_t> variables = Variables();
  bytes.insert(bytes.end(), variables.begin(), variables.end());
  qnImageHandle::Release(picture);
  std::vector<uint8_t> packed(compressBound(bytes.size())), unpacked(bytes.size());
  for (auto _ : state) {
    uLongf packed_size = packed.size();
    if (compress2(packed.data(), &packed_size, bytes.data(), bytes.size(), 9) != Z_OK) {
      state.SkipWithError("compress2 failed");
      break;
    }
    uLongf unpacked_size = unpacked.size();
    if (uncompress(unpacked.data(), &unpacked_size, packed.data(), packed_size) != Z_OK) {
      state.SkipWithError("uncompress failed");
      break;
    }
    benchmark::DoNotOptimize(unpacked.data());
  }
}
BENCHMARK(BM_ReferenceZlibAloneOnTheSameBytes)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
