// Layered documents: the merged RGB picture from raw and PackBits data with
// three or four channels, upright, and broken headers and sections refused.
#include <gtest/gtest.h>

#include "graphics/image_codec_registry.h"
#include "graphics/image_psd.h"
#include "tests/graphics/codec_test_util.h"
#include "tests/support/bmp_psd_writer.h"

namespace {

using codec_test::Pixels;
using codec_test::Rows;
using codec_test::Source;

// Writes layered documents from known four-byte pixels, decodes them and compares the merged
// picture, then damages valid files and expects refusal. Blocky makes the input, Opaque turns it
// into the expected result, and Rows strips row padding so that both compare as plain vectors. The
// fixture fills the codec table first, since detection by content is checked too.
class PsdCodec : public codec_test::CodecTest {};

// Works on a copy, so the caller's pixels stay as they were. Alpha 255 is expected even for
// four-channel files: their fourth channel must not reach the merged picture's alpha.
std::vector<uint8_t> Opaque(std::vector<uint8_t> p) {
  for (size_t i = 3; i < p.size(); i += 4) p[i] = 255;
  return p;
}

// Runs of equal bytes so that PackBits has repeats and literals to write.
std::vector<uint8_t> Blocky(uint32_t w, uint32_t h) {
  std::vector<uint8_t> p = Pixels(w, h, 4);
  // i / 4 / 5 numbers the pixels in groups of five, so each channel holds runs of five equal
  // bytes. Pixels 0 to 4 are 0, 50, 100, 150, and pixel 5 starts at 37.
  for (size_t i = 0; i < p.size(); ++i) p[i] = uint8_t((i / 4 / 5) * 37 + (i % 4) * 50);
  return p;
}

TEST_F(PsdCodec, MergedPictureDecodesUprightInEveryLayout) {
  struct Case {
    uint32_t w, h;
    qvrtest::PsdOptions o;
  } cases[] = {
      {1, 1, {.channels = 3, .compression = 0}},
      {5, 3, {.channels = 3, .compression = 0}},
      {6, 4, {.channels = 4, .compression = 0}},
      {7, 5, {.channels = 3, .compression = 1}},
      {200, 3, {.channels = 4, .compression = 1}},  // 4 channels: the row table has 4 x h entries
      {9, 2, {.channels = 3, .compression = 1, .noop_headers = true}},
      {9, 2, {.channels = 4, .compression = 1, .overrun = true}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.w << "x" << c.h << " channels " << c.o.channels << " compression "
                                    << c.o.compression);
    std::vector<uint8_t> src = Blocky(c.w, c.h);
    std::vector<uint8_t> file = qvrtest::WritePsd(src, c.w, c.h, c.o);
    EXPECT_EQ(DetectImageCodec(file.data(), uint32_t(file.size())), kCodecPsd);
    qnImagePsd image;
    ASSERT_EQ(image.Decode(Source(file), 0), 1);
    EXPECT_EQ(image.bpp, 4u);
    EXPECT_EQ(image.canvas_width, int32_t(c.w));
    EXPECT_EQ(Rows(image), Opaque(src));
  }
}

TEST_F(PsdCodec, BrokenHeadersAndSectionsAreRefused) {
  const std::vector<uint8_t> good = qvrtest::WritePsd(Blocky(4, 4), 4, 4, {.channels = 3, .compression = 1});
  // Writes big-endian, as the format stores its numbers. At offsets 16 and 28 it changes only the
  // low half of a 32-bit field. Offset 38 is the compression field only while the three sections
  // before it are empty: 26 header bytes plus three 4-byte lengths.
  auto put16 = [](std::vector<uint8_t>& f, size_t at, uint32_t v) {
    f[at] = uint8_t(v >> 8);
    f[at + 1] = uint8_t(v);
  };
  struct Case {
    const char* name;
    size_t at;
    uint32_t value;
    // Tells whether the quick test still accepts the file. Only the changed mode makes it say no;
    // the other damage has to be found by Decode.
    bool recognised;
  } cases[] = {{"mode 4 (CMYK)", 24, 4, false},
               {"one channel", 12, 1, true},
               {"depth 16", 22, 16, true},
               {"version 2", 4, 2, true},
               {"colour data past the end", 28, 0x7FFF, true},
               {"compression 2", 38, 2, true},
               {"height 0", 16, 0, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<uint8_t> file = good;
    put16(file, c.at, c.value);
    EXPECT_EQ(IsPsdData(file.data(), uint32_t(file.size())), c.recognised);
    qnImagePsd image;
    EXPECT_EQ(image.Decode(Source(file), 0), 0);
    EXPECT_EQ(image.pixels, nullptr);
  }
  {
    // Needs its own base file, because a table row patches one field and here both the mode and
    // the channel count differ from good.
    std::vector<uint8_t> mode8 = qvrtest::WritePsd(Blocky(4, 4), 4, 4, {.channels = 3, .mode = 8});
    put16(mode8, 12, 1);
    qnImagePsd image;
    EXPECT_EQ(image.Decode(Source(mode8), 0), 0);
  }
  // Each proper prefix must fail, from the empty one to the one that lacks a single byte, so cut
  // pixel data is an error too.
  for (size_t n = 0; n < good.size(); ++n) {
    std::vector<uint8_t> part(good.begin(), good.begin() + long(n));
    qnImagePsd image;
    EXPECT_EQ(image.Decode(Source(part), 0), 0) << n;
  }
}

}  // namespace
