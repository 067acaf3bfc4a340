// The UI-script task's input through the real button tasks: the input task
// (a double) hands a receiver a press, a release, the pointer entering or
// leaving; the receiver tells the task, which runs the script's event blocks
// and says whether it took the input (0) or passes it on (1).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "task/button_messages.h"
#include "task/input_messages.h"
#include "tests/uiscript/fe_menu_task_fixture.h"
#include "uiscript/fe_control_objects.h"

namespace {

// Virtual buttons: left, right, down, the wheel and page keys.
constexpr intptr_t kLeft = 0;
constexpr intptr_t kRight = 1;
constexpr intptr_t kDown = 5;

class FeScriptTaskInput : public qvrtest::FeMenuTaskTest {
 protected:
  // Opens the script and lets a frame make the low button and the
  // buttons, and another settle them (a button answers its first input
  // after registering as passed on until its own update).
  void OpenScript(const std::vector<std::string>& lines) {
    OpenMenu(lines, 2);
    low_ = Task(id_)->low_button();
    ASSERT_NE(low_, 0);
  }
  int32_t ButtonTask(const char* name) const {
    const qnFERealisedObject* record = Record(id_, name);
    return record ? record->button_task : 0;
  }
  intptr_t Press(int32_t receiver, intptr_t button) { return Input(receiver, kTaskMsgReceiverButton, button, 1); }
  intptr_t Release(int32_t receiver, intptr_t button) { return Input(receiver, kTaskMsgReceiverButton, button, 0); }
  int32_t Object(const char* name) const { return Context()->objects().Find(name, 0)->value(); }
  int32_t Var(const char* name) const { return FeScriptTaskTest::Var(id_, name); }

