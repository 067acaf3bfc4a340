// Draw and wipe transitions realised as effect tasks: the effect made with
// its pictures and set-up block, the steps to its start, its stop once the
// object's motion is over, and the end of the transition object.
#include <gtest/gtest.h>

#include "task/effect_image_ref.h"
#include "tests/uiscript/fe_realiser_fixture.h"
#include "uiscript/fe_plane_objects.h"
#include "uiscript/fe_transition_objects.h"

namespace {

using qvrtest::FeRealiserTest;
using qvrtest::FeSent;

// Checks how a draw or wipe on the plane "view" becomes an effect task. SetUp lets the realiser
// deal with the plane first and then empties the recorded traffic, so a test sees only what its
// own transition causes. Each test starts or defines a transition on context_, steps the realiser
// with Update, and compares what link_ recorded with the realiser's record. The number of updates
// matters: for a draw the first creates the effect, the second sends its set-up block and the
// third starts it.
class FeRealiseTransitions : public FeRealiserTest {
 protected:
  void SetUp() override {
    FeRealiserTest::SetUp();
    AddMotion("dummy", "addset H24.f f:1.0");
    dir_.WriteFile("game/pat.hg3", qvrtest::FePicture(4, 4, 0xff808080u));
    // link_ hands this canvas out as the base picture; snapshots are cut from its 800 by 600
    // pixels and clipped to them.
    link_.canvas = CreateBlankImageHandle(800, 600);
    Load({"#DEFINE", "PLANE view", "IMAGE pic", "#OBJECT VRAM SIZE", "view 16,8 100,50"});
    // Realises the plane, which takes child number 100, so the first transition effect gets 101.
    Update();
    link_.messages.clear();
    link_.created.clear();
  }
  void TearDown() override {
    FeRealiserTest::TearDown();
    // link_ adds a use whenever it hands the canvas out, so this gives back only the use made in
    // SetUp.
    qnImageHandle::Release(link_.canvas);
  }
  // The result points into the realiser's own records: look it up again after an update that may
  // add or drop one. Null means that no object of that name is realised.
  const qnFERealisedObject* Record(const char* name) {
    for (const qnFERealisedObject& record : realiser_.records())
      if (record.name.view() == name) return &record;
    return nullptr;
  }
};

TEST_F(FeRealiseTransitions, ADrawRunsItsEffectUntilItsMotionEnds) {
  ASSERT_EQ(qn::fe::StartDraw(context_, "view", 0, nullptr), 1);
  Update();
  ASSERT_EQ(link_.created.size(), 1u);
  EXPECT_EQ(link_.created[0], (std::pair<int32_t, std::string>{kTaskTypeEff2DFade, "FE Draw"}));
  EXPECT_EQ(link_.Types(), (std::vector<qnTaskMessageType>{kImageListMsgGetCanvas, kImageListMsgShow}));
  EXPECT_EQ(link_.messages[1].p2, 0);
  const qnFERealisedObject* record = Record(qn::kFEDrawObjectName);
  ASSERT_NE(record, nullptr);
  // The snapshot is the plane's window of the base picture.
  ASSERT_NE(record->picture, nullptr);
  uint32_t width = 0;
  uint32_t height = 0;
  record->picture->GetSize(&width, &height);
  EXPECT_EQ(width, 100u);
  EXPECT_EQ(height, 50u);
  EXPECT_EQ(qn::ScriptImageById(record->image_ids[0]), record->picture);
  EXPECT_EQ(qn::ScriptImageById(record->image_ids[1]), link_.canvas);
  // Copied out because the record is gone by the end of the test, where these numbers must no
  // longer find a picture.
  const std::vector<uint32_t> ids(record->image_ids, record->image_ids + 3);
  const int32_t effect = record->effect_task;
  EXPECT_EQ(effect, 101);  // after the plane's task

  // The effect is set up with the next update, then started.
  link_.messages.clear();
  Update();
  ASSERT_EQ(link_.Types(), (std::vector<qnTaskMessageType>{kTaskMsgEff2DFadeSetup}));
  EXPECT_EQ(link_.messages[0].target, effect);
  // StartDraw got no frame count, and the block carries 30. The snapshot is read from 0, 0 because
  // it already is the plane's window; the canvas is read from the window's corner 16, 8.
  EXPECT_EQ(link_.messages[0].words,
            (std::vector<double>{30, double(ids[0]), 0, 0, double(ids[1]), 16, 8, 16, 8, 100, 50}));
  link_.messages.clear();
  Update();
  EXPECT_EQ(link_.Types(), (std::vector<qnTaskMessageType>{kTaskMsgEffectStart}));

  // Running, with the motion still on: nothing to do.
  link_.answers[kTaskMsgEffectRunning] = [](const FeSent&) { return 1; };
  link_.messages.clear();
  Update();
  EXPECT_EQ(link_.Types(), (std::vector<qnTaskMessageType>{kTaskMsgEffectRunning}));
  // The motion ended while the effect runs: it is stopped.
  Find(qn::kFEDrawObjectName)->ClearMotions();
  link_.messages.clear();
  Update();
  // The stop does not remove the object yet: that waits for an update in which the effect answers
  // that it no longer runs.
  EXPECT_EQ(link_.Types(), (std::vector<qnTaskMessageType>{kTaskMsgEffectRunning, kTaskMsgEffectStop}));
  // Once it no longer runs the transition object goes, and the image list
  // composes again; the next update removes the effect task.
  link_.answers[kTaskMsgEffectRunning] = [](const FeSent&) { return 0; };
  link_.messages.clear();
  Update();
  EXPECT_EQ(link_.Types(), (std::vector<qnTaskMessageType>{kTaskMsgEffectRunning, kImageListMsgShow}));
  EXPECT_EQ(link_.messages[1].p2, 1);
  EXPECT_EQ(Find(qn::kFEDrawObjectName), nullptr);
  link_.messages.clear();
  Update();
  EXPECT_EQ(link_.Types(), (std::vector<qnTaskMessageType>{kTaskMsgDelete}));
  EXPECT_EQ(link_.messages[0].target, effect);
  EXPECT_EQ(Record(qn::kFEDrawObjectName), nullptr);
  EXPECT_EQ(qn::ScriptImageById(ids[0]), nullptr);
  EXPECT_EQ(qn::ScriptImageById(ids[1]), nullptr);
  // A new draw may start now.
  EXPECT_EQ(qn::fe::StartDraw(context_, "view", 0, nullptr), 1);
}

// A plane's shown image count before and after, with the effect expected for that pair. snapshot
// tells whether the record must hold a picture of the old state, which a wipe in from nothing
// lacks.
struct WipeCase {
  int32_t previous, now;
  int32_t task_type;
  const char* task_name;
  qnTaskMessageType setup;
  bool snapshot;
};

TEST_F(FeRealiseTransitions, AWipeGoesInAcrossOrOutByThePlanesImages) {
  const WipeCase cases[] = {
      {0, 2, kTaskTypeEff2DWipeAlpha, "FE Wipe in", kTaskMsgEff2DWipeAlphaSetup, false},
      {2, 1, kTaskTypeEff2DWipe, "FE Wipe", kTaskMsgEff2DWipeSetup, true},
      {2, 0, kTaskTypeEff2DWipeAlpha, "FE Wipe out", kTaskMsgEff2DWipeAlphaSetup, true},
  };
  auto* view = qn::fe::AsPlane(Find("view"));
  for (const WipeCase& c : cases) {
    SCOPED_TRACE(c.task_name);
    view->SetPreviousShownImageCount(c.previous);
    view->SetShownImageCount(c.now);
    const int32_t frames = 12;
    ASSERT_EQ(qn::fe::StartWipe(context_, "view", 0, &frames, "pat.hg3"), 1);
    link_.messages.clear();
    link_.created.clear();
    Update();
    ASSERT_EQ(link_.created.size(), 1u);
    EXPECT_EQ(link_.created[0], (std::pair<int32_t, std::string>{c.task_type, c.task_name}));
    const qnFERealisedObject* record = Record(qn::kFEWipeObjectName);
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(record->picture != nullptr, c.snapshot);
    ASSERT_NE(record->second_picture, nullptr);
    EXPECT_NE(record->second_picture->GetPixels(), nullptr);  // the pattern
    // The slots keep their meaning in each case, even for the wipe in, which has no snapshot to
    // put in slot 0.
    const double snapshot = record->image_ids[0];
    const double base = record->image_ids[1];
    const double pattern = record->image_ids[2];
    link_.messages.clear();
    Update();
    ASSERT_EQ(link_.messages.size(), 1u);
    EXPECT_EQ(link_.messages[0].type, c.setup);
    std::vector<double> expected;
    if (c.task_name == std::string("FE Wipe in")) {
      // Only the new state takes part, read from the base picture at 16, 8. The 1 after the
      // rectangle sets the way in apart from the way out, which has 0 there.
      expected = {12, base, 16, 8, pattern, 16, 8, 100, 50, 1, 0, 0};
    } else if (c.task_name == std::string("FE Wipe")) {
      expected = {12, snapshot, 0, 0, base, 16, 8, pattern, 16, 8, 100, 50, 0, 0};
    } else {
      expected = {12, snapshot, 0, 0, pattern, 16, 8, 100, 50, 0, 0, 0};
    }
    EXPECT_EQ(link_.messages[0].words, expected);
    // Ends the wipe by hand; the update lets the realiser drop its record before the next case
    // reuses the name.
    context_.RemoveObjects(qn::kFEWipeObjectName, -1);
    Update();
  }
}

TEST_F(FeRealiseTransitions, AWindowOutsideTheBasePictureIsClippedToIt) {
  auto* view = qn::fe::AsPlane(Find("view"));
  // With the size set below, the window spans x -10 to 4990 and y 590 to 5590. Inside 800 by 600
  // that leaves x 0 to 800 and y 590 to 600, hence a snapshot of 800 by 10.
  view->SetViewOffset({-10, 590, 0, 0});
  view->SetPlaneSize(5000, 5000);
  ASSERT_EQ(qn::fe::StartDraw(context_, "view", 0, nullptr), 1);
  Update();
  const qnFERealisedObject* record = Record(qn::kFEDrawObjectName);
  ASSERT_NE(record, nullptr);
  ASSERT_NE(record->picture, nullptr);
  uint32_t width = 0;
  uint32_t height = 0;
  record->picture->GetSize(&width, &height);
  EXPECT_EQ(width, 800u);
  EXPECT_EQ(height, 10u);
  // A window beside the picture has no snapshot.
  context_.RemoveObjects(qn::kFEDrawObjectName, -1);
  Update();
  view->SetViewOffset({900, 0, 0, 0});
  ASSERT_EQ(qn::fe::StartDraw(context_, "view", 0, nullptr), 1);
  Update();
  // The draw is still realised without a snapshot; only its picture is null.
  ASSERT_NE(Record(qn::kFEDrawObjectName), nullptr);
  EXPECT_EQ(Record(qn::kFEDrawObjectName)->picture, nullptr);
}

TEST_F(FeRealiseTransitions, ATransitionOutsideAPlaneIsNeverRealised) {
  // Defined by hand under the image "pic" instead of by StartDraw on a plane.
  ASSERT_TRUE(context_.DefineObjects("__drawobj__", kFEObjDraw, 1, Find("pic")));
  Update();
  EXPECT_EQ(Record(qn::kFEDrawObjectName), nullptr);
  EXPECT_TRUE(link_.created.empty());
  EXPECT_TRUE(link_.messages.empty());
}

}  // namespace
