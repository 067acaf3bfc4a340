// The scroll bar driven as the UI script drives it (messages 291 to 295) and
// played with the mouse and wheel through the real input task. Its planes
// are recorders that keep what each plane message carried; a recording task
// stands in for the image list.
#include "task/scroll_task.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "authoring/hg_picture_writer.h"
#include "graphics/image.h"
#include "task/image_list_messages.h"
#include "task/plane_messages.h"
#include "task/scroll_messages.h"
#include "task/task_numbers.h"
#include "tests/task/control_task_fixture.h"

namespace scrolltest {

// What a plane received: the message, its selector, pass-on flag and the
// three floats (or the rectangle's width and height for 36).
struct PlaneCall {
  // Task id of the recorder that got the message. Calls() compares it with the id the bar
  // currently holds for a piece.
  int32_t plane;
  qnTaskMessageType type;
  intptr_t p1, p3;
  // A visibility message puts its flag in v[0] and leaves the rest zero; an image rectangle puts
  // its layer_a in v[2].
  float v[3];
};
// The factory builds each recorder from a frame rate, id and name alone, so the recorders reach
// the fixture's list through this pointer. While it is null the messages are dropped.
std::vector<PlaneCall>* g_plane_calls = nullptr;

// Answers 0 to every message in the plane range after copying its payload by value, so a test can
// inspect a call after the sender's buffer is gone. Messages outside the range get 1 and leave no
// record.
class PlaneRecorder : public qnTaskBase {
 public:
  using qnTaskBase::qnTaskBase;
  intptr_t HandleMessage(int32_t, qnTaskMessageType type, intptr_t p1, intptr_t p2, intptr_t p3, intptr_t*) override {
    if (!qn::kPlaneMessageRange.Holds(type)) return 1;
    PlaneCall call{id(), type, p1, p3, {0, 0, 0}};
    if (type == kPlaneMsgImageRect) {
      const auto* g = TaskParamPtr<const qnPlaneGeometry>(p2);
      call.v[0] = g->width;
      call.v[1] = g->height;
      call.v[2] = static_cast<float>(g->layer_a);
    } else if (type != kPlaneMsgVisible) {
      // Reads three floats through p2, so any plane message other than the rectangle and
      // visibility ones must point at three or more.
      std::memcpy(call.v, TaskParamPtr<const float>(p2), sizeof call.v);
    } else {
      // Here p2 is the flag itself and not an address, which is why this message is kept away from
      // the memcpy above.
      call.v[0] = static_cast<float>(p2);
    }
    if (g_plane_calls) g_plane_calls->push_back(call);
    return 0;
  }
};
// Registers the recorder under the simple plane's type number, so the planes the bar creates for
// itself turn out to be recorders.
void UseRecordingPlanes(qnTaskFactory& f) {
  f.Register(kTaskTypeSimplePlane,
             [](const qnTaskCreateArgs& a) -> qnTaskBase* { return new PlaneRecorder(a.frame_rate, a.id, a.name); });
}

// The final digits repeat the frame ids 10, 12 and 13. Each state has its own colour, so one pixel
// of a layer tells which frame it shows.
constexpr uint32_t kArrowNormal = 0xFF000010u, kArrowHover = 0xFF000012u, kArrowPressed = 0xFF000013u;

// Makes a frame of one solid colour, w by h, placed oy down on the 16 x 240 canvas that all frames
// of the bar share.
qvrauthor::Hg2FrameLayout BarFrame(uint32_t id, uint32_t w, uint32_t h, uint32_t oy, uint32_t argb) {
  qvrauthor::Hg2FrameLayout f;
  f.id = id;
  f.w = w;
  f.h = h;
  f.canvas_w = 16;
  f.canvas_h = 240;
  f.offset_y = oy;
  f.pixels.resize(size_t{w} * h * 4);
  for (size_t i = 0; i < size_t{w} * h; ++i) std::memcpy(&f.pixels[i * 4], &argb, 4);
  return f;
}

// A vertical bar 16 x 240: arrows at the ends, a thumb whose body frame
// (the whole track) is 200 long and starts 20 down, head and tail 4 long.
std::vector<uint8_t> BarPicture(const std::set<uint32_t>& left_out = {}) {
  // Frame 0 is the background, 10 to 13 the first arrow, 20 to 23 the second, 100 to 103 the thumb
  // button, and 1000, 1001 and 1002 the thumb's head, body and tail. The head starts at 18 and the
  // body at 20, so the 4 pixel head overlaps the body by 2.
  std::vector<qvrauthor::Hg2FrameLayout> frames = {
      BarFrame(0, 16, 240, 0, 0xFF808080u),    BarFrame(10, 16, 16, 0, kArrowNormal),
      BarFrame(12, 16, 16, 0, kArrowHover),    BarFrame(13, 16, 16, 0, kArrowPressed),
      BarFrame(20, 16, 16, 224, 0xFF000020u),  BarFrame(22, 16, 16, 224, 0xFF000022u),
      BarFrame(23, 16, 16, 224, 0xFF000023u),  BarFrame(100, 16, 16, 0, 0xFF000100u),
      BarFrame(102, 16, 16, 0, 0xFF000102u),   BarFrame(103, 16, 16, 0, 0xFF000103u),
      BarFrame(1000, 16, 4, 18, 0xFFAA0000u),  BarFrame(1001, 16, 200, 20, 0xFFBB0000u),
      BarFrame(1002, 16, 4, 216, 0xFFCC0000u),
  };
  // Dropping frames by id lets a test build a picture that lacks just one part.
  std::vector<qvrauthor::Hg2FrameLayout> kept;
  for (const auto& f : frames)
    if (!left_out.count(f.id)) kept.push_back(f);
  return qvrauthor::WriteHg2(0x25, kept);
}

// Screen (500, 100), layers at (50, 60), layers and priorities from 10, depth 7.
class ScrollTest : public qvrtest::ControlTaskFixture {
 protected:
  void SetUp() override {
    ControlTaskFixture::SetUp();
    // Set before the bar exists, so that no plane message of its first setup is lost.
    g_plane_calls = &planes_;
    WriteGameFile("bar.hg2", BarPicture());
    Build(UseRecordingPlanes);
    scroll_id_ = tree_->Create(owner_, kTaskTypeCtrlScroll, "FE scroll");
    ASSERT_GT(scroll_id_, 0);
    scroll_ = dynamic_cast<qnTaskCtrlScroll*>(tree_->Find(scroll_id_));
    ASSERT_NE(scroll_, nullptr);
  }
  void TearDown() override {
    // The base tears down first: a plane message sent while the tasks go away still finds planes_
    // alive. Only then is the pointer cleared.
    ControlTaskFixture::TearDown();
    g_plane_calls = nullptr;
  }
  qnScrollSetup Block(const char* file = "bar.hg2") const {
    // Zeroing the block also ends the file name: strncpy below copies at most one byte less than
    // the array holds and adds no terminator when the name fills that space.
    qnScrollSetup block{};
    block.orientation = kScrollVertical;
    block.image_list = image_list_;
    std::strncpy(block.file, file, sizeof block.file - 1);
    block.layer_x = 50;
    block.layer_y = 60;
    block.screen_x = 500;
    block.screen_y = 100;
    block.layer_base = 10;
    block.depth = 7;
    return block;
  }
  void Configure(const qnScrollSetup& block) { Msg(scroll_id_, kScrollMsgSetup, 0, TaskParam(&block)); }
  void Range(int32_t minimum, int32_t maximum, int32_t page) {
    // The message reads its numbers by position: minimum, maximum, page.
    int32_t range[3] = {minimum, maximum, page};
    Msg(scroll_id_, kScrollMsgRange, 0, TaskParam(range));
  }
  // Starts most tests from one geometry. Range 0 to 100 with page 10 on the 200 pixel track gives
  // a 20 pixel thumb with 180 to travel over the values 0 to 90, so one value is 2 pixels. Both
  // records are cleared, leaving only what the test itself causes.
  void Standard() {
    Configure(Block());
    Range(0, 100, 10);
    tree_->journal.clear();
    planes_.clear();
  }
  // The values the bar reported to its owner, in order, since the journal was last cleared.
  std::vector<intptr_t> Values() const { return Got(owner_, kTaskMsgControlValue); }
  // Asks the real input task for the area where a button takes the mouse, as left, top, right,
  // bottom in screen pixels.
  std::vector<int32_t> ReceiverRect(int32_t task) {
    int32_t rect[4] = {};
    tree_->SendFrom(0, input_->id(), kInputMsgGetReceiverRect, task, TaskParam(rect));
    return {rect[0], rect[1], rect[2], rect[3]};
  }
  // Looks the plane up by the id the bar holds now, so calls made to planes of an earlier setup do
  // not match.
  std::vector<PlaneCall> Calls(qnTaskCtrlScroll::Plane plane, qvrtest::TestMessage type) const {
    std::vector<PlaneCall> got;
    for (const PlaneCall& c : planes_)
      if (c.plane == scroll_->plane(plane) && c.type == type) got.push_back(c);
    return got;
  }
  // Gives the x and y of the newest translation, or an empty list if there was none, which fails a
  // comparison instead of crashing. Use it after a value change: setup sends the layer place last,
  // so straight after setup it would return that and not the screen place.
  std::vector<float> LastAt(qnTaskCtrlScroll::Plane plane) const {
    const auto calls = Calls(plane, kPlaneMsgTranslation);
    if (calls.empty()) return {};
    return {calls.back().v[0], calls.back().v[1]};
  }
  const qnImageListLayerBlock* Layer(int32_t layer) const {
    // Searches from the newest event back, so a picture changed by hovering or pressing wins over
    // the one given at setup. Both message types carry a layer block.
    for (auto it = tree_->journal.rbegin(); it != tree_->journal.rend(); ++it)
      if (it->kind == 'm' && it->task == image_list_ && (it->type == 242 || it->type == 244) && it->p1 == layer)
        return TaskParamPtr<const qnImageListLayerBlock>(it->p2);
    return nullptr;
  }
  // One pixel is enough because each frame is a single colour. A result of 0 means no block or no
  // image, and no frame uses that colour.
  uint32_t LayerColour(int32_t layer) const {
    const qnImageListLayerBlock* block = Layer(layer);
    if (!block || !block->image || !block->image->pixels) return 0;
    uint32_t argb = 0;
    std::memcpy(&argb, block->image->pixels, 4);
    return argb;
  }
  std::vector<intptr_t> LayersSet() const {
    std::vector<intptr_t> layers;
    for (const qvrtest::TaskEvent& e : tree_->journal)
      if (e.kind == 'm' && e.task == image_list_ && e.type == kImageListMsgSetLayer) layers.push_back(e.p1);
    return layers;
  }
  void Click(int x, int y) {
    MouseMove(x, y);
    MouseDown(x, y);
    MouseUp(x, y);
  }

