// Bitmaps: both header sizes, 24- and 32-bit rows, pictures delivered
// upright, the writer's padded rows, and broken files failing cleanly.
#include <gtest/gtest.h>

#include "authoring/hg_picture_writer.h"
#include "graphics/image_bmp.h"
#include "graphics/image_codec_registry.h"
#include "tests/graphics/codec_test_util.h"
#include "tests/support/bmp_psd_writer.h"

namespace {

using codec_test::Pixels;
using codec_test::Rows;
using codec_test::Source;

// Bitmaps are built in memory, run through qnImageBmp and compared byte for byte. The decoding
// tests make a pixel pattern, wrap it with WriteBmp and compare the decoded rows with As32 of the
// same pattern. The refusal tests spoil one header field or cut the file short, and expect Decode
// to return 0. The writer test goes the other way: it copies a picture in, encodes it, checks the
// raw file bytes and decodes them again.
class BmpCodec : public codec_test::CodecTest {};

// The 32-bit picture a bitmap of these source pixels decodes to.
std::vector<uint8_t> As32(const std::vector<uint8_t>& src, uint32_t bits) {
  // The decoder delivers four bytes per pixel for both depths, so a 32-bit source is compared as
  // it is.
  if (bits == 32) return src;
  std::vector<uint8_t> out;
  // A pixel {10, 20, 30} becomes {10, 20, 30, 255}. The loop reads src[i + 2], so the size must be
  // a multiple of three.
  for (size_t i = 0; i < src.size(); i += 3) out.insert(out.end(), {src[i], src[i + 1], src[i + 2], 255});
  return out;
}

TEST_F(BmpCodec, FilesDecodeUprightInEveryLayout) {
  struct Case {
    uint32_t w, h, bits, header;
    bool top_down;
  } cases[] = {{1, 3, 24, 40, false}, {3, 2, 24, 40, false}, {5, 4, 32, 40, false}, {3, 2, 24, 12, false},
               {2, 5, 32, 12, false}, {3, 3, 24, 40, true},  {1, 1, 32, 40, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.w << "x" << c.h << " bits " << c.bits << " header " << c.header
                                    << (c.top_down ? " top-down" : ""));
    std::vector<uint8_t> src = Pixels(c.w, c.h, c.bits / 8, c.w + c.h);
    std::vector<uint8_t> file = qvrtest::WriteBmp(src, c.w, c.h, c.bits, c.header, c.top_down);
    EXPECT_EQ(DetectImageCodec(file.data(), uint32_t(file.size())), kCodecBmp);
    qnImageBmp image;
    ASSERT_EQ(image.Decode(Source(file), 0), 1);
    EXPECT_EQ(image.bpp, 4u);
    EXPECT_EQ(image.stride, c.w * 4);
    EXPECT_EQ(image.canvas_width, int32_t(c.w));
    EXPECT_EQ(Rows(image), As32(src, c.bits));
    uint32_t info_size = 0;
    // A file with the 12-byte header must also come out with a 40-byte one, so the check is the
    // same for both kinds.
    std::memcpy(&info_size, image.info_header, 4);
    EXPECT_EQ(info_size, 40u);
  }
}

TEST_F(BmpCodec, OtherDepthsAndCodingsAreRefused) {
  std::vector<uint8_t> src = Pixels(4, 4, 3);
  for (uint32_t header : {40u, 12u}) {
    for (uint32_t bits : {8u, 16u}) {
      std::vector<uint8_t> file = qvrtest::WriteBmp(src, 4, 4, 24, header);
      // The bit count lies at 14 + 10 in a file with the 12-byte header and at 14 + 14 with the
      // 40-byte one.
      qvrauthor::PutU16(file, header == 12 ? 24 : 28, bits);
      EXPECT_FALSE(IsBmpData(file.data(), uint32_t(file.size())));
      qnImageBmp image;
      EXPECT_EQ(image.Decode(Source(file), 0), 0);
    }
  }
  std::vector<uint8_t> bitfields = qvrtest::WriteBmp(Pixels(4, 4, 4), 4, 4, 32);
  // Offset 30 is the compression field, and 3 stands for bit fields. The depth stays 32, so the
  // coding alone must cause the refusal.
  qvrauthor::PutU32(bitfields, 30, 3);
  qnImageBmp image;
  EXPECT_EQ(image.Decode(Source(bitfields), 0), 0);
}

TEST_F(BmpCodec, BrokenFilesFailCleanly) {
  const std::vector<uint8_t> good = qvrtest::WriteBmp(Pixels(3, 3, 3), 3, 3, 24);
  struct Case {
    const char* name;
    // Offset from the start of the file: 10 is where the pixels start, 14 the header size, 18 the
    // width, 22 the height.
    uint64_t at;
    uint32_t value;
  } cases[] = {{"zero height", 22, 0},
               {"zero width", 18, 0},
               {"negative width", 18, uint32_t(-3)},
               {"huge width", 18, 100000},
               {"pixels past the end", 10, 0x7FFFFFFF},
               {"header size 64", 14, 64},
               {"most negative height", 22, 0x80000000}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<uint8_t> file = good;
    qvrauthor::PutU32(file, c.at, c.value);
    qnImageBmp image;
    EXPECT_EQ(image.Decode(Source(file), 0), 0);
    EXPECT_EQ(image.pixels, nullptr);
  }
  // Pixels claimed to start inside a header the file does not fully hold.
  std::vector<uint8_t> short_header = qvrtest::WriteBmp(Pixels(3, 2, 3), 3, 2, 24);
  qvrauthor::PutU32(short_header, 10, 0);
  // The two headers need 14 + 40 = 54 bytes, so this cut ends six bytes inside the second one.
  short_header.resize(48);
  qnImageBmp image;
  EXPECT_EQ(image.Decode(Source(short_header), 0), 0);
  for (size_t n = 0; n < good.size(); ++n) {
    std::vector<uint8_t> part(good.begin(), good.begin() + long(n));
    qnImageBmp image;
    EXPECT_EQ(image.Decode(Source(part), 0), 0) << n;
  }
}

TEST_F(BmpCodec, WriterPadsRowsFromAnyStrideAndReadsBackFlipped) {
  for (uint32_t bpp : {3u, 4u}) {
    SCOPED_TRACE(bpp);
    // Three pixels take 9 bytes at 3 bytes each, padded to 12, and exactly 12 at 4 bytes each.
    // Both the padded and the unpadded row are covered.
    const uint32_t w = 3, h = 2;
    std::vector<uint8_t> src = Pixels(w, h, bpp);
    qnImage picture;
    // Rows not rounded up, as HG-2 and HG-3 decode them.
    uint8_t* block = static_cast<uint8_t*>(qn::AllocSharedBuffer(src.size()));
    std::memcpy(block, src.data(), src.size());
    picture.AdoptPixels(block, w, h, bpp, w * bpp, uint32_t(src.size()));
    qnImageBmp writer;
    ASSERT_EQ(writer.CopyPixelsFrom(picture), 1);
    std::vector<uint8_t> file = codec_test::Encoded(writer, 0, 0, 0, 0);
    ASSERT_FALSE(file.empty());
    const uint32_t file_row = (w * bpp + 3) / 4 * 4;
    // Both depths give 54 + 12 * 2 = 78 bytes.
    ASSERT_EQ(file.size(), 54 + file_row * h);
    uint32_t v = 0;
    std::memcpy(&v, &file[2], 4);
    EXPECT_EQ(v, file.size());
    std::memcpy(&v, &file[10], 4);
    EXPECT_EQ(v, 54u);
    std::memcpy(&v, &file[34], 4);
    EXPECT_EQ(v, file_row * h);
    EXPECT_EQ(file[28], bpp * 8);
    // Block row 0 is stored first: the file is bottom-up, so reading it back
    // gives the rows in reverse order.
    EXPECT_EQ(0, std::memcmp(&file[54], src.data(), w * bpp));
    qnImageBmp back;
    ASSERT_EQ(back.Decode(Source(file), 0), 1);
    // Decode turned the bottom-up rows upright, which reverses the block's order. Flipping them
    // once more makes them comparable with src.
    ASSERT_EQ(back.FlipRows(), 1);
    EXPECT_EQ(Rows(back), As32(src, bpp * 8));
  }
  qnImageBmp two;
  ASSERT_EQ(two.Allocate(2, 2, 2), 1);
  qnSharedBufferRef out;
  EXPECT_EQ(two.Encode(&out, 0, 0, 0, 0), 0);
}

}  // namespace
