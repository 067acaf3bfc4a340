// The image-list task driven by messages as scripts drive it, in a tree whose
// screen runs on the software device: the list and its base plane, the show
// switch, the frozen picture, the answers, and messages that arrive before
// there is a list.
#include "task/image_list_task.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "core/random.h"
#include "core/shared_buffer.h"
#include "graphics/image.h"
#include "graphics/image_handle.h"
#include "graphics/sprite_part.h"
#include "task/image_list_messages.h"
#include "task/task_numbers.h"
#include "tests/support/anm_writer.h"
#include "tests/support/layer_pictures.h"
#include "tests/support/wire_message.h"
#include "tests/task/plane_task_fixture.h"

namespace {

// Drives an image-list task inside a task tree and checks what it composes, what it uploads and
// what it answers. A recorder stands in as the upload target and keeps only rectangles, so a test
// sends messages, runs a frame and takes the rectangles uploaded since the last look. Message
// answers start from a value the task does not give, which tells an unanswered message from an
// answer of 0. The list exists only after a create message with a valid size, so most tests begin
// with one.
struct TaskCanvasUpload {
  int32_t x, y, w, h;
  bool operator==(const TaskCanvasUpload&) const = default;
};

class RecordingTaskUpload : public qnCanvasUploadTarget {
 public:
  // Keeps the rectangle in the order the task sends it; the handle and the last two numbers are
  // ignored.
  void UploadCanvas(const qnImageHandle*, int32_t x, int32_t y, int32_t w, int32_t h, int32_t, int32_t) override {
    uploads.push_back({x, y, w, h});
  }
  // Hands over the recorded uploads and leaves the recorder empty, so the next call shows only
  // what came after this one.
  std::vector<TaskCanvasUpload> Take() {
    std::vector<TaskCanvasUpload> got;
    got.swap(uploads);
    return got;
  }
  std::vector<TaskCanvasUpload> uploads;
};

class ImageListTaskTest : public planetest::PlaneTaskFixture {
 protected:
  void SetUp() override {
    PlaneTaskFixture::SetUp();
    // The settings must be in place before the task is created, and the tile counts and split
    // uploads checked below depend on them.
    tree_->settings.values = &settings_;  // 256-pixel tiles
    random_.Seed(9);
    id_ = tree_->Create(script_, kTaskTypeImageList, "image list");
    ASSERT_GT(id_, 0);
    task_ = dynamic_cast<qnTaskImageList*>(tree_->Find(id_));
    ASSERT_NE(task_, nullptr);
    // From here on uploads go to the recorder, which as a member of the fixture is still there
    // when TearDown takes down the tree.
    task_->set_upload_target(&recorder_);
    red_ = qvrtest::SolidImage(8, 8, 0xFFFF0000u);
  }
  void TearDown() override {
    qnImageHandle::Release(red_);
    PlaneTaskFixture::TearDown();
  }
  // Returns the start value unchanged when the task does not answer, so -7 means no answer while 0
  // is a real one.
  intptr_t Ask(qvrtest::TestMessage type, intptr_t p1 = 0, intptr_t p2 = 0, intptr_t out_start = -7) {
    intptr_t out = out_start;
    Msg(id_, type, p1, p2, &out);
    return out;
  }
  // The layer's id travels as the first parameter and the block's address as the second, so the
  // block has to live only until Msg returns.
  void Layer(int32_t layer, qnImage* image, int32_t x, int32_t y, qvrtest::TestMessage type = kImageListMsgSetLayer) {
    qnImageListLayerBlock block;
    block.image = image;
    block.x = x;
    block.y = y;
    block.visible = 1;
    Msg(id_, type, layer, TaskParam(&block));
  }
  std::vector<int32_t> Children() const {
    std::vector<int32_t> ids;
    task_->ForEachChild([&](qnTaskBase* child) { ids.push_back(child->id()); });
    return ids;
  }

