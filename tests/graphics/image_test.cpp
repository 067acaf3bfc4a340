// The image model: codec choice by content, the handle's life, blank images,
// copies, canvas placement, ats records and the pixel-block limits.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "core/shared_buffer.h"
#include "graphics/image.h"
#include "graphics/image_codec_registry.h"
#include "graphics/image_handle.h"

namespace {

// A stand-in codec: "decodes" a 2 x 1 32-bit picture whose first pixel holds
// the frame id, placed at offset (1, 2) on a 4 x 4 canvas; refuses frame 99.
class FakeCodecImage : public qnImage {
 public:
  // Counts the objects now alive. TearDown expects 0, so a codec image that is never released
  // fails the test that made it.
  static int live;
  FakeCodecImage() { ++live; }
  ~FakeCodecImage() override { --live; }
  int Decode(const qnSharedBufferRef&, uint32_t frame_id) override {
    // The source bytes are ignored, so a test decides the outcome by the frame id alone. Frame 99
    // is refused before anything is allocated.
    if (frame_id == 99 || !Allocate(2, 1, 4)) return 0;
    pixels[0] = uint8_t(frame_id);
    // Bytes 3 and 7 are the alphas of the two pixels. Both must be visible so that the placement
    // test can tell picture from empty canvas.
    pixels[3] = pixels[7] = 255;
    canvas_width = canvas_height = 4;
    offset_x = 1;
    offset_y = 2;
    base_x = 3;
    return 1;
  }
  int DecodeByIndex(const qnSharedBufferRef& source, uint32_t index, uint32_t* out_frame_id) override {
    *out_frame_id = index + 40;
    // The shift by 40 keeps index and frame id apart, so a caller that mixes them up is noticed.
    // The id is stored before the decode and so is set even when that fails.
    return Decode(source, index + 40);
  }
  int Encode(qnSharedBufferRef* dest, uint32_t, int32_t, int32_t, int) override {
    // The output is always the same 7 bytes, whatever the picture, so a result of 7 shows that a
    // registered codec did the encoding.
    uint8_t* p = dest->Allocate(7);
    if (!p) return 0;
    std::memcpy(p, "encoded", 7);
    return 1;
  }
};
int FakeCodecImage::live = 0;

qnImage* CreateFake() { return new FakeCodecImage(); }
// The length is tested first, so short data is never read. The text ends at byte 9, yet 11 bytes
// are asked for, which lets the tests check a file cut to 10.
bool JpegTest(const uint8_t* d, uint32_t n) { return n >= 11 && std::memcmp(d + 6, "JFIF", 4) == 0; }
bool PsdTest(const uint8_t* d, uint32_t n) { return n >= 28 && std::memcmp(d, "8BPS", 4) == 0; }
int QueryHg3(qnImageFrameInfo* out, const qnSharedBufferRef& s, uint32_t id) {
  if (s.size < 4 || std::memcmp(s.data, "HG-3", 4) != 0) return 0;
  // The id is handed back as the width, so a test can see both that this query answered and that
  // the id reached it.
  out->width = int32_t(id);
  return 1;
}
int QueryJpeg(qnImageFrameInfo* out, const qnSharedBufferRef& s, uint32_t) {
  if (!JpegTest(s.data, s.size)) return 0;
  out->bytes_per_pixel = 3;
  return 1;
}

class ImageCodecs : public testing::Test {
 protected:
  void SetUp() override {
    // These three come without a content test of their own, yet the detection cases below expect
    // them to be found by their first bytes.
    for (auto kind : {kCodecBmp, kCodecQnf, kCodecHg2}) RegisterImageCodec(kind, {CreateFake, nullptr, nullptr});
    RegisterImageCodec(kCodecHg3, {CreateFake, nullptr, QueryHg3});
    RegisterImageCodec(kCodecJpeg, {CreateFake, JpegTest, QueryJpeg});
    RegisterImageCodec(kCodecPsd, {CreateFake, PsdTest, nullptr});
  }
  void TearDown() override {
    // The registry outlives a test, so each test must leave it empty. Some tests remove codecs
    // themselves, so removing one twice has to be harmless.
    for (int kind = 1; kind < kCodecKindCount; ++kind) UnregisterImageCodec(qnImageCodecKind(kind));
    // Handles local to a test body are destroyed before TearDown runs, so any object still counted
    // here has leaked.
    EXPECT_EQ(FakeCodecImage::live, 0);
  }
};

std::string Bmp(uint16_t bits) {
  // 30 bytes are just enough to hold the depth word at 28 and 29, low byte first. Dropping one
  // byte cuts that word in half.
  std::string s(30, '\0');
  s[0] = 'B', s[1] = 'M', s[28] = char(bits & 0xFF), s[29] = char(bits >> 8);
  return s;
}

qnImageCodecKind Detect(const std::string& s) {
  // The length goes along explicitly because the samples contain zero bytes.
  return DetectImageCodec(reinterpret_cast<const uint8_t*>(s.data()), uint32_t(s.size()));
}

TEST_F(ImageCodecs, ChoosesTheCodecByContentAndChecksLengthsFirst) {
  // Built in pieces with explicit lengths, since a plain literal would end at its first zero byte.
  // The name starts at byte 6 and the whole is 11 bytes, the shortest that JpegTest takes.
  std::string jfif = std::string("\xFF\xD8\xFF\xE0\x00\x10", 6) + "JFIF" + std::string(1, '\0');
  struct Case {
    std::string bytes;
    qnImageCodecKind want;
  };
  const Case cases[] = {
      {"HG-3", kCodecHg3},         {"HG-2xxxx", kCodecHg2},
      {"HG-", kCodecBlank},  // truncated magic
      {jfif, kCodecJpeg},          {jfif.substr(0, 10), kCodecBlank},
      {Bmp(24), kCodecBmp},        {Bmp(32), kCodecBmp},
      {Bmp(8), kCodecBlank},       {Bmp(24).substr(0, 29), kCodecBlank},  // the depth word is cut off
      {"BM", kCodecBlank},         {"8BPS" + std::string(24, '\0'), kCodecPsd},
      {"8BPS", kCodecBlank},       {std::string("QNF\0", 4), kCodecQnf},
      {"QNF", kCodecBlank},        {"QNFX", kCodecBlank},
      {"plain text", kCodecBlank}, {"", kCodecBlank},
  };
  for (const Case& c : cases) EXPECT_EQ(Detect(c.bytes), c.want) << c.bytes.size() << " bytes";
  // Order: a file that passes two tests gets the earlier one.
  std::string both = "HG-3" + std::string(26, '\0');
  EXPECT_EQ(Detect(both), kCodecHg3);
  // A null pointer must be turned away before the stated length of 10 is believed.
  EXPECT_EQ(DetectImageCodec(nullptr, 10), kCodecBlank);
}

TEST_F(ImageCodecs, AnUnregisteredCodecMatchesNothing) {
  UnregisterImageCodec(kCodecJpeg);
  // JpegTest looks only at byte 6 onwards, so these bytes would match if the codec were still
  // registered.
  std::string jfif = std::string(6, '\0') + "JFIF" + std::string(1, '\0');
  EXPECT_EQ(Detect(jfif), kCodecBlank);
  UnregisterImageCodec(kCodecHg3);
  qnImageHandle handle;
  qnSharedBufferRef src;
  src.Borrow(reinterpret_cast<uint8_t*>(const_cast<char*>("HG-3")), 4);
  EXPECT_EQ(handle.DecodeMemory(src, 0, 0), nullptr);  // the magic holds, the codec is missing
  // Blank is the answer for data of no known format, so no codec may take that place.
  EXPECT_FALSE(RegisterImageCodec(kCodecBlank, {CreateFake, nullptr, nullptr}));
}

// The reference is given the address of the string's own bytes, so the string must outlive it and
// not be resized. The non-const parameter keeps temporaries out.
qnSharedBufferRef Borrowed(std::string& s) {
  qnSharedBufferRef ref;
  ref.Borrow(reinterpret_cast<uint8_t*>(s.data()), uint32_t(s.size()));
  return ref;
}

TEST_F(ImageCodecs, DecodeMemoryFillsOrEmptiesTheHandle) {
  std::string hg2 = "HG-2....";
  qnImageHandle handle;
  qnSharedBufferRef src = Borrowed(hg2);
  uint8_t* px = handle.DecodeMemory(src, 0, 7);
  ASSERT_NE(px, nullptr);
  EXPECT_EQ(handle.codec_kind, kCodecHg2);
  EXPECT_EQ(px[0], 7);
  // A failed decode leaves the handle empty; data of no format too.
  EXPECT_EQ(handle.DecodeMemory(src, 0, 99), nullptr);
  EXPECT_EQ(handle.image, nullptr);
  std::string junk = "nothing";
  qnSharedBufferRef none = Borrowed(junk);
  // The handle is filled again first, so that the next failure is seen to empty it and not merely
  // to find it empty.
  ASSERT_NE(handle.DecodeMemory(src, 0, 1), nullptr);
  EXPECT_EQ(handle.DecodeMemory(none, 0, 1), nullptr);
  EXPECT_EQ(handle.image, nullptr);
  EXPECT_EQ(handle.codec_kind, kCodecHg2);  // unchanged by a failed choice
  qnSharedBufferRef empty;
  EXPECT_EQ(handle.DecodeMemory(empty, 0, 1), nullptr);
  // By index: the frame id is reported; no placement.
  uint32_t id = 0;
  ASSERT_NE(handle.DecodeMemoryByIndex(src, 2, &id), nullptr);
  EXPECT_EQ(id, 42u);
  // The width is that of the picture, 2, and not of its canvas, 4, which shows that nothing was
  // placed.
  EXPECT_EQ(handle.image->width, 2u);
}

TEST_F(ImageCodecs, PlacedDecodeComesBackOnItsCanvas) {
  std::string qnf("QNF\0", 4);
  qnSharedBufferRef src = Borrowed(qnf);
  qnImageHandle handle;
  // With 1 the 2 x 1 picture is laid on its 4 x 4 canvas at (1, 2), so only pixels (1, 2) and (2,
  // 2) are visible. The result fills the canvas, so its offset goes back to 0.
  ASSERT_NE(handle.DecodeMemory(src, 1, 5), nullptr);
  const qnImage& im = *handle.image;
  ASSERT_EQ(im.width, 4u);
  ASSERT_EQ(im.height, 4u);
  EXPECT_EQ(im.offset_x, 0u);
  EXPECT_EQ(im.canvas_width, 4);
  EXPECT_EQ(im.base_x, 0);  // placement data is not carried over
  for (uint32_t y = 0; y < 4; ++y) {
    for (uint32_t x = 0; x < 4; ++x) {
      bool picture = y == 2 && (x == 1 || x == 2);
      EXPECT_EQ(im.PixelAddress(x, y)[3], picture ? 255 : 0) << x << "," << y;
    }
  }
  EXPECT_EQ(im.PixelAddress(1, 2)[0], 5);
}

TEST_F(ImageCodecs, FrameQueryAsksHg3ThenHg2ThenJpeg) {
  qnImageFrameInfo info;
  std::string hg3 = "HG-3";
  qnSharedBufferRef a = Borrowed(hg3);
  ASSERT_EQ(QueryImageFrameInfo(&info, a, 12), 1);
  // QueryHg3 returns the frame id as the width, so 12 shows that it answered.
  EXPECT_EQ(info.width, 12);
  std::string jfif = std::string(6, '\0') + "JFIF" + std::string(1, '\0');
  qnSharedBufferRef b = Borrowed(jfif);
  ASSERT_EQ(QueryImageFrameInfo(&info, b, 0), 1);
  EXPECT_EQ(info.bytes_per_pixel, 3);
  std::string bmp = Bmp(24);
  qnSharedBufferRef c = Borrowed(bmp);
  // The data is a proper BMP by its first bytes and its codec is registered, but without a frame
  // query, so there is no answer.
  EXPECT_EQ(QueryImageFrameInfo(&info, c, 0), 0);
}

TEST_F(ImageCodecs, EncodeHg2WorksOnADeepCopy) {
  qnImageHandle handle;
  ASSERT_NE(handle.CreateBlank(3, 3, 4), nullptr);
  qnSharedBufferRef out;
  EXPECT_EQ(handle.EncodeHg2(&out), 7u);
  out.Release();
  qnImageHandle empty;
  EXPECT_EQ(empty.EncodeHg2(&out), 0u);
}

TEST(ImageHandle, CountsUsesAndImageReferences) {
  qnImageHandle* handle = qnImageHandle::New();
  ASSERT_NE(handle->CreateBlank(4, 4, 4), nullptr);
  qnImage* image = handle->image;
  image->AddRef();  // a second holder of the image
  // A new handle starts with one use, so this makes two, and the first Release below must only
  // count down.
  handle->AddRef();
  qnImageHandle::Release(handle);
  EXPECT_EQ(handle->use_count, 1);
  qnImageHandle::Release(handle);  // the handle goes, the image stays with its other holder
  EXPECT_EQ(image->ref_count, 1);
  EXPECT_NE(image->pixels, nullptr);
  // The test holds the last reference by now, so it has to give it back or the image would leak.
  image->Release();
  qnImageHandle::ReleaseIfSet(nullptr);
}

TEST(ImageHandle, CreateBlankKeepsOnlyAnImageOfTheSameSizeAndDepth) {
  qnImageHandle handle;
  uint8_t* px = handle.CreateBlank(4, 3, 4);
  ASSERT_NE(px, nullptr);
  EXPECT_EQ(handle.GetStride(), 16u);
  // A mark in the pixels, to tell a kept block from a new or cleared one.
  px[5] = 42;
  EXPECT_EQ(handle.CreateBlank(4, 3, 4), px);
  EXPECT_EQ(px[5], 42);  // not cleared
  // Same size, other depth: a new block with that depth's stride.
  uint8_t* px3 = handle.CreateBlank(4, 3, 3);
  ASSERT_NE(px3, nullptr);
  EXPECT_EQ(handle.GetBytesPerPixel(), 3u);
  EXPECT_EQ(handle.GetStride(), 12u);
  // 12 bytes by 3 rows. Both output pointers may be null when only the size in bytes is wanted.
  EXPECT_EQ(handle.GetSize(nullptr, nullptr), 36u);
  EXPECT_EQ(px3[5], 0);
  uint32_t w = 0, h = 0;
  handle.GetSize(&w, &h);
  EXPECT_EQ(w, 4u);
  EXPECT_EQ(h, 3u);
  // Sizes past the limits are refused and leave the handle empty.
  EXPECT_EQ(handle.CreateBlank(0x10000, 0x10000, 4), nullptr);
  EXPECT_EQ(handle.GetPixels(), nullptr);
  EXPECT_EQ(handle.GetSize(&w, &h), 0u);
}

TEST(ImageHandle, PixelAddressOnlyInsideThePicture) {
  qnImageHandle handle;
  uint8_t* px = handle.CreateBlank(5, 4, 3);
  ASSERT_NE(px, nullptr);
  EXPECT_EQ(handle.GetPixelAddress(0, 0), px);
  // Five 24-bit pixels take 15 bytes, padded to 16, so rows are 16 apart and not 15.
  EXPECT_EQ(handle.GetPixelAddress(4, 3), px + 3 * 16 + 4 * 3);
  // Each point is one step past a different side. (5, 0) would still land in the row's padding
  // byte, so the check must go by width and not by stride.
  for (auto [x, y] : {std::pair{5, 0}, std::pair{0, 4}, std::pair{-1, 0}, std::pair{0, -1}}) {
    EXPECT_EQ(handle.GetPixelAddress(x, y), nullptr) << x << "," << y;
  }
  qnImageHandle empty;
  EXPECT_EQ(empty.GetPixelAddress(0, 0), nullptr);
}

TEST(ImageHandle, CopiesCarryPixelsAndAts) {
  qnImageHandle a, b, c;
  ASSERT_NE(a.CreateBlank(6, 5, 4), nullptr);
  for (uint32_t i = 0; i < a.image->byte_size; ++i) a.image->pixels[i] = uint8_t(i);
  a.image->SetAtsRecord(7, {{1, 2, 3, 4, 5}});
  a.image->cptype = 3;
  ASSERT_NE(b.CopyFrom(a), nullptr);
  EXPECT_EQ(0, std::memcmp(a.image->pixels, b.image->pixels, a.image->byte_size));
  // The bytes are equal but the blocks differ, so a change to one picture does not reach the
  // other.
  EXPECT_NE(a.image->pixels, b.image->pixels);
  qnAtsRecord rec;
  EXPECT_EQ(b.image->GetAtsRecord(7, &rec), 20);
  EXPECT_EQ(rec.v[4], 5);
  EXPECT_EQ(b.image->cptype, 3u);
  qnImageHandle empty;
  EXPECT_EQ(c.CopyFrom(empty), nullptr);
  // A region: clipped to what remains; x equal to the width gives width 0.
  ASSERT_NE(c.CopyRegionFrom(a, 4, 3, 10, 10), nullptr);
  EXPECT_EQ(c.image->width, 2u);
  EXPECT_EQ(c.image->height, 2u);
  EXPECT_EQ(c.image->PixelAddress(0, 0)[0], a.image->PixelAddress(4, 3)[0]);
  EXPECT_EQ(c.image->canvas_width, 2);
  // Starting exactly at the right edge is allowed and gives an empty picture with a non-null
  // result. One step further, or a negative start, is refused.
  EXPECT_NE(c.CopyRegionFrom(a, 6, 0, 3, 3), nullptr);
  EXPECT_EQ(c.image->width, 0u);
  EXPECT_EQ(c.CopyRegionFrom(a, 7, 0, 3, 3), nullptr);
  EXPECT_EQ(c.CopyRegionFrom(a, -1, 0, 3, 3), nullptr);
}

TEST(Image, AtsRecords) {
  qnImage image;
  qnAtsRecord out{{9, 9, 9, 9, 9}};
  EXPECT_EQ(image.GetAtsRecord(1, &out), 0);
  image.SetAtsRecord(1, {{10, 20, 0, 0, 0}});
  image.SetAtsRecord(1, {{11, 21, 0, 0, 0}});  // replaces
  EXPECT_EQ(image.GetAtsRecord(2, &out), 0);
  EXPECT_EQ(out.v[0], 9);  // nothing written for a missing id
  // A null output only asks whether the record exists; the result is still its size in bytes, and
  // 0 means missing.
  EXPECT_EQ(image.GetAtsRecord(1, nullptr), 20);
  EXPECT_EQ(image.GetAtsRecord(1, &out), 20);
  EXPECT_EQ(out.v[1], 21);
  EXPECT_EQ(image.AtsCount(), 1u);
  image.FreeAtsMap();
  EXPECT_EQ(image.GetAtsRecord(1, &out), 0);
}

TEST(Image, SharePixelsOfSharesTheBlock) {
  qnImage a, b;
  ASSERT_EQ(a.Allocate(3, 3, 4), 1);
  a.offset_x = 5;
  EXPECT_EQ(b.SharePixelsOf(a), 1);
  EXPECT_EQ(b.pixels, a.pixels);
  // Both images hold the same block, so it counts two users. It stays valid until both have let
  // go, as the last check shows by coming back to 1.
  EXPECT_EQ(qn::SharedBufferUseCount(a.pixels), 2);
  EXPECT_EQ(b.canvas_width, 3);  // 0 read as the size
  EXPECT_EQ(b.offset_x, 5u);
  qnImage empty;
  EXPECT_EQ(b.SharePixelsOf(empty), 0);
  b.ReleasePixels();
  EXPECT_EQ(qn::SharedBufferUseCount(a.pixels), 1);
}

TEST(Image, AllocateRefusesSizesThatWouldWrap) {
  qnImage image;
  // 65536 x 65536 x 4 wraps a 32-bit product to 0.
  EXPECT_EQ(image.Allocate(65536, 65536, 4), 0);
  // 16384 * 16384 * 4 is 2^30, which fits in 32 bits, so it is the block limit that refuses it and
  // not the wrap check.
  EXPECT_EQ(image.Allocate(16384, 16384, 4), 0);  // 1 GiB, past the block limit
  EXPECT_EQ(image.Allocate(16, 16, 5), 0);
  EXPECT_EQ(image.pixels, nullptr);
  ASSERT_EQ(image.Allocate(5, 2, 3), 1);
  // 5 * 3 = 15 is padded to 16, and two such rows make 32 bytes. All of them must start at 0, the
  // padding too.
  EXPECT_EQ(image.stride, 16u);
  EXPECT_EQ(image.byte_size, 32u);
  EXPECT_TRUE(RectsEqual(image.valid_rect, qnRect{0, 0, 5, 2}));
  for (uint32_t i = 0; i < 32; ++i) EXPECT_EQ(image.pixels[i], 0);
}

TEST(Image, ExpandToCanvasLeavesFittingPicturesAlone) {
  qnImageHandle handle;
  ASSERT_NE(handle.CreateBlank(3, 2, 4), nullptr);
  qnImage* before = handle.image;
  EXPECT_EQ(handle.ExpandToCanvas(), 1);  // canvas 0 x 0
  handle.image->canvas_width = 3;
  handle.image->canvas_height = 2;
  EXPECT_EQ(handle.ExpandToCanvas(), 1);
  // The same object is still in place, so a picture that already fills its canvas is not rebuilt.
  EXPECT_EQ(handle.image, before);
  // An offset past the canvas gives an empty canvas, not a fault.
  handle.image->canvas_width = 8;
  // Read as signed this is -16, and a picture 3 wide there still ends left of the canvas, so no
  // pixel lands on it in either reading.
  handle.image->offset_x = 0xFFFFFFF0u;
  EXPECT_EQ(handle.ExpandToCanvas(), 1);
  EXPECT_EQ(handle.image->width, 8u);
}

TEST(Image, TransparencyIsScannedOnceAndCached) {
  qnImage image;
  ASSERT_EQ(image.Allocate(4, 4, 4), 1);
  image.FillRect(0, 0, 4, 4, 0xFF000000);
  EXPECT_EQ(image.HasTransparency(), 0);
  EXPECT_EQ(image.transparency, uint32_t(kTransparencyNone));
  // Alpha 0 with white colour: a stale answer of no transparency would fail the next check, and
  // the colour left in the clear pixel gives ClearTransparentRgb something to remove.
  image.FillRect(3, 3, 1, 1, 0x00FFFFFF);  // the fill forgets the cached answer
  EXPECT_EQ(image.HasTransparency(), 1);
  image.ClearTransparentRgb();
  EXPECT_EQ(image.PixelAddress(3, 3)[0], 0);
  qnImage rgb;
  ASSERT_EQ(rgb.Allocate(2, 2, 3), 1);
  EXPECT_EQ(rgb.HasTransparency(), 0);
}

TEST(Image, ValidAndCanvasRectangles) {
  qnImage image;
  ASSERT_EQ(image.Allocate(10, 10, 4), 1);
  // The rectangle is cut to the 10 x 10 picture: left -5 becomes 0 and bottom 20 becomes 10.
  image.SetValidRect({-5, 2, 4, 20});
  EXPECT_TRUE(RectsEqual(image.valid_rect, qnRect{0, 2, 4, 10}));
  image.SetValidRect({20, 20, 30, 30});  // outside: unchanged
  EXPECT_TRUE(RectsEqual(image.valid_rect, qnRect{0, 2, 4, 10}));
  image.offset_x = 100;
  image.offset_y = 50;
  qnRect out;
  // The offset is taken off first, giving (-5, 5, 5, 150), and then the picture's edges cut it to
  // (0, 5, 5, 10). Right is 5 although the valid rectangle ends at 4, so the cut goes by the
  // picture's size.
  ASSERT_EQ(qnImage::ClipCanvasRect({95, 55, 105, 200}, image, &out), 1);
  EXPECT_TRUE(RectsEqual(out, qnRect{0, 5, 5, 10}));
  // This rectangle ends at (100, 50), just where the picture begins. Far sides are outside, so
  // touching corners share no pixel.
  EXPECT_EQ(qnImage::ClipCanvasRect({0, 0, 100, 50}, image, &out), 0);
}

}  // namespace
