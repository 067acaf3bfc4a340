// The slider control driven as the UI script drives it (messages 296 to 301)
// and played with the mouse through the real input task: knob and track
// placement, the mapping between knob position and value, clicks on the
// track, drags, hover and press pictures, and setups that fail or repeat.
#include "task/slider_task.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "graphics/image.h"
#include "task/control_steps.h"
#include "task/image_list_messages.h"
#include "task/slider_messages.h"
#include "tests/support/layer_pictures.h"
#include "tests/task/control_task_fixture.h"

namespace slidertest {

// Sets up a slider under an owner task and checks four results: the slider's own value and knob
// position, the values its owner is told, the knob layer sent to the image list, and the hit
// rectangles held by the input task. Setup comes first, then the range, then values or the mouse.
// Standard() does the first two and clears the journal, so later checks see only what the test
// itself caused. The three colours differ so that a single pixel tells which knob frame is
// showing.
constexpr uint32_t kNormal = 0xFF102030u, kHover = 0xFF405060u, kPressed = 0xFF708090u;

// Track (100, 200)-(210, 220): 110 pixels wide, a 10-pixel knob, so knob
// positions run from 0 to 100.
class SliderTest : public qvrtest::ControlTaskFixture {
 protected:
  void SetUp() override {
    ControlTaskFixture::SetUp();
    WriteGameFile("knob.hg2",
                  qvrtest::MultiFramePicture({{0, 10, 10, kNormal}, {2, 10, 10, kHover}, {3, 10, 10, kPressed}}));
    Build();
    slider_id_ = tree_->Create(owner_, kTaskTypeCtrlSlider, "FE slider");
    ASSERT_GT(slider_id_, 0);
    slider_ = dynamic_cast<qnTaskCtrlSlider*>(tree_->Find(slider_id_));
    ASSERT_NE(slider_, nullptr);
  }
  // The block starts zeroed and the copy stops one byte short, so the file name always ends in a
  // zero. The track needs four numbers: left, top, right, bottom. The knob offsets 1 and 2 shift
  // the drawn layer only, not the hit area.
  qnSliderSetup Block(const char* file = "knob.hg2", std::vector<int32_t> track = {100, 200, 210, 220}) const {
    qnSliderSetup block{};
    block.image_list = image_list_;
    std::strncpy(block.file, file, sizeof block.file - 1);
    block.layer = 5;
    for (int i = 0; i < 4; ++i) block.track[i] = track[static_cast<size_t>(i)];
    block.knob_dx = 1;
    block.knob_dy = 2;
    return block;
  }
  void Configure(const qnSliderSetup& block) { Msg(slider_id_, kSliderMsgSetup, 0, TaskParam(&block)); }
  void Range(int32_t minimum, int32_t maximum) {
    int32_t range[2] = {minimum, maximum};
    Msg(slider_id_, kSliderMsgRange, 0, TaskParam(range));
  }
  std::vector<intptr_t> Values() const { return Got(owner_, kTaskMsgControlValue); }
  // The knob layer as the image list last saw it.
  const qnImageListLayerBlock* Layer() const {
    // Updates win over sets whatever their order, so clear the journal before judging the layer of
    // a repeated setup. The journal keeps addresses, so the block is read as it is now, not as it
    // was when sent.
    const std::vector<intptr_t> updates = Got(image_list_, kImageListMsgUpdateLayer);
    const std::vector<intptr_t> sets = Got(image_list_, kImageListMsgSetLayer);
    if (!updates.empty()) return TaskParamPtr<const qnImageListLayerBlock>(updates.back());
    return sets.empty() ? nullptr : TaskParamPtr<const qnImageListLayerBlock>(sets.back());
  }
  uint32_t LayerColour() const {
    // 0 stands for a missing layer or picture and matches none of the three colours. The pixel
    // bytes lie in the order blue, green, red, alpha.
    const qnImageListLayerBlock* layer = Layer();
    if (!layer || !layer->image || !layer->image->pixels) return 0;
    const uint8_t* p = layer->image->pixels;
    return uint32_t{p[3]} << 24 | uint32_t{p[2]} << 16 | uint32_t{p[1]} << 8 | p[0];
  }
  void Standard() {
    Configure(Block());
    Range(0, 10);
    tree_->journal.clear();
  }

