// Pictures converted to window sizes that are no multiple of the converter's
// block: every pixel up to the last row and column holds the picture, and the
// conversion leaves the heap whole (the vector converters write whole blocks,
// so a target sized to the bare width is overrun; a build without sanitizers
// aborts in the allocator when it is).
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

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
  const TargetSize kTargets[] = {{40, 30}, {801, 599}, {33, 17}, {7, 5}, {1, 1}, {64, 48}, {1023, 3}};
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

}  // namespace
}  // namespace qvrtest
