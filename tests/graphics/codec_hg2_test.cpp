// HG-2: files from the test-side writer decode to their pixels and placement,
// the engine's writer codes exactly as the format says, and every broken
// header field, stream or run fails cleanly.
#include <gtest/gtest.h>

#include <zlib.h>

#include <string>

#include "authoring/hg_picture_writer.h"
#include "graphics/image_handle.h"
#include "graphics/image_hg2.h"
#include "tests/graphics/codec_test_util.h"

namespace {

using codec_test::Pixels;
using codec_test::Rows;
using codec_test::Source;
using qvrauthor::Hg2FrameLayout;

// HG-2 files are built in memory with qvrauthor::WriteHg2 and read back through qnImageHg2, by
// frame id with Decode or by position with DecodeByIndex. The encoding tests run the engine's own
// writer, then compare its streams with the test-side coder or decode the result again. The query
// tests read sizes and placement without decoding pixels. The failure tests bend the coder through
// its knobs, patch single fields or cut the file. Offsets written as 12 + n count from the first
// frame's header, which starts at byte 12.
class Hg2Codec : public codec_test::CodecTest {};

Hg2FrameLayout Frame(uint32_t id, uint32_t w, uint32_t h, int16_t bits, uint32_t seed = 1) {
  Hg2FrameLayout f;
  f.id = id;
  f.w = w;
  f.h = h;
  f.bits = bits;
  // The seed lets frames of one file carry different pixels, so picking the wrong frame shows up
  // in the comparison.
  f.pixels = Pixels(w, h, uint32_t(bits) / 8, seed);
  return f;
}

std::vector<uint8_t> Inflate(const uint8_t* p, uint32_t packed, uint32_t size) {
  std::vector<uint8_t> out(size);
  // uncompress takes n as the room available and sets it to the bytes written. A stream longer
  // than the given size fails the expectation, and a shorter one shrinks the result, so a wrong
  // stated size shows when two results are compared.
  uLongf n = size;
  EXPECT_EQ(uncompress(out.data(), &n, p, packed), Z_OK);
  out.resize(n);
  return out;
}

uint32_t U32(const std::vector<uint8_t>& b, uint64_t at) {
  uint32_t v;
  // The bytes are taken in the machine's own order and the offset is not checked. The caller must
  // make sure that at + 4 bytes exist.
  std::memcpy(&v, b.data() + at, 4);
  return v;
}

TEST_F(Hg2Codec, WriterFilesDecodeToTheirPixelsInEverySizeAndVersion) {
  struct Case {
    int16_t version;
    uint32_t w, h;
    int16_t bits;
  } cases[] = {{0x10, 1, 1, 32}, {0x10, 4, 3, 24},   {0x20, 3, 2, 24},   {0x20, 7, 9, 32},
               {0x25, 5, 3, 24}, {0x25, 2, 700, 32}, {0x25, 33, 17, 32}, {0x25, 1, 1, 24}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "version " << c.version << " " << c.w << "x" << c.h << " " << c.bits);
    Hg2FrameLayout f = Frame(0, c.w, c.h, c.bits);
    // The canvas differs from the picture size by a different amount in each direction, so a
    // mix-up of width, height and canvas cannot pass.
    f.canvas_w = int32_t(c.w) + 10;
    f.canvas_h = int32_t(c.h) + 20;
    f.offset_x = 4;
    f.offset_y = 6;
    f.transparency = 1;
    f.base_x = -3;
    f.base_y = 8;
    std::vector<uint8_t> file = qvrauthor::WriteHg2(c.version, {f});
    qnImageHg2 image;
    ASSERT_EQ(image.Decode(Source(file), 0), 1);
    EXPECT_EQ(image.width, c.w);
    EXPECT_EQ(image.height, c.h);
    EXPECT_EQ(image.bpp, uint32_t(c.bits / 8));
    EXPECT_EQ(image.stride, c.w * uint32_t(c.bits / 8));  // rows are not rounded up
    EXPECT_EQ(Rows(image), f.pixels);
    // Version 0x10 gives no placement: the canvas falls back to the picture's own width, the
    // offset to 0 and the transparency to unknown, whatever the layout above asked for.
    if (c.version == 0x10) {
      EXPECT_EQ(image.canvas_width, int32_t(c.w));
      EXPECT_EQ(image.offset_x, 0u);
      EXPECT_EQ(image.transparency, uint32_t(kTransparencyUnknown));
    } else {
      EXPECT_EQ(image.canvas_width, f.canvas_w);
      EXPECT_EQ(image.canvas_height, f.canvas_h);
      EXPECT_EQ(image.offset_x, 4u);
      EXPECT_EQ(image.offset_y, 6u);
      EXPECT_EQ(image.transparency, uint32_t(kTransparencySome));
      // The base point comes back from version 0x25 alone. A 0x20 file answers 0 although the
      // layout was given -3 and 8.
      EXPECT_EQ(image.base_x, c.version == 0x25 ? -3 : 0);
      EXPECT_EQ(image.base_y, c.version == 0x25 ? 8 : 0);
    }
  }
}

