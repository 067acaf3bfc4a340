// HG-3: stripes, JPEG frames with and without alpha, the cptype and ats
// chunks, frame queries, and broken chains and chunks failing cleanly.
#include <gtest/gtest.h>

#include <string>

#include "authoring/hg_picture_writer.h"
#include "graphics/image_handle.h"
#include "graphics/image_hg3.h"
#include "graphics/image_jpeg.h"
#include "tests/graphics/codec_test_util.h"
#include "tests/support/bmp_psd_writer.h"

namespace {

using codec_test::Pixels;
using codec_test::Rows;
using codec_test::Source;
using qvrauthor::Hg3Chunk;
using qvrauthor::Hg3Frame;

// HG-3 frames are put together here as lists of named chunks, written with WriteHg3 and read back
// through qnImageHg3. A frame starts with its stdinfo chunk, which gives size and placement,
// followed by pixels as numbered stripes or as one JPEG, and then by optional alpha, cptype and
// ats chunks. The tests compare decoded rows with the source pattern, or with a direct JPEG decode
// where the coding loses detail. Queries are checked separately because they need the stdinfo
// alone. The failure tests patch chunk data before writing, or distances and sizes in the finished
// file.
class Hg3Codec : public codec_test::CodecTest {};

// A frame of stripes of the given row counts, stripe 0 at the bottom.
Hg3Frame StripedFrame(uint32_t id, uint32_t w, uint32_t h, uint32_t bpp, const std::vector<uint8_t>& pixels,
                      const std::vector<uint32_t>& counts) {
  // After size and depth come the offset (1, 2), the canvas, the transparency and the base point
  // (-5, 6). The decode test below expects these same numbers.
  Hg3Frame f{id, {qvrauthor::Hg3StdInfo(w, h, int16_t(bpp * 8), 1, 2, int32_t(w) + 3, int32_t(h) + 4, 1, -5, 6)}};
  uint32_t y = 0;
  for (uint32_t i = 0; i < counts.size(); ++i) {
    f.chunks.push_back(qvrauthor::Hg3Stripe(i, y, counts[i], pixels, w, h, bpp));
    // Each stripe starts where the one before it ended. Counts {3, 4} give stripe 0 at y 0 and
    // stripe 1 at y 3, and the sum must not exceed h.
    y += counts[i];
  }
  return f;
}

TEST_F(Hg3Codec, StripedFramesDecodeToTheirPixels) {
  struct Case {
    uint32_t w, h, bpp;
    // The counts add up to the height, for example 1 + 1 + 7 = 9, so no row is left blank and the
    // whole picture can be compared.
    std::vector<uint32_t> counts;
  } cases[] = {{1, 1, 4, {1}}, {5, 7, 4, {3, 4}}, {7, 9, 3, {1, 1, 7}}, {33, 20, 4, {20}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.w << "x" << c.h << "x" << c.bpp);
    std::vector<uint8_t> pixels = Pixels(c.w, c.h, c.bpp, c.w);
    std::vector<uint8_t> file = qvrauthor::WriteHg3({StripedFrame(0, c.w, c.h, c.bpp, pixels, c.counts)});
    qnImageHg3 image;
    ASSERT_EQ(image.Decode(Source(file), 0), 1);
    EXPECT_EQ(Rows(image), pixels);
    // Rows are not rounded up: 7 pixels of 3 bytes give a stride of 21.
    EXPECT_EQ(image.stride, c.w * c.bpp);
    EXPECT_EQ(image.offset_x, 1u);
    EXPECT_EQ(image.offset_y, 2u);
    EXPECT_EQ(image.canvas_width, int32_t(c.w + 3));
    EXPECT_EQ(image.canvas_height, int32_t(c.h + 4));
    EXPECT_EQ(image.base_x, -5);
    EXPECT_EQ(image.base_y, 6);
    EXPECT_EQ(image.transparency, uint32_t(kTransparencySome));
  }
}

TEST_F(Hg3Codec, StripesStopAtTheFirstMissingNumberAndGapsStayBlank) {
  const uint32_t w = 4, h = 6;
  std::vector<uint8_t> pixels = Pixels(w, h, 4);
  Hg3Frame f{0, {qvrauthor::Hg3StdInfo(w, h, 32)}};
  f.chunks.push_back(qvrauthor::Hg3Stripe(0, 0, 2, pixels, w, h, 4));  // bottom two rows
  // There is no stripe 1, so reading ends before this one although its data is in the file.
  f.chunks.push_back(qvrauthor::Hg3Stripe(2, 4, 2, pixels, w, h, 4));  // top two rows, never read
  std::vector<uint8_t> file = qvrauthor::WriteHg3({f});
  qnImageHg3 image;
  ASSERT_EQ(image.Decode(Source(file), 0), 1);
  std::vector<uint8_t> expected(pixels.size(), 0);
  // Stripe positions count from the bottom while the pixel array runs from the top. The two rows
  // at y 0 are therefore the last 2 * 4 * 4 = 32 of the 96 bytes, and the rest is expected to be
  // 0.
  std::copy(pixels.end() - 2 * w * 4, pixels.end(), expected.end() - 2 * w * 4);
  EXPECT_EQ(Rows(image), expected);
}

TEST_F(Hg3Codec, FramesByIdAndByPositionWithDuplicateIds) {
  std::vector<uint8_t> a = Pixels(3, 3, 4, 1), b = Pixels(3, 3, 4, 2), c = Pixels(2, 2, 4, 3);
  std::vector<uint8_t> file = qvrauthor::WriteHg3(
      {StripedFrame(4, 3, 3, 4, a, {3}), StripedFrame(4, 3, 3, 4, b, {3}), StripedFrame(8, 2, 2, 4, c, {2})});
  qnImageHg3 image;
  // Two frames share id 4, and a lookup by id takes the first. The second can be reached by
  // position alone.
  ASSERT_EQ(image.Decode(Source(file), 4), 1);
  EXPECT_EQ(Rows(image), a);
  uint32_t id = 0;
  ASSERT_EQ(image.DecodeByIndex(Source(file), 1, &id), 1);
  EXPECT_EQ(id, 4u);
  EXPECT_EQ(Rows(image), b);  // the second record, not the first one with its id
  ASSERT_EQ(image.DecodeByIndex(Source(file), 2, &id), 1);
  EXPECT_EQ(id, 8u);
  EXPECT_EQ(Rows(image), c);
  EXPECT_EQ(image.DecodeByIndex(Source(file), 3, &id), 0);
  EXPECT_EQ(image.Decode(Source(file), 5), 0);
}

TEST_F(Hg3Codec, JpegFramesTakeTheirAlphaFromAValidAlphaChunk) {
  const uint32_t w = 9, h = 7;
  std::vector<uint8_t> colour = Pixels(w, h, 3);
  std::vector<uint8_t> jpeg = qvrtest::WriteJpeg(colour, w, h);
  qnImage reference;
  // JPEG does not keep the exact colours, so the frame is compared with what the same JPEG decodes
  // to on its own, not with the source pattern.
  ASSERT_EQ(DecodeJpegPixels(jpeg.data(), jpeg.size(), &reference), 1);
  std::vector<uint8_t> alpha(w * h);
  // The 63 values run from 0 to 62 * 3 = 186. They never reach 255, so an alpha chunk that was
  // applied cannot be mistaken for the opaque fallback.
  for (size_t i = 0; i < alpha.size(); ++i) alpha[i] = uint8_t(i * 3);

  struct Case {
    const char* name;
    int16_t bits;
    std::vector<Hg3Chunk> extra;
    // Alpha is taken whole or not at all. A chunk that states 73 bytes but holds 63, or one that
    // holds 10 for 63 pixels, leaves the frame opaque instead of failing the decode.
    bool alpha_applied;
  } cases[] = {
      {"32-bit with alpha", 32, {qvrauthor::Hg3Alpha(alpha)}, true},
      {"32-bit without alpha", 32, {}, false},
      {"alpha stated larger than its stream", 32, {qvrauthor::Hg3Alpha(alpha, w * h + 10)}, false},
      {"alpha stated smaller than the picture",
       32,
       {qvrauthor::Hg3Alpha(std::vector<uint8_t>(alpha.begin(), alpha.begin() + 10))},
       false},
      {"24-bit ignores alpha", 24, {qvrauthor::Hg3Alpha(alpha)}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Hg3Frame f{0, {qvrauthor::Hg3StdInfo(w, h, c.bits), Hg3Chunk{"img_jpg", jpeg}}};
    f.chunks.insert(f.chunks.end(), c.extra.begin(), c.extra.end());
    std::vector<uint8_t> file = qvrauthor::WriteHg3({f});
    qnImageHg3 image;
    ASSERT_EQ(image.Decode(Source(file), 0), 1);
    const uint32_t bpp = uint32_t(c.bits) / 8;
    ASSERT_EQ(image.bpp, bpp);
    EXPECT_EQ(image.stride, w * bpp);
    for (uint32_t y = 0; y < h; ++y) {
      for (uint32_t x = 0; x < w; ++x) {
        const uint8_t* p = image.PixelAddress(x, y);
        // Three bytes are compared, as the fourth may come from the alpha chunk and is checked on
        // its own below.
        ASSERT_EQ(0, std::memcmp(p, reference.PixelAddress(x, y), 3));
        // A 24-bit frame has no fourth byte, so there is nowhere for alpha to go.
        if (bpp == 4) {
          ASSERT_EQ(p[3], c.alpha_applied ? alpha[y * w + x] : 255);
        }
      }
    }
  }
}

TEST_F(Hg3Codec, JpegFramesThatCannotFillTheFrameFail) {
  const uint32_t w = 8, h = 8;
  std::vector<uint8_t> colour = Pixels(w, h, 3);
  struct Case {
    const char* name;
    std::vector<uint8_t> jpeg;
    // Width stated in the stdinfo. One case asks for 9 columns from a JPEG of 8, which would leave
    // a column unfilled.
    uint32_t frame_w;
    // Return value wanted from Decode. The grey JPEG is the one case that succeeds.
    int expected;
  } cases[] = {
      {"smaller than stdinfo", qvrtest::WriteJpeg(colour, w, h), w + 1, 0},
      {"four components", qvrtest::WriteJpeg(colour, w, h, qvrtest::JpegKind::kCmykWithJfif), w, 0},
      {"grey widened to colour", qvrtest::WriteJpeg(colour, w, h, qvrtest::JpegKind::kGray), w, 1},
      {"not a JPEG", std::vector<uint8_t>(64, 0x55), w, 0},
      // A picture the library could read, but without the JFIF mark the
      // loader asks of every JPEG.
      {"no JFIF mark", qvrtest::WriteJpeg(colour, w, h, qvrtest::JpegKind::kNoJfif), w, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<uint8_t> file =
        qvrauthor::WriteHg3({{0, {qvrauthor::Hg3StdInfo(c.frame_w, h, 24), {"img_jpg", c.jpeg}}}});
    qnImageHg3 image;
    EXPECT_EQ(image.Decode(Source(file), 0), c.expected);
  }
}

TEST_F(Hg3Codec, CptypeAndAtsChunksAreReadAfterTheDecode) {
  // Five 32-bit values make the 20 bytes that GetAtsRecord reports below.
  const int32_t values[5] = {10, -20, 30, 40, 50};
  std::vector<uint8_t> pixels = Pixels(2, 2, 4);
  Hg3Frame f = StripedFrame(0, 2, 2, 4, pixels, {2});
  f.chunks.push_back(qvrauthor::Hg3Cptype(7));
  f.chunks.push_back(qvrauthor::Hg3Ats("5", values));
  f.chunks.push_back(qvrauthor::Hg3Ats("0x10", values));
  f.chunks.push_back(qvrauthor::Hg3Ats("-1", values));
  f.chunks.push_back(qvrauthor::Hg3Ats("x", values));      // not a number: skipped
  f.chunks.push_back(qvrauthor::Hg3Ats("7", values, 4));   // too short a record: skipped
  f.chunks.push_back(qvrauthor::Hg3Ats("12345", values));  // 8-byte name without NUL
  std::vector<uint8_t> file = qvrauthor::WriteHg3({f});
  qnImageHg3 image;
  ASSERT_EQ(image.Decode(Source(file), 0), 1);
  EXPECT_EQ(image.cptype, 7u);
  // Six records were added and the two marked as skipped do not count, which leaves 5, 0x10, -1
  // and 12345.
  EXPECT_EQ(image.AtsCount(), 4u);
  // Names are read as numbers and kept in 16 bits: "0x10" is found as 16 and "-1" as 65535.
  for (uint16_t id : {uint16_t(5), uint16_t(16), uint16_t(65535), uint16_t(12345)}) {
    qnAtsRecord rec;
    ASSERT_EQ(image.GetAtsRecord(id, &rec), 20) << id;
    EXPECT_EQ(rec.v[1], -20);
    EXPECT_EQ(rec.v[4], 50);
  }
  // The record named 7 was too short to be kept, so its id is unknown.
  EXPECT_EQ(image.GetAtsRecord(7, nullptr), 0);
}

TEST_F(Hg3Codec, FrameInfoAndUnion) {
  std::vector<uint8_t> p = Pixels(3, 3, 4);
  Hg3Frame a{1, {qvrauthor::Hg3StdInfo(3, 3, 32, 5, 6, 40, 30, 0, 2, 3)}};
  Hg3Frame b{2, {qvrauthor::Hg3StdInfo(8, 2, 24, 1, 9, 20, 60, 0, -1, 7)}};
  Hg3Frame no_info{3, {qvrauthor::Hg3Cptype(1)}};
  std::vector<uint8_t> file = qvrauthor::WriteHg3({a, b, no_info});
  qnImageFrameInfo info;
  ASSERT_EQ(QueryHg3FrameInfo(&info, Source(file), 2), 1);
  EXPECT_EQ(info.width, 8);
  EXPECT_EQ(info.bytes_per_pixel, 3);
  EXPECT_EQ(info.offset_y, 9);
  EXPECT_EQ(info.base_x, -1);
  // Frame 3 is in the file but has no stdinfo, so there is nothing to answer with.
  EXPECT_EQ(QueryHg3FrameInfo(&info, Source(file), 3), 0);  // no stdinfo
  // The frame without stdinfo is passed over. From the other two come the smallest offsets, min(5,
  // 1) = 1 and min(6, 9) = 6, the largest sizes, 8 and 3, the largest canvas, 40 by 60, and the
  // smallest base point, (-1, 3). The result mixes both frames and matches neither.
  ASSERT_EQ(QueryHg3UnionInfo(&info, Source(file)), 1);
  EXPECT_EQ(info.offset_x, 1);
  EXPECT_EQ(info.offset_y, 6);
  EXPECT_EQ(info.width, 8);
  EXPECT_EQ(info.height, 3);
  EXPECT_EQ(info.canvas_width, 40);
  EXPECT_EQ(info.canvas_height, 60);
  EXPECT_EQ(info.base_x, -1);
  EXPECT_EQ(info.base_y, 3);
  // A prefix that holds the first frame's stdinfo but not its stripes answers
  // the query and refuses the decode.
  Hg3Frame big = StripedFrame(1, 40, 40, 4, Pixels(40, 40, 4), {40});
  std::vector<uint8_t> whole = qvrauthor::WriteHg3({big});
  // The sum is the file header (12), the frame header (8), a chunk header (16), the stdinfo data
  // (40) and 20 bytes of the stripe chunk, which is its header and 4 bytes of data.
  std::vector<uint8_t> prefix(whole.begin(), whole.begin() + 12 + 8 + 16 + 40 + 20);
  ASSERT_EQ(QueryHg3FrameInfo(&info, Source(prefix), 1), 1);
  EXPECT_EQ(info.width, 40);
  qnImageHg3 cut;
  EXPECT_EQ(cut.Decode(Source(prefix), 1), 0);
  std::vector<uint8_t> none = qvrauthor::WriteHg3({no_info});
  EXPECT_EQ(QueryHg3UnionInfo(&info, Source(none)), 0);

  // Through the codec table and the handle.
  EXPECT_EQ(QueryImageFrameInfo(&info, Source(file), 1), 1);
  EXPECT_EQ(info.canvas_width, 40);
  std::vector<uint8_t> striped = qvrauthor::WriteHg3({StripedFrame(0, 3, 3, 4, p, {3})});
  qnImageHandle handle;
  ASSERT_NE(handle.DecodeMemory(Source(striped), 0, 0), nullptr);
  EXPECT_EQ(handle.codec_kind, kCodecHg3);
}

TEST_F(Hg3Codec, BrokenFilesFailCleanly) {
  const uint32_t w = 4, h = 4;
  std::vector<uint8_t> pixels = Pixels(w, h, 4);
  // Each call builds a new frame, so the damage done for one case does not carry over to the next.
  // The two stripes hold two rows each.
  auto good = [&] { return StripedFrame(0, w, h, 4, pixels, {2, 2}); };
  struct Case {
    const char* name;
    std::vector<uint8_t> file;
  };
  std::vector<Case> cases;
  {
    Hg3Frame f = good();
    // Chunk 0 is the stdinfo, so the stripes remain without a stated size.
    f.chunks.erase(f.chunks.begin());
    cases.push_back({"no stdinfo", qvrauthor::WriteHg3({f})});
  }
  cases.push_back({"header size 13", qvrauthor::WriteHg3({good()}, 13)});
  {
    Hg3Frame f{0, {qvrauthor::Hg3StdInfo(w, h, 32), qvrauthor::Hg3Stripe(0, 0, 4, pixels, w, h, 4)}};
    qvrauthor::PutU32(f.chunks[1].data, 0, 1);  // y 1 + 4 rows > 4
    cases.push_back({"stripe past the top", qvrauthor::WriteHg3({f})});
    // The start row goes back to 0 first, so that the next case fails for its row count and not
    // for its position. The earlier case already holds its own file bytes.
    qvrauthor::PutU32(f.chunks[1].data, 0, 0);
    qvrauthor::PutU32(f.chunks[1].data, 4, 0);
    cases.push_back({"stripe of no rows", qvrauthor::WriteHg3({f})});
  }
  {
    Hg3Frame f{
        0, {qvrauthor::Hg3StdInfo(w, h, 32), qvrauthor::Hg3Stripe(0, 0, 4, pixels, w, h, 4, {.length_override = 60})}};
    // Four rows of 4 pixels need 64 bytes, and the stream claims 60.
    cases.push_back({"stripe coded shorter than its rows", qvrauthor::WriteHg3({f})});
  }
  {
    Hg3Frame f = good();
    // Chunk 1 is the first stripe. Its first words are the start row, the row count and, at 8, the
    // length of a packed stream, which now reaches far past the chunk.
    qvrauthor::PutU32(f.chunks[1].data, 8, 0x7FFFFFFF);
    cases.push_back({"stripe stream past its chunk", qvrauthor::WriteHg3({f})});
  }
  // The numbers are offsets into the stdinfo data: 0 width, 4 height, 8 depth and 20 canvas width.
  for (auto [name, at, value] : {std::tuple{"bits 16", 8, 16}, std::tuple{"width 0", 0, 0},
                                 std::tuple{"height 65536", 4, 65536}, std::tuple{"canvas -1", 20, -1}}) {
    Hg3Frame f = good();
    if (at == 8) {
      // The depth is a two-byte field, so it is written as one and the bytes after it stay as they
      // were.
      qvrauthor::PutU16(f.chunks[0].data, at, uint32_t(value));
    } else {
      qvrauthor::PutU32(f.chunks[0].data, at, uint32_t(value));
    }
    cases.push_back({name, qvrauthor::WriteHg3({f})});
  }
  {
    Hg3Frame f = good();
    // The full stdinfo is 40 bytes, so this one lacks its last four.
    f.chunks[0].data.resize(36);
    cases.push_back({"stdinfo too short", qvrauthor::WriteHg3({f})});
  }
  {
    std::vector<uint8_t> file = qvrauthor::WriteHg3({good()});
    // The first chunk header starts at 12 + 8 and opens with an 8-byte name. The distance to the
    // next chunk follows at 8 and the data size at 12.
    qvrauthor::PutU32(file, 12 + 8 + 8, 0x40000000);  // stdinfo's next-chunk distance
    cases.push_back({"chunk distance past the end", file});
  }
  {
    Hg3Frame other = good();
    // The frame with id 1 comes first, so finding id 0 means following the broken distance at the
    // start of its header.
    other.id = 1;
    std::vector<uint8_t> file = qvrauthor::WriteHg3({other, good()});
    qvrauthor::PutU32(file, 12, 0x40000000);
    cases.push_back({"frame distance past the end", file});
  }
  {
    std::vector<uint8_t> file = qvrauthor::WriteHg3({good()});
    qvrauthor::PutU32(file, 12 + 8 + 12, 0x40000000);  // stdinfo's data size
    cases.push_back({"chunk data past the end", file});
  }
  for (Case& c : cases) {
    SCOPED_TRACE(c.name);
    qnImageHg3 image;
    uint32_t id = 0;
    EXPECT_EQ(image.Decode(Source(c.file), 0), 0);
    // The broken frame distance comes into play on the way to the second frame, so that case asks
    // for position 1. The others are broken in the first frame. Wrapping the text in std::string
    // compares the names by content, not by address.
    EXPECT_EQ(image.DecodeByIndex(Source(c.file), c.name == std::string("frame distance past the end") ? 1 : 0, &id),
              0);
    EXPECT_EQ(image.pixels, nullptr);
  }
}

TEST_F(Hg3Codec, EveryTruncationFailsCleanly) {
  std::vector<uint8_t> pixels = Pixels(3, 2, 4);
  Hg3Frame f{
      0, {qvrauthor::Hg3StdInfo(3, 2, 32), qvrauthor::Hg3Stripe(0, 0, 2, pixels, 3, 2, 4), qvrauthor::Hg3Cptype(3)}};
  std::vector<uint8_t> file = qvrauthor::WriteHg3({f});
  for (size_t n = 0; n < file.size(); ++n) {
    std::vector<uint8_t> part(file.begin(), file.begin() + long(n));
    qnImageHg3 image;
    EXPECT_EQ(image.Decode(Source(part), 0), 0) << n;
  }
}

}  // namespace