  int32_t slider_id_ = -1;
  qnTaskCtrlSlider* slider_ = nullptr;
};

TEST_F(SliderTest, SetupAddsTheKnobLayerAndRegistersTrackAndKnob) {
  Configure(Block());
  EXPECT_EQ(slider_->setup_result(), 1);
  const std::vector<intptr_t> sets = Got(image_list_, kImageListMsgSetLayer);
  ASSERT_EQ(sets.size(), 1u);
  const qnImageListLayerBlock* layer = Layer();
  // The layer is at 100 + 1 and 200 + 2, while the knob's rectangle below starts at 100, 200
  // without the offsets. The knob can travel 110 - 10 = 100 pixels.
  EXPECT_EQ(layer->x, 101);
  EXPECT_EQ(layer->y, 202);
  EXPECT_EQ(layer->alpha, 255u);
  EXPECT_EQ(layer->visible, 1);
  EXPECT_EQ(LayerColour(), kNormal);
  EXPECT_EQ(slider_->position_maximum(), 100);
  intptr_t vertical = -1;
  Msg(slider_id_, kSliderMsgOrientation, 0, 0, &vertical);
  EXPECT_EQ(vertical, 0);
  ASSERT_EQ(Children(slider_id_).size(), 2u);
  for (int32_t child : Children(slider_id_)) EXPECT_STREQ(tree_->Find(child)->name(), "slider btn");
  EXPECT_EQ(ReceiverCount(), 2u);
  int32_t rect[4] = {};
  tree_->SendFrom(0, input_->id(), kInputMsgGetReceiverRect, slider_->track_button(), TaskParam(rect));
  EXPECT_EQ(std::vector<int32_t>(rect, rect + 4), (std::vector<int32_t>{100, 200, 210, 220}));
  tree_->SendFrom(0, input_->id(), kInputMsgGetReceiverRect, slider_->knob_button(), TaskParam(rect));
  EXPECT_EQ(std::vector<int32_t>(rect, rect + 4), (std::vector<int32_t>{100, 200, 110, 210}));
}

TEST_F(SliderTest, TrackIsVerticalOnlyWhenNarrowerThanTall) {
  struct Case {
    std::vector<int32_t> track;
    intptr_t vertical;
    int32_t position_maximum;
  };
  const Case cases[] = {
      {{0, 0, 50, 50}, 0, 40},    // square: horizontal
      {{0, 0, 20, 110}, 1, 100},  // tall
      {{0, 0, 110, 20}, 0, 100},  // wide
  };
  // The travel is the track's longer side minus the knob's 10 pixels, so the square gives 50 - 10
  // = 40. One slider is set up three times, and each setup replaces the direction and travel of
  // the last.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.track[2]);
    Configure(Block("knob.hg2", c.track));
    intptr_t vertical = -1;
    Msg(slider_id_, kSliderMsgOrientation, 0, 0, &vertical);
    EXPECT_EQ(vertical, c.vertical);
    EXPECT_EQ(slider_->position_maximum(), c.position_maximum);
  }
}

TEST_F(SliderTest, ValuesPlaceTheKnobAndAreCutToTheRange) {
  Standard();
  struct Case {
    int32_t value, kept, position;
  };
  const Case cases[] = {{5, 5, 50}, {10, 10, 100}, {15, 10, 100}, {-3, 0, 0}, {1, 1, 10}, {3, 3, 30}};
  // The position is value * 100 / 10, taken after the value is cut to the range. The third case
  // asks for 15 when the value is already 10, and the owner is still told: setting a value by
  // message notifies even without a change, unlike a drag.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value);
    tree_->journal.clear();
    Msg(slider_id_, kSliderMsgValue, 0, c.value);
    EXPECT_EQ(slider_->value(), c.kept);
    EXPECT_EQ(slider_->knob_position(), c.position);
    EXPECT_EQ(Layer()->x, 101 + c.position);
    EXPECT_EQ(Layer()->y, 202);
    EXPECT_EQ(Values(), std::vector<intptr_t>{c.kept});
  }
  // The knob's hit area follows it.
  int32_t rect[4] = {};
  tree_->SendFrom(0, input_->id(), kInputMsgGetReceiverRect, slider_->knob_button(), TaskParam(rect));
  EXPECT_EQ(std::vector<int32_t>(rect, rect + 4), (std::vector<int32_t>{130, 200, 140, 210}));
}