TEST_F(Hg2Codec, FramesAreFoundByIdAndByPosition) {
  std::vector<uint8_t> file =
      qvrauthor::WriteHg2(0x25, {Frame(7, 3, 3, 32, 1), Frame(3, 5, 2, 32, 2), Frame(9, 2, 4, 32, 3)});
  // The ids are out of order on purpose of the check: position 1 holds id 3, so sorting by id or
  // mixing up id and position would give another frame.
  const uint32_t ids[] = {7, 3, 9};
  for (uint32_t i = 0; i < 3; ++i) {
    qnImageHg2 by_id, by_index;
    ASSERT_EQ(by_id.Decode(Source(file), ids[i]), 1);
    uint32_t id = 0;
    ASSERT_EQ(by_index.DecodeByIndex(Source(file), i, &id), 1);
    EXPECT_EQ(id, ids[i]);
    // The frames were made with seeds 1, 2 and 3, hence i + 1.
    EXPECT_EQ(Rows(by_id), Pixels(by_id.width, by_id.height, 4, i + 1));
    EXPECT_EQ(Rows(by_index), Rows(by_id));
  }
  qnImageHg2 image;
  uint32_t id = 0;
  EXPECT_EQ(image.Decode(Source(file), 4), 0);
  // Positions run from 0 to 2, so 3 is the first one past the end.
  EXPECT_EQ(image.DecodeByIndex(Source(file), 3, &id), 0);
  EXPECT_EQ(image.pixels, nullptr);
}

TEST_F(Hg2Codec, OlderVersionsAnswerIndexZeroWithTheFrameOfIdZero) {
  std::vector<uint8_t> v10 = qvrauthor::WriteHg2(0x10, {Frame(5, 3, 3, 32)});
  qnImageHg2 image;
  EXPECT_EQ(image.Decode(Source(v10), 12345), 1);  // any id
  // Starting from 99 proves that the call itself writes the 0.
  uint32_t id = 99;
  EXPECT_EQ(image.DecodeByIndex(Source(v10), 0, &id), 1);
  EXPECT_EQ(id, 0u);
  EXPECT_EQ(image.DecodeByIndex(Source(v10), 1, &id), 0);

  // In a 0x20 file index 0 means the frame with id 0, wherever it lies in
  // the chain; the position of a frame means nothing.
  std::vector<uint8_t> v20 = qvrauthor::WriteHg2(0x20, {Frame(5, 3, 3, 32, 1), Frame(0, 4, 2, 32, 2)});
  id = 99;
  ASSERT_EQ(image.DecodeByIndex(Source(v20), 0, &id), 1);
  EXPECT_EQ(id, 0u);
  EXPECT_EQ(image.width, 4u);
  EXPECT_EQ(Rows(image), Pixels(4, 2, 4, 2));
  EXPECT_EQ(image.DecodeByIndex(Source(v20), 1, &id), 0);
  // Id 5 belongs to the first frame, which no index reaches in this version.
  EXPECT_EQ(image.Decode(Source(v20), 5), 1);  // by id the chain is walked

  // Without a frame of id 0 there is nothing at index 0.
  std::vector<uint8_t> no_zero = qvrauthor::WriteHg2(0x20, {Frame(5, 3, 3, 32), Frame(6, 3, 3, 32)});
  qnImageHg2 none;
  id = 99;
  EXPECT_EQ(none.DecodeByIndex(Source(no_zero), 0, &id), 0);
  EXPECT_EQ(none.pixels, nullptr);
}

