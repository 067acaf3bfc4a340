// A plain button task attached to a plane: whether the input task may offer
// it the pointer follows both its own request and its parent plane's
// visibility, read from the parent's entry in the screen's plane list.
#include "task/button_task.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "task/input_task.h"
#include "tests/task/plane_task_fixture.h"

namespace {

class AttachedButtonTest : public planetest::PlaneTaskFixture {
 protected:
  // A registered button under `parent`, attached to it.
  int32_t AttachedButton(int32_t parent) {
    const int32_t button = tree_->Create(parent, kTaskTypeButton, "FE Button");
    EXPECT_GT(button, 0);
    qnButtonRegistration registration{{0, 0, 20, 20}, 0, 0};
    intptr_t registered = 0;
    Msg(button, 76, 0, TaskParam(&registration), &registered);
    EXPECT_EQ(registered, 1);
    const float offset[3] = {5, 5, 0};
    Msg(button, 46, 0, offset);
    return button;
  }
};

using Sent = std::vector<std::pair<intptr_t, intptr_t>>;

TEST_F(AttachedButtonTest, APlainButtonFollowsItsParentPlanesVisibility) {
  const int32_t parent = ImagePlane(0, 0, 100, 100);
  Msg(parent, 40, 0, 0);
  const int32_t button = AttachedButton(parent);
  struct Step {
    int32_t target;
    intptr_t visible;
    Sent enable, hover;
  } steps[] = {
      // Shown over a hidden plane: it stays out of the pointer's reach.
      {button, 1, {{button, 0}}, {{button, 0}}},
      {parent, 1, {{button, 1}}, {}},
      // Its own request hides it; the hover is cleared only for a hidden parent.
      {button, 0, {{button, 0}}, {}},
      {button, 1, {{button, 1}}, {}},
      {parent, 0, {{button, 0}}, {}},
      {button, 1, {{button, 0}}, {{button, 0}}},
  };
  for (const Step& s : steps) {
    tree_->journal.clear();
    Msg(s.target, 40, 0, s.visible);
    EXPECT_EQ(ToInput(118), s.enable) << s.target << " " << s.visible;
    EXPECT_EQ(ToInput(116), s.hover) << s.target << " " << s.visible;
  }
}

TEST_F(AttachedButtonTest, AParentWithoutAPlaneLeavesTheButtonAsItWas) {
  // A plane task that has made no geometry yet has no entry to read.
  const int32_t bare = NewPlane();
  const int32_t button = AttachedButton(bare);
  for (intptr_t visible : {0, 1}) {
    tree_->journal.clear();
    Msg(button, 40, 0, visible);
    EXPECT_EQ(ToInput(118), Sent{}) << visible;
    EXPECT_EQ(ToInput(116), Sent{}) << visible;
  }
}

}  // namespace