TEST_F(SliderTest, PositionMapsToValueFromHalfAStep) {
  // Range 0..10 over 100 pixels: a step is 1000 hundredths, the first
  // threshold 500.
  struct Case {
    int64_t position, span, n, value;
  };
  const Case cases[] = {
      {4, 100, 10, 0},
      {5, 100, 10, 1},
      {14, 100, 10, 1},
      {15, 100, 10, 2},
      {100, 100, 10, 10},
      {100, 100, 0, 0},
      {50, 100, -4, 0},
      {-7, 100, 10, 0},
      {0, 100, 10, 0},
      // The scroll bar's example: 180 pixels of travel for 90 values.
      {88, 180, 90, 44},
      {89, 180, 90, 45},
      {90, 180, 90, 45},
      {180, 180, 90, 90},
      // A range much larger than the track: each threshold is at 0.
      {0, 100, 4000000000, 4000000000},
      {50, 100, 4000000000, 4000000000},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.position << " " << c.span << " " << c.n);
    // The closed form against counting the thresholds one by one.
    int64_t counted = 0;
    // Counting is limited to small positive ranges: n = 0 would divide by zero, and four billion
    // thresholds would take far too long. For 88 of 180 pixels and 90 values the step is 200 and
    // the thresholds are 100, 300 and so on; 8,800 passes 44 of them.
    if (c.n > 0 && c.n < 1000) {
      const int64_t step = c.span * 100 / c.n;
      for (int64_t t = step / 2; counted < c.n && c.position * 100 >= t; t += step) ++counted;
      EXPECT_EQ(counted, c.value);
    }
    EXPECT_EQ(ControlPositionToValue(c.position, c.span, c.n), c.value);
  }
}

TEST_F(SliderTest, DraggingTheKnobSnapsOnReleaseAndStopsAtTheEnds) {
  Standard();
  MouseMove(105, 205);
  MouseDown(105, 205);  // the knob, grabbed 5 pixels into it
  EXPECT_TRUE(slider_->dragging());
  EXPECT_EQ(LayerColour(), kPressed);
  // The grab point is kept through the drag, so the position is 109 - 5 - 100 = 4. Until release
  // the knob stays at the raw pixel, and the owner hears only when the value changes.
  MouseMove(109, 205);  // knob position 4: still value 0
  EXPECT_EQ(slider_->knob_position(), 4);
  EXPECT_TRUE(Values().empty());
  MouseMove(110, 205);  // position 5 reaches value 1
  EXPECT_EQ(slider_->knob_position(), 5);
  EXPECT_EQ(Values(), std::vector<intptr_t>{1});
  MouseMove(600, 260);  // far past the end
  EXPECT_EQ(slider_->knob_position(), 100);
  EXPECT_EQ(slider_->value(), 10);
  MouseMove(20, 205);  // far before the start
  EXPECT_EQ(slider_->knob_position(), 0);
  EXPECT_EQ(Values(), (std::vector<intptr_t>{1, 10, 0}));
  // 131 - 5 - 100 = 26, which is 2,600 hundredths and passes the thresholds 500, 1,500 and 2,500.
  // On release value 3 puts the knob at 3 * 100 / 10 = 30, and the layer at 131 with its offset.
  MouseMove(131, 205);  // position 26: value 3 (threshold 2,500 passed)
  EXPECT_EQ(slider_->value(), 3);
  MouseUp(131, 205);
  EXPECT_FALSE(slider_->dragging());
  EXPECT_EQ(slider_->knob_position(), 30);  // snapped to the value
  EXPECT_EQ(Layer()->x, 131);
  EXPECT_EQ(Values(), (std::vector<intptr_t>{1, 10, 0, 3}));  // the release does not notify
  int32_t rect[4] = {};
  tree_->SendFrom(0, input_->id(), kInputMsgGetReceiverRect, slider_->knob_button(), TaskParam(rect));
  EXPECT_EQ(std::vector<int32_t>(rect, rect + 4), (std::vector<int32_t>{130, 200, 140, 210}));
}

