// Draw and wipe transitions of planes: when the commands make their
// transition object, with what length and pattern, and which wipe a plane
// gets.
#include <gtest/gtest.h>

#include <string>

#include "script/script_object_set.h"
#include "tests/uiscript/fe_objects_fixture.h"
#include "uiscript/fe_plane_objects.h"
#include "uiscript/fe_script_request.h"
#include "uiscript/fe_transition_objects.h"

namespace {

using qvrtest::FeObjectScript;

// StartDraw and StartWipe each make an object under a plane, with a fixed name for each kind, and
// the tests look it up by that name. Only one object of a kind can run at a time, so a test that
// starts another must first remove the running one. A wipe also queues a request for composing,
// which the tests pop to see that it came once. The last two tests need no script: they check how
// a draw keeps its effect block and which wipe is chosen.
class FeTransitions : public FeObjectScript {
 protected:
  void SetUp() override {
    FeObjectScript::SetUp();
    // The draw test expects to find this motion on the new transition as mot/dummy.mot.
    AddMotion("dummy", "addset H24.f f:1.0");
    Load({"#DEFINE", "PLANE pl", "PLANE many[2]", "CPLANE cp", "IMAGE pic", "#START", "wait 1000"});
  }
  // The cast is unchecked, so the name must be that of a draw or a wipe. A null from Find stays
  // null, which lets callers test for a missing object.
  qnFEScriptObjTransition* Transition(const char* name) { return static_cast<qnFEScriptObjTransition*>(Find(name)); }
};

TEST_F(FeTransitions, DrawMakesOneTransitionUnderThePlane) {
  struct Case {
    const int32_t* frames;
    int32_t length;
  };
  const int32_t zero = 0;
  const int32_t negative = -5;
  const int32_t twelve = 12;
  // Without a length a draw takes 30 frames; 0 and -5 are raised to 1.
  const Case cases[] = {{nullptr, 30}, {&zero, 1}, {&negative, 1}, {&twelve, 12}};
  for (const Case& c : cases) {
    ASSERT_EQ(qn::fe::StartDraw(context_, "pl", 0, c.frames), 1);
    qnFEScriptObjTransition* draw = Transition(qn::kFEDrawObjectName);
    ASSERT_NE(draw, nullptr);
    EXPECT_EQ(draw->type(), kFEObjDraw);
    EXPECT_EQ(draw->parent(), Find("pl"));
    EXPECT_EQ(draw->frames(), c.length);
    EXPECT_EQ(draw->IsMotionActive(), 1);
    EXPECT_EQ(draw->motions().HasName("mot/dummy.mot"), 1);
    // The name is the script's, and the object waits for its effect task.
    EXPECT_EQ(context_.GetVariable(qn::kFEDrawObjectName), draw->value());
    EXPECT_EQ(context_.awaiting().back().name, qn::kFEDrawObjectName);
    // While it runs, a second draw is ignored.
    const int32_t other = 99;
    EXPECT_EQ(qn::fe::StartDraw(context_, "pl", 0, &other), 0);
    EXPECT_EQ(Transition(qn::kFEDrawObjectName)->frames(), c.length);
    // Frees the name for the next case, whose StartDraw would otherwise return 0.
    context_.RemoveObjects(qn::kFEDrawObjectName, -1);
  }
}

TEST_F(FeTransitions, OnlyASinglePlaneElementGetsATransition) {
  struct Case {
    const char* name;
    int32_t index;
  };
  // Index -1 means no single element and 5 is past the end of many[2]; cp and pic are there but
  // are not of type PLANE.
  const Case cases[] = {{"cp", 0}, {"pic", 0}, {"many", -1}, {"many", 5}, {"nobody", 0}, {nullptr, 0}};
  for (const Case& c : cases) {
    EXPECT_EQ(qn::fe::StartDraw(context_, c.name, c.index, nullptr), 0) << (c.name ? c.name : "null");
    EXPECT_EQ(qn::fe::StartWipe(context_, c.name, c.index, nullptr, "pat"), 0) << (c.name ? c.name : "null");
  }
  EXPECT_EQ(Find(qn::kFEDrawObjectName), nullptr);
  EXPECT_EQ(Find(qn::kFEWipeObjectName), nullptr);
  qnFEScriptRequest request;
  // A refused wipe must not leave a composing request behind.
  EXPECT_FALSE(context_.PopRequest(&request));
  // The same array with a valid index works, so the refusals above were about the index.
  EXPECT_EQ(qn::fe::StartDraw(context_, "many", 1, nullptr), 1);
}

TEST_F(FeTransitions, WipeKeepsItsFramesAndPatternAndAsksForComposing) {
  const int32_t zero = 0;
  ASSERT_EQ(qn::fe::StartWipe(context_, "pl", 0, &zero, "wipe01"), 1);
  const auto* wipe = static_cast<const qnFEScriptObjWipe*>(Find(qn::kFEWipeObjectName));
  ASSERT_NE(wipe, nullptr);
  EXPECT_EQ(wipe->type(), kFEObjWipe);
  // Unlike a draw, a wipe keeps a length of 0 as given.
  EXPECT_EQ(wipe->frames(), 0);
  EXPECT_STREQ(wipe->pattern_file(), "wipe01");
  EXPECT_EQ(wipe->IsMotionActive(), 1);
  qnFEScriptRequest request;
  ASSERT_TRUE(context_.PopRequest(&request));
  EXPECT_EQ(request.kind, qn::kFERequestComposing);
  EXPECT_EQ(request.value, 1);
  // A draw and a wipe may run side by side; a second wipe may not.
  EXPECT_EQ(qn::fe::StartWipe(context_, "pl", 0, nullptr, ""), 0);
  EXPECT_EQ(qn::fe::StartDraw(context_, "pl", 0, nullptr), 1);
  // The one request was popped above, so neither the refused wipe nor the draw has queued another.
  EXPECT_FALSE(context_.PopRequest(&request));

  context_.RemoveObjects(qn::kFEWipeObjectName, -1);
  // A null pattern is accepted, and null frames give the default of 30.
  ASSERT_EQ(qn::fe::StartWipe(context_, "pl", 0, nullptr, nullptr), 1);
  EXPECT_EQ(static_cast<const qnFEScriptObjWipe*>(Find(qn::kFEWipeObjectName))->frames(), 30);
}

TEST_F(FeTransitions, APatternNameTooLongForItsFieldMakesNoWipe) {
  // With its terminator a name of 63 characters takes 64 bytes, which is the most the field holds.
  // One of 64 characters is refused whole rather than cut short.
  const std::string longest(63, 'p');
  const std::string too_long(64, 'p');
  EXPECT_EQ(qn::fe::StartWipe(context_, "pl", 0, nullptr, too_long.c_str()), 0);
  EXPECT_EQ(Find(qn::kFEWipeObjectName), nullptr);
  // The refusal is reported as one error line, and no object is made.
  EXPECT_EQ(errors_.lines.size(), 1u);
  ASSERT_EQ(qn::fe::StartWipe(context_, "pl", 0, nullptr, longest.c_str()), 1);
  EXPECT_EQ(static_cast<const qnFEScriptObjWipe*>(Find(qn::kFEWipeObjectName))->pattern_file(), longest);
}

// Both transitions are children of the plane, so removing the plane alone has to take them away
// too.
TEST_F(FeTransitions, DeletingThePlaneTakesItsTransitionsAlong) {
  ASSERT_EQ(qn::fe::StartDraw(context_, "pl", 0, nullptr), 1);
  ASSERT_EQ(qn::fe::StartWipe(context_, "pl", 0, nullptr, "w"), 1);
  context_.RemoveObjects("pl", 0);
  EXPECT_EQ(Find(qn::kFEDrawObjectName), nullptr);
  EXPECT_EQ(Find(qn::kFEWipeObjectName), nullptr);
}

TEST(FeTransitionBlocks, TheEffectBlockIsACopyReplacedWhole) {
  qnFEScriptObjDraw draw(nullptr);
  uint8_t block[44];
  for (size_t i = 0; i < sizeof block; ++i) block[i] = static_cast<uint8_t>(i);
  draw.SetEffectBlock(block, sizeof block);
  // Changes the source after the call; the draw must still show 0, since it holds its own copy.
  block[0] = 99;
  ASSERT_EQ(draw.effect_block().size(), 44u);
  EXPECT_EQ(draw.effect_block()[0], 0);
  // A shorter block replaces the longer one completely: 4 bytes are left, not 4 new ones followed
  // by 40 old ones.
  draw.SetEffectBlock(block, 4);
  EXPECT_EQ(draw.effect_block().size(), 4u);
  EXPECT_EQ(draw.effect_block()[0], 99);
  // A null block empties the copy, whatever size comes with it.
  draw.SetEffectBlock(nullptr, 10);
  EXPECT_TRUE(draw.effect_block().empty());
}

TEST(FeTransitionChoice, AWipeGoesInAcrossOrOutByTheImagesShown) {
  struct Case {
    int32_t previous, now;
    qnFEWipeChoice choice;
  };
  // The previous image decides first: when it is 0 the wipe goes in, even if nothing is shown now.
  // Otherwise a current image of 0 means out and another value means across. A previous value of
  // -1 is not 0, so -1 to 0 goes out.
  const Case cases[] = {{0, 0, qnFEWipeChoice::kIn},
                        {0, 3, qnFEWipeChoice::kIn},
                        {2, 1, qnFEWipeChoice::kAcross},
                        {2, 0, qnFEWipeChoice::kOut},
                        {-1, 0, qnFEWipeChoice::kOut}};
  for (const Case& c : cases) EXPECT_EQ(qn::fe::ChooseWipe(c.previous, c.now), c.choice) << c.previous << " " << c.now;
}

}  // namespace
