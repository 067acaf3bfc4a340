// The requests a UI script's commands queue, carried out by its task after
// the frame's run: base images, child scripts and their exit codes, focus
// changes, cursor moves, the settings sheet, the composing flag, the low
// button's priority and the records a script sends its neighbours.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "core/private_messages.h"
#include "platform/ui/message.h"
#include "platform/ui/window.h"
#include "script/script_vm.h"
#include "task/input_messages.h"
#include "tests/support/ui_windows.h"
#include "tests/uiscript/fe_menu_task_fixture.h"
#include "uiscript/fe_plane_objects.h"

namespace {

using qvrtest::FeTaskSeen;

class FeScriptTaskRequests : public qvrtest::FeMenuTaskTest {
 protected:
  void OpenScript(const std::vector<std::string>& lines) { OpenMenu(lines, 1); }
  // Queues the request and lets the task carry it out in its next update.
  void Request(int32_t kind, int32_t value = 0, int32_t aux = 0, const std::string& text = {}) {
    Task(id_)->context()->QueueRequest({kind, value, aux, text});
    Frame();
  }
};

const std::vector<std::string> kFocusScript = {"#DEFINE",
                                               "BUTTON a",
                                               "BUTTON b",
                                               "IMAGE pic",
                                               "#OBJECT FILE POS PRI DISP",
                                               "a pic.hg3 10,10 1 1",
                                               "b pic.hg3 10,100 1 1",
                                               "pic pic.hg3 0,0 1 1",
                                               "#START",
                                               "wait 1000",
                                               "#a.FOCUS",
                                               "$1 = $1 + 1",
                                               "#a.UNFOCUS",
                                               "$2 = $2 + 1",
                                               "#b.FOCUS",
                                               "$3 = $3 + 1",
                                               "#b.UNFOCUS",
                                               "$4 = $4 + 1"};

TEST_F(FeScriptTaskRequests, TheBaseImageIsAnObjectsPictureOrAPlanesWindowOrNone) {
  OpenScript({"#DEFINE", "IMAGE pic", "PLANE view", "#OBJECT FILE PRI DISP", "pic pic.hg3 1 1", "#START", "wait 1000"});
  Request(qn::kFERequestBaseImage, 0, 0, "pic");
  std::vector<FeTaskSeen> captured = Got(list_, kImageListMsgCapture);
  ASSERT_EQ(captured.size(), 1u);
  EXPECT_EQ(captured[0].p1, 0);
  ASSERT_NE(Record(id_, "pic")->picture, nullptr);
  EXPECT_EQ(captured[0].p2, TaskParam(Record(id_, "pic")->picture));
  EXPECT_EQ(captured[0].p3, 1);
  Request(qn::kFERequestBaseImage);
  captured = Got(list_, kImageListMsgCapture);
  ASSERT_EQ(captured.size(), 2u);
  EXPECT_EQ(captured[1].p2, 0);
  // An object without a picture freezes nothing.
  Request(qn::kFERequestBaseImage, 0, 0, "view");
  EXPECT_EQ(Got(list_, kImageListMsgCapture).size(), 2u);

  // A PLANE: the list composes, and its window of the canvas becomes the base.
  auto* view = qn::fe::AsPlane(Context()->objects().Find("view", 0));
  ASSERT_NE(view, nullptr);
  view->SetPosition({5.0f, 6.0f, 0.0f, 0.0f});
  view->SetPlaneSize(40, 30);
  world_.seen.clear();
  Request(qn::kFERequestPlaneImage, 0, 0, "view");
  std::vector<qnTaskMessageType> order;
  for (const FeTaskSeen& s : world_.seen)
    if (s.task == list_ && s.sender == id_ &&
        (s.type == kImageListMsgCompose || s.type == kImageListMsgGetCanvas || s.type == kImageListMsgCapture))
      order.push_back(s.type);
  EXPECT_EQ(order,
            (std::vector<qnTaskMessageType>{kImageListMsgCompose, kImageListMsgGetCanvas, kImageListMsgCapture}));
  captured = Got(list_, kImageListMsgCapture);
  ASSERT_EQ(captured.size(), 1u);
  EXPECT_EQ(captured[0].p2, TaskParam(world_.canvas));
  // (the rectangle lived for the message only; the plane's numbers are checked here)
  EXPECT_EQ(view->width(), 40);
}

// execfes makes a child UI script that shares the game variables and the
// image list; a line "exit 3" in it makes the parent's _EXITCODE_ 3 from
// the next update on, for as long as the child lives.
TEST_F(FeScriptTaskRequests, AChildUIScriptRunsAndItsExitCodeReachesTheParent) {
  WriteScript("child.fes", {"#START", "$5 = 1", "exit 3", "wait 1000"});
  OpenScript({"#START", "wait 1000"});
  Send(parent_, id_, kTaskMsgSetText, 0, TaskParam("kept"));
  Request(qn::kFERequestExecFes, 0, 0, "child.fes");
  const int32_t child = Task(id_)->child_fes();
  ASSERT_NE(child, 0);
  qnTaskFEScript* task = Task(child);
  ASSERT_NE(task, nullptr);
  EXPECT_EQ(task->parent()->id(), id_);
  EXPECT_STREQ(task->kept_text(), "kept");
  EXPECT_EQ(task->expr(), &expr_);
  EXPECT_EQ(task->image_list(), list_);
  EXPECT_TRUE(task->started());
  EXPECT_EQ(Var(id_, "_EXITCODE_"), -1);
  Frame();  // the child runs first: its exit code is there for the parent
  EXPECT_EQ(expr_.GetVariable(5), 1);
  EXPECT_EQ(Var(id_, "_EXITCODE_"), 3);
  // The child's low button, one level deeper, takes input before its parent's.
  std::map<intptr_t, intptr_t> priority_of;
  for (const FeTaskSeen& s : Got(input(), kInputMsgRegisterReceiver))
    priority_of[s.sender] = s.p1;  // a button registers itself
  EXPECT_EQ(priority_of[Task(id_)->low_button()], 2);
  EXPECT_EQ(priority_of[task->low_button()], 3);

  // No second child while one lives, of either kind.
  Request(qn::kFERequestExecQns, 0, 0, "other");
  EXPECT_EQ(Task(id_)->child_qns(), 0);
  Request(qn::kFERequestExecFes, 0, 0, "child.fes");
  EXPECT_EQ(Task(id_)->child_fes(), child);

  Request(qn::kFERequestEndFes);
  EXPECT_EQ(Task(id_)->child_fes(), 0);
  Frame();
  EXPECT_EQ(tree_->Find(child), nullptr);
}

// execqns makes a child compiled script with the kept text, the script's
// path and the game variable block.
TEST_F(FeScriptTaskRequests, AChildCompiledScriptStartsAndTakesRecords) {
  int32_t block[4] = {};
  tree_->manager->SetScriptVariableBlock(sizeof block, block);
  OpenScript({"#START", "wait 1000"});
  Send(parent_, id_, kTaskMsgSetText, 0, TaskParam("kept"));
  Request(qn::kFERequestExecQns, 0, 0, "child");
  const int32_t child = Task(id_)->child_qns();
  ASSERT_NE(child, 0);
  EXPECT_STREQ(tree_->Find(child)->name(), "QNS Script");
  EXPECT_EQ(tree_->Find(child)->task_type(), kTaskTypeScript);
  std::vector<qnTaskMessageType> order;
  for (const FeTaskSeen& s : world_.seen)
    if (s.task == child && order.size() < 3) order.push_back(s.type);
  EXPECT_EQ(order, (std::vector<qnTaskMessageType>{kTaskMsgSetText, kTaskMsgStartScript, kTaskMsgScriptVariableBlock}));
  EXPECT_EQ(Got(child, kTaskMsgSetText)[0].text, "kept");
  const FeTaskSeen start = Got(child, kTaskMsgStartScript)[0];
  EXPECT_EQ(start.p1, 1);
  EXPECT_EQ(start.text, "SCRIPT/child.qns");
  const FeTaskSeen variables = Got(child, kTaskMsgScriptVariableBlock)[0];
  EXPECT_EQ(variables.p1, static_cast<intptr_t>(sizeof block));
  EXPECT_EQ(variables.p2, TaskParam(block));

  // A child UI script waits until the compiled one is gone.
  Request(qn::kFERequestExecFes, 0, 0, "menu.fes");
  EXPECT_EQ(Task(id_)->child_fes(), 0);

  // Records to the child and to the parent: this task's id, the value and
  // the text's two words.
  const int32_t words[2] = {11, -22};
  const std::string text(reinterpret_cast<const char*>(words), sizeof words);
  Request(qn::kFERequestSendChild, 7, 0, text);
  Request(qn::kFERequestSendParent, 8, 0, text);
  ASSERT_EQ(world_.events.size(), 2u);
  const std::vector<FeTaskSeen> to_child = Got(child, kScriptMsgEventNow);
  const std::vector<FeTaskSeen> to_parent = Got(parent_, kScriptMsgEventNow);
  ASSERT_EQ(to_child.size(), 1u);
  ASSERT_EQ(to_parent.size(), 1u);
  EXPECT_EQ(world_.events[0].sender, id_);
  EXPECT_EQ(world_.events[0].code, 7);
  EXPECT_EQ(world_.events[0].p1, 11);
  EXPECT_EQ(world_.events[0].p2, -22);
  EXPECT_EQ(world_.events[1].code, 8);

  Request(qn::kFERequestEndQns);
  EXPECT_EQ(Got(child, kTaskMsgDelete).size(), 1u);
  EXPECT_EQ(Task(id_)->child_qns(), 0);
  // Without a child compiled script nothing goes to a child.
  Request(qn::kFERequestSendChild, 9, 0, text);
  EXPECT_EQ(world_.events.size(), 2u);
}

// A name whose resolved path does not fit is dropped whole.
TEST_F(FeScriptTaskRequests, AChildNameTooLongToResolveStartsNothing) {
  OpenScript({"#START", "wait 1000"});
  Request(qn::kFERequestExecFes, 0, 0, std::string(260, 'n'));
  Request(qn::kFERequestExecQns, 0, 0, std::string(255, 'n'));  // "SCRIPT/" and ".qns" push it past 259
  EXPECT_EQ(Task(id_)->child_fes(), 0);
  EXPECT_EQ(Task(id_)->child_qns(), 0);
}

TEST_F(FeScriptTaskRequests, TheExitCodeBecomesTheTasksIndexAndTheRunGoesOn) {
  OpenScript({"#START", "exit 4", "$1 = 1", "wait 1000"});
  EXPECT_EQ(Send(parent_, id_, kTaskMsgQueryIndex), 4);
  EXPECT_EQ(expr_.GetVariable(1), 1);
  Request(qn::kFERequestExit, 9);
  EXPECT_EQ(Send(parent_, id_, kTaskMsgQueryIndex), 9);
}

// A block that yields forever ends the frame instead of holding it.
TEST_F(FeScriptTaskRequests, ABlockThatYieldsForeverEndsTheFrame) {
  OpenScript({"#START", "$1 = $1 + 1", "exit $1", "next START"});
  EXPECT_EQ(expr_.GetVariable(1), qn::kFEMaxYieldsPerUpdate);
  Frame();
  EXPECT_EQ(expr_.GetVariable(1), 2 * qn::kFEMaxYieldsPerUpdate);
}

TEST_F(FeScriptTaskRequests, FocusRequestsRunTheEventsAndClearTheFocus) {
  OpenScript(kFocusScript);
  Request(qn::kFERequestFocus, 0, 0, "a");
  EXPECT_STREQ(Task(id_)->focus().name.c_str(), "a");
  EXPECT_EQ(expr_.GetVariable(1), 1);
  Request(qn::kFERequestFocus, 0, 0, "b");
  EXPECT_EQ(expr_.GetVariable(2), 1);
  EXPECT_EQ(expr_.GetVariable(3), 1);
  Request(qn::kFERequestReact);
  EXPECT_EQ(expr_.GetVariable(3), 2);
  EXPECT_TRUE(Got(input(), kInputMsgClearHover).empty());
  Request(qn::kFERequestFocus);
  EXPECT_EQ(expr_.GetVariable(4), 1);
  EXPECT_TRUE(Task(id_)->focus().empty());
  const std::vector<FeTaskSeen> cleared = Got(input(), kInputMsgClearHover);
  ASSERT_EQ(cleared.size(), 1u);
  EXPECT_EQ(cleared[0].p2, 1);
  EXPECT_EQ(cleared[0].p3, 1);
  Request(qn::kFERequestReact);  // no focus: nothing runs
  EXPECT_EQ(expr_.GetVariable(3), 2);
}

// The default focus is where the direction keys start when nothing is
// focused and the pointer is over no button.
TEST_F(FeScriptTaskRequests, TheDefaultFocusTakesTheDirectionKeys) {
  OpenScript(kFocusScript);
  Request(qn::kFERequestDefaultFocus, 0, 0, "b");
  EXPECT_STREQ(Task(id_)->default_focus().name.c_str(), "b");
  world_.pointer_x = 500;
  world_.pointer_y = 500;
  intptr_t out = 1;
  tree_->SendFrom(input(), Task(id_)->low_button(), kTaskMsgReceiverButton, 5, 1, 0, &out);
  EXPECT_EQ(out, 0);
  EXPECT_STREQ(Task(id_)->focus().name.c_str(), "b");
  EXPECT_EQ(Got(input(), kInputMsgMovePointer).size(), 1u);
  Request(qn::kFERequestDefaultFocus);
  EXPECT_TRUE(Task(id_)->default_focus().empty());
}

TEST_F(FeScriptTaskRequests, CursorMovesFollowThePlayersSetting) {
  OpenScript({"#START", "wait 1000"});
  world_.pointer_x = 12;
  world_.pointer_y = 34;
  Request(qn::kFERequestMoveCursor, 40, 30);
  Request(qn::kFERequestRestoreCursor);
  EXPECT_TRUE(Got(input(), kInputMsgAutoMovePointer).empty());

  tree_->settings.auto_pointer_move = 1;
  Request(qn::kFERequestMoveCursor, 40, 30);
  world_.pointer_x = 40;
  world_.pointer_y = 30;
  Request(qn::kFERequestRestoreCursor);
  const std::vector<FeTaskSeen> moved = Got(input(), kInputMsgAutoMovePointer);
  ASSERT_EQ(moved.size(), 2u);
  EXPECT_EQ(moved[0].p1, 4);
  EXPECT_EQ(moved[0].p2, (30 << 16) | 40);
  EXPECT_EQ(moved[1].p2, (34 << 16) | 12);
}

TEST_F(FeScriptTaskRequests, ComposingAndTheLowButtonsPriority) {
  OpenScript({"#START", "wait 1000"});
  Request(qn::kFERequestComposing, 0);
  const std::vector<FeTaskSeen> shown = Got(list_, kImageListMsgShow);
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(shown[0].p2, 0);
  Request(qn::kFERequestLowButtonPriority, 5);
  Request(qn::kFERequestLowButtonPriority, -1);
  const std::vector<FeTaskSeen> priority = Got(input(), kInputMsgReceiverPriority);
  ASSERT_EQ(priority.size(), 2u);
  EXPECT_EQ(priority[0].p1, Task(id_)->low_button());
  EXPECT_EQ(priority[0].p2, 5);
  EXPECT_EQ(priority[1].p2, 2);  // under the parent, under the root
}

// The settings sheet opens on the main window's own thread: the request is
// posted there.
TEST_F(FeScriptTaskRequests, TheSettingsSheetIsPostedToTheMainWindow) {
  const pf::HWND window =
      qvrtest::MakeTestWindow("FeSettingsSheetClass", qvrtest::PlainWindowProc, pf::RECT{0, 0, 64, 48});
  ASSERT_NE(window, 0u);
  pf::MSG msg;
  while (pf::PeekMessage(msg, pf::PM_REMOVE)) {}
  tree_ = std::make_unique<qvrtest::TaskTreeFixture>(true, 60, qvrtest::RegisterFeTaskDoubles,
                                                     reinterpret_cast<qnWindowHandle>(static_cast<uintptr_t>(window)));
  parent_ = tree_->Create(0, kTaskTypeScript, "START SCRIPT");
  list_ = tree_->Create(0, kTaskTypeImageList, "layers");
  OpenScript({"#START", "wait 1000"});
  Request(qn::kFERequestSettingsSheet);
  std::vector<pf::MSG> posted;
  while (pf::PeekMessage(msg, pf::PM_REMOVE)) posted.push_back(msg);
  ASSERT_EQ(posted.size(), 1u);
  EXPECT_EQ(posted[0].hwnd, window);
  EXPECT_EQ(posted[0].message, kMsgOpenSettingsSheet);
  tree_.reset();
  pf::DestroyWindow(window);
}

}  // namespace
