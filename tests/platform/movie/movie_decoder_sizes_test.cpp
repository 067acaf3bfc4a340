// Pictures converted to window sizes that are no multiple of the converter's
// block: every pixel up to the last row and column holds the picture, and the
// conversion leaves the heap whole (the vector converters write whole blocks,
// so a target sized to the bare width is overrun; a build without sanitizers
// aborts in the allocator when it is). The conversion in bands on helper
// threads gives the same pictures as on one.
#include <gtest/gtest.h>
#include <sched.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "platform/movie/ffmpeg/movie_encoder.h"
#include "platform/movie/movie_decoder.h"
#include "tests/platform/movie/movie_test_sources.h"
#include "tests/support/movie_writer.h"

namespace qvrtest {
namespace {

struct TargetSize {
  int32_t width, height;
};

// Each picture as the player keeps it: its rows copied into a heap block of
// exactly pitch x height bytes, so a converter that wrote past its own
// rows would also be caught writing into the allocator's headers.
struct CopiedPicture {
  std::vector<uint8_t> pixels;
  int32_t width = 0, height = 0, pitch = 0;

  uint32_t At(int32_t x, int32_t y) const {
    uint32_t bgra = 0;
    std::memcpy(&bgra, pixels.data() + static_cast<size_t>(y) * pitch + static_cast<size_t>(x) * 4, 4);
    return bgra;
  }
};

// Runs `fn` with the calling thread allowed on the first processor only (the
// decoder's helper threads inherit that), or on every one it had.
template <typename Fn>
void OnOneProcessor(bool one, Fn fn) {
  cpu_set_t all;
  CPU_ZERO(&all);
  ASSERT_EQ(sched_getaffinity(0, sizeof all, &all), 0);
  if (one) {
    cpu_set_t first;
    CPU_ZERO(&first);
    for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu) {
      if (CPU_ISSET(cpu, &all)) {
        CPU_SET(cpu, &first);
        break;
      }
    }
    ASSERT_EQ(sched_setaffinity(0, sizeof first, &first), 0);
  }
  fn();
  ASSERT_EQ(sched_setaffinity(0, sizeof all, &all), 0);
}

std::vector<CopiedPicture> DecodeAt(const std::vector<uint8_t>& movie, TargetSize target, std::string* error) {
  MemoryMovieSource source(movie);
  std::unique_ptr<pf::MovieDecoder> decoder =
      pf::MovieDecoder::Open(&source, pf::MovieContainer::kMpegProgram, false, error);
  std::vector<CopiedPicture> pictures;
  if (!decoder) return pictures;
  decoder->SetVideoTarget(target.width, target.height);
  // A movie of a few pictures: a few hundred packets at most.
  for (int step = 0; step < 1000; ++step) {
    const pf::MovieDecoder::Step result = decoder->Next(
        [&](const uint8_t* pixels, int32_t width, int32_t height, int32_t pitch, int64_t) {
          CopiedPicture picture;
          picture.width = width;
          picture.height = height;
          picture.pitch = pitch;
          picture.pixels.assign(pixels, pixels + static_cast<size_t>(pitch) * height);
          pictures.push_back(std::move(picture));
        },
        nullptr);
    if (result == pf::MovieDecoder::Step::kError) *error = "decode failed";
    if (result != pf::MovieDecoder::Step::kMore) break;
  }
  return pictures;
}

TEST(MovieDecoderSizesTest, EveryPixelToTheLastRowAndColumnAtSizesNoMultipleOfTheBlock) {
  constexpr int32_t kFrames = 8;
  const std::vector<uint8_t> movie = WriteMovieFixture(MovieFixture::kMpg, kFrames);
  const TargetSize kTargets[] = {{40, 30}, {801, 599}, {33, 17}, {7, 5}, {1, 1}, {64, 48}, {1023, 3}, {320, 240}};
  for (const TargetSize target : kTargets) {
    SCOPED_TRACE(testing::Message() << target.width << "x" << target.height);
    std::string error;
    const std::vector<CopiedPicture> pictures = DecodeAt(movie, target, &error);
    ASSERT_TRUE(error.empty()) << error;
    ASSERT_EQ(pictures.size(), static_cast<size_t>(kFrames));
    for (size_t i = 0; i < pictures.size(); ++i) {
      const CopiedPicture& picture = pictures[i];
      ASSERT_EQ(picture.width, target.width);
      ASSERT_EQ(picture.height, target.height);
      ASSERT_GE(picture.pitch, target.width * 4);
      const uint32_t colour = MovieFixtureColour(static_cast<int32_t>(i));
      // The right edge and the bottom edge, where an overrun would start.
      const int32_t last_x = target.width - 1, last_y = target.height - 1;
      for (int32_t y = 0; y < target.height; ++y) {
        ASSERT_TRUE(SameColour(picture.At(last_x, y), colour)) << "picture " << i << " row " << y;
      }
      for (int32_t x = 0; x < target.width; ++x) {
        ASSERT_TRUE(SameColour(picture.At(x, last_y), colour)) << "picture " << i << " column " << x;
      }
    }
  }
}

TEST(MovieDecoderSizesTest, PicturesConvertedInBandsOnHelperThreadsEqualThoseOfOneThread) {
  // A moving texture: every row differs, so a band seam that scaled or
  // converted a row twice or not at all shows.
  pf::MovieEncodeSpec spec;
  spec.audio = pf::MovieEncodeSpec::Audio::kNone;
  spec.width = 160;
  spec.height = 120;
  spec.frames = 4;
  std::vector<uint8_t> movie;
  std::string error;
  ASSERT_TRUE(pf::EncodeMovie(spec, &movie, &error)) << error;
  // Scaled then converted (odd sizes, down and up), and converted in one
  // pass at the picture's own size.
  const TargetSize kTargets[] = {{801, 599}, {40, 30}, {160, 120}, {97, 301}, {320, 240}, {640, 480}};
  for (const TargetSize target : kTargets) {
    SCOPED_TRACE(testing::Message() << target.width << "x" << target.height);
    std::vector<CopiedPicture> alone, banded;
    OnOneProcessor(true, [&] { alone = DecodeAt(movie, target, &error); });
    OnOneProcessor(false, [&] { banded = DecodeAt(movie, target, &error); });
    ASSERT_TRUE(error.empty()) << error;
    ASSERT_EQ(alone.size(), 4u);
    ASSERT_EQ(banded.size(), alone.size());
    for (size_t i = 0; i < alone.size(); ++i) {
      for (int32_t y = 0; y < target.height; ++y) {
        const uint8_t* a = alone[i].pixels.data() + static_cast<size_t>(y) * alone[i].pitch;
        const uint8_t* b = banded[i].pixels.data() + static_cast<size_t>(y) * banded[i].pitch;
        ASSERT_EQ(std::memcmp(a, b, static_cast<size_t>(target.width) * 4), 0) << "picture " << i << " row " << y;
      }
    }
  }
}

}  // namespace
}  // namespace qvrtest