  qnRandom random_;
  int32_t id_ = -1;
  qnTaskImageList* task_ = nullptr;
  RecordingTaskUpload recorder_;
  qnImageHandle* red_ = nullptr;
};

TEST_F(ImageListTaskTest, CreatingAListMakesTheBasePlaneOnce) {
  Msg(id_, kImageListMsgCreate, 320, 240);
  ASSERT_NE(task_->list(), nullptr);
  EXPECT_EQ(task_->list()->width(), 320);
  // A width of 320 needs two columns, 256 + 64, and a height of 240 fits in one row.
  EXPECT_EQ(task_->list()->tiles().size(), 2u);  // 256-pixel tiles
  const int32_t plane = task_->base_plane_id();
  ASSERT_GT(plane, 0);
  EXPECT_EQ(Children(), std::vector<int32_t>{plane});
  auto* base = Plane(plane);
  ASSERT_NE(base, nullptr);
  EXPECT_STREQ(base->name(), "base plane");
  // The base plane covers the screen, whatever the size of the canvas.
  EXPECT_EQ(base->width(), float(kScreenWidth));
  EXPECT_EQ(base->height(), float(kScreenHeight));
  EXPECT_EQ(Visible(uint32_t(plane)), 0);
  EXPECT_EQ(Read(plane, 54)[2], 1000.0f);
  const qnImageList* first = task_->list();
  // A second create replaces the list but reuses the plane, so the id stays valid and no second
  // child appears. The old list pointer is only compared, not read through.
  Msg(id_, kImageListMsgCreate, 100, 100);
  EXPECT_NE(task_->list(), first);
  EXPECT_EQ(task_->base_plane_id(), plane);
  EXPECT_EQ(Children(), std::vector<int32_t>{plane});
}

TEST_F(ImageListTaskTest, InvalidCanvasSizesAreRefused) {
  // Zero, negative and too large sides are refused one at a time. The last pair has an area of 2
  // to the power of 60, which a 32-bit product would lose.
  for (auto size :
       std::vector<std::pair<intptr_t, intptr_t>>{{0, 10}, {-4, 10}, {10, -1}, {9000, 10}, {1 << 30, 1 << 30}}) {
    Msg(id_, kImageListMsgCreate, size.first, size.second);
    EXPECT_EQ(task_->list(), nullptr);
  }
  EXPECT_EQ(task_->base_plane_id(), 0);
  Msg(id_, kImageListMsgCreate, 50, 50);
  const qnImageList* kept = task_->list();
  // A refused size must be found out before the old list is given up, or the task would be left
  // with none.
  Msg(id_, kImageListMsgCreate, -1, 50);
  EXPECT_EQ(task_->list(), kept);
}

TEST_F(ImageListTaskTest, MessagesBeforeAListAreHarmless) {
  std::vector<uint8_t> block(128, 0);
  // Sends the list messages in turn, with a layer id of 3 and a zeroed block as parameters. The
  // queries answer 0 for nothing found; the others must leave the answer alone.
  for (qnTaskMessageType type :
       qvrtest::MessageRange(kImageListMsgSetLayer, qvrtest::WireMessage(qn::kImageListMessageRange.last))) {
    if (type == kImageListMsgOffset || type == kImageListMsgShow || type == kImageListMsgEnabled) continue;
    const intptr_t out = Ask(type, 3, TaskParam(block.data()));
    const bool answers = type == kImageListMsgLayerCount || type == kImageListMsgGetDepth ||
                         type == kImageListMsgSetDepth || type == kImageListMsgFindImage;
    EXPECT_EQ(out, answers ? 0 : -7) << "message " << type;
  }
  // Queries that write through their pointer must not do so without a list, so the block is still
  // all zero.
  EXPECT_EQ(std::vector<uint8_t>(128, 0), block);
  Frame();
  EXPECT_EQ(task_->list(), nullptr);
  EXPECT_EQ(task_->base_plane_id(), 0);
  EXPECT_TRUE(recorder_.uploads.empty());
}

TEST_F(ImageListTaskTest, EachFrameComposesWhatChanged) {
  Msg(id_, kImageListMsgCreate, 320, 240);
  // The offset does not move the uploads: the rectangles below are in canvas coordinates.
  Msg(id_, kImageListMsgOffset, 16, 8);
  // The layer is 8 wide and covers columns 252 to 259, four on each side of the tile edge.
  Layer(1, red_->image, 252, 10);
  Frame();
  // A layer across the tile edge at 256 uploads a part from each tile.
  EXPECT_EQ(recorder_.Take(), (std::vector<TaskCanvasUpload>{{252, 10, 4, 8}, {256, 10, 4, 8}}));
  // Nothing changed since the last frame, so nothing is composed or uploaded again.
  Frame();
  EXPECT_TRUE(recorder_.Take().empty());
  Msg(id_, kImageListMsgEnabled, 0, 0);
  // This change arrives while composing is off. It must stay pending, because the compose message
  // below has to upload it.
  Layer(2, red_->image, 0, 0);
  Frame();
  EXPECT_TRUE(recorder_.Take().empty());
  Msg(id_, kImageListMsgCompose);  // composes now, and enables again
  EXPECT_EQ(recorder_.Take(), (std::vector<TaskCanvasUpload>{{0, 0, 8, 8}}));
  EXPECT_EQ(task_->enabled(), 1);
}

TEST_F(ImageListTaskTest, ShowOffComposesWithoutUploadAndShowOnUploadsEverything) {
  Msg(id_, kImageListMsgCreate, 64, 64);
  // While hidden, the task keeps its canvas up to date and only leaves out the upload, as the
  // pixel read below shows.
  Msg(id_, kImageListMsgShow, 0, 0);
  Layer(1, red_->image, 4, 4);
  Frame();
  EXPECT_TRUE(recorder_.Take().empty());
  EXPECT_EQ(task_->list()->canvas()->image->GetCanvasPixel(4, 4), 0xFFFF0000u);
  // The uploads left out while hidden are not replayed one by one. Switching on asks for one full
  // upload, which the next frame carries out and then clears.
  Msg(id_, kImageListMsgShow, 0, 1);
  EXPECT_EQ(task_->full_upload(), 1);
  Frame();
  EXPECT_EQ(recorder_.Take(), (std::vector<TaskCanvasUpload>{{0, 0, 64, 64}}));
  EXPECT_EQ(task_->full_upload(), 0);
  Msg(id_, kImageListMsgShow, 0, 1);  // already shown: no full upload
  EXPECT_EQ(task_->full_upload(), 0);
}

TEST_F(ImageListTaskTest, FreezingShowsTheRegionAsTheCaptureLayer) {
  Msg(id_, kImageListMsgCreate, 64, 64);
  const int32_t plane = task_->base_plane_id();
  qnImageHandle* source = qvrtest::SolidImage(40, 30, 0xFF00FF00u);
  // The sides are left, top, right and bottom: 30 - 10 gives a width of 20, and the bottom of 60
  // is cut to the source's 30, giving a height of 25.
  const qnRect region{10, 5, 30, 60};  // cut at the source's bottom
  Msg(id_, kImageListMsgCapture, TaskParam(&region), TaskParam(source));
  const qnSpritePart* capture = task_->list()->layer(kImageListCaptureLayer);
  ASSERT_NE(capture, nullptr);
  EXPECT_EQ(capture->width(), 20);
  EXPECT_EQ(capture->height(), 25);
  // The cut-out lands at the canvas's left edge, not at the region's own 10.
  EXPECT_EQ(capture->x(), 0);
  EXPECT_EQ(task_->capture_active(), 1);
  EXPECT_EQ(Visible(uint32_t(plane)), 1);
  // Clearing the layers keeps the frozen picture; scripts cannot replace or remove it.
  Layer(1, red_->image, 0, 0);
  Msg(id_, kImageListMsgClear);
  // Were this accepted, the width checked below would be the red picture's 8 instead of 20.
  Layer(kImageListCaptureLayer, red_->image, 0, 0);
  Msg(id_, kImageListMsgRemoveLayer, kImageListCaptureLayer);
  // Layer 1 was cleared, so the one layer counted is the frozen picture.
  EXPECT_EQ(Ask(kImageListMsgLayerCount), 1);
  EXPECT_EQ(task_->list()->layer(kImageListCaptureLayer)->width(), 20);
  // A region outside the source freezes nothing.
  const qnRect outside{50, 50, 60, 60};
  // The region misses the 40 x 30 source, and the earlier frozen picture is dropped as well, not
  // left standing.
  Msg(id_, kImageListMsgCapture, TaskParam(&outside), TaskParam(source));
  EXPECT_EQ(task_->list()->layer(kImageListCaptureLayer), nullptr);
  EXPECT_EQ(task_->capture_active(), 0);
  // Without a region the whole source is frozen, hence the width of 40.
  Msg(id_, kImageListMsgCapture, 0, TaskParam(source));
  EXPECT_EQ(task_->list()->layer(kImageListCaptureLayer)->width(), 40);
  // Without a source the freeze ends: the capture layer goes and the base plane is hidden again.
  Msg(id_, kImageListMsgCapture, 0, 0);
  EXPECT_EQ(task_->list()->layer(kImageListCaptureLayer), nullptr);
  EXPECT_EQ(Visible(uint32_t(plane)), 0);
  qnImageHandle::Release(source);
}

TEST_F(ImageListTaskTest, AnswersAboutLayers) {
  Msg(id_, kImageListMsgCreate, 64, 64);
  Layer(8, red_->image, 0, 0);
  Layer(3, red_->image, 0, 0);
  EXPECT_EQ(Ask(kImageListMsgLayerCount), 2);
  int32_t value = -1;
  EXPECT_EQ(Ask(kImageListMsgGetDepth, 8, TaskParam(&value)), 1);
  EXPECT_EQ(value, 8);  // the depth starts as the id
  // Depths may be negative, and changing one leaves the layer's id as it was.
  EXPECT_EQ(Ask(kImageListMsgSetDepth, 8, -2), 1);
  Ask(kImageListMsgGetDepth, 8, TaskParam(&value));
  EXPECT_EQ(value, -2);
  // There is no layer 5, so both depth messages answer 0.
  EXPECT_EQ(Ask(kImageListMsgGetDepth, 5, TaskParam(&value)), 0);
  EXPECT_EQ(Ask(kImageListMsgSetDepth, 5, 1), 0);
  // Both layers show this image. Layer 3 is the answer although layer 8 was added first and by now
  // has the smaller depth.
  EXPECT_EQ(Ask(kImageListMsgFindImage, TaskParam(red_->image), TaskParam(&value)), 1);
  EXPECT_EQ(value, 3);
  EXPECT_EQ(Ask(kImageListMsgFindImage, 0, TaskParam(&value)), 0);
  Msg(id_, kImageListMsgLayerVisible, 3, 0);
  EXPECT_EQ(task_->list()->layer(3)->visible(), 0);
}

TEST_F(ImageListTaskTest, TheCanvasHandedOutOutlivesTheList) {
  Msg(id_, kImageListMsgCreate, 32, 16);
  qnImageHandle* canvas = nullptr;
  // The caller gets a reference of its own and has to release it, as the end of the test does.
  Msg(id_, kImageListMsgGetCanvas, 0, TaskParam(&canvas));
  ASSERT_NE(canvas, nullptr);
  // The new list has a canvas of its own, while the old one stays readable through the handle and
  // is still 32 wide.
  Msg(id_, kImageListMsgCreate, 64, 64);
  EXPECT_EQ(canvas->image->width, 32u);
  qnImageHandle::Release(canvas);
}

TEST_F(ImageListTaskTest, AnAnmFileAnimatesALayerOnceItPlays) {
  Msg(id_, kImageListMsgCreate, 64, 64);
  std::vector<uint8_t> picture = qvrtest::MultiFramePicture({{0, 4, 4, 0xFFFF0000u}, {1, 6, 6, 0xFF0000FFu}});
  qnSharedBufferRef frames;
  frames.Borrow(picture.data(), uint32_t(picture.size()));
  qnImageListLayerBlock block;
  block.frames = &frames;
  block.visible = 1;
  Msg(id_, kImageListMsgSetLayer, 1, TaskParam(&block));
  // The animation shows frame 0, then frame 1, then jumps back to the start, so it repeats for as
  // long as it plays.
  WriteGameFile("blink.anm", qvrtest::WriteAnm({qvrtest::AnmShow(0, 3), qvrtest::AnmShow(1, 3), qvrtest::AnmJump(0)}));
  Msg(id_, kImageListMsgLoadAnm, 1, TaskParam("blink.anm"));
  Msg(id_, kImageListMsgLoadAnm, 2, TaskParam("blink.anm"));  // no such layer
  // A file that cannot be loaded must not take away the animation the layer already has.
  Msg(id_, kImageListMsgLoadAnm, 1, TaskParam("missing.anm"));
  const qnSpritePart* layer = task_->list()->layer(1);
  ASSERT_NE(layer->animation(), nullptr);
  EXPECT_EQ(layer->animation()->parameter(), 1);
  // Loading does not start the animation: the layer stays on frame 0 until the play message.
  Frame();
  EXPECT_EQ(layer->frame_id(), 0);
  Msg(id_, kImageListMsgPlay, 1, 1);
  std::vector<int32_t> seen;
  for (int i = 0; i < 8; ++i) {
    Frame();
    seen.push_back(layer->frame_id());
  }
  // Only the appearance of both pictures is checked, not the frame on which they change, so the
  // test does not hang on exact timing.
  EXPECT_NE(std::find(seen.begin(), seen.end(), 1), seen.end());
  EXPECT_NE(std::find(seen.begin(), seen.end(), 0), seen.end());
}

TEST_F(ImageListTaskTest, TransformedLayersComeFromTheirBlock) {
  Msg(id_, kImageListMsgCreate, 64, 64);
  qnImageListTransformBlock block;
  block.image = red_->image;
  block.pivot_x = 32;
  block.pivot_y = 20;
  block.origin_x = 4;
  block.origin_y = 4;
  block.angle = 0.5f;
  block.scale_x = 2;
  // Above the top of the range on purpose: the layer must hold 255 and not the low byte of 900,
  // which is 132.
  block.alpha = 900;
  block.visible = 1;
  Msg(id_, kImageListMsgSetTransformed, 4, TaskParam(&block));
  const qnSpritePart* layer = task_->list()->layer(4);
  ASSERT_NE(layer, nullptr);
  EXPECT_EQ(layer->transformed(), 1);
  EXPECT_EQ(layer->alpha(), 255);
  EXPECT_EQ(layer->angle(), 0.5f);
  EXPECT_EQ(layer->scale_x(), 2.0f);
  block.visible = 0;
  // The update has to change the existing layer in place, since the pointer taken before it is
  // read again afterwards.
  Msg(id_, kImageListMsgUpdateTransformed, 4, TaskParam(&block));
  EXPECT_EQ(layer->visible(), 0);
  // The capture layer's id is closed to this message too, so no layer is made.
  Msg(id_, kImageListMsgSetTransformed, kImageListCaptureLayer, TaskParam(&block));
  EXPECT_EQ(task_->list()->layer(kImageListCaptureLayer), nullptr);
}

}  // namespace
