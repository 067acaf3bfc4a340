// Planes realised as "FE Plane" tasks: what a new, a changed, a rebuilt and
// a deleted plane sends, placed in the world of its PLANE parents.
#include <gtest/gtest.h>

#include "tests/uiscript/fe_realiser_fixture.h"
#include "uiscript/fe_plane_objects.h"

namespace {

using qvrtest::FeRealiserTest;
using qvrtest::FeSent;

// Adds nothing to the shared fixture. The tests read link_.messages by index, so they depend on
// the exact order in which the realiser sends.
class FeRealisePlanes : public FeRealiserTest {};

TEST_F(FeRealisePlanes, ANewPlaneIsMadeAndPlacedAtOnce) {
  // The flat row stops before the VRAM column, so only view has a view offset.
  Load({"#DEFINE", "CPLANE flat", "PLANE view", "#OBJECT POS SIZE PRI COLOR DISP VRAM",
        "flat 10,20,30 64,32 7 0x40FF0000 1", "view 1,2,3 320,240 9 0xFFFFFFFF 1 16,8"});
  Update();
  ASSERT_EQ(link_.created.size(), 2u);
  EXPECT_EQ(link_.created[0], (std::pair<int32_t, std::string>{kTaskTypeSimplePlane, "FE Plane"}));
  // Index 0 to 6 of the messages. A CPLANE sends a single translation, because its position
  // already travels in the solid rectangle.
  const std::vector<qnTaskMessageType> cplane = {kPlaneMsgSolidRect, kPlaneMsgTranslation, kPlaneMsgOrigin,
                                                 kPlaneMsgScale,     kPlaneMsgMatrix,      kPlaneMsgFlatColour,
                                                 kPlaneMsgVisible};
  // Index 7 to 15. A PLANE's image rectangle starts at 0, 0, 0, so its position needs a
  // translation of its own, and its view offset needs another.
  const std::vector<qnTaskMessageType> plane = {kPlaneMsgImageRect, kPlaneMsgTranslation, kPlaneMsgTranslation,
                                                kPlaneMsgOrigin,    kPlaneMsgTranslation, kPlaneMsgScale,
                                                kPlaneMsgMatrix,    kPlaneMsgFlatColour,  kPlaneMsgVisible};
  // Planes are sent whole, one after the other in definition order; interleaved messages would
  // fail here.
  std::vector<qnTaskMessageType> expected = cplane;
  expected.insert(expected.end(), plane.begin(), plane.end());
  EXPECT_EQ(link_.Types(), expected);
  const FeSent& solid = link_.messages[0];
  EXPECT_EQ(solid.target, 100);
  EXPECT_EQ(solid.words, (std::vector<double>{10, 20, 30, 64, 32, 32, 1, double(0x40FF0000u)}));
  const FeSent& origin = link_.messages[2];
  EXPECT_EQ(origin.p3, 1);
  // The third word is the 7 of the PRI column.
  EXPECT_EQ(origin.words, (std::vector<double>{0, 0, 7}));
  EXPECT_EQ(link_.messages[5].p1, 1);
  // The literal is unsigned, so widening to intptr_t cannot extend a sign bit.
  EXPECT_EQ(link_.messages[5].p2, static_cast<intptr_t>(0x40FF0000u));
  EXPECT_EQ(link_.messages[6].p2, 1);

  const FeSent& image_rect = link_.messages[7];
  EXPECT_EQ(image_rect.target, 101);
  EXPECT_EQ(image_rect.words, (std::vector<double>{0, 0, 0, 320, 240, 4, 1, double(0xFFFFFFFFu)}));
  EXPECT_EQ(link_.messages[8].words, (std::vector<double>{1, 2, 3, 1}));
  // The view offset goes with selector 1.
  const FeSent& view = link_.messages[11];
  EXPECT_EQ(view.p1, 1);
  EXPECT_EQ(view.words, (std::vector<double>{16, 8, 0, 0}));

  // Nothing changed: nothing sent.
  link_.messages.clear();
  Update();
  EXPECT_TRUE(link_.messages.empty());
}

TEST_F(FeRealisePlanes, PlanesUnderPlanesArePlacedInTheirParentsWorld) {
  Load({"#DEFINE", "PLANE outer"});
  auto* outer = qn::fe::AsPlane(Find("outer"));
  // Passing outer as the parent is what puts inner in its world; the positions, scales and matrix
  // set below then combine.
  ASSERT_TRUE(context_.DefineObjects("inner", kFEObjCPlane, 1, outer));
  auto* inner = qn::fe::AsCPlane(Find("inner"));
  outer->SetPosition({100, 200, 0, 1});
  outer->SetScale({2, 2, 2, 1});
  qnFEMatrix4 shift = qn::fe::IdentityMatrix();
  shift[12] = 5.0f;
  outer->SetMatrix(shift);
  inner->SetPosition({1, 2, 3, 1});
  inner->SetScale({3, 1, 1, 1});
  Update();
  const std::vector<FeSent> solid = link_.OfType(kPlaneMsgSolidRect);
  ASSERT_EQ(solid.size(), 1u);
  // Positions add up without the parent's scale: 100 + 1 = 101 and 200 + 2 = 202, not the 102 and
  // 204 that doubling inner's position would give.
  EXPECT_EQ(solid[0].words[0], 101);
  EXPECT_EQ(solid[0].words[1], 202);
  std::vector<FeSent> scales = link_.OfType(kPlaneMsgScale);
  ASSERT_EQ(scales.size(), 2u);
  // Index 1 is inner, as the parent is sent first. Scales multiply per axis: 3 * 2 = 6, then 1 * 2
  // = 2 twice.
  EXPECT_EQ(scales[1].words, (std::vector<double>{6, 2, 2, 0}));
  std::vector<FeSent> matrices = link_.OfType(kPlaneMsgMatrix);
  ASSERT_EQ(matrices.size(), 2u);
  // The shift was set on outer only, so inner's matrix shows it inherited.
  EXPECT_EQ(matrices[1].words[12], 5.0);

  // Only what changed is sent again; a new size makes the plane again.
  link_.messages.clear();
  inner->SetPlaneSize(10, 10);
  Update();
  // The old task is deleted before its successor is set up, and outer, which did not change, sends
  // nothing.
  EXPECT_EQ(link_.Types(),
            (std::vector<qnTaskMessageType>{kTaskMsgDelete, kPlaneMsgSolidRect, kPlaneMsgTranslation, kPlaneMsgOrigin,
                                            kPlaneMsgScale, kPlaneMsgMatrix, kPlaneMsgFlatColour, kPlaneMsgVisible}));
  EXPECT_EQ(link_.messages[0].target, 101);
  EXPECT_EQ(link_.messages[1].target, 102);
  // The record must follow the new task, or later messages would go to the deleted 101.
  EXPECT_EQ(realiser_.records()[1].plane_task, 102);
}

TEST_F(FeRealisePlanes, DeletedPlanesAreRemovedAndAPlaneNotMadeSendsNothing) {
  Load({"#DEFINE", "PLANE view", "PLANE gone"});
  // The link now makes no child tasks, so view gets a record but no task.
  link_.refuse_children = true;
  context_.RemoveObjects("gone", -1);
  Update();
  // Defined and deleted before the update: never realised.
  ASSERT_EQ(realiser_.records().size(), 1u);
  EXPECT_TRUE(link_.messages.empty());
  // Zero marks a plane without a task; nothing may be sent for it.
  EXPECT_EQ(realiser_.records()[0].plane_task, 0);

  link_.refuse_children = false;
  qn::fe::AsPlane(Find("view"))->SetPlaneSize(20, 20);
  Update();
  // A later update tries again and succeeds. The id is still the first one, 100, so the refused
  // attempt used none up.
  ASSERT_EQ(realiser_.records()[0].plane_task, 100);
  link_.messages.clear();
  context_.RemoveObjects("view", -1);
  Update();
  EXPECT_TRUE(realiser_.records().empty());
  // Deletion drops the record and sends one message, with no hiding beforehand.
  ASSERT_EQ(link_.messages.size(), 1u);
  EXPECT_EQ(link_.messages[0].type, kTaskMsgDelete);
  EXPECT_EQ(link_.messages[0].target, 100);
}

TEST_F(FeRealisePlanes, ShownImagesAreCountedOnThePlanesTheyAreOn) {
  Load({"#DEFINE", "PLANE view", "IMAGE pic[3]", "IMAGE stray", "#OBJECT PL DISP", "pic view 1", "stray nowhere 1"});
  Update();
  // Saving comes before applying: it keeps the old total as the previous count, which the new
  // display counts then change.
  realiser_.SavePlaneCounters();
  realiser_.ApplyDisplayCounts();
  auto* view = qn::fe::AsPlane(Find("view"));
  // Each of the three pic elements is shown and adds one; stray names a plane that does not exist
  // and adds nothing here.
  EXPECT_EQ(view->shown_image_count(), 3);
  EXPECT_EQ(view->previous_shown_image_count(), 0);
  // Without its plane an image keeps its count until the plane exists.
  EXPECT_EQ(qn::fe::AsCImage(Find("stray"))->display_count(), 1);
  // Applying uses an image's count up, so a second pass cannot add it again.
  EXPECT_EQ(qn::fe::AsCImage(Find("pic", 1))->display_count(), 0);
  qn::fe::AsCImage(Find("pic", 1))->SetShown(0);
  realiser_.SavePlaneCounters();
  realiser_.ApplyDisplayCounts();
  EXPECT_EQ(view->previous_shown_image_count(), 3);
  // Hiding one image takes one off the running total, 3 - 1 = 2; the two images left unchanged add
  // nothing.
  EXPECT_EQ(view->shown_image_count(), 2);
}

}  // namespace
