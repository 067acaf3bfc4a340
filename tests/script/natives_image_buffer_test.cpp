// Image-buffer natives on a real screen: pictures loaded and composed from
// several names, blank pictures and copies, blending with canvas offsets cut
// at both ends, clipped copies, queries, colour operations, fills, drawing to and clearing
// the screen's tiles, and release by id (early, or all with the task).
#include <gtest/gtest.h>

#include <climits>

#include "core/handle_table.h"
#include "graphics/image_handle.h"
#include "tests/script/screen_script_fixture.h"

namespace {

using cache_test::Hg3Picture;
using cache_test::PixelAt;

constexpr uint32_t kRed = 0xFFFF0000u, kGreen = 0xFF00FF00u, kBlue = 0xFF0000FFu, kBlack = 0xFF000000u;

class ImageBufferNatives : public scripttest::ScreenScriptTest {
 protected:
  void SetUp() override {
    ScreenScriptTest::SetUp();
    // A 4 x 4 red background, and a 2 x 2 green part at (1, 1) of a 4 x 4 canvas.
    dir_.WriteFile("bg.hg3", Hg3Picture(4, 4, kRed));
    dir_.WriteFile("part.hg3", Hg3Picture(2, 2, kGreen, {.offset_x = 1, .offset_y = 1, .canvas_w = 4, .canvas_h = 4}));
  }
  uint32_t Text(const char* text) {
    vm().WriteText(1024, text);
    return 1024;
  }
  uint32_t Load(const char* names) { return Call(111, {Text(names)}).result; }
  qnImage* Picture(uint32_t id) {
    qnImageHandle* h = qn::HandleTable::Global().Get<qnImageHandle>(id, qn::HandleType::kImage);
    return h ? h->image : nullptr;
  }
  size_t Held() { return tree->Script(host)->held_image_count(); }
};

TEST_F(ImageBufferNatives, LoadComposesTheNamesInOrderAndSkipsMissingOnes) {
  const uint32_t bg = Load("bg");
  ASSERT_NE(bg, 0u);
  EXPECT_EQ(PixelAt(*Picture(bg), 1, 1), kRed);

  for (const char* names : {"bg part", "  bg missing\tpart ", "bg part missing"}) {
    const uint32_t id = Load(names);
    ASSERT_NE(id, 0u) << names;
    const qnImage& im = *Picture(id);
    EXPECT_EQ(im.bpp, 4u);
    EXPECT_EQ(PixelAt(im, 0, 0), kRed) << names;
    EXPECT_EQ(PixelAt(im, 1, 1), kGreen) << names;
    EXPECT_EQ(PixelAt(im, 2, 2), kGreen) << names;
    EXPECT_EQ(PixelAt(im, 3, 3), kRed) << names;
  }
  EXPECT_EQ(Held(), 4u);
  // Without a first picture there is nothing to draw on.
  EXPECT_EQ(Load("missing bg"), 0u);
  EXPECT_EQ(Load(""), 0u);
  EXPECT_EQ(Held(), 4u);
}

TEST_F(ImageBufferNatives, BlendPlacesTheSourceCanvasPointAndCutsBothEnds) {
  const uint32_t part = Load("part");
  const uint32_t dest = Call(112, {6, 5}).result;
  ASSERT_NE(part, 0u);
  ASSERT_NE(dest, 0u);
  Call(117, {dest, 0, 0, 6, 5, kBlack});
  // Canvas point (1, 1) of the part (its first pixel) lands on (4, 3): the
  // second column is cut at the right edge of the 6-pixel destination.
  Call(115, {dest, 3, 2, 4, 4, part, 0, 0, 4, 4});
  const qnImage& im = *Picture(dest);
  EXPECT_EQ(PixelAt(im, 4, 3), kGreen);
  EXPECT_EQ(PixelAt(im, 5, 4), kGreen);
  EXPECT_EQ(PixelAt(im, 3, 3), kBlack);
  EXPECT_EQ(PixelAt(im, 4, 2), kBlack);
  // Far-away and extreme places draw nothing and touch nothing else.
  const uint32_t before = PixelAt(im, 0, 0);
  for (int32_t at : {INT32_MIN, INT32_MAX, -3, 100})
    Call(115, {dest, uint32_t(at), uint32_t(at), 4, 4, part, 0, 0, uint32_t(INT32_MAX), uint32_t(INT32_MAX)});
  Call(115, {dest, 0, 0, 4, 4, part, uint32_t(INT32_MIN), uint32_t(INT32_MIN), uint32_t(INT32_MAX), 8});
  EXPECT_EQ(PixelAt(im, 0, 0), before);
  // No source, a stale one, or a destination that is not a picture: nothing.
  Call(115, {dest, 0, 0, 4, 4, 0, 0, 0, 4, 4});
  Call(115, {12345, 0, 0, 4, 4, part, 0, 0, 4, 4});
  EXPECT_EQ(PixelAt(im, 1, 1), kBlack);
}

TEST_F(ImageBufferNatives, CopiesAreIndependentAndColourScalingReachesAlpha) {
  const uint32_t bg = Load("bg");
  const uint32_t copy = Call(118, {bg}).result;
  ASSERT_NE(copy, 0u);
  ASSERT_NE(copy, bg);
  Call(369, {copy, 0x80FFFFFFu});
  EXPECT_EQ(PixelAt(*Picture(copy), 0, 0), 0x80FF0000u);
  EXPECT_EQ(PixelAt(*Picture(bg), 0, 0), kRed);
  Call(117, {bg, 1, 1, 2, 1, kBlue});
  EXPECT_EQ(PixelAt(*Picture(bg), 1, 1), kBlue);
  EXPECT_EQ(PixelAt(*Picture(bg), 2, 1), kBlue);
  EXPECT_EQ(PixelAt(*Picture(bg), 1, 2), kRed);
  EXPECT_EQ(Call(118, {0}).result, 0u);
  // A blank picture past the picture limits is refused, not cut.
  EXPECT_EQ(Call(112, {0xFFFFFFFFu, 2}).result, 0u);
  EXPECT_EQ(Call(112, {20000, 20000}).result, 0u);
}

TEST_F(ImageBufferNatives, DrawingWithoutADestinationGoesToTheScreenTiles) {
  const uint32_t bg = Load("bg");
  tiles().ClearDirtyFlags();
  // Canvas (0, 0, 4, 4) of the picture to (300, 10): tile 1 only.
  Call(115, {0, 300, 10, 4, 4, bg, 0, 0, 4, 4});
  EXPECT_FALSE(tiles().IsTileDirty(0));
  EXPECT_TRUE(tiles().IsTileDirty(1));
  tiles().ClearDirtyFlags();
  Call(117, {0, 10, 300, 4, 4, 0});
  EXPECT_TRUE(tiles().IsTileDirty(3));
  EXPECT_FALSE(tiles().IsTileDirty(1));
}

TEST_F(ImageBufferNatives, ReleaseRetiresTheIdAndTheTaskReleasesTheRest) {
  qn::HandleTable& handles = qn::HandleTable::Global();
  const uint32_t live = handles.Count();
  const uint32_t a = Load("bg"), b = Call(112, {8, 8}).result;
  EXPECT_EQ(handles.Count(), live + 2);
  Call(114, {a});
  EXPECT_EQ(Picture(a), nullptr);
  EXPECT_EQ(Held(), 1u);
  // A second release of the same id, and of 0, do nothing.
  Call(114, {a});
  Call(114, {0});
  EXPECT_EQ(handles.Count(), live + 1);
  ASSERT_NE(Picture(b), nullptr);
  tree.reset();
  EXPECT_EQ(handles.Count(), live);
}

TEST_F(ImageBufferNatives, CopyRectDoesNotBlendAndStaysInsideBothPictures) {
  const uint32_t bg = Load("bg"), part = Load("part");
  Call(369, {part, 0x80FFFFFFu});  // half-transparent green
  // 1:1 copy: the pixels arrive as they are, alpha too.
  Call(116, {bg, 0, 0, 2, 2, part, 0, 0, 2, 2});
  EXPECT_EQ(PixelAt(*Picture(bg), 0, 0), 0x8000FF00u);
  EXPECT_EQ(PixelAt(*Picture(bg), 2, 2), kRed);
  // Rectangles hanging over every edge, and far outside, write only inside.
  const uint32_t fresh = Load("bg");
  struct Case {
    int32_t x, y, w, h, sx, sy, sw, sh;
  };
  const Case cases[] = {
      {-1, -1, 2, 2, 0, 0, 2, 2},          {3, 3, 2, 2, 0, 0, 2, 2}, {INT_MAX - 1, 0, 2, 2, 0, 0, 2, 2},
      {0, 0, 2, 2, -1, -1, 2, 2},          {0, 0, 8, 8, 0, 0, 2, 2}, {-3, -3, 8, 8, 0, 0, 2, 2},
      {INT_MIN, INT_MIN, 2, 2, 0, 0, 2, 2}};
  for (const Case& c : cases)
    Call(116, {fresh, uint32_t(c.x), uint32_t(c.y), uint32_t(c.w), uint32_t(c.h), part, uint32_t(c.sx), uint32_t(c.sy),
               uint32_t(c.sw), uint32_t(c.sh)});
  EXPECT_EQ(PixelAt(*Picture(fresh), 3, 3), 0x8000FF00u);  // the (3, 3) case's one pixel
  EXPECT_EQ(Picture(fresh)->width, 4u);
  // Either picture missing: nothing.
  const uint32_t other = Load("bg");
  Call(116, {other, 0, 0, 2, 2, 0, 0, 0, 2, 2});
  Call(116, {0, 0, 0, 2, 2, part, 0, 0, 2, 2});
  EXPECT_EQ(PixelAt(*Picture(other), 0, 0), kRed);
}

TEST_F(ImageBufferNatives, QueriesReportSizesOffsetsBasePointAndAlpha) {
  const uint32_t bg = Load("bg"), part = Load("part");
  auto pair = [&](uint32_t native, uint32_t id) {
    vm().WriteRange(64, "\x11\x11\x11\x11\x22\x22\x22\x22", 8);
    Call(native, {id, 64, 68});
    int32_t v[2];
    vm().ReadRange(64, v, sizeof v);
    return std::pair{v[0], v[1]};
  };
  EXPECT_EQ(pair(119, part), std::pair(2, 2));
  EXPECT_EQ(pair(362, part), std::pair(4, 4));
  EXPECT_EQ(pair(362, bg), std::pair(4, 4));  // no canvas: the pixel size
  EXPECT_EQ(pair(363, part), std::pair(1, 1));
  EXPECT_EQ(Call(373, {part, 2, 0}).result, 1u);
  EXPECT_EQ(pair(363, part), std::pair(2, 0));
  EXPECT_EQ(Call(374, {part, uint32_t(-5), 9}).result, 1u);
  EXPECT_EQ(pair(371, part), std::pair(-5, 9));
  EXPECT_EQ(Call(371, {part, 64, 68}).result, 1u);

  // Alpha at canvas points: the offset (2, 0) moves the pixels.
  Call(369, {part, 0x40FFFFFFu});
  const std::pair<int32_t, int32_t> outside[] = {{1, 0}, {0, 0}, {4, 0}, {2, 2}, {-1, -1}, {INT_MAX, INT_MAX}};
  for (auto [x, y] : outside) EXPECT_EQ(Call(370, {part, uint32_t(x), uint32_t(y)}).result, 0u) << x << "," << y;
  EXPECT_EQ(Call(370, {part, 2, 0}).result, 0x40u);
  EXPECT_EQ(Call(370, {part, 3, 1}).result, 0x40u);
  EXPECT_EQ(Call(377, {part}).result, 1u);
  EXPECT_EQ(Call(377, {bg}).result, 0u);

  // A released id is no picture: sizes 0, no base point, no alpha.
  Call(114, {part});
  EXPECT_EQ(pair(119, part), std::pair(0, 0));
  EXPECT_EQ(pair(362, part), std::pair(0, 0));
  EXPECT_EQ(Call(371, {part, 64, 68}).result, 0u);
  EXPECT_EQ(Call(370, {part, 3, 1}).result, 0u);
  EXPECT_EQ(Call(377, {part}).result, 0u);
}

TEST_F(ImageBufferNatives, ColourOperationsChangeOnlyTheirPicture) {
  const uint32_t a = Call(112, {2, 1}).result;
  ASSERT_NE(a, 0u);
  Call(117, {a, 0, 0, 2, 1, 0xFF804020u});
  const uint32_t b = Call(118, {a}).result;
  Call(121, {a, 50, 100, 200});
  const uint32_t scaled = PixelAt(*Picture(a), 0, 0);
  EXPECT_EQ(scaled >> 24, 0xFFu);
  EXPECT_NEAR(int((scaled >> 16) & 0xFF), 0x40, 1);
  EXPECT_EQ((scaled >> 8) & 0xFF, 0x40u);
  EXPECT_NEAR(int(scaled & 0xFF), 0x40, 1);
  EXPECT_EQ(PixelAt(*Picture(b), 0, 0), 0xFF804020u);
  Call(376, {b, 3});
  EXPECT_EQ(PixelAt(*Picture(b), 1, 0), 0xFF7FBFDFu);
  Call(376, {b, 9});  // no such kind
  EXPECT_EQ(PixelAt(*Picture(b), 1, 0), 0xFF7FBFDFu);
  Call(376, {b, 1});
  const uint32_t grey = PixelAt(*Picture(b), 0, 0);
  EXPECT_EQ((grey >> 16) & 0xFF, grey & 0xFF);
  EXPECT_EQ((grey >> 8) & 0xFF, grey & 0xFF);
}

TEST_F(ImageBufferNatives, CanvasSizesPastThePictureLimitsAreRefused) {
  const uint32_t part = Load("part");
  auto canvas = [&] {
    Call(362, {part, 64, 68});
    return std::pair{int32_t(tree->Word(host, 64)), int32_t(tree->Word(host, 68))};
  };
  EXPECT_EQ(Call(372, {part, 8, 6}).result, 1u);
  EXPECT_EQ(canvas(), std::pair(8, 6));
  const std::pair<uint32_t, uint32_t> refused[] = {
      {100000, 100000}, {uint32_t(-1), 4}, {4, uint32_t(INT32_MIN)}, {16384, 16385}, {0x7FFFFFFF, 1}};
  for (auto [w, h] : refused) {
    EXPECT_EQ(Call(372, {part, w, h}).result, 0u) << w << "x" << h;
    EXPECT_EQ(canvas(), std::pair(8, 6)) << w << "x" << h;
  }
  // 0 goes back to the pixel size.
  EXPECT_EQ(Call(372, {part, 0, 0}).result, 1u);
  EXPECT_EQ(canvas(), std::pair(2, 2));
  // Scaling to a canvas no picture may have leaves the picture as it is.
  for (auto [w, h] : refused) Call(122, {part, w, h});
  EXPECT_EQ(Picture(part)->width, 2u);
  Call(122, {part, 4, 4});
  EXPECT_EQ(Picture(part)->width, 4u);
}

TEST_F(ImageBufferNatives, ShapeOperationsAndPictureWords) {
  const uint32_t a = Call(112, {3, 1}).result;
  Call(117, {a, 0, 0, 1, 1, kRed});
  Call(117, {a, 2, 0, 1, 1, kBlue});
  Call(558, {a, 1});  // left-right
  EXPECT_EQ(PixelAt(*Picture(a), 0, 0), kBlue);
  EXPECT_EQ(PixelAt(*Picture(a), 2, 0), kRed);
  Call(468, {a, 90});
  EXPECT_EQ(Picture(a)->width, 1u);
  EXPECT_EQ(Picture(a)->height, 3u);
  Call(468, {a, 45});  // not a quarter turn: nothing
  EXPECT_EQ(Picture(a)->height, 3u);

  // The bounds of the pixels that are not wholly transparent.
  const uint32_t b = Call(112, {6, 6}).result;
  vm().WriteRange(64, "\x7F\0\0\0\x7F\0\0\0\x7F\0\0\0\x7F\0\0\0", 16);
  EXPECT_EQ(Call(446, {b, 64}).result, 0u);
  EXPECT_EQ(tree->Word(host, 64), 0x7Fu);
  Call(117, {b, 2, 1, 3, 2, kGreen});
  EXPECT_EQ(Call(446, {b, 64}).result, 1u);
  EXPECT_EQ(tree->Word(host, 64), 2u);
  EXPECT_EQ(tree->Word(host, 68), 1u);
  EXPECT_EQ(tree->Word(host, 72), 5u);
  EXPECT_EQ(tree->Word(host, 76), 3u);

  // Transparency word: set by the script, read back by 377.
  Call(378, {b, 0});
  EXPECT_EQ(Picture(b)->transparency, uint32_t(kTransparencyNone));
  Call(378, {b, 7});
  EXPECT_EQ(Call(377, {b}).result, 1u);

  // Ats records: copied between pictures and read word by word.
  qnAtsRecord record;
  for (int i = 0; i < 5; ++i) record.v[i] = 10 * (i + 1);
  Picture(a)->SetAtsRecord(3, record);
  EXPECT_EQ(Call(537, {b, a}).result, 1u);
  EXPECT_EQ(Call(537, {b, 0}).result, 0u);
  EXPECT_EQ(Call(536, {b, 3, 100, 104, 108, 112, 116}).result, 1u);
  for (uint32_t i = 0; i < 5; ++i) EXPECT_EQ(tree->Word(host, 100 + 4 * i), 10 * (i + 1));
  EXPECT_EQ(Call(536, {b, 4, 100, 104, 108, 112, 116}).result, 0u);
  EXPECT_EQ(Call(536, {b, 0x10003, 100, 104, 108, 112, 116}).result, 0u);

  Call(564, {b, 0xABCDu});
  EXPECT_EQ(Picture(b)->script_word, 0xABCDu);
}

TEST_F(ImageBufferNatives, ScreenCaptureIsAHeldPicture) {
  const size_t before = Held();
  const uint32_t shot = Call(113, {}).result;
  ASSERT_NE(shot, 0u);
  ASSERT_NE(Picture(shot), nullptr);
  EXPECT_GT(Picture(shot)->width, 0u);
  EXPECT_EQ(Held(), before + 1);
}

}  // namespace