TEST_F(Hg2Codec, SignificantBitsWidenToTheFullRange) {
  Hg2FrameLayout f = Frame(0, 2, 1, 32);
  f.significant_bits = 5;
  // Two pixels of four 5-bit values, with the smallest value 0 and the largest 31 among them. The
  // alpha bytes, 1 and 30, are widened like the colours.
  f.pixels = {31, 16, 0, 1, 5, 10, 20, 30};
  std::vector<uint8_t> file = qvrauthor::WriteHg2(0x25, {f});
  qnImageHg2 image;
  ASSERT_EQ(image.Decode(Source(file), 0), 1);
  for (size_t i = 0; i < f.pixels.size(); ++i) {
    const uint32_t v = f.pixels[i];
    // The top three of the five bits are repeated below the value. For 20 that is 160 | 5 = 165,
    // and 31 reaches 255 where a plain shift would stop at 248.
    EXPECT_EQ(image.pixels[i], uint8_t((v << 3) | (v >> 2))) << i;
  }
  // Fixed numbers back up the formula: 31 gives 248 | 7 = 255 and 16 gives 128 | 4 = 132.
  EXPECT_EQ(image.pixels[0], 255);
  EXPECT_EQ(image.pixels[1], 132);
}

// The engine's writer and the test-side coder both follow the format; the
// inflated streams must agree byte for byte (small pictures coded over 1,024 bytes).
TEST_F(Hg2Codec, EngineWriterCodesStreamsAsTheFormatSays) {
  // The pictures take 18, 2108 and 4 bytes, so sizes on both sides of 1,024 are coded.
  for (auto [w, h, bpp] : {std::tuple{3u, 2u, 3u}, std::tuple{17u, 31u, 4u}, std::tuple{1u, 1u, 4u}}) {
    std::vector<uint8_t> pixels = Pixels(w, h, bpp, 4);
    if (bpp == 4) {
      // Full alpha keeps the encoder's cropping and clearing out of play. Otherwise its streams
      // could cover fewer or other pixels than the ones handed to CodeHgFrame.
      for (size_t i = 3; i < pixels.size(); i += 4) pixels[i] = 255;
    }
    qnImageHg2 image;
    ASSERT_EQ(image.Allocate(w, h, bpp), 1);
    // Copying row by row through PixelAddress does not depend on the stride that Allocate chose.
    for (uint32_t y = 0; y < h; ++y) std::memcpy(image.PixelAddress(0, y), &pixels[uint64_t(y) * w * bpp], w * bpp);
    // 11 is the frame id and 5, 6 the base point, as the decode below confirms.
    std::vector<uint8_t> file = codec_test::Encoded(image, 11, 5, 6, 1);
    ASSERT_FALSE(file.empty());
    // The extension starts at 12 + 36 = 48 and is 40 bytes long, so the streams begin at 88. This
    // check must come before the reads at fixed offsets below.
    ASSERT_GE(file.size(), 88u);
    EXPECT_EQ(U32(file, 12 + 36), 40u);  // extension size of version 0x25
    qvrauthor::HgStreams expected = qvrauthor::CodeHgFrame(pixels, w, h, bpp);
    const uint32_t data_packed = U32(file, 12 + 20), control_packed = U32(file, 12 + 28);
    // The streams are compared after inflating, because equal data may be packed into different
    // bytes by other compression settings.
    EXPECT_EQ(Inflate(&file[88], data_packed, U32(file, 12 + 24)),
              Inflate(expected.data_packed.data(), uint32_t(expected.data_packed.size()), expected.data_size));
    // The control stream follows the data stream directly, so its start depends on the packed size
    // of the data, not on the inflated one.
    EXPECT_EQ(Inflate(&file[88 + data_packed], control_packed, U32(file, 12 + 32)),
              Inflate(expected.control_packed.data(), uint32_t(expected.control_packed.size()), expected.control_size));

    qnImageHg2 back;
    ASSERT_EQ(back.Decode(Source(file), 11), 1);
    EXPECT_EQ(Rows(back), pixels);
    EXPECT_EQ(back.base_x, 5);
    EXPECT_EQ(back.base_y, 6);
  }
}

