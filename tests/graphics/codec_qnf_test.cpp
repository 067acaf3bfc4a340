// QNLZ blocks and QNF pictures: the token examples, round trips of every
// parameter row, the smallest row chosen, header geometry checked against the
// decoded length, and broken blocks failing cleanly.
#include <gtest/gtest.h>

#include <string>

#include "authoring/hg_picture_writer.h"
#include "graphics/image_qnf.h"
#include "graphics/qnlz.h"
#include "tests/graphics/codec_test_util.h"
#include "tests/support/qnlz_writer.h"

namespace {

using codec_test::Pixels;
using codec_test::Rows;
using codec_test::Source;
using qvrtest::Literal;
using qvrtest::MatchWord;

// Checks the block packer and the picture format built on it, from hand-assembled tokens up to
// whole files. The Decode helper unpacks a bare block, while the picture tests go through
// qnImageQnf, whose file puts a header in front of such a block. Round trips compare exact bytes,
// apart from the colour of a fully transparent pixel, which the file stores as zero. The last test
// spoils a good block or the geometry around it and expects a refusal that leaves no pixels.
class QnfCodec : public codec_test::CodecTest {};

// A result of 0 or below gives an empty vector, so a caller has to look at the count to tell a
// failure from an empty block.
std::vector<uint8_t> Decode(const std::vector<uint8_t>& block, int64_t* result) {
  // The buffer holds 65,536 bytes, enough for the 48,000-byte round trip below. The 0xEE filling
  // makes a byte that the decoder counted but did not write show up in the comparison.
  std::vector<uint8_t> out(1 << 16, 0xEE);
  *result = QnlzDecode(out.data(), out.size(), block.data(), block.size());
  out.resize(*result > 0 ? uint64_t(*result) : 0);
  return out;
}

TEST_F(QnfCodec, TwentyEqualBytesBecomeALiteralAndTwoMatches) {
  std::vector<uint8_t> in(20, 'a'), block;
  const uint64_t size = QnlzEncode(in.data(), in.size(), &block, 0);
  EXPECT_EQ(size, block.size());
  // One literal, then length 10 at distance 1, then length 9 at distance 11
  // (the oldest of the equally long candidates).
  std::vector<uint8_t> expected = qvrtest::AssembleQnlz(
      0, 20,
      {Literal('a'), MatchWord(uint16_t((10 - 3) | (1 - 1) << 3)), MatchWord(uint16_t((9 - 3) | (11 - 1) << 3))});
  // Row 0 keeps length - 3 in the low three bits, so ten is the longest match, and distance - 1
  // above them. The words are 7 | 0 << 3 = 0x0007 and 6 | 10 << 3 = 0x0056, and 1 + 10 + 9 makes
  // up the 20 bytes.
  EXPECT_EQ(block, expected);
  int64_t n = 0;
  EXPECT_EQ(Decode(block, &n), in);
}

TEST_F(QnfCodec, MatchWordsRepeatOverlappingPatterns) {
  int64_t n = 0;
  // Row 0: word 0x0007 = length 10, distance 1.
  EXPECT_EQ(Decode(qvrtest::AssembleQnlz(0, 11, {Literal('x'), MatchWord(0x0007)}), &n), std::vector<uint8_t>(11, 'x'));
  // Row 4 (7 length bits): "ab" then length 5 at distance 2.
  std::vector<uint8_t> abab = {'a', 'b', 'a', 'b', 'a', 'b', 'a'};
  // The word is (5 - 3) | (2 - 1) << 7 = 0x0082. The distance is shorter than the length, so the
  // copy has to read bytes it has just written; copying the five bytes at once would miss the
  // repeat.
  EXPECT_EQ(Decode(qvrtest::AssembleQnlz(4, 7, {Literal('a'), Literal('b'), MatchWord(uint16_t(2 | 1 << 7))}), &n),
            abab);
  // A match running past the stated length stops there.
  EXPECT_EQ(Decode(qvrtest::AssembleQnlz(0, 4, {Literal('z'), MatchWord(0x0007)}), &n), std::vector<uint8_t>(4, 'z'));
}

TEST_F(QnfCodec, EmptyInputGivesAThirtyByteBlock) {
  std::vector<uint8_t> block;
  EXPECT_EQ(QnlzEncode(nullptr, 0, &block, 2), 30u);
  EXPECT_EQ(block.size(), 30u);
  // Starts at a value the decoder should not return, so the 0 below must come from the call.
  int64_t n = -5;
  Decode(block, &n);
  EXPECT_EQ(n, 0);
}

TEST_F(QnfCodec, EveryRowRoundTripsAndMeasuringMatchesEncoding) {
  std::vector<uint8_t> in = Pixels(300, 40, 4, 9);
  // The loop runs forwards, so from index 5517 on it copies bytes it has already copied, and one
  // 517-byte pattern repeats over the 4,000 bytes.
  for (size_t i = 5000; i < 9000; ++i) in[i] = in[i - 517];  // long-distance repeats
  for (uint32_t row = 0; row < kQnlzRowCount; ++row) {
    std::vector<uint8_t> block;
    const uint64_t size = QnlzEncode(in.data(), in.size(), &block, row);
    ASSERT_EQ(size, block.size());
    // A null output asks for the size alone. The picture test below relies on this being equal to
    // the encoded size when it compares the rows.
    EXPECT_EQ(QnlzEncode(in.data(), in.size(), nullptr, row), size);
    int64_t n = 0;
    EXPECT_EQ(Decode(block, &n), in) << row;
  }
  std::vector<uint8_t> block;
  // Row 5 is one past the last. A return of 0 cannot be mistaken for a block size, since even
  // empty input takes 30 bytes.
  EXPECT_EQ(QnlzEncode(in.data(), in.size(), &block, 5), 0u);
}

TEST_F(QnfCodec, PicturesRoundTripWithTheSmallestRowAndTheCallersPixelsKept) {
  for (uint32_t bpp : {2u, 3u, 4u}) {
    SCOPED_TRACE(bpp);
    // 37 pixels make rows of 74, 111 and 148 bytes, so at two and three bytes per pixel the rows
    // do not end on a multiple of four.
    const uint32_t w = 37, h = 11;
    qnImageQnf image;
    ASSERT_EQ(image.Allocate(w, h, bpp), 1);
    std::vector<uint8_t> pixels = Pixels(w, h, bpp, bpp);
    for (uint32_t y = 0; y < h; ++y) std::memcpy(image.PixelAddress(0, y), &pixels[y * w * bpp], w * bpp);
    // Alpha is 255 everywhere but in one pixel, so the clearing of colour under zero alpha can
    // touch only one known place.
    if (bpp == 4) {
      for (uint32_t y = 0; y < h; ++y) {
        for (uint32_t x = 0; x < w; ++x) image.PixelAddress(x, y)[3] = 255;
      }
      image.PixelAddress(2, 3)[3] = 0;  // a transparent pixel with colour
    }
    // Keeps the whole buffer, padding included: the writer clears the colour of transparent pixels
    // for the file and must not do so in the caller's picture.
    std::vector<uint8_t> before(image.pixels, image.pixels + image.byte_size);
    std::vector<uint8_t> file = codec_test::Encoded(image, 0, 0, 0, 0);
    ASSERT_FALSE(file.empty());
    EXPECT_EQ(std::vector<uint8_t>(image.pixels, image.pixels + image.byte_size), before);

    // The block is the smallest of the five rows, the lowest row on ties.
    qnImageQnf back;
    ASSERT_EQ(back.Decode(Source(file), 0), 1);
    uint32_t chosen = 0;
    // The block starts after 12 header bytes, and its row number sits 4 bytes in, the same field
    // that patched(4, 5) spoils in the last test.
    std::memcpy(&chosen, &file[12 + 4], 4);
    uint64_t best = UINT64_MAX;
    uint32_t best_row = 0;
    for (uint32_t row = 0; row < kQnlzRowCount; ++row) {
      // Measures the decoded pixels and not image, because they carry the cleared colour that was
      // packed; the original colour could give other sizes.
      const uint64_t size = QnlzEncode(back.pixels, back.byte_size, nullptr, row);
      // The strict comparison keeps the earlier row when two sizes are equal.
      if (size < best) best = size, best_row = row;
    }
    EXPECT_EQ(chosen, best_row);
    EXPECT_EQ(file.size(), best + 12);

    EXPECT_EQ(back.width, w);
    EXPECT_EQ(back.height, h);
    EXPECT_EQ(back.bpp, bpp);
    EXPECT_EQ(back.stride, image.stride);
    EXPECT_EQ(back.canvas_width, int32_t(w));
    if (bpp == 4) {
      EXPECT_EQ(back.PixelAddress(2, 3)[0], 0);  // cleared in the file only
      // Puts the cleared colour back so that the full comparison below can demand equality for all
      // pixels.
      back.PixelAddress(2, 3)[0] = image.PixelAddress(2, 3)[0];
      back.PixelAddress(2, 3)[1] = image.PixelAddress(2, 3)[1];
      back.PixelAddress(2, 3)[2] = image.PixelAddress(2, 3)[2];
    }
    EXPECT_EQ(Rows(back), Rows(image));
  }
}

TEST_F(QnfCodec, PicturesTooLargeForTheHeaderAreRefused) {
  qnImageQnf wide;
  ASSERT_EQ(wide.Allocate(16384, 1, 4), 1);  // stride 65,536
  qnSharedBufferRef out;
  // Allocate accepts this width, so the refusal has to come from Encode, which must leave the
  // output without data.
  EXPECT_EQ(wide.Encode(&out, 0, 0, 0, 0), 0);
  EXPECT_EQ(out.data, nullptr);
}

TEST_F(QnfCodec, BrokenBlocksAndGeometryFailCleanly) {
  std::vector<uint8_t> bytes = Pixels(4, 3, 4);
  // Holds 48 bytes: 4 pixels of 4 bytes give a stride of 16, times 3 rows. The geometry cases
  // build on this, as height 4 would need 64 bytes.
  const std::vector<uint8_t> good = qvrtest::LiteralQnlz(bytes);
  // Copies good on each call, so patches do not add up. Offsets count from the start of the block,
  // not of the file.
  auto patched = [&](uint64_t at, uint32_t v) {
    std::vector<uint8_t> b = good;
    qvrauthor::PutU32(b, at, v);
    return b;
  };
  struct Case {
    const char* name;
    std::vector<uint8_t> file;
  };
  // Each case aims at one fault. The first asks for distance 4 when a single byte has been
  // written. Depth 5 goes with width 2, so its 10 bytes per row still fit the stride and only the
  // depth is wrong.
  std::vector<Case> cases = {
      {"distance before the start",
       qvrtest::WriteQnf(1, 1, 4, 4, qvrtest::AssembleQnlz(0, 4, {Literal(1), MatchWord(uint16_t(0 | 3 << 3))}))},
      {"flags run out", qvrtest::WriteQnf(4, 3, 16, 4, patched(12, 1))},
      {"data area cut", qvrtest::WriteQnf(4, 3, 16, 4, patched(16, 20))},
      {"flag area past the block", qvrtest::WriteQnf(4, 3, 16, 4, patched(20, 0x7FFFFFF0))},
      {"data area past the block", qvrtest::WriteQnf(4, 3, 16, 4, patched(24, 0xFFFFFFFF))},
      {"row 5", qvrtest::WriteQnf(4, 3, 16, 4, patched(4, 5))},
      {"length beyond what the data can give", qvrtest::WriteQnf(4, 3, 16, 4, patched(8, 0x10000000))},
      {"length below stride x height", qvrtest::WriteQnf(4, 4, 16, 4, good)},
      {"stride below width x depth", qvrtest::WriteQnf(4, 3, 15, 4, good)},
      {"depth 5", qvrtest::WriteQnf(2, 3, 16, 5, good)},
      {"depth 1", qvrtest::WriteQnf(4, 3, 16, 1, good)},
      {"width 0", qvrtest::WriteQnf(0, 3, 16, 4, good)},
      {"block magic", qvrtest::WriteQnf(4, 3, 16, 4,
                                        [&] {
                                          std::vector<uint8_t> b = good;
                                          b[0] = 'X';
                                          return b;
                                        }())},
  };
  for (Case& c : cases) {
    SCOPED_TRACE(c.name);
    qnImageQnf image;
    EXPECT_EQ(image.Decode(Source(c.file), 0), 0);
    EXPECT_EQ(image.pixels, nullptr);
  }
  // The unpatched block has to decode with the same geometry, or the refusals above would prove
  // nothing.
  std::vector<uint8_t> file = qvrtest::WriteQnf(4, 3, 16, 4, good);
  qnImageQnf image;
  ASSERT_EQ(image.Decode(Source(file), 0), 1);
  EXPECT_EQ(Rows(image), bytes);
  for (size_t n = 0; n < file.size(); ++n) {
    std::vector<uint8_t> part(file.begin(), file.begin() + long(n));
    qnImageQnf cut;
    EXPECT_EQ(cut.Decode(Source(part), 0), 0) << n;
  }
}

}  // namespace