TEST_F(SliderTest, ClickOnTheTrackCentresSnapsAndNotifiesOnce) {
  Standard();
  MouseMove(160, 210);
  MouseDown(160, 210);
  MouseUp(160, 210);
  // Centred: 160 - 5 - 100 = 55, value 6 (threshold 5,500 passed), snapped to 60.
  EXPECT_EQ(Values(), std::vector<intptr_t>{6});
  EXPECT_EQ(slider_->value(), 6);
  EXPECT_EQ(slider_->knob_position(), 60);
  EXPECT_EQ(Layer()->x, 161);
  // A click past the end puts the knob at the end.
  MouseMove(209, 205);
  MouseDown(209, 205);
  MouseUp(209, 205);
  EXPECT_EQ(Values(), (std::vector<intptr_t>{6, 10}));
  EXPECT_EQ(slider_->knob_position(), 100);
}

TEST_F(SliderTest, HoverAndPressShowTheirFrames) {
  Standard();
  MouseMove(105, 205);
  EXPECT_EQ(LayerColour(), kHover);
  // This point is inside the track but outside the knob's 100 to 110, so the picture goes back to
  // normal: only the knob's own button changes it.
  MouseMove(180, 205);  // over the track only
  EXPECT_EQ(LayerColour(), kNormal);
}

TEST_F(SliderTest, DisabledButtonsTakeNoClicks) {
  Standard();
  Msg(slider_id_, kSliderMsgEnable, 0, 0);
  MouseMove(160, 210);
  MouseDown(160, 210);
  MouseUp(160, 210);
  EXPECT_TRUE(Values().empty());
  Msg(slider_id_, kSliderMsgEnable, 0, 1);
  // No new move is needed: the pointer went over the track while the buttons were off, and the
  // press alone works once they are on.
  MouseDown(160, 210);
  MouseUp(160, 210);
  EXPECT_EQ(Values(), std::vector<intptr_t>{6});
}

TEST_F(SliderTest, EventsOfOtherButtonsAreLeftToTheSender) {
  Standard();
  for (qvrtest::TestMessage type : {qvrtest::TestMessage(kTaskMsgButtonPressed),
                                    qvrtest::TestMessage(kTaskMsgButtonReleased), qvrtest::TestMessage(57)}) {
    SCOPED_TRACE(type);
    tree_->journal.clear();
    // 999 is the id of no button of this slider. The owner then gets message 81 with 1 and no
    // value, whichever of the three events it was.
    Msg(slider_id_, type, 999, 0);
    EXPECT_EQ(Got(owner_, 81), std::vector<intptr_t>{1});
    EXPECT_TRUE(Values().empty());
  }
}

TEST_F(SliderTest, EmptyRangeNeverDividesAndPutsPositiveValuesAtTheEnd) {
  Configure(Block());
  Range(5, 5);
  Msg(slider_id_, kSliderMsgValue, 0, 3);
  // A range of 5 to 5 leaves 0 as the one possible value, because values count from 0 and not from
  // the minimum. The requested 3 is cut to 0, yet as a positive request it sends the knob to the
  // end.
  EXPECT_EQ(slider_->value(), 0);
  EXPECT_EQ(slider_->knob_position(), 100);
  tree_->journal.clear();
  MouseMove(205, 205);
  MouseDown(205, 205);  // the knob, at the end
  MouseMove(150, 205);
  EXPECT_EQ(slider_->value(), 0);
  EXPECT_TRUE(Values().empty());
  MouseUp(150, 205);
}