TEST_F(Hg2Codec, EncodeCropsToVisiblePixelsAndKeepsTheCanvas) {
  qnImageHg2 image;
  ASSERT_EQ(image.Allocate(10, 8, 4), 1);
  // The visible block covers columns 3 to 6 and rows 2 to 4, which is why a 4x3 picture at offset
  // (3, 2) is expected. The test relies on Allocate leaving alpha 0 everywhere else.
  for (uint32_t y = 2; y < 5; ++y) {
    for (uint32_t x = 3; x < 7; ++x) {
      uint8_t* p = image.PixelAddress(x, y);
      // Each pixel stores its own column and row, so a shifted crop would be noticed. Column 3 is
      // half transparent: it must still count as visible, and it makes the transparency
      // kTransparencySome.
      p[0] = uint8_t(x), p[1] = uint8_t(y), p[2] = 9, p[3] = uint8_t(x == 3 ? 128 : 255);
    }
  }
  image.PixelAddress(0, 0)[0] = 200;  // colour under alpha 0 is cleared, and cropped anyway
  std::vector<uint8_t> file = codec_test::Encoded(image, 0, 1, 2, 1);
  ASSERT_FALSE(file.empty());
  qnImageHg2 back;
  ASSERT_EQ(back.Decode(Source(file), 0), 1);
  EXPECT_EQ(back.width, 4u);
  EXPECT_EQ(back.height, 3u);
  EXPECT_EQ(back.offset_x, 3u);
  EXPECT_EQ(back.offset_y, 2u);
  EXPECT_EQ(back.canvas_width, 10);
  EXPECT_EQ(back.canvas_height, 8);
  EXPECT_EQ(back.base_x, 1);
  EXPECT_EQ(back.base_y, 2);
  EXPECT_EQ(back.transparency, uint32_t(kTransparencySome));
  // Pixel (1, 1) of the cropped picture was (1 + 3, 1 + 2) = (4, 3) before.
  EXPECT_EQ(back.PixelAddress(1, 1)[0], 4);
  EXPECT_EQ(back.PixelAddress(1, 1)[1], 3);
  EXPECT_EQ(back.PixelAddress(0, 0)[3], 128);
}

TEST_F(Hg2Codec, FullyTransparentPicturesBecomeACornerNoLargerThanThePicture) {
  struct Case {
    // The expected size is the picture's own, limited to 2 in each direction: 7x1 becomes 2x1 and
    // 1x5 becomes 1x2. The canvas still reports the full size.
    uint32_t w, h, out_w, out_h;
  } cases[] = {{6, 5, 2, 2}, {1, 1, 1, 1}, {1, 5, 1, 2}, {7, 1, 2, 1}};
  for (const Case& c : cases) {
    qnImageHg2 image;
    ASSERT_EQ(image.Allocate(c.w, c.h, 4), 1);
    std::vector<uint8_t> file = codec_test::Encoded(image, 0, 0, 0, 1);
    ASSERT_FALSE(file.empty());
    qnImageHg2 back;
    ASSERT_EQ(back.Decode(Source(file), 0), 1);
    EXPECT_EQ(back.width, c.out_w);
    EXPECT_EQ(back.height, c.out_h);
    EXPECT_EQ(back.offset_x, 0u);
    EXPECT_EQ(back.canvas_width, int32_t(c.w));
    EXPECT_EQ(back.canvas_height, int32_t(c.h));
  }
}

TEST_F(Hg2Codec, EncodeRefusesTwoBytePictures) {
  qnImageHg2 image;
  ASSERT_EQ(image.Allocate(4, 4, 2), 1);
  qnSharedBufferRef out;
  EXPECT_EQ(image.Encode(&out, 0, 0, 0, 1), 0);
  // A refused encode must leave the caller's buffer reference empty.
  EXPECT_EQ(out.data, nullptr);
}