  std::vector<PlaneCall> planes_;
  int32_t scroll_id_ = -1;
  qnTaskCtrlScroll* scroll_ = nullptr;
};

TEST_F(ScrollTest, SetupBuildsLayersButtonsAndPlanes) {
  Configure(Block());
  EXPECT_EQ(scroll_->setup_result(), 1);
  // Layers count up from layer_base: the background, the first arrow, the second arrow and the
  // thumb button.
  EXPECT_EQ(LayersSet(), (std::vector<intptr_t>{10, 11, 12, 13}));
  EXPECT_EQ(Layer(10)->x, 50);
  EXPECT_EQ(Layer(10)->y, 60);
  EXPECT_EQ(Layer(13)->x, 66);  // the thumb button's picture lies beside a vertical bar
  EXPECT_EQ(Layer(13)->y, 60);
  // The track length is the height of the body frame 1001.
  EXPECT_EQ(scroll_->track_length(), 200);
  std::vector<std::string> names;
  for (int32_t child : Children(scroll_id_)) names.push_back(tree_->Find(child)->name());
  // The children come in order of creation: five buttons, then the four planes for the background
  // and the thumb's head, body and tail.
  EXPECT_EQ(names, (std::vector<std::string>{"scrl btn", "scrl btn", "scrl btn", "scrl btn", "scrl btn", "scrl pl",
                                             "scrl pl", "scrl pl", "scrl pl"}));
  EXPECT_EQ(ReceiverCount(), 5u);
  using S = qnTaskCtrlScroll;
  EXPECT_EQ(ReceiverRect(scroll_->button(S::kFirstArrow)), (std::vector<int32_t>{500, 100, 516, 116}));
  // The second arrow's frame starts 224 down, so on the screen it covers 100 + 224 = 324 to 340.
  EXPECT_EQ(ReceiverRect(scroll_->button(S::kSecondArrow)), (std::vector<int32_t>{500, 324, 516, 340}));
  // The track's area begins at the head frame, 100 + 18 = 118, and is head, body and tail long: 4
  // + 200 + 4 = 208, ending at 326. It therefore overlaps the first 2 pixels of the second arrow.
  EXPECT_EQ(ReceiverRect(scroll_->button(S::kTrack)), (std::vector<int32_t>{500, 118, 516, 326}));
  EXPECT_EQ(ReceiverRect(scroll_->button(S::kWholeImage)), (std::vector<int32_t>{500, 100, 516, 340}));
  // The background plane: the picture's size, at the screen place, its layer
  // place, at the depth; the thumb pieces 100 deeper, beside the bar's layers.
  const auto rect = Calls(S::kBackgroundPlane, kPlaneMsgImageRect);
  ASSERT_EQ(rect.size(), 1u);
  EXPECT_EQ(rect[0].v[0], 16.0f);
  EXPECT_EQ(rect[0].v[1], 240.0f);
  const auto moves = Calls(S::kBackgroundPlane, kPlaneMsgTranslation);
  ASSERT_EQ(moves.size(), 2u);
  EXPECT_EQ((std::vector<float>{moves[0].v[0], moves[0].v[1]}), (std::vector<float>{500, 100}));
  EXPECT_EQ((std::vector<float>{moves[1].v[0], moves[1].v[1]}), (std::vector<float>{50, 60}));
  EXPECT_EQ(Calls(S::kBackgroundPlane, kPlaneMsgOrigin).at(0).v[2], 7.0f);
  const auto body_moves = Calls(S::kBodyPlane, kPlaneMsgTranslation);
  ASSERT_EQ(body_moves.size(), 2u);
  // Beside the bar means 50 + 16 = 66 across; down, the body frame's own offset is added: 60 + 20
  // = 80.
  EXPECT_EQ((std::vector<float>{body_moves[1].v[0], body_moves[1].v[1]}), (std::vector<float>{66, 80}));
  EXPECT_EQ(Calls(S::kBodyPlane, kPlaneMsgOrigin).at(0).v[2], 107.0f);
}

TEST_F(ScrollTest, RangeSizesTheThumbAndValuesPlaceIt) {
  Configure(Block());
  planes_.clear();
  Range(0, 100, 10);
  // The thumb takes the page's share of the track, 200 x 10 / 100 = 20, and the remaining 180
  // pixels are its travel.
  EXPECT_EQ(scroll_->thumb_length(), 20);
  EXPECT_EQ(scroll_->thumb_travel(), 180);
  const auto scale = Calls(qnTaskCtrlScroll::kBodyPlane, kPlaneMsgScale);
  ASSERT_EQ(scale.size(), 1u);
  EXPECT_FLOAT_EQ(scale[0].v[0], 1.0f);
  // The body picture is the whole track, so it is shrunk along the bar to 20 / 200 and keeps its
  // full width across.
  EXPECT_FLOAT_EQ(scale[0].v[1], 0.1f);
  EXPECT_EQ(scale[0].p3, 1);
  tree_->journal.clear();
  Msg(scroll_id_, kScrollMsgValue, 0, 45);
  // Position is value x travel / (maximum - page - minimum): 45 x 180 / 90 = 90.
  EXPECT_EQ(scroll_->thumb_position(), 90);
  // A value set by message is reported to the owner, unlike the snap at the end of a drag.
  EXPECT_EQ(Values(), std::vector<intptr_t>{45});
  // Body at the track start + 90, head 2 above it, tail right after the 20 pixels.
  EXPECT_EQ(LastAt(qnTaskCtrlScroll::kBodyPlane), (std::vector<float>{500, 210}));
  EXPECT_EQ(LastAt(qnTaskCtrlScroll::kHeadPlane), (std::vector<float>{500, 208}));
  EXPECT_EQ(LastAt(qnTaskCtrlScroll::kTailPlane), (std::vector<float>{500, 230}));
  // The button covers all three pieces, from the head's top at 208 to the tail's end at 230 + 4 =
  // 234.
  EXPECT_EQ(ReceiverRect(scroll_->button(qnTaskCtrlScroll::kThumb)), (std::vector<int32_t>{500, 208, 516, 234}));
  struct Case {
    int32_t value, kept, position;
  };
  // Values are held between the minimum and maximum - page, so 95 becomes 90 and -4 becomes 0.
  for (const Case& c : {Case{90, 90, 180}, Case{95, 90, 180}, Case{-4, 0, 0}, Case{1, 1, 2}}) {
    SCOPED_TRACE(c.value);
    Msg(scroll_id_, kScrollMsgValue, 0, c.value);
    EXPECT_EQ(scroll_->value(), c.kept);
    EXPECT_EQ(scroll_->thumb_position(), c.position);
  }
}

TEST_F(ScrollTest, DraggingTheThumbMapsItsPositionAndSnapsOnRelease) {
  Standard();
  Msg(scroll_id_, kScrollMsgValue, 0, 45);  // thumb at 90: body 210..230
  tree_->journal.clear();
  MouseMove(508, 220);
  // The press takes hold of the thumb where the pointer is. From then on the position is 90 plus
  // the pointer's distance from 220, so the thumb does not jump to the pointer.
  MouseDown(508, 220);
  EXPECT_TRUE(scroll_->dragging());
  MouseMove(508, 218);  // position 88
  EXPECT_EQ(scroll_->value(), 44);
  // A position turns into the nearest value with halves going up: 88 / 2 is 44, while 89 / 2 =
  // 44.5 already gives 45.
  MouseMove(508, 219);  // 89: threshold 8,900 reached exactly
  EXPECT_EQ(scroll_->value(), 45);
  MouseMove(508, 220);  // 90
  EXPECT_EQ(scroll_->value(), 45);
  MouseMove(508, 460);  // far past the end
  EXPECT_EQ(scroll_->thumb_position(), 180);
  EXPECT_EQ(scroll_->value(), 90);
  MouseMove(508, 20);  // far before the start
  EXPECT_EQ(scroll_->thumb_position(), 0);
  // Only changes are reported: 45 was reached at two pointer places but appears once.
  EXPECT_EQ(Values(), (std::vector<intptr_t>{44, 45, 90, 0}));
  // The grip survives the overshoot: 180 is 40 before the press point, so the position is 90 - 40
  // = 50 although the thumb was held at both ends in between.
  MouseMove(508, 180);  // 50: value 25 (threshold 4,900 passed, 5,100 not)
  EXPECT_EQ(scroll_->value(), 25);
  MouseMove(508, 181);  // 51: value 26, threshold 5,100 reached exactly
  MouseUp(508, 181);
  EXPECT_FALSE(scroll_->dragging());
  EXPECT_EQ(scroll_->value(), 26);
  // The thumb was let go at 51, but value 26 belongs at 26 x 2 = 52.
  EXPECT_EQ(scroll_->thumb_position(), 52);                             // snapped to the value
  EXPECT_EQ(Values(), (std::vector<intptr_t>{44, 45, 90, 0, 25, 26}));  // the release does not notify
}

TEST_F(ScrollTest, TrackClicksPageAndNeverLeaveTheRange) {
  Standard();
  Msg(scroll_id_, kScrollMsgValue, 0, 25);  // thumb at 50: 168..194 on the screen
  tree_->journal.clear();
  // Before the thumb, one page back each time; from 5 a page back stops at
  // 0. Then the thumb itself lies under the pointer.
  for (int i = 0; i < 4; ++i) Click(508, 125);
  EXPECT_EQ(Values(), (std::vector<intptr_t>{15, 5, 0}));
  EXPECT_EQ(scroll_->thumb_position(), 0);
  // After the thumb, a page forward, but not past maximum - page.
  Msg(scroll_id_, kScrollMsgValue, 0, 50);
  tree_->journal.clear();
  // At value 50 the thumb covers 218 to 244. 320 lies behind it and still before the second arrow,
  // which starts at 324.
  Click(508, 320);
  EXPECT_EQ(Values(), std::vector<intptr_t>{60});
  Msg(scroll_id_, kScrollMsgValue, 0, 85);  // thumb 288..314
  tree_->journal.clear();
  Click(508, 320);
  // A whole page would give 95; the limit of maximum - page stops it at 90.
  EXPECT_EQ(Values(), std::vector<intptr_t>{90});
  EXPECT_EQ(scroll_->thumb_position(), 180);
}

TEST_F(ScrollTest, HeldArrowRepeatsAfterThirtyThenEveryFive) {
  Standard();
  MouseMove(508, 335);
  tree_->journal.clear();
  // The press is handled in the frame that MouseDown runs, which is one after the current clock.
  const int32_t press_frame = clock_ + 1;
  std::vector<int32_t> changed_at;
  MouseDown(508, 335);
  // This first entry is an absolute clock time, while the entries added in the loop count from
  // press_frame. The checks below treat the two differently.
  if (!Values().empty()) changed_at.push_back(clock_);
  for (int f = 0; f < 45; ++f) {
    const size_t before = Values().size();
    Frame();
    if (Values().size() > before) changed_at.push_back(clock_ - press_frame);
  }
  // The press changes the value at once; the repeats follow 30 time units
  // after the frame time the bar had at the press, then every 5.
  ASSERT_FALSE(changed_at.empty());
  EXPECT_EQ(changed_at.front(), press_frame);
  // The bar's own time at the press was still one behind press_frame, so a delay of 30 shows up as
  // 29. The next repeat would come at 49, after the loop has ended.
  EXPECT_EQ(std::vector<int32_t>(changed_at.begin() + 1, changed_at.end()), (std::vector<int32_t>{29, 34, 39, 44}));
  EXPECT_EQ(Values(), (std::vector<intptr_t>{1, 2, 3, 4, 5}));
  MouseUp(508, 335);
  const size_t after_release = Values().size();
  // Forty frames are longer than the first delay of 30, so a repeat that outlived the release
  // would show here.
  for (int f = 0; f < 40; ++f) Frame();
  EXPECT_EQ(Values().size(), after_release);
  // The first arrow counts back down and stops at 0.
  tree_->journal.clear();
  MouseMove(508, 108);
  MouseDown(508, 108);
  for (int f = 0; f < 60; ++f) Frame();
  MouseUp(508, 108);
  // The press gives 4 and the repeats 3 to 0. The 60 frames leave time for more repeats, and those
  // report nothing because the value no longer changes.
  EXPECT_EQ(Values(), (std::vector<intptr_t>{4, 3, 2, 1, 0}));
}

TEST_F(ScrollTest, WheelStepsByOneWithinTheRange) {
  Standard();
  Msg(scroll_id_, kScrollMsgValue, 0, 1);
  tree_->journal.clear();
  MouseMove(508, 150);
  Wheel(1);  // forward: back by one
  Wheel(1);  // already 0
  // The second step finds the value already at 0 and sends no message.
  EXPECT_EQ(Values(), std::vector<intptr_t>{0});
  Wheel(-1);
  Wheel(-1);
  EXPECT_EQ(scroll_->value(), 2);
  Msg(scroll_id_, kScrollMsgValue, 0, 90);
  tree_->journal.clear();
  Wheel(-1);  // at maximum - page already
  EXPECT_TRUE(Values().empty());
  EXPECT_EQ(scroll_->value(), 90);
}

TEST_F(ScrollTest, HoverShowsTheHoverPictureAndTellsTheParent) {
  Standard();
  MouseMove(508, 108);  // the first arrow
  EXPECT_EQ(LayerColour(11), kArrowHover);
  // The parent gets 1 when the pointer comes onto the bar and 0 when it leaves.
  EXPECT_EQ(Got(owner_, kTaskMsgControlHover), std::vector<intptr_t>{1});
  MouseMove(600, 400);  // off the bar
  EXPECT_EQ(LayerColour(11), kArrowNormal);
  EXPECT_EQ(Got(owner_, kTaskMsgControlHover), (std::vector<intptr_t>{1, 0}));
  MouseMove(508, 108);
  MouseDown(508, 108);
  EXPECT_EQ(LayerColour(11), kArrowPressed);
  MouseUp(508, 108);
  // After the release the arrow goes back to its normal picture, not the hover one, although the
  // pointer is still on it.
  EXPECT_EQ(LayerColour(11), kArrowNormal);
}

TEST_F(ScrollTest, PageAtLeastTheRangeFillsTheTrack) {
  Configure(Block());
  // Page 10 equals the range and page 20 exceeds it. By proportion 20 would give a thumb of 400
  // pixels, so the length is capped at the track.
  for (int32_t page : {10, 20}) {
    SCOPED_TRACE(page);
    Range(0, 10, page);
    EXPECT_EQ(scroll_->thumb_length(), 200);
    EXPECT_EQ(scroll_->thumb_travel(), 0);
    Msg(scroll_id_, kScrollMsgValue, 0, 3);
    // With no travel the position stays 0 for any value sent.
    EXPECT_EQ(scroll_->thumb_position(), 0);
  }
}

TEST_F(ScrollTest, NegativePageOnAnEmptyRangeDoesNotDivideByZero) {
  Configure(Block());
  // The range is 0 long and the page is below it, so a check for a page at least as large as the
  // range does not catch this case. The length must come out as the full track without dividing by
  // that 0.
  Range(5, 5, -3);
  EXPECT_EQ(scroll_->thumb_length(), 200);
  EXPECT_EQ(scroll_->thumb_travel(), 0);
  // A negative page with a real range shows nothing of it: the thumb has no length.
  Range(0, 100, -10);
  // By proportion the length would be 200 x -10 / 100 = -20; it is held at 0, which leaves the
  // whole track as travel.
  EXPECT_EQ(scroll_->thumb_length(), 0);
  EXPECT_EQ(scroll_->thumb_travel(), 200);
  Msg(scroll_id_, kScrollMsgValue, 0, 50);
  // 50 x 200 / 100 = 100: the negative page does not stretch the value range to 110.
  EXPECT_EQ(scroll_->thumb_position(), 100);
}

TEST_F(ScrollTest, MissingBodyFrameGivesNoScaleAndFinitePlaces) {
  WriteGameFile("nobody.hg2", BarPicture({1001}));
  Configure(Block("nobody.hg2"));
  EXPECT_EQ(scroll_->setup_result(), 1);
  EXPECT_EQ(scroll_->track_length(), 0);
  Range(0, 100, 10);
  Msg(scroll_id_, kScrollMsgValue, 0, 40);
  // The scale is thumb length over track length, and with no body frame the track is 0 long, so no
  // scale may be sent at all.
  EXPECT_TRUE(Calls(qnTaskCtrlScroll::kBodyPlane, kPlaneMsgScale).empty());
  // The record was not cleared after setup, so this covers the first placement of the planes as
  // well as the later moves.
  for (const PlaneCall& c : planes_)
    for (float v : c.v) EXPECT_TRUE(std::isfinite(v));
}

TEST_F(ScrollTest, MissingArrowFrameLeavesItsLayerAndButtonOut) {
  WriteGameFile("noarrow.hg2", BarPicture({10, 12, 13}));
  Configure(Block("noarrow.hg2"));
  EXPECT_EQ(scroll_->setup_result(), 1);
  // Layer 11 is left empty and the others keep their numbers; they do not close up.
  EXPECT_EQ(LayersSet(), (std::vector<intptr_t>{10, 12, 13}));
  EXPECT_EQ(ReceiverCount(), 4u);
  Range(0, 100, 10);
  Click(508, 108);  // where the arrow would be: the track's whole-image button only
  EXPECT_EQ(scroll_->value(), 0);
}

TEST_F(ScrollTest, SecondSetupLeavesNoStaleButtonsOrPlanes) {
  Configure(Block());
  Range(0, 100, 10);
  // Tasks are counted after a frame in both cases, so the two totals compare the same stage.
  Frame();
  const size_t tasks = TaskCount();
  const std::vector<int32_t> first = Children(scroll_id_);
  tree_->journal.clear();
  qnScrollSetup moved = Block();
  moved.screen_x = 300;
  Configure(moved);
  Frame();
  EXPECT_EQ(scroll_->setup_result(), 1);
  EXPECT_EQ(TaskCount(), tasks);
  EXPECT_EQ(ReceiverCount(), 5u);
  for (int32_t old : first) EXPECT_EQ(tree_->Find(old), nullptr);
  // One removal for each layer, 10 to 13, that the first setup had put in the list.
  EXPECT_EQ(Got(image_list_, kImageListMsgRemoveLayer).size(), 4u);
  Range(0, 100, 10);
  tree_->journal.clear();
  // The moved bar covers 300 to 316 across, so 508 now lies outside it.
  Click(508, 320);  // the old place answers no more
  EXPECT_TRUE(Values().empty());
  Click(308, 320);
  // The value starts from 0 again, and one click behind the thumb adds a page of 10.
  EXPECT_EQ(Values(), std::vector<intptr_t>{10});
}

TEST_F(ScrollTest, MissingOrUndecodablePictureBuildsNothing) {
  WriteGameFile("broken.hg2", std::vector<uint8_t>(64, 0x5A));
  for (const char* file : {"absent.hg2", "broken.hg2"}) {
    SCOPED_TRACE(file);
    tree_->journal.clear();
    Configure(Block(file));
    Frame();
    EXPECT_EQ(scroll_->setup_result(), 0);
    EXPECT_TRUE(Children(scroll_id_).empty());
    EXPECT_TRUE(LayersSet().empty());
    EXPECT_EQ(ReceiverCount(), 0u);
  }
  // Without its background frame a picture is no scroll bar either.
  WriteGameFile("nobackground.hg2", BarPicture({0}));
  Configure(Block("nobackground.hg2"));
  EXPECT_EQ(scroll_->setup_result(), 0);
  EXPECT_TRUE(Children(scroll_id_).empty());
}

TEST_F(ScrollTest, HidingHidesPlanesAndStopsInput) {
  Standard();
  Msg(scroll_id_, kScrollMsgVisible, 0, 0);
  const auto hidden = Calls(qnTaskCtrlScroll::kBodyPlane, kPlaneMsgVisible);
  ASSERT_EQ(hidden.size(), 1u);
  EXPECT_EQ(hidden[0].v[0], 0.0f);
  // The flag is sent with pass-on set, as the scale is.
  EXPECT_EQ(hidden[0].p3, 1);
  EXPECT_EQ(Calls(qnTaskCtrlScroll::kBackgroundPlane, kPlaneMsgVisible).size(), 1u);
  Click(508, 335);
  EXPECT_TRUE(Values().empty());
  Msg(scroll_id_, kScrollMsgVisible, 0, 1);
  Click(508, 335);
  // The result is 1 and not 2, so the click made while hidden did not count.
  EXPECT_EQ(Values(), std::vector<intptr_t>{1});
}

TEST_F(ScrollTest, EventsOfOtherButtonsAreLeftToTheSender) {
  Standard();
  for (qvrtest::TestMessage type : {qvrtest::TestMessage(kTaskMsgButtonPressed),
                                    qvrtest::TestMessage(kTaskMsgButtonReleased), qvrtest::TestMessage(57)}) {
    SCOPED_TRACE(type);
    tree_->journal.clear();
    // 999 stands for a button the bar did not create. The bar must not take the event as a press
    // of its own: no value goes out, and the owner gets message 81 once, carrying 1.
    Msg(scroll_id_, type, 999, 0);
    EXPECT_EQ(Got(owner_, 81), std::vector<intptr_t>{1});
    EXPECT_TRUE(Values().empty());
  }
}

}  // namespace scrolltest
