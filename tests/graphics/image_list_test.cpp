// The image list's canvas: only the tiles a change touches are redrawn and
// handed on, hidden and removed layers leave cleared areas behind, depth
// changes alone redraw nothing, and animated layers mark where they were and
// where they are.
#include "graphics/image_list.h"

#include <gtest/gtest.h>

#include <vector>

#include "core/random.h"
#include "graphics/image.h"
#include "graphics/image_handle.h"
#include "graphics/sprite_part.h"
#include "tests/support/anm_writer.h"
#include "tests/support/layer_pictures.h"

namespace {

// Drives a qnImageList with small solid pictures and checks two results of each composition: the
// rectangles handed to the upload target and the pixels left on the list's own canvas. Layer
// changes only mark areas; nothing is redrawn until Compose or RedrawAll runs, so tests compose
// once to settle the picture, make a change, and compose again to see what that change alone
// costs. The fixture uses a 64 x 64 canvas of 16 x 16 tiles and 8 x 8 pictures. CanvasUpload holds
// one recorded call, and its member-wise equality lets whole lists be compared, order included.
struct CanvasUpload {
  int32_t x, y, w, h, dest_x, dest_y;
  bool operator==(const CanvasUpload&) const = default;
};

// Stands in for the real upload target and keeps each call's rectangle in order of arrival. The
// picture handle is ignored, since pixels are read from the canvas instead.
class RecordingCanvasUpload : public qnCanvasUploadTarget {
 public:
  void UploadCanvas(const qnImageHandle*, int32_t x, int32_t y, int32_t w, int32_t h, int32_t dest_x,
                    int32_t dest_y) override {
    uploads.push_back({x, y, w, h, dest_x, dest_y});
  }
  std::vector<CanvasUpload> uploads;
};

// Colours are 0xAARRGGBB, both fully opaque.
constexpr uint32_t kListRed = 0xFFFF0000u, kListBlue = 0xFF0000FFu;

class ImageListTest : public ::testing::Test {
 protected:
  void SetUp() override {
    list_ = qnImageList::Create(64, 64, 16, 16);
    ASSERT_NE(list_, nullptr);
    red_ = qvrtest::SolidImage(8, 8, kListRed);
    blue_ = qvrtest::SolidImage(8, 8, kListBlue);
  }
  void TearDown() override {
    // The list goes first because its layers still refer to the images that the two handles own.
    list_.reset();
    qnImageHandle::Release(red_);
    qnImageHandle::Release(blue_);
  }
  // The arguments are ordered differently from the placement, which takes x, y, alpha, spare,
  // visible. At(0, 0, 1, 0) is therefore a visible layer with alpha 0.
  static qnLayerPlacement At(int32_t x, int32_t y, int32_t visible = 1, int32_t alpha = 255) {
    return {x, y, alpha, 0, visible};
  }
  uint32_t Pixel(int32_t x, int32_t y) const { return list_->canvas()->image->GetCanvasPixel(x, y); }
  // Empties the recorder first, so the returned list holds this composition's uploads only.
  std::vector<CanvasUpload> Compose(int full = 0) {
    recorder_.uploads.clear();
    list_->Compose(&recorder_, full);
    return recorder_.uploads;
  }