TEST_F(Hg2Codec, HandleSavesThroughTheRegisteredWriter) {
  qnImageHandle* handle = CreateBlankImageHandle(3, 3);
  ASSERT_NE(handle, nullptr);
  std::memset(handle->GetPixels(), 0xFF, handle->image->byte_size);
  qnSharedBufferRef out;
  ASSERT_GT(handle->EncodeHg2(&out), 0u);
  // The bytes are copied out before Release gives up the buffer, since the decode below still
  // needs them.
  std::vector<uint8_t> file(out.data, out.data + out.size);
  out.Release();
  qnImageHandle::Release(handle);
  qnImageHandle decoded;
  ASSERT_NE(decoded.DecodeMemory(Source(file), 0, 0), nullptr);
  EXPECT_EQ(decoded.codec_kind, kCodecHg2);
  EXPECT_EQ(decoded.GetPixels()[0], 0xFF);
}

TEST_F(Hg2Codec, FrameInfoAndUnionReadHeadersOnly) {
  std::vector<Hg2FrameLayout> frames = {Frame(1, 20, 20, 32, 1), Frame(2, 30, 10, 32, 2), Frame(3, 5, 40, 32, 3)};
  frames[0].offset_x = 5, frames[0].offset_y = 9, frames[0].canvas_w = 100, frames[0].canvas_h = 50;
  frames[1].offset_x = 2, frames[1].offset_y = 12, frames[1].base_x = -4, frames[1].canvas_w = 80;
  frames[2].base_y = -7, frames[2].canvas_h = 90;
  std::vector<uint8_t> file = qvrauthor::WriteHg2(0x25, frames);
  // Without this length the prefix below would be built from a range past the end of the file.
  ASSERT_GT(file.size(), 1024u);
  std::vector<uint8_t> prefix(file.begin(), file.begin() + 1024);

  qnImageFrameInfo info;
  ASSERT_EQ(QueryHg2FrameInfo(&info, Source(prefix), 1), 1);
  EXPECT_EQ(info.width, 20);
  EXPECT_EQ(info.offset_x, 5);
  EXPECT_EQ(info.canvas_width, 100);
  EXPECT_EQ(info.bytes_per_pixel, 4);
  EXPECT_EQ(QueryHg2FrameInfo(&info, Source(file), 77), 0);
  qnImageHg2 image;
  // Frame 3 is the last one and its streams lie past the cut, so decoding must fail where a header
  // query on frame 1 succeeds.
  EXPECT_EQ(image.Decode(Source(prefix), 3), 0);  // the streams are not all there

  // The union takes the smallest offsets and base points and the largest sizes and canvases, each
  // on its own. Its width is the widest frame, 30, not the right edge 2 + 30 = 32 of the second
  // frame.
  ASSERT_EQ(QueryHg2UnionInfo(&info, Source(file)), 1);
  EXPECT_EQ(info.offset_x, 0);
  EXPECT_EQ(info.offset_y, 0);
  EXPECT_EQ(info.width, 30);
  EXPECT_EQ(info.height, 40);
  EXPECT_EQ(info.canvas_width, 100);
  EXPECT_EQ(info.canvas_height, 90);
  EXPECT_EQ(info.base_x, -4);
  EXPECT_EQ(info.base_y, -7);

  // No frame readable: no union (not a union of nothing).
  std::vector<uint8_t> bad = qvrauthor::WriteHg2(0x25, {Frame(1, 2, 2, 32)});
  // A depth of 16 makes the file's one frame unreadable.
  qvrauthor::PutU16(bad, 12 + 8, 16);
  EXPECT_EQ(QueryHg2UnionInfo(&info, Source(bad)), 0);
  std::vector<uint8_t> v20 = qvrauthor::WriteHg2(0x20, {Frame(1, 2, 2, 32)});
  // The frame itself is fine here, but a 0x20 file gets no union at all.
  EXPECT_EQ(QueryHg2UnionInfo(&info, Source(v20)), 0);
}

