// Layered pictures: how a parts names its parts, and the composition of the
// parts aligned on their base points, measured from the cache or from the
// first bytes of each file.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "authoring/archive_writer.h"
#include "graphics/image_cache.h"
#include "graphics/image_handle.h"
#include "graphics/layered_image.h"
#include "graphics/layered_image_name.h"
#include "tests/graphics/image_cache_fixture.h"

namespace {

using cache_test::GameFolderTest;
using cache_test::Hg3Picture;
using cache_test::PixelAt;
using cache_test::Placement;

constexpr uint32_t kRed = 0xFFFF0000, kBlue = 0xFF0000FF;

// The part names of a parts, "-" for an empty position; "(none)" when the parts is refused.
std::string PartNames(const char* name_text) {
  qnLayeredImageParts parts;
  if (!ParseLayeredImageName(name_text, &parts)) return "(none)";
  std::string out;
  for (size_t i = 0; i < parts.codes.size(); ++i) {
    std::string name;
    out += (i ? " " : "") + (LayeredPartName(parts, i, &name) ? name : std::string("-"));
  }
  return out;
}

TEST(LayeredImageNames, PartsAreNamedByPositionAndCode) {
  struct Case {
    const char* parts;
    const char* names;
  } cases[] = {
      {"face,1,0,a.hg3", "face_1.hg3 - face_00a.hg3"},
      {"base,0,0,c.hg3", "- - base_00c.hg3"},
      {"face,,1,,,b.hg3", "face_1.hg3 face_0b.hg3"},              // runs of commas are one separator
      {",face,1.hg3", "face_1.hg3"},                              // so are leading ones
      {"face,xyz,Q9.hg3", "face_x.hg3 face_0Q.hg3"},              // only the first character counts
      {"face,\x82\xa0z,1.hg3", "face_\x82\xa0.hg3 face_01.hg3"},  // a double-byte code keeps both bytes
      {"image.int/face,1.hg3", "image.int/face_1.hg3"},
      {"dir.v2\\face,1", "dir.v2\\face_1"},  // the dot of a folder is no extension
      {"face.hg3", ""},
      {"", "(none)"},
      {",,,.hg3", "(none)"},
  };
  for (const Case& c : cases) EXPECT_EQ(PartNames(c.parts), c.names) << c.parts;
}

TEST(LayeredImageNames, ExtensionIsFoundWithDoubleByteCharactersSteppedOver) {
  // 0x83 0x5C is one character whose trail byte is a backslash: the whole
  // text is one path part, so its last dot starts the extension.
  qnLayeredImageParts parts;
  ASSERT_EQ(ParseLayeredImageName("a.b\x83\x5c,1", &parts), 1);
  EXPECT_EQ(parts.base, "a");
  EXPECT_EQ(parts.extension, "b\x83\x5c,1");
  EXPECT_TRUE(parts.codes.empty());
}

TEST(LayeredImageNames, CodesAndNameLengthsAreBounded) {
  std::string many = "p";
  for (int i = 0; i < 70; ++i) many += ",1";
  qnLayeredImageParts parts;
  ASSERT_EQ(ParseLayeredImageName((many + ".hg3").c_str(), &parts), 1);
  EXPECT_EQ(parts.codes.size(), kLayeredImageMaxCodes);

  // base (250) + "_" + zeros + code + ".hg3": 259 bytes fit, 260 do not.
  std::string name;
  ASSERT_EQ(ParseLayeredImageName((std::string(250, 'b') + ",1,0,0,0,1.hg3").c_str(), &parts), 1);
  EXPECT_EQ(LayeredPartName(parts, 0, &name), 1);
  ASSERT_EQ(ParseLayeredImageName((std::string(250, 'b') + ",0,0,0,0,0,0,0,0,0,1.hg3").c_str(), &parts), 1);
  EXPECT_EQ(LayeredPartName(parts, 3, &name), 0) << "code 0";
  ASSERT_EQ(ParseLayeredImageName((std::string(250, 'b') + ",0,0,0,1,1.hg3").c_str(), &parts), 1);
  ASSERT_EQ(LayeredPartName(parts, 3, &name), 1);
  EXPECT_EQ(name.size(), 259u);
  EXPECT_EQ(LayeredPartName(parts, 4, &name), 0) << "260 bytes";
  EXPECT_EQ(LayeredPartName(parts, 5, &name), 0) << "past the codes";
}

// Runs each composition test without a cache (every part measured from its
// file's first bytes) and with one, where the second load measures from it.
class LayeredImageTest : public GameFolderTest, public testing::WithParamInterface<uint64_t> {
 protected:
  qnImageHandle* Load(const char* parts) {
    qnImageHandle* first = LoadLayeredImage(cache_, parts);
    if (!first || !cache_.Enabled()) return first;
    qnImageHandle* again = LoadLayeredImage(cache_, parts);
    EXPECT_NE(again, nullptr);
    if (again) {
      EXPECT_EQ(again->image->width, first->image->width);
      EXPECT_EQ(again->image->height, first->image->height);
      EXPECT_EQ(0, std::memcmp(again->image->pixels, first->image->pixels, first->image->byte_size))
          << "measured from the cache as from the files";
      qnImageHandle::Release(again);
    }
    return first;
  }
  qnImageCache cache_{GetParam()};
};

TEST_P(LayeredImageTest, PartsFromAnArchiveAreBlendedInPositionOrder) {
  // The body is large and noisy enough that its file is longer than the
  // bytes the measuring pass reads.
  const std::string body = Hg3Picture(40, 30, kRed, {0, 0, 64, 48, 20, 25}, true);
  ASSERT_GT(body.size(), 1024u);
  qvrauthor::ArchiveWriter archive;
  archive.Add("FACE_1.HG3", body);
  archive.Add("FACE_00A.HG3", Hg3Picture(4, 3, kBlue, {10, 12, 64, 48, 20, 25}));
  archive.WriteTo(dir_.Join("image.int"));
  ASSERT_EQ(manager_.Mount("image.int", "hg3", nullptr, nullptr), 0);

  qnImageHandle* out = Load("image.int/face,1,0,a.hg3");
  ASSERT_NE(out, nullptr);
  const qnImage& im = *out->image;
  EXPECT_EQ(im.bpp, 4u);
  EXPECT_EQ(im.width, 40u);
  EXPECT_EQ(im.height, 30u);
  EXPECT_EQ(im.canvas_width, 64);
  EXPECT_EQ(im.canvas_height, 48);
  EXPECT_EQ(im.base_x, 20);
  EXPECT_EQ(im.base_y, 25);
  EXPECT_EQ(PixelAt(im, 10, 12), kBlue);
  EXPECT_EQ(PixelAt(im, 13, 14), kBlue);
  EXPECT_EQ(PixelAt(im, 14, 14) & 0xFFFF0000u, kRed) << "blue noise aside";
  EXPECT_EQ(PixelAt(im, 9, 12) & 0xFFFF0000u, kRed);
  qnImageHandle::Release(out);
}

TEST_P(LayeredImageTest, DifferingBasePointsAreAlignedWithNothingCropped) {
  // The face's base point lies 3 pixels up and left of the body's, so it is
  // drawn 3 pixels down and right: past the body's edge.
  const int32_t ats[5] = {1, 1, 5, 6, 7};
  dir_.WriteFile("b_1.hg3", Hg3Picture(4, 4, kRed, {0, 0, 4, 4, 0, 0}));
  dir_.WriteFile("b_0a.hg3", Hg3Picture(2, 2, kBlue, {0, 0, 2, 2, -3, -3}, false, {qvrauthor::Hg3Ats("7", ats)}));
  qnImageHandle* out = Load("b,1,a.hg3");
  ASSERT_NE(out, nullptr);
  const qnImage& im = *out->image;
  ASSERT_EQ(im.width, 5u);
  ASSERT_EQ(im.height, 5u);
  EXPECT_EQ(PixelAt(im, 0, 0), kRed);
  EXPECT_EQ(PixelAt(im, 3, 3), kBlue);
  EXPECT_EQ(PixelAt(im, 4, 4), kBlue);
  EXPECT_EQ(PixelAt(im, 4, 0), 0u) << "outside every part";
  qnAtsRecord rec;
  ASSERT_EQ(im.GetAtsRecord(7, &rec), 20);
  EXPECT_EQ(rec.v[0], 4) << "the point moved with its part";
  EXPECT_EQ(rec.v[1], 4);
  EXPECT_EQ(rec.v[2], 5);
  qnImageHandle::Release(out);
}

TEST_P(LayeredImageTest, APartAlignedPastTheCanvasOriginMovesTheOrigin) {
  dir_.WriteFile("b_1.hg3", Hg3Picture(4, 4, kRed, {0, 0, 4, 4, 0, 0}));
  dir_.WriteFile("b_0a.hg3", Hg3Picture(2, 2, kBlue, {0, 0, 2, 2, 3, 3}));
  qnImageHandle* out = Load("b,1,a.hg3");
  ASSERT_NE(out, nullptr);
  const qnImage& im = *out->image;
  ASSERT_EQ(im.width, 7u);
  ASSERT_EQ(im.height, 7u);
  EXPECT_EQ(im.offset_x, 0u);
  EXPECT_EQ(im.offset_y, 0u);
  EXPECT_EQ(im.base_x, 3) << "the base point stays on the same pixel of the body";
  EXPECT_EQ(im.canvas_width, 7);
  EXPECT_EQ(PixelAt(im, 0, 0), kBlue);
  EXPECT_EQ(PixelAt(im, 1, 1), kBlue);
  EXPECT_EQ(PixelAt(im, 2, 2), 0u);
  EXPECT_EQ(PixelAt(im, 3, 3), kRed);
  EXPECT_EQ(PixelAt(im, 6, 6), kRed);
  qnImageHandle::Release(out);
}

TEST_P(LayeredImageTest, MissingPartsAreSkippedAndNoPartAtAllGivesNull) {
  dir_.WriteFile("b_01.hg3", Hg3Picture(2, 3, kBlue, {5, 6, 10, 10, 1, 1}));
  dir_.WriteFile("junk_1.hg3", "no picture");
  qnImageHandle* out = Load("b,x,1,y.hg3");
  ASSERT_NE(out, nullptr);
  EXPECT_EQ(out->image->width, 2u);
  EXPECT_EQ(out->image->offset_x, 5u);
  EXPECT_EQ(out->image->offset_y, 6u);
  EXPECT_EQ(PixelAt(*out->image, 1, 2), kBlue);
  qnImageHandle::Release(out);
  for (const char* parts : {"b,x,0,y.hg3", "b,0,0.hg3", "junk,1.hg3", ",,,", ""}) {
    EXPECT_EQ(LoadLayeredImage(cache_, parts), nullptr) << parts;
  }
}

TEST_P(LayeredImageTest, ANameWithoutCodesIsOnePlainFile) {
  dir_.WriteFile("plain.hg3", Hg3Picture(3, 2, kRed, {1, 1, 9, 9, 4, 4}));
  qnImageHandle* out = LoadLayeredImage(cache_, "plain.hg3");
  ASSERT_NE(out, nullptr);
  EXPECT_EQ(out->image->width, 3u);
  EXPECT_EQ(out->image->offset_x, 1u) << "loaded as it is, not composed";
  EXPECT_EQ(out->image->canvas_width, 9);
  qnImageHandle::Release(out);
}

INSTANTIATE_TEST_SUITE_P(CacheOffAndOn, LayeredImageTest, testing::Values(0u, 1048576u));

}  // namespace