  int32_t low_ = 0;
};

const std::vector<std::string> kButtonScript = {"#DEFINE",
                                                "BUTTON btn",
                                                "#OBJECT FILE POS PRI DISP",
                                                "btn pic.hg3 100,50 1 1",
                                                "#START",
                                                "wait 1000",
                                                "#btn.PUSH_L",
                                                "$1 = $1 + 1",
                                                "#btn.RELEASE_L",
                                                "$2 = $2 + 1",
                                                "#btn.FOCUS",
                                                "$3 = $3 + 1",
                                                "#btn.UNFOCUS",
                                                "$4 = $4 + 1",
                                                "#btn.PUSH_R",
                                                "$5 = $5 + 1",
                                                "#btn.RELEASE_R",
                                                "$6 = $6 + 1"};

TEST_F(FeScriptTaskInput, APointedButtonIsClickedAndReleased) {
  OpenScript(kButtonScript);
  const int32_t button = ButtonTask("btn");
  ASSERT_NE(button, 0);
  EXPECT_EQ(Input(button, kTaskMsgReceiverEnter), 1);  // (the notes have no answer)
  EXPECT_EQ(expr_.GetVariable(3), 1);
  EXPECT_STREQ(Task(id_)->focus().name.c_str(), "btn");

  EXPECT_EQ(Press(button, kLeft), 0);
  EXPECT_EQ(expr_.GetVariable(1), 1);
  EXPECT_EQ(Var("_CLICK_L_"), Object("btn"));
  EXPECT_EQ(Release(button, kLeft), 0);
  EXPECT_EQ(expr_.GetVariable(2), 1);
  EXPECT_EQ(Var("_CLICK_L_"), 0);
  EXPECT_EQ(Got(input(), kInputMsgClearHover).size(), 1u);

  EXPECT_EQ(Press(button, kRight), 0);
  EXPECT_EQ(Release(button, kRight), 0);
  EXPECT_EQ(expr_.GetVariable(5), 1);
  EXPECT_EQ(expr_.GetVariable(6), 1);

  Input(button, kTaskMsgReceiverLeave);
  EXPECT_EQ(expr_.GetVariable(4), 1);
  EXPECT_TRUE(Task(id_)->focus().empty());
}

// A click with no focus sets _CLICK_L_ for one frame and goes on to the
// receivers below; its release does the same.
TEST_F(FeScriptTaskInput, AClickWithoutFocusIsNotedForOneFrameAndPassedOn) {
  OpenScript(kButtonScript);
  EXPECT_EQ(Press(low_, kLeft), 1);
  EXPECT_EQ(Var("_CLICK_L_"), -1);
  EXPECT_EQ(expr_.GetVariable(1), 0);
  Frame();
  EXPECT_EQ(Var("_CLICK_L_"), 0);
  EXPECT_EQ(Release(low_, kLeft), 1);
  EXPECT_EQ(Var("_CLICK_L_"), 0);
  EXPECT_EQ(expr_.GetVariable(2), 0);
  EXPECT_TRUE(Got(input(), kInputMsgClearHover).empty());
}

// The pointer may leave the button between press and release; the release
// still reaches the button that went down, which would otherwise stay down.
TEST_F(FeScriptTaskInput, AButtonLeftWhilePressedStillGetsItsRelease) {
  OpenScript(kButtonScript);
  const int32_t button = ButtonTask("btn");
  Input(button, kTaskMsgReceiverEnter);
  EXPECT_EQ(Press(button, kLeft), 0);
  Input(button, kTaskMsgReceiverLeave);
  EXPECT_TRUE(Task(id_)->focus().empty());
  EXPECT_EQ(Release(low_, kLeft), 0);
  EXPECT_EQ(expr_.GetVariable(2), 1);
  EXPECT_EQ(Var("_CLICK_L_"), 0);
  // The next release without a press goes to nobody.
  EXPECT_EQ(Release(low_, kLeft), 1);
  EXPECT_EQ(expr_.GetVariable(2), 1);
}

// A disabled button as focus counts as none: the click only sets the variable.
TEST_F(FeScriptTaskInput, ADisabledFocusCountsAsNone) {
  OpenScript(kButtonScript);
  const int32_t button = ButtonTask("btn");
  Input(button, kTaskMsgReceiverEnter);
  Task(id_)->context()->objects().Find("btn", 0)->SetEnabled(0);
  EXPECT_EQ(Press(button, kLeft), 1);
  EXPECT_EQ(expr_.GetVariable(1), 0);
  EXPECT_EQ(Var("_CLICK_L_"), -1);
}

// Holding virtual button 12 keeps _CLICK_L_ at -1 frame after frame; its
// release puts it back to 0.
TEST_F(FeScriptTaskInput, TheHeldKeyKeepsTheClickUntilReleased) {
  OpenScript({"#START", "wait 1000"});
  world_.button_state[12] = 1;
  Frame();
  EXPECT_EQ(Var("_CLICK_L_"), -1);
  EXPECT_TRUE(Task(id_)->context()->run().held);
  Frame();
  Frame();
  EXPECT_EQ(Var("_CLICK_L_"), -1);
  world_.button_state[12] = 0;
  Frame();
  EXPECT_EQ(Var("_CLICK_L_"), 0);
  EXPECT_FALSE(Task(id_)->context()->run().held);
  EXPECT_FALSE(Task(id_)->context()->run().click_pending);
}

// A context made again while the key is held learns that it is held.
TEST_F(FeScriptTaskInput, ANewContextLearnsTheHeldKey) {
  OpenScript({"#START", "wait 1000"});
  world_.button_state[12] = 1;
  Frame();
  ASSERT_EQ(Var("_CLICK_L_"), -1);
  Send(parent_, id_, kFEScriptMsgCreateContext, 0, TaskParam(&expr_));
  Send(parent_, id_, kFEScriptMsgLoadFile, 0, TaskParam("menu.fes"));
  EXPECT_EQ(Var("_CLICK_L_"), 0);
  Frame();
  EXPECT_EQ(Var("_CLICK_L_"), -1);
  EXPECT_TRUE(Task(id_)->context()->run().held);
}

// The wheel and page keys set their variable to the focus object (-1
// without one) for a frame, and the input goes on.
TEST_F(FeScriptTaskInput, WheelAndPageKeysSetTheirVariables) {
  struct Case {
    intptr_t button;
    const char* variable;
  };
  const Case cases[] = {{8, "_SCRL_U_"}, {9, "_SCRL_D_"}, {10, "_PAGE_U_"}, {11, "_PAGE_D_"}};
  OpenScript(kButtonScript);
  const int32_t button = ButtonTask("btn");
  for (const Case& c : cases) {
    EXPECT_EQ(Press(low_, c.button), 1) << c.variable;
    EXPECT_EQ(Var(c.variable), -1) << c.variable;
    Frame();
    EXPECT_EQ(Var(c.variable), 0) << c.variable;
    Input(button, kTaskMsgReceiverEnter);
    EXPECT_EQ(Press(low_, c.button), 1) << c.variable;
    EXPECT_EQ(Var(c.variable), Object("btn")) << c.variable;
    Frame();
    EXPECT_EQ(Var(c.variable), 0) << c.variable;
    Input(button, kTaskMsgReceiverLeave);
  }
}

// Any other virtual button presses every enabled button that names it as
// its SYSKEY.
TEST_F(FeScriptTaskInput, ASystemKeyPressesTheEnabledButtonsThatNameIt) {
  OpenScript({"#DEFINE", "BUTTON k1", "BUTTON k2", "BUTTON k3", "#OBJECT FILE PRI DISP SYSKEY ENABLE",
              "k1 pic.hg3 1 1 20 1", "k2 pic.hg3 1 1 20 0", "k3 pic.hg3 1 1 21 1", "#START", "wait 1000", "#k1.PUSH_L",
              "$1 = $1 + 1", "#k2.PUSH_L", "$2 = $2 + 1", "#k3.PUSH_L", "$3 = $3 + 1"});
  EXPECT_EQ(Press(low_, 20), 0);
  EXPECT_EQ(expr_.GetVariable(1), 1);
  EXPECT_EQ(expr_.GetVariable(2), 0);
  EXPECT_EQ(expr_.GetVariable(3), 0);
  EXPECT_EQ(Press(low_, 21), 0);
  EXPECT_EQ(expr_.GetVariable(3), 1);
  EXPECT_EQ(Press(low_, 22), 1);
  EXPECT_EQ(Release(low_, 20), 1);
}

// The direction keys move the focus across the key grid, starting from
// the button under the pointer, and the pointer follows onto the button.
TEST_F(FeScriptTaskInput, DirectionKeysMoveTheFocusAndThePointer) {
  OpenScript({"#KEYBLOCK 1", "0 1,2", "#DEFINE", "BUTTON a", "BUTTON b", "#OBJECT FILE KEYBLOCK POS PRI DISP",
              "a pic.hg3 0,0,0 10,10 1 1", "b pic.hg3 0,0,1 10,100 1 1", "#START", "wait 1000"});
  // Nothing under the pointer and no default focus: not used.
  world_.pointer_x = 300;
  world_.pointer_y = 300;
  EXPECT_EQ(Press(low_, kDown), 1);
  EXPECT_TRUE(Task(id_)->focus().empty());
  EXPECT_TRUE(Got(input(), kInputMsgMovePointer).empty());

  world_.pointer_x = 12;
  world_.pointer_y = 12;
  EXPECT_EQ(Press(low_, kDown), 0);
  EXPECT_STREQ(Task(id_)->focus().name.c_str(), "b");
  const auto* b = qn::fe::AsCImage(Task(id_)->context()->objects().Find("b", 0));
  int32_t x = 0, y = 0;
  b->GetAbsolutePosition(&x, &y);
  EXPECT_EQ(x, 10);
  EXPECT_EQ(y, 100);
  const std::vector<qvrtest::FeTaskSeen> moved = Got(input(), kInputMsgMovePointer);
  ASSERT_EQ(moved.size(), 1u);
  EXPECT_EQ(moved[0].p1, 1);
  EXPECT_EQ(moved[0].p2, ((y + b->key_y()) << 16) | (x + b->key_x()));
}

// A scroll bar's or slider's control task reports a new value: the object
// takes it, and its SCRL_P block runs with _SCRL_P_ set; the pointer
// entering and leaving the control runs FOCUS and UNFOCUS.
TEST_F(FeScriptTaskInput, AControlsValueAndHoverReachItsObject) {
  dir_.WriteFile("game/knob.hg3", qvrtest::FePicture(8, 8, 0xFF708090u));
  OpenScript({"#DEFINE", "SLIDER knob", "#OBJECT FILE PRI DISP", "knob knob.hg3 5 1", "#START", "wait 1000",
              "#knob.SCRL_P", "$1 = $1 + 1", "$2 = _SCRL_P_", "#knob.FOCUS", "$3 = 1", "#knob.UNFOCUS", "$4 = 1"});
  const qnFERealisedObject* record = Record(id_, "knob");
  ASSERT_NE(record, nullptr);
  const int32_t control = record->control_task;
  ASSERT_NE(control, 0);
  auto* knob = qn::fe::AsSlider(Task(id_)->context()->objects().Find("knob", 0));
  Send(control, id_, kTaskMsgControlValue, 0, 7);
  EXPECT_EQ(knob->value(), 7);
  EXPECT_EQ(knob->value_changed(), 1);
  EXPECT_EQ(expr_.GetVariable(1), 1);
  EXPECT_EQ(expr_.GetVariable(2), Object("knob"));
  // Another sender's value reaches nothing.
  Send(low_, id_, kTaskMsgControlValue, 0, 9);
  EXPECT_EQ(knob->value(), 7);
  Frame();
  EXPECT_EQ(knob->value_changed(), 0);  // sent back to the control
  // The control's answer to the value it was sent is no new input.
  Frame();
  EXPECT_EQ(expr_.GetVariable(1), 1);
  EXPECT_EQ(knob->value_changed(), 0);
  Send(control, id_, kTaskMsgControlHover, 0, 1);
  EXPECT_EQ(expr_.GetVariable(3), 1);
  Send(control, id_, kTaskMsgControlHover, 0, 0);
  EXPECT_EQ(expr_.GetVariable(4), 1);
}

}  // namespace
