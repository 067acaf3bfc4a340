// Events of buttons and sounds in a running UI script: a button's event
// alias, the PLAY and STOP blocks of sounds, waits on a playing sound, and a
// click that finishes the motions a wait is waiting out.
#include <gtest/gtest.h>

#include "tests/uiscript/fe_objects_fixture.h"
#include "uiscript/fe_image_objects.h"
#include "uiscript/fe_sound_objects.h"

namespace {

using qvrtest::FeObjectScript;

class FeObjectEvents : public FeObjectScript {
 protected:
  int32_t Var(int32_t i) const { return expr_.GetVariable(i); }
};

TEST_F(FeObjectEvents, AButtonsAliasBlockRunsBeforeItsOwn) {
  Load({"#DEFINE", "BUTTON btn[2]", "BUTTON plain", "#OBJECT DEFAULT", "btn menu", "#START", "wait 1000",
        "#menu.PUSH_L", "$1 = $1 * 10 + 1", "$3 = @", "wait 5", "$1 = 99",  //
        "#btn.PUSH_L", "$1 = $1 * 10 + 2",                                  //
        "#plain.PUSH_L", "$2 = 1",                                          //
        "#menu.FOCUS", "$4 = $4 + 1"});
  context_.FrameEvent(1);
  EXPECT_EQ(context_.RunObjectEvent("btn", 1, 2), 1);
  // The alias's block ends at its wait; the button's own runs after it.
  EXPECT_EQ(Var(1), 12);
  EXPECT_EQ(Var(3), 1);  // "@" is the button's element in the alias's block too
  // Every event type takes the alias; a button without one runs its own.
  EXPECT_EQ(context_.RunObjectEvent("btn", 0, 0), 1);
  EXPECT_EQ(Var(4), 1);
  EXPECT_EQ(context_.RunObjectEvent("plain", 0, 2), 1);
  EXPECT_EQ(Var(2), 1);
  EXPECT_EQ(Var(1), 12);
}

TEST_F(FeObjectEvents, SoundsRunTheirPlayAndStopBlocks) {
  Load({"#DEFINE", "SOUND se[2]", "SNDTABLE bgm", "IMAGE pic", "#START", "wait 1000",  //
        "#se.PLAY", "$1 = @ + 10", "#se.STOP", "$2 = @ + 20", "#bgm.PLAY", "$3 = 1", "#pic.PLAY", "$4 = 1"});
  context_.FrameEvent(1);
  EXPECT_EQ(context_.RunSoundEvent(1, "se", qnFESoundEvent::kPlay), 1);
  EXPECT_EQ(Var(1), 11);
  EXPECT_EQ(context_.RunSoundEvent(0, "se", qnFESoundEvent::kStop), 1);
  EXPECT_EQ(Var(2), 20);
  EXPECT_EQ(context_.OnSoundStarted(Find("bgm")), 1);
  EXPECT_EQ(Var(3), 1);
  // Only sounds have these blocks; a missing element runs nothing.
  EXPECT_EQ(context_.RunSoundEvent(0, "pic", qnFESoundEvent::kPlay), 0);
  EXPECT_EQ(Var(4), 0);
  EXPECT_EQ(context_.RunSoundEvent(5, "se", qnFESoundEvent::kPlay), 0);
  EXPECT_EQ(context_.RunSoundEvent(0, nullptr, qnFESoundEvent::kPlay), 0);
  EXPECT_EQ(context_.OnSoundStarted(nullptr), 0);
}

TEST_F(FeObjectEvents, AWaitOnASoundLastsWhileItPlays) {
  Load({"#DEFINE", "SOUND se[2]", "#START", "wait se", "$1 = $1 + 1", "wait 1000"});
  auto* second = qn::fe::AsSound(Find("se", 1));
  ASSERT_NE(second, nullptr);
  second->RequestPlay();
  context_.FrameEvent(1);
  context_.FrameEvent(2);
  context_.FrameEvent(3);
  EXPECT_EQ(Var(1), 0);
  second->RequestStop();
  context_.FrameEvent(4);
  EXPECT_EQ(Var(1), 1);
}

TEST_F(FeObjectEvents, AClickEndsAWaitOnAPlayingSound) {
  Load({"#DEFINE", "SOUND se", "#START", "wait se", "$1 = $1 + 1", "wait 1000"});
  qn::fe::AsSound(Find("se"))->RequestPlay();
  context_.FrameEvent(1);
  context_.FrameEvent(2);
  EXPECT_EQ(Var(1), 0);
  context_.run().click_pending = true;
  context_.FrameEvent(3);
  EXPECT_EQ(Var(1), 1);
}

TEST_F(FeObjectEvents, AClickDuringAFrameWaitFinishesTheMotions) {
  // Position x shows the finish request; the motion never ends by itself.
  AddMotion("slide", "itof H148\npopto H24");
  Load({"#DEFINE", "IMAGE pic", "#START", "wait 100", "$1 = 1", "wait 1000"});
  auto* pic = qn::fe::AsImage(Find("pic"));
  ASSERT_NE(pic, nullptr);
  ASSERT_EQ(pic->StartMotion("mot/slide.mot", nullptr, 0, 0), 1);
  for (int32_t t = 1; t <= 3; ++t) context_.FrameEvent(t);
  EXPECT_EQ(pic->IsMotionActive(), 1);
  EXPECT_EQ(pic->position_x(), 0.0f);
  EXPECT_EQ(Var(1), 0);
  context_.run().click_pending = true;
  context_.FrameEvent(4);
  EXPECT_EQ(Var(1), 1);
  EXPECT_EQ(pic->position_x(), 1.0f);
}

TEST_F(FeObjectEvents, WithKeyskipOffAClickLeavesTheWaitAndTheMotions) {
  AddMotion("slide", "itof H148\npopto H24");
  Load({"#DEFINE", "IMAGE pic", "#START", "keyskip off", "wait 100", "$1 = 1", "wait 1000"});
  auto* pic = qn::fe::AsImage(Find("pic"));
  ASSERT_NE(pic, nullptr);
  ASSERT_EQ(pic->StartMotion("mot/slide.mot", nullptr, 0, 0), 1);
  context_.FrameEvent(1);
  context_.run().click_pending = true;
  context_.FrameEvent(2);
  EXPECT_EQ(Var(1), 0);
  EXPECT_EQ(pic->position_x(), 0.0f);
  EXPECT_EQ(pic->IsMotionActive(), 1);
}

}  // namespace
