// The realiser on a real task tree: a recording task stands where the
// UI-script task stands and sends the realiser's messages as itself, the
// controls are the real scroll-bar and slider tasks, another recording task
// stands in for the image list.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "core/file_manager.h"
#include "graphics/image_codecs.h"
#include "task/image_list_messages.h"
#include "task/slider_task.h"
#include "task/task_numbers.h"
#include "tests/support/layer_pictures.h"
#include "tests/support/task_fakes.h"
#include "tests/support/temp_dir.h"
#include "tests/uiscript/fe_realiser_fixture.h"
#include "uiscript/fe_control_objects.h"
#include "uiscript/fe_picture_files.h"
#include "uiscript/fe_realiser.h"

namespace {

using qvrtest::FeRealiserTest;

// The realiser's messages leave from the recording task `self`.
class TreeLink : public qnFETaskLink {
 public:
  TreeLink(qvrtest::TaskTreeFixture& tree, int32_t self) : tree_(tree), self_(self) {}
  intptr_t Send(int32_t target, qnTaskMessageType type, intptr_t p1, intptr_t p2, intptr_t p3, intptr_t* out) override {
    return tree_.SendFrom(self_, target, type, p1, p2, p3, out);
  }
  int32_t CreateChild(int32_t type, const char* name) override {
    intptr_t made = 0;
    tree_.SendFrom(self_, self_, kTaskMsgCreate, type, TaskParam(name), 0, &made);
    const auto* task = TaskParamPtr<qnTaskBase>(made);
    return task ? task->id() : 0;
  }
  int32_t FrameTime() const override { return 1; }

 private:
  qvrtest::TaskTreeFixture& tree_;
  int32_t self_;
};

// The game folder, the resolver and the picture files are the recording
// tests'; the link and the realiser are this test's own.
class FeRealiseRealTasks : public FeRealiserTest {
 protected:
  void SetUp() override {
    FeRealiserTest::SetUp();
    const std::vector<uint8_t> knob =
        qvrtest::MultiFramePicture({{0, 10, 10, 0xFF102030u}, {2, 10, 10, 0xFF405060u}, {3, 10, 10, 0xFF708090u}});
    dir_.WriteFile("game/knob.hg2", std::string(knob.begin(), knob.end()));
    owner_ = tree_.Create(0, kTaskTypeScript, "FE Script");
    layers_ = tree_.Create(0, kTaskTypeScript, "layers");
    ASSERT_GT(owner_, 0);
    ASSERT_GT(layers_, 0);
    tree_.Rec(layers_)->handled = {kImageListMsgSetLayer, kImageListMsgRemoveLayer, kImageListMsgUpdateLayer};
    tree_link_ = std::make_unique<TreeLink>(tree_, owner_);
    tree_realiser_ = std::make_unique<qnFERealiser>(context_, *tree_link_, &pictures_);
    tree_realiser_->SetImageList(layers_, {0, 0, 800, 600});
  }
  void TearDown() override {
    tree_realiser_.reset();
    FeRealiserTest::TearDown();
  }
  void UpdateTree() {
    tree_realiser_->RealiseNewObjects();
    tree_realiser_->RealiseChanged();
  }
  std::vector<intptr_t> Got(int32_t task, qvrtest::TestMessage type) const {
    std::vector<intptr_t> out;
    for (const qvrtest::TaskEvent& e : tree_.journal)
      if (e.kind == 'm' && e.task == task && e.type == type) out.push_back(e.p2);
    return out;
  }

  qvrtest::TaskTreeFixture tree_;
  int32_t owner_ = -1;
  int32_t layers_ = -1;
  std::unique_ptr<TreeLink> tree_link_;
  std::unique_ptr<qnFERealiser> tree_realiser_;
};

TEST_F(FeRealiseRealTasks, ASliderIsMadeSetUpMovedAndRemoved) {
  Load({"#DEFINE", "SLIDER knob", "#OBJECT FILE PRI DISP", "knob knob.hg2 5 1"});
  auto* knob = qn::fe::AsSlider(Find("knob"));
  ASSERT_NE(knob, nullptr);
  knob->SetRectangle({100, 200, 210, 220});
  knob->SetRange(0, 10);
  UpdateTree();
  auto* slider = dynamic_cast<qnTaskCtrlSlider*>(tree_.Find(knob->task_id()));
  ASSERT_NE(slider, nullptr);
  EXPECT_EQ(slider->parent()->id(), owner_);
  EXPECT_EQ(slider->setup_result(), 1);
  // The real slider answered its orientation: a wide track is horizontal.
  EXPECT_EQ(knob->vertical(), 0);
  EXPECT_FALSE(Got(layers_, kImageListMsgSetLayer).empty());

  // A value moves the knob on the image list.
  tree_.journal.clear();
  knob->SetValue(10);
  UpdateTree();
  const std::vector<intptr_t> moved = Got(layers_, kImageListMsgUpdateLayer);
  ASSERT_FALSE(moved.empty());
  // The knob stands at the far end of the track: 100 pixels in.
  EXPECT_EQ(TaskParamPtr<const qnImageListLayerBlock>(moved.back())->x, 200);

  // Deleting the object deletes the control task.
  const int32_t task = knob->task_id();
  context_.RemoveObjects("knob", -1);
  UpdateTree();
  tree_.manager->RunFrame(1);
  EXPECT_EQ(tree_.Find(task), nullptr);
}

}  // namespace
