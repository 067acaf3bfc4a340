// Scroll bars and sliders realised as control tasks: their set-up blocks
// (with places taken from picture cells), ranges, values and flags.
#include <gtest/gtest.h>

#include "tests/uiscript/fe_realiser_fixture.h"
#include "uiscript/fe_control_objects.h"
#include "uiscript/fe_plane_objects.h"

namespace {

using qvrtest::FeRealiserTest;
using qvrtest::FeSent;

class FeRealiseControls : public FeRealiserTest {
 protected:
  void SetUp() override {
    FeRealiserTest::SetUp();
    // Cell 3 of parts.hg3 lies at (40, 50) and is 20 x 10.
    std::vector<uint8_t> pixels(20 * 10 * 4, 0xff);
    // This is the only frame in the file, so "parts.hg3:3" finds it by its id of 3 and not by its
    // place in the file. The pixel data is 20 * 10 * 4 = 800 bytes.
    qvrauthor::Hg3Frame cell{
        3, {qvrauthor::Hg3StdInfo(20, 10, 32, 40, 50), qvrauthor::Hg3Stripe(0, 0, 10, pixels, 20, 10, 4)}};
    const std::vector<uint8_t> bytes = qvrauthor::WriteHg3({cell});
    dir_.WriteFile("game/parts.hg3", std::string(bytes.begin(), bytes.end()));
  }
};

TEST_F(FeRealiseControls, AScrollBarGetsItsSetUpRangeValueAndFlags) {
  Load({"#DEFINE", "SCROLL bar", "#OBJECT FILE POS2 VRAM PRI PRI_P DISP TYPE", "bar bar.hg3 parts.hg3:3 4,5 2 77 1 1"});
  auto* bar = qn::fe::AsScroll(Find("bar"));
  // Range and value are set before the first Update, so both go out in the same pass that creates
  // the task, after the set-up block.
  bar->SetRange(0, 100, 10);
  bar->SetValue(30);
  Update();
  ASSERT_EQ(link_.created.size(), 1u);
  EXPECT_EQ(link_.created[0], (std::pair<int32_t, std::string>{kTaskTypeCtrlScroll, "FE scroll"}));
  EXPECT_EQ(bar->task_id(), 100);
  EXPECT_EQ(link_.Types(), (std::vector<qnTaskMessageType>{kScrollMsgSetup, kScrollMsgRange, kScrollMsgValue,
                                                           kScrollMsgEnable, kScrollMsgVisible}));
  const FeSent& setup = link_.messages[0];
  EXPECT_EQ(setup.target, 100);
  EXPECT_EQ(setup.p3, 1);
  // The place comes from the POS2 cell.
  EXPECT_EQ(setup.words, (std::vector<double>{1, 7, 4, 5, 40, 50, 22, 77}));
  EXPECT_EQ(setup.text, "bar.hg3");
  EXPECT_EQ(link_.messages[1].words, (std::vector<double>{0, 100, 10}));
  EXPECT_EQ(link_.messages[2].p2, 30);
  EXPECT_EQ(link_.messages[3].p2, 1);
  EXPECT_EQ(link_.messages[4].p2, 1);
  // Realising uses up the POS2 request, so its flag is down again afterwards.
  EXPECT_EQ(bar->pos2().set, 0);

  // A value the player moved is sent back to the control; nothing else.
  link_.messages.clear();
  // 31 differs from the 30 already sent, so one value message follows; the Update after it finds
  // no difference and sends nothing.
  bar->SetValue(31);
  Update();
  EXPECT_EQ(link_.Types(), (std::vector<qnTaskMessageType>{kScrollMsgValue}));
  link_.messages.clear();
  Update();
  EXPECT_TRUE(link_.messages.empty());

  context_.RemoveObjects("bar", -1);
  Update();
  // The delete message goes out alone, with no last value or flag before it.
  EXPECT_EQ(link_.Types(), (std::vector<qnTaskMessageType>{kTaskMsgDelete}));
  EXPECT_EQ(link_.messages[0].target, 100);
}

TEST_F(FeRealiseControls, ASliderFollowsItsPlaneAndTakesItsTrackFromACell) {
  Load({"#DEFINE", "PLANE view", "SLIDER knob", "#OBJECT VRAM", "view 16,8", "#OBJECT FILE POS2 PL PRI DISP",
        "knob k.hg3 parts.hg3:3 view 1 1"});
  // The answer has to be in place before Update, because the orientation is asked for during the
  // first realise and the reply is stored in the object.
  link_.answers[kSliderMsgOrientation] = [](const FeSent&) { return 1; };
  auto* knob = qn::fe::AsSlider(Find("knob"));
  knob->SetRange(-5, 5);
  Update();
  std::vector<FeSent> slider;
  // Keeps the knob's own messages, so that anything sent to another target does not disturb the
  // count and order checked below.
  for (const FeSent& m : link_.messages)
    if (m.target == knob->task_id()) slider.push_back(m);
  ASSERT_EQ(slider.size(), 5u);
  EXPECT_EQ(slider[0].type, kSliderMsgSetup);
  EXPECT_EQ(slider[1].type, kSliderMsgOrientation);
  // 21 is 20 plus PRI 1. The 20 x 10 cell at (40, 50) becomes the corners 40,50 and 60,60, and
  // 16,8 is the VRAM offset of the plane named in PL.
  EXPECT_EQ(slider[0].words, (std::vector<double>{7, 21, 40, 50, 60, 60, 16, 8}));
  EXPECT_EQ(slider[1].words, slider[0].words);
  EXPECT_EQ(knob->vertical(), 1);
  EXPECT_EQ(knob->rectangle(), (qnFERect{40, 50, 60, 60}));
  EXPECT_EQ(slider[2].type, kSliderMsgRange);
  // No value message follows the range in this first pass, as the test has not set a value yet.
  EXPECT_EQ(slider[2].words, (std::vector<double>{-5, 5}));
  EXPECT_EQ(slider[3].type, kSliderMsgEnable);
  EXPECT_EQ(slider[4].type, kSliderMsgVisible);
  link_.messages.clear();
  knob->SetValue(3);
  Update();
  EXPECT_EQ(link_.Types(), (std::vector<qnTaskMessageType>{kSliderMsgValue}));
  EXPECT_EQ(link_.messages[0].p2, 3);
}

// The missing cell does not stop the realise: the set-up block is still sent once. Its place is
// 0,0 and not the 5,6 given by POS, so a POS2 entry takes precedence even when its file cannot be
// found.
TEST_F(FeRealiseControls, ACellThatIsNotThereGivesPlaceZero) {
  Load({"#DEFINE", "SCROLL bar", "#OBJECT FILE POS POS2", "bar bar.hg3 5,6 missing.hg3:1"});
  Update();
  const std::vector<FeSent> setup = link_.OfType(kScrollMsgSetup);
  ASSERT_EQ(setup.size(), 1u);
  EXPECT_EQ(setup[0].words[4], 0);
  EXPECT_EQ(setup[0].words[5], 0);
}

}  // namespace