TEST_F(Hg2Codec, BrokenFilesFailCleanly) {
  using qvrauthor::HgCoderKnobs;
  const uint32_t w = 6, h = 5;  // N = 120, coded over 1,024 bytes
  struct StreamCase {
    const char* name;
    // The lengths break one rule each. 116 is a multiple of 4 just below 120, and 4220 is one just
    // above 120 + 4096 = 4216. 1025 lies between these bounds but is not divisible by 4.
    HgCoderKnobs knobs;
  } stream_cases[] = {
      {"L below N", {.length_override = 116}},
      {"L past N + 4096", {.length_override = 120 + 4100}},
      {"L not a multiple of 4", {.length_override = 1025}},
      {"run past L", {.oversized_run = true}},
      {"too few data bytes", {.drop_data_bytes = 3}},
      {"gamma with 40 zeros", {.gamma_40_zeros = true}},
      {"control stream cut", {.cut_control = 2}},
      {"stated data size too large", {.data_size_delta = 5}},
      {"stated data size too small", {.data_size_delta = -1}},
  };
  for (const StreamCase& c : stream_cases) {
    SCOPED_TRACE(c.name);
    Hg2FrameLayout f = Frame(0, w, h, 32);
    f.knobs = c.knobs;
    std::vector<uint8_t> file = qvrauthor::WriteHg2(0x25, {f});
    qnImageHg2 image;
    EXPECT_EQ(image.Decode(Source(file), 0), 0);
    EXPECT_EQ(image.pixels, nullptr);
  }

  struct FieldCase {
    const char* name;
    uint64_t at;
    uint32_t value;
    // Width of the field in bytes. Writing four bytes into a two-byte field would also change its
    // neighbour and blur which field caused the failure.
    int size;
  } field_cases[] = {
      {"bits 16", 12 + 8, 16, 2},
      {"significant bits 2", 12 + 10, 2, 2},
      {"significant bits 9", 12 + 10, 9, 2},
      {"width 65536", 12 + 0, 65536, 4},
      {"height 65536", 12 + 4, 65536, 4},
      {"width 0", 12 + 0, 0, 4},
      {"canvas -1", 12 + 44, 0xFFFFFFFF, 4},
      {"data stream past the end", 12 + 20, 0x7FFFFFF0, 4},
      {"control stream past the end", 12 + 28, 0xFFFFFFFF, 4},
      {"extension too short", 12 + 36, 36, 4},
      {"extension past the end", 12 + 36, 0xFFFFFF00, 4},
      {"next frame past the end", 12 + 64, 0x10000000, 4},
      {"version 0x21", 8, 0x21, 2},
  };
  for (const FieldCase& c : field_cases) {
    SCOPED_TRACE(c.name);
    std::vector<Hg2FrameLayout> frames = {Frame(0, w, h, 32)};
    frames[0].id = 1;  // the wanted frame (id 0) would come after the first one
    std::vector<uint8_t> file = qvrauthor::WriteHg2(0x25, {frames[0], Frame(0, w, h, 32)});
    if (c.size == 2) {
      qvrauthor::PutU16(file, c.at, c.value);
    } else {
      qvrauthor::PutU32(file, c.at, c.value);
    }
    qnImageHg2 image;
    const bool chain_field = c.at == 12 + 64;
    // The patches hit the first frame or the file header, so the first frame, id 1, is asked for.
    // The distance to the next frame matters when the walk goes on, so that case asks for id 0 in
    // the second frame.
    const uint32_t wanted = chain_field ? 0 : 1;
    EXPECT_EQ(image.Decode(Source(file), wanted), 0);
    EXPECT_EQ(image.pixels, nullptr);
  }

  // A zero distance before the wanted id ends the walk.
  std::vector<uint8_t> file = qvrauthor::WriteHg2(0x25, {Frame(1, 2, 2, 32), Frame(2, 2, 2, 32)});
  qvrauthor::PutU32(file, 12 + 64, 0);
  qnImageHg2 image;
  EXPECT_EQ(image.Decode(Source(file), 2), 0);
}

TEST_F(Hg2Codec, EveryTruncationFailsCleanly) {
  for (int16_t version : {0x10, 0x20, 0x25}) {
    // Id 0 lets the index 0 lookup find the frame in all three versions, including 0x20, where the
    // index stands for the id.
    std::vector<uint8_t> file = qvrauthor::WriteHg2(version, {Frame(0, 3, 2, 24)});
    // The lengths run from the empty file to one byte short of the whole. Both ways of finding the
    // frame must refuse each of them.
    for (size_t n = 0; n < file.size(); ++n) {
      std::vector<uint8_t> part(file.begin(), file.begin() + long(n));
      qnImageHg2 image;
      uint32_t id = 0;
      EXPECT_EQ(image.Decode(Source(part), 0), 0) << n;
      EXPECT_EQ(image.DecodeByIndex(Source(part), 0, &id), 0) << n;
    }
  }
}

}  // namespace