TEST_F(SliderTest, RangeWiderThanThirtyTwoBitsMapsInSixtyFour) {
  Configure(Block());
  Range(-2000000000, 2000000000);
  Msg(slider_id_, kSliderMsgValue, 0, 1000000000);
  EXPECT_EQ(slider_->value(), 1000000000);
  // Values count from 0 up to maximum - minimum, here 4,000,000,000, so the position is
  // 1,000,000,000 * 100 / 4,000,000,000 = 25 and not 75. Both the width and the product are too
  // large for 32 bits.
  EXPECT_EQ(slider_->knob_position(), 25);
}

TEST_F(SliderTest, SecondSetupReplacesButtonsAndLayer) {
  Configure(Block());
  // A frame runs before the count and again after the second setup, so that tasks waiting to be
  // removed do not blur the comparison.
  Frame();
  const size_t tasks = TaskCount();
  const std::vector<int32_t> first_buttons = Children(slider_id_);
  ASSERT_EQ(ReceiverCount(), 2u);
  tree_->journal.clear();
  Configure(Block("knob.hg2", {100, 300, 210, 320}));
  Frame();
  EXPECT_EQ(slider_->setup_result(), 1);
  EXPECT_EQ(TaskCount(), tasks);
  EXPECT_EQ(ReceiverCount(), 2u);
  EXPECT_EQ(Children(slider_id_).size(), 2u);
  for (int32_t old : first_buttons) EXPECT_EQ(tree_->Find(old), nullptr);
  EXPECT_EQ(Got(image_list_, kImageListMsgRemoveLayer).size(), 1u);
  EXPECT_EQ(Got(image_list_, kImageListMsgSetLayer).size(), 1u);
  // Only the new track answers the mouse.
  Range(0, 10);
  MouseMove(160, 210);
  MouseDown(160, 210);
  MouseUp(160, 210);
  EXPECT_TRUE(Values().empty());
  MouseMove(160, 310);
  MouseDown(160, 310);
  MouseUp(160, 310);
  EXPECT_EQ(Values(), std::vector<intptr_t>{6});
}

TEST_F(SliderTest, MissingOrUndecodablePictureBuildsNothing) {
  WriteGameFile("broken.hg2", std::vector<uint8_t>(64, 0x5A));
  for (const char* file : {"absent.hg2", "broken.hg2"}) {
    SCOPED_TRACE(file);
    tree_->journal.clear();
    Configure(Block(file));
    EXPECT_EQ(slider_->setup_result(), 0);
    EXPECT_TRUE(Got(image_list_, kImageListMsgSetLayer).empty());
    EXPECT_TRUE(Children(slider_id_).empty());
    EXPECT_EQ(ReceiverCount(), 0u);
  }
  // A later good setup still works, and a failed one after it takes its
  // layer and buttons away.
  Configure(Block());
  EXPECT_EQ(slider_->setup_result(), 1);
  Configure(Block("absent.hg2"));
  Frame();
  EXPECT_EQ(slider_->setup_result(), 0);
  EXPECT_EQ(ReceiverCount(), 0u);
  EXPECT_TRUE(Children(slider_id_).empty());
  // One removal in all: the journal was last cleared before the broken picture, and neither that
  // failure nor the good setup after it had an older layer to take away.
  EXPECT_EQ(Got(image_list_, kImageListMsgRemoveLayer).size(), 1u);
}

TEST_F(SliderTest, DeletingTheSliderRemovesItsLayerAndReceivers) {
  Configure(Block());
  tree_->journal.clear();
  // The buttons go with the slider: after the frame the input task has no receivers left, and the
  // image list is told once to drop the layer.
  Msg(slider_id_, kTaskMsgDelete);
  Frame();
  EXPECT_EQ(tree_->Find(slider_id_), nullptr);
  EXPECT_EQ(ReceiverCount(), 0u);
  EXPECT_EQ(Got(image_list_, kImageListMsgRemoveLayer).size(), 1u);
}

}  // namespace slidertest
