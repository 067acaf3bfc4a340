// Object command lines run by the real UI-script task on a task tree: what
// they ask of the task (focus, default focus, composing) is carried out, and
// what they change reaches the image list.
#include <gtest/gtest.h>

#include <string>

#include "task/image_list_messages.h"
#include "tests/uiscript/fe_realiser_fixture.h"
#include "tests/uiscript/fe_script_task_fixture.h"
#include "uiscript/fe_image_objects.h"

namespace {

class FeObjectCommandsTask : public qvrtest::FeScriptTaskTest {};

TEST_F(FeObjectCommandsTask, SetactAndNoactMoveTheTasksFocus) {
  WriteScript("menu.fes",
              {"#DEFINE", "BUTTON btn[3]", "#START", "btn[2] noact", "btn[1] setact", "wait 2", "next go", "#btn.FOCUS",
               "$2 = @ + 10", "#btn.UNFOCUS", "$3 = @ + 20", "#go", "btn[0] setact", "wait 1000"});
  const int32_t id = Open("menu.fes");
  Frame();
  EXPECT_STREQ(Task(id)->focus().name.c_str(), "btn");
  EXPECT_EQ(Task(id)->focus().index, 1);
  EXPECT_EQ(expr_.GetVariable(2), 11);  // its FOCUS block ran
  EXPECT_STREQ(Task(id)->default_focus().name.c_str(), "btn");
  EXPECT_EQ(Task(id)->default_focus().index, 2);
  Frame();
  Frame();  // the wait ends: on to block go
  EXPECT_EQ(Task(id)->focus().index, 0);
  EXPECT_EQ(expr_.GetVariable(3), 21);  // the previous focus lost it
  EXPECT_EQ(expr_.GetVariable(2), 10);
}

TEST_F(FeObjectCommandsTask, LoadDispAndPosReachTheImageList) {
  dir_.WriteFile("game/red.hg3", qvrtest::FePicture(8, 8, 0xFFFF0000u));
  WriteScript("menu.fes", {"#DEFINE", "IMAGE pic", "#OBJECT PRI", "pic 1", "#START", "pic load red.hg3", "pic disp",
                           "pic pos 40 30", "wait 2", "next move", "#move", "pic pos 70", "pic disp 0", "wait 1000"});
  const int32_t id = Open("menu.fes");
  Frame();
  const auto* pic = qn::fe::AsCImage(Task(id)->context()->objects().Find("pic", 0));
  ASSERT_NE(pic, nullptr);
  ASSERT_TRUE(pic->has_picture());
  const auto layer = world_.layer_blocks.find(pic->layer());
  ASSERT_NE(layer, world_.layer_blocks.end());
  EXPECT_EQ(layer->second.x, 40);
  EXPECT_EQ(layer->second.y, 30);
  EXPECT_EQ(layer->second.visible, 1);

  Frame();
  Frame();  // the wait ends: on to block move
  EXPECT_EQ(world_.layer_blocks[pic->layer()].x, 70);
  EXPECT_EQ(world_.layer_blocks[pic->layer()].y, 30);  // pos with x only keeps y
  EXPECT_EQ(world_.layer_blocks[pic->layer()].visible, 0);
}

// A negative cell names no frame of the file: the picture is simply not
// there, until a cell that is.
TEST_F(FeObjectCommandsTask, ANegativeCellShowsNoPictureWithoutFault) {
  dir_.WriteFile("game/red.hg3", qvrtest::FePicture(8, 8, 0xFFFF0000u));
  WriteScript("menu.fes", {"#DEFINE", "IMAGE pic", "#OBJECT PRI", "pic 1", "#START", "pic load red.hg3 -5", "pic disp",
                           "wait 2", "next shown", "#shown", "pic setid 0", "wait 1000"});
  const int32_t id = Open("menu.fes");
  Frame();
  const auto* pic = qn::fe::AsCImage(Task(id)->context()->objects().Find("pic", 0));
  ASSERT_NE(pic, nullptr);
  EXPECT_FALSE(pic->has_picture());
  Frame();
  Frame();
  EXPECT_TRUE(pic->has_picture());
}

}  // namespace