  std::unique_ptr<qnImageList> list_;
  qnImageHandle* red_ = nullptr;
  qnImageHandle* blue_ = nullptr;
  RecordingCanvasUpload recorder_;
};

TEST_F(ImageListTest, FirstCompositionUploadsOnlyTheTouchedTiles) {
  list_->SetOffset(100, 200);
  list_->SetLayer(red_->image, 1, At(20, 4));
  // The offset moves the destination alone: source (20, 4) goes to (120, 204). Just the 8 x 8 part
  // that changed is handed on, not the whole tile.
  EXPECT_EQ(Compose(), (std::vector<CanvasUpload>{{20, 4, 8, 8, 120, 204}}));
  EXPECT_EQ(Pixel(20, 4), kListRed);
  EXPECT_EQ(Pixel(27, 11), kListRed);
  EXPECT_EQ(Pixel(28, 4), 0u);
  // Nothing changed since: nothing is handed on.
  EXPECT_TRUE(Compose().empty());
  // The return value also tells that nothing was handed on.
  EXPECT_EQ(list_->Compose(&recorder_, 0), 0);
}

TEST_F(ImageListTest, ALayerAcrossTileCornersUploadsEachTilesPart) {
  // The picture covers 12..19 both ways and the tile border lies at 16, so it splits into four 4 x
  // 4 parts, handed on row by row.
  list_->SetLayer(red_->image, 1, At(12, 12));
  EXPECT_EQ(Compose(),
            (std::vector<CanvasUpload>{
                {12, 12, 4, 4, 12, 12}, {16, 12, 4, 4, 16, 12}, {12, 16, 4, 4, 12, 16}, {16, 16, 4, 4, 16, 16}}));
}

TEST_F(ImageListTest, HidingALayerClearsItsArea) {
  list_->SetLayer(red_->image, 1, At(20, 4));
  Compose();
  EXPECT_EQ(list_->SetLayerVisible(1, 0), 1);
  EXPECT_EQ(Compose(), (std::vector<CanvasUpload>{{20, 4, 8, 8, 20, 4}}));
  EXPECT_EQ(Pixel(20, 4), 0u);
  // Hiding it again changes nothing.
  EXPECT_EQ(list_->SetLayerVisible(1, 0), 1);
  EXPECT_TRUE(Compose().empty());
  EXPECT_EQ(list_->SetLayerVisible(99, 1), 0);
}

TEST_F(ImageListTest, ADepthChangeAloneRedrawsNothingUntilTheAreaIs) {
  list_->SetLayer(red_->image, 1, At(0, 0));
  list_->SetLayer(blue_->image, 2, At(4, 4));
  Compose();
  EXPECT_EQ(Pixel(5, 5), kListBlue);
  // Depth -5 puts layer 2 beneath layer 1, but no area is marked. Pixel (5, 5), which both
  // pictures cover, stays blue until RedrawAll draws it in the new order.
  EXPECT_EQ(list_->SetLayerDepth(2, -5), 1);
  EXPECT_EQ(list_->DrawingOrder(), (std::vector<int32_t>{2, 1}));
  EXPECT_TRUE(Compose().empty());
  EXPECT_EQ(Pixel(5, 5), kListBlue);
  list_->RedrawAll(&recorder_);
  EXPECT_EQ(Pixel(5, 5), kListRed);
  EXPECT_EQ(list_->SetLayerDepth(77, 1), 0);
}

TEST_F(ImageListTest, TheCaptureLayerDrawsAfterEveryIdOfItsDepth) {
  list_->SetLayer(red_->image, 5, At(0, 0));
  list_->SetLayer(blue_->image, -1, At(0, 0));
  // Layers -1 and 7 are both given depth 5. By number -1 would come before 7, yet it must be drawn
  // last.
  list_->SetLayerDepth(-1, 5);
  list_->SetLayer(red_->image, 7, At(0, 0));
  list_->SetLayerDepth(7, 5);
  EXPECT_EQ(list_->DrawingOrder(), (std::vector<int32_t>{5, 7, -1}));
}

TEST_F(ImageListTest, FullUploadHandsOnTheWholeCanvas) {
  list_->SetOffset(3, 4);
  // A full composition is one upload of the entire canvas, even with no layer set.
  EXPECT_EQ(Compose(1), (std::vector<CanvasUpload>{{0, 0, 64, 64, 3, 4}}));
  EXPECT_EQ(list_->Compose(nullptr, 1), 0);
}

TEST_F(ImageListTest, ALayerOfNoAlphaIsSkippedButItsAreaCleared) {
  list_->SetLayer(red_->image, 1, At(0, 0));
  Compose();
  // Alpha 0 differs from hidden: the layer stays visible and isn't drawn, but its old area must
  // still be cleared and handed on.
  list_->UpdateLayer(1, red_->image, At(0, 0, 1, 0), kLayerUpdateAll);
  EXPECT_FALSE(Compose().empty());
  EXPECT_EQ(Pixel(0, 0), 0u);
}

TEST_F(ImageListTest, HalfAlphaBlendsOverTheLayerBelow) {
  list_->SetLayer(red_->image, 1, At(0, 0));
  list_->SetLayer(blue_->image, 2, At(0, 0, 1, 128));
  Compose();
  const uint32_t p = Pixel(0, 0);
  // Blue at 128 of 255 over red leaves about 255 * 127 / 255 = 127 of red and 128 of blue; the
  // margin of 3 allows for rounding.
  EXPECT_NEAR(int((p >> 16) & 0xFF), 127, 3);
  EXPECT_NEAR(int(p & 0xFF), 128, 3);
}

TEST_F(ImageListTest, UpdateBitsChooseWhatChanges) {
  list_->SetLayer(red_->image, 1, {10, 12, 200, 4, 1});
  // The alpha bit carries the spare value and the visible flag along with it, while image and
  // position keep their old values.
  list_->UpdateLayer(1, blue_->image, {30, 40, 50, 9, 0}, kLayerUpdateAlpha);
  const qnSpritePart* part = list_->layer(1);
  EXPECT_EQ(part->image(), red_->image);
  EXPECT_EQ(part->x(), 10);
  EXPECT_EQ(part->alpha(), 50);
  EXPECT_EQ(part->spare(), 9);
  EXPECT_EQ(part->visible(), 0);
  // The X bit moves the layer both ways, so y becomes 40 as well. The part fetched earlier shows
  // the new values, which means the layer is updated in place.
  list_->UpdateLayer(1, blue_->image, {30, 40, 50, 9, 1}, kLayerUpdateImage | kLayerUpdateX);
  EXPECT_EQ(part->image(), blue_->image);
  EXPECT_EQ(part->x(), 30);
  EXPECT_EQ(part->y(), 40);
}

TEST_F(ImageListTest, RemovingALayerClearsItsArea) {
  list_->SetLayer(red_->image, 1, At(40, 40));
  Compose();
  EXPECT_EQ(list_->RemoveLayer(1), 1);
  EXPECT_EQ(list_->layer_count(), 0u);
  // The removed layer's last area is still handed on, now cleared; a second removal finds no layer
  // and gives 0.
  EXPECT_EQ(Compose(), (std::vector<CanvasUpload>{{40, 40, 8, 8, 40, 40}}));
  EXPECT_EQ(Pixel(40, 40), 0u);
  EXPECT_EQ(list_->RemoveLayer(1), 0);
}

TEST_F(ImageListTest, ClipLimitsDrawingAndMarking) {
  list_->SetLayer(red_->image, 1, At(0, 0));
  Compose();
  // Left, top, right, bottom, with right and bottom exclusive: pixels 2 and 3 are drawn each way
  // and (4, 4) is not.
  const qnRect clip{2, 2, 4, 4};
  EXPECT_EQ(list_->SetLayerClip(1, &clip), 1);
  Compose();
  EXPECT_EQ(Pixel(0, 0), 0u);
  EXPECT_EQ(Pixel(2, 2), kListRed);
  EXPECT_EQ(Pixel(4, 4), 0u);
  EXPECT_EQ(list_->SetLayerClip(1, &clip), 1);  // the same clip again: nothing to redraw
  EXPECT_TRUE(Compose().empty());
  const qnRect empty{0, 0, 0, 0};
  list_->SetLayerClip(1, &empty);  // empty: the whole canvas
  Compose();
  EXPECT_EQ(Pixel(0, 0), kListRed);
}

TEST_F(ImageListTest, FindByImageAnswersTheSmallestId) {
  // Ids 9 and 6 share the red image and 9 is added first, so the answer 6 can't come from
  // insertion order.
  list_->SetLayer(red_->image, 9, At(0, 0));
  list_->SetLayer(blue_->image, 4, At(0, 0));
  list_->SetLayer(red_->image, 6, At(0, 0));
  int32_t id = 0;
  EXPECT_EQ(list_->FindLayerByImage(red_->image, &id), 1);
  EXPECT_EQ(id, 6);
  qnImageHandle* other = qvrtest::SolidImage(2, 2, 0);
  EXPECT_EQ(list_->FindLayerByImage(other->image, &id), 0);
  qnImageHandle::Release(other);
}

TEST_F(ImageListTest, ClearingRemovesEveryLayerAndRedrawsAll) {
  list_->SetLayer(red_->image, 1, At(0, 0));
  Compose();
  list_->ClearLayers();
  EXPECT_EQ(list_->layer_count(), 0u);
  // All 4 x 4 tiles are handed on, although the removed layer touched only one.
  EXPECT_EQ(Compose().size(), 16u);
  EXPECT_EQ(Pixel(0, 0), 0u);
}

TEST_F(ImageListTest, AnimatedLayersMarkTheirOldAndNewPlaces) {
  qnRandom random;
  random.Seed(3);
  list_->SetLayer(red_->image, 1, At(0, 0));
  // Shows for 10, moves the offset to x 40, then shows again for 10.
  const std::vector<uint8_t> program = qvrtest::WriteAnm(
      {qvrtest::AnmShow(1, 10), qvrtest::AnmCommand(kAnmSetOffset, {qvrtest::AnmValue(40), qvrtest::AnmValue(0)}),
       qvrtest::AnmShow(2, 10)});
  ASSERT_EQ(list_->LoadLayerAnm(program.data(), program.size(), 1), 1);
  // There is no layer 2, so nothing can take the animation.
  EXPECT_EQ(list_->LoadLayerAnm(program.data(), program.size(), 2), 0);
  Compose();
  EXPECT_EQ(list_->PlayLayer(1, 1, 0), 1);
  // Settles whatever loading and starting marked, so that the uploads after the step come from the
  // step alone.
  Compose();
  list_->StepAll(10);  // the frame changes and the layer moves 40 to the right
  // The old place is cleared and the new one drawn, as two separate uploads because they lie in
  // different tiles.
  EXPECT_EQ(Compose(), (std::vector<CanvasUpload>{{0, 0, 8, 8, 0, 0}, {40, 0, 8, 8, 40, 0}}));
  EXPECT_EQ(Pixel(0, 0), 0u);
  EXPECT_EQ(Pixel(40, 0), kListRed);
}

TEST_F(ImageListTest, TurnedLayerIsDrawnAboutItsPivot) {
  qnLayerTransform t;
  t.pivot_x = 32;
  t.pivot_y = 32;
  // The picture's point (4, 4), its middle, lands on the pivot (32, 32). At scale 1 it covers
  // about 28..35 each way and at scale 2 about 24..39, so (26, 26) turns red while (20, 20) stays
  // outside.
  t.origin_x = 4;
  t.origin_y = 4;
  t.visible = 1;
  // Layer 3 was never set before; this call also creates it.
  list_->UpdateTransformedLayer(3, red_->image, t);
  Compose();
  EXPECT_EQ(Pixel(32, 32), kListRed);
  EXPECT_EQ(Pixel(20, 20), 0u);
  t.scale_x = t.scale_y = 2.0f;
  list_->UpdateTransformedLayer(3, red_->image, t);
  Compose();
  EXPECT_EQ(Pixel(26, 26), kListRed);
  EXPECT_EQ(Pixel(20, 20), 0u);
}

TEST_F(ImageListTest, CanvasSizesOutsideTheLimitsAreRefused) {
  // Sides must lie between 1 and 8192; the last pair would also overflow 32 bits if multiplied
  // before being checked.
  const int32_t sizes[][2] = {{0, 10}, {10, 0}, {-1, 10}, {10, -5}, {8193, 10}, {10, 8193}, {INT32_MAX, INT32_MAX}};
  for (const auto& s : sizes) EXPECT_EQ(qnImageList::Create(s[0], s[1], 16, 16), nullptr) << s[0] << "x" << s[1];
  // A tile size of 0 makes the whole canvas one tile.
  auto whole = qnImageList::Create(100, 50, 0, 0);
  ASSERT_NE(whole, nullptr);
  EXPECT_EQ(whole->tiles().size(), 1u);
  auto ragged = qnImageList::Create(40, 20, 16, 16);
  ASSERT_NE(ragged, nullptr);
  // 40 x 20 needs 3 columns and 2 rows. The last tile starts at (32, 16) and is cut to the canvas
  // edge at (40, 20) instead of reaching (48, 32).
  ASSERT_EQ(ragged->tiles().size(), 6u);
  EXPECT_EQ(ragged->tiles()[5].limit.right, 40);
  EXPECT_EQ(ragged->tiles()[5].limit.bottom, 20);
}

}  // namespace
