// JPEG through libjpeg: the loader's test, header queries, decoding colour,
// grey and cut-off files, refusing four-component files, and the writer.
#include <gtest/gtest.h>

#include <cmath>

#include "graphics/image_codec_registry.h"
#include "graphics/image_jpeg.h"
#include "tests/graphics/codec_test_util.h"
#include "tests/support/bmp_psd_writer.h"

namespace {

using codec_test::Source;

// Builds small pictures in memory, turns them into JPEG bytes and checks what the loader and the
// header query make of them. Smooth supplies the B, G, R input and Psnr measures how far a decoded
// picture lies from it, because JPEG is lossy and a byte comparison would fail. The fixture fills
// the codec table before each test, so detection by content runs against the real codecs. Source
// only borrows its bytes, so each vector has to outlive the call that reads it.
class JpegCodec : public codec_test::CodecTest {};

// A smooth B, G, R picture (JPEG keeps it close).
std::vector<uint8_t> Smooth(uint32_t w, uint32_t h) {
  std::vector<uint8_t> p(uint64_t(w) * h * 3);
  for (uint32_t y = 0; y < h; ++y) {
    for (uint32_t x = 0; x < w; ++x) {
      uint8_t* q = &p[(uint64_t(y) * w + x) * 3];
      // No clamp is needed: x is at most w - 1, so a 13-pixel row ends at 12 * 255 / 13 = 235, and
      // the third channel stays between 128 and 191.
      q[0] = uint8_t(x * 255 / w), q[1] = uint8_t(y * 255 / h), q[2] = uint8_t(128 + (x + y) % 64);
    }
  }
  return p;
}

// Peak signal-to-noise ratio in decibels, higher being closer. The image must have three bytes per
// pixel, since each row is walked for width * 3 bytes.
double Psnr(const qnImage& image, const std::vector<uint8_t>& bgr) {
  double se = 0;
  for (uint32_t y = 0; y < image.height; ++y) {
    for (uint32_t x = 0; x < image.width * 3; ++x) {
      // Decoded rows lie stride bytes apart while the reference is packed: at width 21, row 1
      // starts at byte 64 in one and byte 63 in the other.
      const double d = double(image.pixels[uint64_t(y) * image.stride + x]) - bgr[uint64_t(y) * image.width * 3 + x];
      se += d * d;
    }
  }
  const double mse = se / (double(image.width) * image.height * 3);
  // Identical pictures would divide by zero, so they score 99. A mean squared error of 65 gives
  // about 30 dB, so the limit of 30 in the tests allows an error of roughly 8 levels.
  return mse == 0 ? 99 : 10 * std::log10(255.0 * 255.0 / mse);
}

TEST_F(JpegCodec, LoaderTestAndHeaderQuery) {
  std::vector<uint8_t> jpeg = qvrtest::WriteJpeg(Smooth(13, 7), 13, 7);
  EXPECT_TRUE(IsJpegData(jpeg.data(), uint32_t(jpeg.size())));
  EXPECT_EQ(DetectImageCodec(jpeg.data(), uint32_t(jpeg.size())), kCodecJpeg);
  EXPECT_FALSE(IsJpegData(jpeg.data(), 10));
  // Without JFIF the file must fail both the loader's test and Decode, so starting like a JPEG is
  // not enough.
  std::vector<uint8_t> exif_only = qvrtest::WriteJpeg(Smooth(8, 8), 8, 8, qvrtest::JpegKind::kNoJfif);
  EXPECT_FALSE(IsJpegData(exif_only.data(), uint32_t(exif_only.size())));
  qnImageJpeg image;
  EXPECT_EQ(image.Decode(Source(exif_only), 0), 0);

  qnImageFrameInfo info;
  ASSERT_EQ(QueryJpegInfo(Source(jpeg), &info), 1);
  EXPECT_EQ(info.width, 13);
  EXPECT_EQ(info.height, 7);
  EXPECT_EQ(info.canvas_width, 13);
  EXPECT_EQ(info.bytes_per_pixel, 3);
  std::vector<uint8_t> junk(jpeg.begin(), jpeg.begin() + 20);  // cut before the frame header
  EXPECT_EQ(QueryJpegInfo(Source(junk), &info), 0);
}

TEST_F(JpegCodec, ColourGreyAndCutFiles) {
  const uint32_t w = 21, h = 16;
  std::vector<uint8_t> src = Smooth(w, h);
  std::vector<uint8_t> colour = qvrtest::WriteJpeg(src, w, h);
  qnImageJpeg image;
  ASSERT_EQ(image.Decode(Source(colour), 0), 1);
  EXPECT_EQ(image.bpp, 3u);
  EXPECT_EQ(image.stride, 64u);  // 63 rounded up to 4
  EXPECT_GT(Psnr(image, src), 30.0);

  std::vector<uint8_t> grey = qvrtest::WriteJpeg(src, w, h, qvrtest::JpegKind::kGray);
  // The image object still holds the colour picture, so this also checks that a second Decode
  // replaces the first.
  ASSERT_EQ(image.Decode(Source(grey), 0), 1);
  const uint8_t* p = image.PixelAddress(5, 5);
  EXPECT_EQ(p[0], p[1]);
  EXPECT_EQ(p[1], p[2]);

  // Four components in a file that claims JFIF: refused, never written past the rows.
  std::vector<uint8_t> cmyk = qvrtest::WriteJpeg(src, w, h, qvrtest::JpegKind::kCmykWithJfif);
  qnImageJpeg refused;
  EXPECT_EQ(refused.Decode(Source(cmyk), 0), 0);
  EXPECT_EQ(refused.pixels, nullptr);

  // A file cut off at 60 % decodes to the end.
  std::vector<uint8_t> big_src = Smooth(64, 64);
  std::vector<uint8_t> big = qvrtest::WriteJpeg(big_src, 64, 64);
  std::vector<uint8_t> cut(big.begin(), big.begin() + long(big.size() * 6 / 10));
  qnImageJpeg partial;
  ASSERT_EQ(partial.Decode(Source(cut), 0), 1);
  EXPECT_EQ(partial.height, 64u);
  // Takes every seventh prefix length from 0 up. The result is ignored, because a long prefix may
  // decode while a short one fails.
  for (size_t n = 0; n < colour.size(); n += 7) {
    std::vector<uint8_t> part(colour.begin(), colour.begin() + long(n));
    qnImageJpeg any;
    any.Decode(Source(part), 0);  // must not crash or read past the bytes
  }
}

TEST_F(JpegCodec, WriterRoundTripsThreeBytePicturesOnly) {
  const uint32_t w = 30, h = 20;
  std::vector<uint8_t> src = Smooth(w, h);
  qnImageJpeg image;
  ASSERT_EQ(image.Allocate(w, h, 3), 1);
  for (uint32_t y = 0; y < h; ++y) std::memcpy(image.PixelAddress(0, y), &src[uint64_t(y) * w * 3], w * 3);
  std::vector<uint8_t> file = codec_test::Encoded(image, 0, 0, 0, 0);
  ASSERT_FALSE(file.empty());
  EXPECT_TRUE(IsJpegData(file.data(), uint32_t(file.size())));
  qnImageJpeg back;
  ASSERT_EQ(back.Decode(Source(file), 0), 1);
  EXPECT_GT(Psnr(back, src), 30.0);

  qnImageJpeg rgba;
  ASSERT_EQ(rgba.Allocate(4, 4, 4), 1);
  // Encoded returns an empty vector when Encode returns 0, so this means the four-byte picture was
  // refused.
  EXPECT_TRUE(codec_test::Encoded(rgba).empty());
}

}  // namespace
