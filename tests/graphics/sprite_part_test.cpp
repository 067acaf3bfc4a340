// Image-list layers: frames of a multi-frame picture, the origin that follows
// them, the bounds of plain and turned layers, and what an animation does to
// the alpha and visibility a layer is drawn with.
#include "graphics/sprite_part.h"

#include <gtest/gtest.h>

#include <vector>

#include "core/random.h"
#include "core/shared_buffer.h"
#include "graphics/image.h"
#include "graphics/image_codecs.h"
#include "graphics/image_handle.h"
#include "tests/support/anm_writer.h"
#include "tests/support/layer_pictures.h"

namespace {

using qvrtest::AnmCommand;
using qvrtest::AnmShow;
using qvrtest::AnmValue;
using qvrtest::LayerFrame;

// The turned bounds below are cut off at this size: the third case reaches 201 and 106 before
// clamping and ends at 200 and 100.
constexpr int32_t kPartCanvasW = 200, kPartCanvasH = 100;

// Picture() keeps the encoded file in a member because the buffer reference it returns only
// borrows those bytes. A test may build a layer from it at any point, but a second call to
// Picture() replaces what an earlier reference points at.
class SpritePartTest : public ::testing::Test {
 protected:
  // The codecs have to be registered before a test loads frames, since Picture() hands over an
  // encoded file and not pixels.
  void SetUp() override {
    RegisterPictureCodecs();
    random_.Seed(5);
  }
  qnSharedBufferRef Picture(const std::vector<LayerFrame>& frames) {
    file_ = qvrtest::MultiFramePicture(frames);
    qnSharedBufferRef ref;
    ref.Borrow(file_.data(), uint32_t(file_.size()));
    return ref;
  }
  // The program bytes are a local that is gone on return, while the tests step the program later,
  // so they rely on the part needing nothing from the bytes after AttachAnm. ASSERT_EQ leaves only
  // this helper, so a failed attach is recorded but the calling test goes on.
  void Attach(qnSpritePart& part, const std::vector<qnAnmCommand>& program) {
    const std::vector<uint8_t> bytes = qvrtest::WriteAnm(program);
    ASSERT_EQ(part.AttachAnm(bytes.data(), bytes.size()), 1);
  }
  static bool Same(const qnRect& a, const qnRect& b) {
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
  }
  std::vector<uint8_t> file_;
  qnRandom random_;
};

// Frames 3, 7, 5 and a second frame 3 of another size.
const std::vector<LayerFrame> kLayerFrames = {{3, 10, 6, 0xFFFF0000u, 1, 2},
                                              {7, 12, 8, 0xFF00FF00u, 4, 5},
                                              {5, 14, 9, 0xFF0000FFu, 0, 0},
                                              {3, 30, 30, 0xFFFFFFFFu, 0, 0}};

TEST_F(SpritePartTest, FramesAreFiledByIdAndTheSmallestIsShown) {
  qnSpritePart part(1, kPartCanvasW, kPartCanvasH);
  Attach(part, {AnmShow(5, 10)});
  qnSharedBufferRef picture = Picture(kLayerFrames);
  // The return value counts each picture in the file, including the second frame 3 that is then
  // dropped, so it is 4 while only the three ids 3, 5 and 7 are filed.
  EXPECT_EQ(part.LoadFrames(&picture), 4);
  EXPECT_EQ(part.frame_count(), 3u);
  EXPECT_TRUE(part.HasFrame(3) && part.HasFrame(5) && part.HasFrame(7));
  EXPECT_EQ(part.frame_id(), 3);
  // The first frame filed under 3 stays: the later, larger one is dropped.
  EXPECT_EQ(part.width(), 10);
  EXPECT_EQ(part.height(), 6);
  // The parameter comes from the loaded frames and not from the program: it is 7, the largest id,
  // although the program shows frame 5.
  EXPECT_EQ(part.animation()->parameter(), 7);
  // A program attached after the frames gets the same parameter.
  Attach(part, {AnmShow(5, 10)});
  EXPECT_EQ(part.animation()->parameter(), 7);
}

TEST_F(SpritePartTest, NoPictureOrAnUnreadableOneLeavesNoFrames) {
  qnSpritePart part(1, kPartCanvasW, kPartCanvasH);
  qnSharedBufferRef picture = Picture(kLayerFrames);
  // A good load comes first so that the null load below has frames to clear. Without it the zero
  // counts would hold for a part that had never loaded anything.
  ASSERT_EQ(part.LoadFrames(&picture), 4);
  EXPECT_EQ(part.LoadFrames(nullptr), 0);
  EXPECT_EQ(part.frame_count(), 0u);
  EXPECT_EQ(part.image(), nullptr);
  EXPECT_EQ(part.width(), 0);
  std::vector<uint8_t> junk(64, 0x5A);
  qnSharedBufferRef bad;
  bad.Borrow(junk.data(), uint32_t(junk.size()));
  EXPECT_EQ(part.LoadFrames(&bad), 0);
  EXPECT_EQ(part.handle(), nullptr);
}

// Each frame brings its own origin, the last two numbers of its entry in kLayerFrames: 1, 2 for
// frame 3 and 4, 5 for frame 7.
TEST_F(SpritePartTest, OriginFollowsTheFrameUntilSetExplicitly) {
  qnSpritePart part(1, kPartCanvasW, kPartCanvasH);
  qnSharedBufferRef picture = Picture(kLayerFrames);
  part.LoadFrames(&picture);
  EXPECT_EQ(part.origin_x(), 1.0f);
  EXPECT_EQ(part.origin_y(), 2.0f);
  part.SelectFrame(7);
  EXPECT_EQ(part.origin_x(), 4.0f);
  EXPECT_EQ(part.origin_y(), 5.0f);
  part.SelectFrame(99);  // not in the map: nothing changes
  EXPECT_EQ(part.frame_id(), 7);
  // From here on the explicit origin wins. Selecting frame 3 would otherwise bring back 1, 2.
  part.SetOrigin(-2.5f, 3.0f);
  part.SelectFrame(3);
  EXPECT_EQ(part.origin_x(), -2.5f);
  EXPECT_EQ(part.origin_y(), 3.0f);
  // The drawing origin subtracts the origin's integer part.
  part.SetPosition(10, 20);
  int32_t x = 0, y = 0;
  part.GetDrawOrigin(&x, &y);
  // The origin is truncated toward zero, so -2.5 becomes -2 and x is 10 + 2 = 12. Rounding down to
  // -3 would give 13. For y it is 20 - 3 = 17.
  EXPECT_EQ(x, 12);
  EXPECT_EQ(y, 17);
}

TEST_F(SpritePartTest, AnImageSetOnAFrameLayerLeavesTheFrameItsPicture) {
  qnSpritePart part(1, kPartCanvasW, kPartCanvasH);
  qnSharedBufferRef picture = Picture(kLayerFrames);
  part.LoadFrames(&picture);
  // The pointer is taken before SetImage so that the later comparisons can tell the frame's own
  // picture from one that replaced it in the map.
  qnImage* frame3 = part.frame_handle(3)->image;
  qnImageHandle* other = qvrtest::SolidImage(4, 4, 0xFF123456u);
  part.SetImage(other->image);
  EXPECT_EQ(part.image(), other->image);
  EXPECT_EQ(part.width(), 4);
  EXPECT_EQ(part.frame_handle(3)->image, frame3);
  // Frame 3 was already the one on show before SetImage, yet selecting it again must still swap
  // the picture back. Skipping the call because the id is unchanged would leave the foreign image
  // up.
  part.SelectFrame(3);
  EXPECT_EQ(part.image(), frame3);
  // The layer keeps its own reference: the picture outlives the sender's handle.
  part.SetImage(other->image);
  qnImageHandle::Release(other);
  EXPECT_EQ(part.image()->width, 4u);
}

TEST_F(SpritePartTest, PlainBoundsCoverTheImageAtItsPlace) {
  qnSpritePart part(1, kPartCanvasW, kPartCanvasH);
  qnImageHandle* picture = qvrtest::SolidImage(30, 20, 0xFF000000u);
  picture->image->offset_x = 3;
  picture->image->offset_y = 4;
  part.SetImage(picture->image);
  part.SetPosition(50, 10);
  part.SetOrigin(5.9f, 2.0f);
  // Left is position 50 minus origin 5 (5.9 truncated) plus image offset 3, which gives 48, and
  // top is 10 - 2 + 4 = 12. Adding the image's 30 x 20 gives right 78 and bottom 32, so right and
  // bottom are exclusive.
  EXPECT_TRUE(Same(part.GetBounds(), qnRect{48, 12, 78, 32}));
  qnImageHandle::Release(picture);
}

TEST_F(SpritePartTest, TurnedBoundsAreOnePixelLargerThanThePlainRectangle) {
  struct Case {
    float pivot_x, pivot_y;
    qnRect plain, turned;
  };
  // In the first case the pivot 50, 30 less the origin 10, 5 puts the corner at 40, 25, and the
  // turned rectangle adds one pixel on each side. Only the turned bounds are held to the canvas:
  // the plain rectangle of the third case keeps its bottom at 105.
  const Case cases[] = {
      {50, 30, {40, 25, 70, 45}, {39, 24, 71, 46}},
      {10, 5, {0, 0, 30, 20}, {0, 0, 31, 21}},              // clamped at the top-left corner
      {180, 90, {170, 85, 200, 105}, {169, 84, 200, 100}},  // and at the canvas edge
  };
  qnImageHandle* picture = qvrtest::SolidImage(30, 20, 0xFF000000u);
  for (const Case& c : cases) {
    qnSpritePart plain(1, kPartCanvasW, kPartCanvasH);
    plain.SetImage(picture->image);
    plain.SetOrigin(10, 5);
    plain.SetPosition(int32_t(c.pivot_x), int32_t(c.pivot_y));
    EXPECT_TRUE(Same(plain.GetBounds(), c.plain)) << c.pivot_x;
    qnSpritePart turned(2, kPartCanvasW, kPartCanvasH);
    turned.SetImage(picture->image);
    turned.SetOrigin(10, 5);
    turned.set_transformed(1);
    // Angle 0 and scale 1 leave the image where it was, so the added pixel and the clamping are
    // the only differences from the plain bounds. The place comes from the pivot given here, as
    // SetPosition is not called on this part.
    turned.SetTransform(c.pivot_x, c.pivot_y, 0.0f, 1.0f, 1.0f);
    const qnRect b = turned.GetBounds();
    EXPECT_TRUE(Same(b, c.turned)) << c.pivot_x << ": " << b.left << "," << b.top << "," << b.right << "," << b.bottom;
  }
  qnImageHandle::Release(picture);
}

TEST_F(SpritePartTest, AHalfTurnAboutTheCentreCoversTheSamePlace) {
  qnImageHandle* picture = qvrtest::SolidImage(40, 20, 0xFF000000u);
  qnSpritePart part(1, kPartCanvasW, kPartCanvasH);
  part.SetImage(picture->image);
  part.SetOrigin(20, 10);
  part.set_transformed(1);
  // pi is a whole turn: a quarter of pi turns a quarter, which swaps the sides.
  part.SetTransform(100, 50, 3.14159265f / 4, 1.0f, 1.0f);
  const qnRect b = part.GetBounds();
  // The 40 x 20 image comes out 20 wide and 40 high, plus the extra pixel on both sides. The
  // tolerance of 2 absorbs rounding of the turned corners but still fails for an unturned image,
  // which would be about 42 wide.
  EXPECT_NEAR(b.right - b.left, 20 + 2, 2);
  EXPECT_NEAR(b.bottom - b.top, 40 + 2, 2);
  EXPECT_NEAR((b.left + b.right) / 2, 100, 1);
  EXPECT_NEAR((b.top + b.bottom) / 2, 50, 1);
  qnImageHandle::Release(picture);
}

TEST_F(SpritePartTest, AnimationScalesAlphaAndCanHideTheLayer) {
  qnImageHandle* picture = qvrtest::SolidImage(8, 8, 0xFF000000u);
  qnSpritePart part(1, kPartCanvasW, kPartCanvasH);
  part.SetImage(picture->image);
  part.set_visible(1);
  EXPECT_EQ(part.EffectiveAlpha(), 255);
  // A command takes effect together with the AnmShow that follows it: alpha 128 with the first
  // show, hidden with the second, which starts once the first has lasted its 10.
  Attach(part, {AnmCommand(kAnmSetAlpha, {AnmValue(128)}), AnmShow(1, 10), AnmCommand(kAnmSetVisible, {AnmValue(0)}),
                AnmShow(2, 10)});
  // Step does nothing on a part that is not playing, so this must come before the first Step.
  part.SetPlaying(1, 0);
  ASSERT_EQ(part.Step(0), 1);
  EXPECT_EQ(part.EffectiveAlpha(), 128);
  part.set_alpha(128);
  // The two alphas multiply: 128 * 128 / 255 is 64 after truncation. With the layer's own 255 the
  // program's 128 came through unchanged.
  EXPECT_EQ(part.EffectiveAlpha(), 64);
  EXPECT_TRUE(part.EffectiveVisible());
  ASSERT_EQ(part.Step(10), 1);
  EXPECT_FALSE(part.EffectiveVisible());
  // The program hides the layer only in the effective value. The flag set by set_visible stays, so
  // the caller's choice is not lost.
  EXPECT_EQ(part.visible(), 1);
  qnImageHandle::Release(picture);
}

TEST_F(SpritePartTest, StepSwitchesFramesOnlyWhilePlaying) {
  qnSpritePart part(1, kPartCanvasW, kPartCanvasH);
  qnSharedBufferRef picture = Picture(kLayerFrames);
  part.LoadFrames(&picture);
  Attach(part, {AnmShow(7, 10), AnmShow(5, 10)});
  EXPECT_EQ(part.Step(0), 0);  // not playing
  EXPECT_EQ(part.frame_id(), 3);
  part.SetPlaying(1, 0);
  // The first step at time 0 already switches from the loaded frame 3 to the program's frame 7,
  // and the width follows to 12.
  EXPECT_EQ(part.Step(0), 1);
  EXPECT_EQ(part.frame_id(), 7);
  EXPECT_EQ(part.width(), 12);
  // Frame 7 was shown for 10, so a step of 10 reaches exactly the start of the next show.
  EXPECT_EQ(part.Step(10), 1);
  EXPECT_EQ(part.frame_id(), 5);
}

TEST_F(SpritePartTest, ARefusedProgramLeavesTheLayerUnanimated) {
  qnSpritePart part(1, kPartCanvasW, kPartCanvasH);
  // A valid program is attached first, so the null animation below proves that a refused one also
  // removes its predecessor instead of leaving it running.
  Attach(part, {AnmShow(1, 10)});
  const uint8_t junk[40] = {'A', 'N', 'M', 0, 0, 0, 0, 0, 1};
  EXPECT_EQ(part.AttachAnm(junk, sizeof junk), 0);
  EXPECT_EQ(part.animation(), nullptr);
}

// Converting a float outside the integer range, or NaN, with a plain cast is undefined in C++, so
// these inputs need explicit handling. Values in range drop their fraction toward zero.
TEST_F(SpritePartTest, TruncationHoldsFloatsToTheIntegerRange) {
  EXPECT_EQ(LayerTruncateToInt32(2.9f), 2);
  EXPECT_EQ(LayerTruncateToInt32(-2.9f), -2);
  EXPECT_EQ(LayerTruncateToInt32(1e20f), INT32_MAX);
  EXPECT_EQ(LayerTruncateToInt32(-1e20f), INT32_MIN);
  EXPECT_EQ(LayerTruncateToInt32(__builtin_nanf("")), 0);
}

}  // namespace
