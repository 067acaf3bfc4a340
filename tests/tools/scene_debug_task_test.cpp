// The scene debug view on a real script task: the dialog opens on a thread
// of its own with its columns, follows the running scene's name and line and
// the game's variables and string variables, keeps one graphics row per
// type, appends and selects history lines, shows the stack value; the
// variable editor mirrors its decimal and hexadecimal fields, and the value
// it gives is stored by the game thread. A double-click outside the rows
// edits nothing, and messages before the dialog exists do nothing.
#include <gtest/gtest.h>

#include <cstring>
#include <mutex>
#include <string>
#include <vector>

#include "authoring/scene_file_writer.h"
#include "platform/ui/controls.h"
#include "platform/ui/dialog.h"
#include "platform/ui/list_view.h"
#include "platform/ui/message.h"
#include "platform/ui/window.h"
#include "script/expr_engine.h"
#include "script/scene_data.h"
#include "script/string_variables.h"
#include "task/scene_debug_messages.h"
#include "task/task_numbers.h"
#include "tests/support/script_task_fixture.h"
#include "tests/tools/debug_tool_fixture.h"
#include "tools/scene_debug_dialog.h"
#include "tools/scene_debug_task.h"
#include "tools/variable_editor_dialog.h"

namespace {

using K = pf::DialogInput::Kind;
using qvrauthor::Line;

class SceneDebugTask : public ::testing::Test {
 protected:
  SceneDebugTask() {
    qn::RegisterSceneDebugTaskType(tree.factory);
    tree.AddScript("debugged", ".globals 64\neos\nend\n");
    host = tree.NewScriptTask();
    tree.Start(host, "debugged");
    qnTaskScript* script = tree.Script(host);
    variables = new qnExprContext(6);
    script->expression_context().Own(variables, [](void* p) { delete static_cast<qnExprContext*>(p); });
    scene = new qnSceneData();
    script->scene_data().Own(scene, [](void* p) { delete static_cast<qnSceneData*>(p); });
    const std::vector<uint8_t> file =
        qvrauthor::SceneFile({{Line(0xF0, "Prologue"), Line(0xF1, "12")}, {Line(0xF0, "PROLOGUE")}});
    scene->SetFileImage(file.data(), file.size());
    for (int32_t i = 0; i < 6; ++i) variables->SetVariable(i, i * 100);
    view = tree.Create(host, kTaskTypeSceneDebug, "debug");
  }
  ~SceneDebugTask() override { pf::SetDialogAnswerer(nullptr); }

  qnTaskSceneDebug* Task() { return static_cast<qnTaskSceneDebug*>(tree.Find(view)); }
  pf::HWND Dialog() { return Task()->dialog(); }
  void Open() {
    tree.SendFrom(host, view, kSceneDebugMsgOpen);
    ASSERT_NE(Dialog(), 0u);
    tree.SendFrom(host, view, kSceneDebugMsgShow, 0, 1);
  }
  pf::ControlSnapshot Control(int32_t id) {
    pf::DialogSnapshot snapshot;
    pf::SnapshotDialog(Dialog(), snapshot);
    for (const auto& c : snapshot.controls)
      if (c.id == id) return c;
    return {};
  }
  // The cells of a list view's rows.
  std::vector<std::vector<std::string>> Rows(int32_t id) {
    std::vector<std::vector<std::string>> rows;
    for (const auto& r : Control(id).rows) rows.push_back(r.cells_utf8);
    return rows;
  }
  // Frames until the condition holds on what the dialog thread drew.
  bool Until(const std::function<bool()>& done) {
    return qvrtest::RunUntil(done, [&] { tree.Frame(); });
  }
  void Input(K kind, int32_t control, int32_t value = 0) {
    pf::DialogInput input;
    input.kind = kind;
    input.control = control;
    input.value = value;
    ASSERT_TRUE(pf::PostDialogInput(Dialog(), input));
  }

  qvrtest::ScriptTaskTree tree;
  int32_t host = -1, view = -1;
  qnExprContext* variables = nullptr;
  qnSceneData* scene = nullptr;
};

TEST_F(SceneDebugTask, OpensWithItsColumnsAndShowsTheVariables) {
  Open();
  EXPECT_EQ(pf::DialogTemplateId(Dialog()), qn::kSceneDebugDialogId);
  EXPECT_TRUE(pf::IsWindowVisible(Dialog()));
  ASSERT_TRUE(Until([&] { return Rows(qn::kSceneDebugVariables).size() == 6; }));
  const pf::ControlSnapshot list = Control(qn::kSceneDebugVariables);
  ASSERT_EQ(list.columns.size(), 2u);
  EXPECT_EQ(list.columns[0].text_utf8, "変数番号");
  EXPECT_EQ(list.columns[0].width, 70);
  EXPECT_EQ(list.columns[1].width, 80);
  EXPECT_EQ(Control(qn::kSceneDebugGraphics).columns.size(), 24u);
  EXPECT_EQ(Control(qn::kSceneDebugStrings).columns[1].width, 160);
  EXPECT_EQ(Rows(qn::kSceneDebugVariables)[5], (std::vector<std::string>{"5", "500"}));
  // Hexadecimal, and back.
  Input(K::kClick, qn::kSceneDebugHex);
  ASSERT_TRUE(Until([&] { return Rows(qn::kSceneDebugVariables)[5][1] == "0x000001f4"; }));
  // The game changes a variable: the next frame shows it.
  variables->SetVariable(2, -1);
  ASSERT_TRUE(Until([&] { return Rows(qn::kSceneDebugVariables)[2][1] == "0xffffffff"; }));
  Input(K::kClick, qn::kSceneDebugDecimal);
  ASSERT_TRUE(Until([&] { return Rows(qn::kSceneDebugVariables)[2][1] == "-1"; }));
  EXPECT_FALSE(variables->changed());  // the view took the change
}

TEST_F(SceneDebugTask, FollowsTheSceneNameIgnoringCaseAndTheLine) {
  Open();
  scene->GetLineKind(0, 0);
  scene->GetLineKind(0, 1);
  ASSERT_TRUE(Until([&] { return Control(qn::kSceneDebugSceneName).text_utf8 == "Prologue"; }));
  ASSERT_TRUE(Until([&] { return Control(qn::kSceneDebugLine).text_utf8 == "12"; }));
  // The same name in other letters is the same scene: the field keeps its text.
  scene->GetLineKind(1, 0);
  for (int i = 0; i < 5; ++i) tree.Frame();
  EXPECT_EQ(Control(qn::kSceneDebugSceneName).text_utf8, "Prologue");
}

TEST_F(SceneDebugTask, FollowsSceneDataTheParentMakesAfresh) {
  Open();
  scene->GetLineKind(0, 0);
  ASSERT_TRUE(Until([&] { return Control(qn::kSceneDebugSceneName).text_utf8 == "Prologue"; }));
  // The script makes fresh scene data: the old one is gone.
  auto* fresh = new qnSceneData();
  const std::vector<uint8_t> file = qvrauthor::SceneFile({{Line(0xF0, "Chapter2")}});
  fresh->SetFileImage(file.data(), file.size());
  fresh->GetLineKind(0, 0);
  tree.Script(host)->scene_data().Own(fresh, [](void* p) { delete static_cast<qnSceneData*>(p); });
  scene = fresh;
  ASSERT_TRUE(Until([&] { return Control(qn::kSceneDebugSceneName).text_utf8 == "Chapter2"; }));
}

TEST_F(SceneDebugTask, ShowsTheStringVariablesWhenTheyChange) {
  Open();
  auto* strings = static_cast<qnStrVarTable*>(tree.Script(host)->string_table().object);
  ASSERT_NE(strings, nullptr);
  strings->Set(3, "three");
  strings->Set(1, "one");
  tree.Script(host)->set_string_vars_changed(true);
  ASSERT_TRUE(Until([&] { return Rows(qn::kSceneDebugStrings).size() == 2; }));
  EXPECT_EQ(Rows(qn::kSceneDebugStrings), (std::vector<std::vector<std::string>>{{"1", "one"}, {"3", "three"}}));
}

TEST_F(SceneDebugTask, GraphicsRowsHistoryAndStack) {
  Open();
  qnGraphicsParamRecord record{};
  std::memcpy(record.type, "SPRITE01", 8);            // no room for a NUL
  std::memset(record.file, 'f', sizeof record.file);  // none here either
  record.colour = 0xFF00FF00u;
  record.d = 1;
  record.mx = 1.0f;
  record.rx = 2.0f;
  record.sx = 3.0f;
  record.tb = 9;
  tree.SendFrom(host, view, kSceneDebugMsgGraphicsParams, 0, TaskParam(&record));
  record.tb = 10;
  tree.SendFrom(host, view, kSceneDebugMsgGraphicsParams, 0, TaskParam(&record));  // the same type: one row
  auto rows = Rows(qn::kSceneDebugGraphics);
  ASSERT_EQ(rows.size(), 1u);
  ASSERT_EQ(rows[0].size(), 24u);
  EXPECT_EQ(rows[0][0], "SPRITE01");
  EXPECT_EQ(rows[0][1], std::string(256, 'f'));
  EXPECT_EQ(rows[0][2], "0xff00ff00");
  EXPECT_EQ(rows[0][11], "ON");
  EXPECT_EQ(rows[0][12], "1.000000");  // MX
  EXPECT_EQ(rows[0][15], "2.000000");  // RX
  EXPECT_EQ(rows[0][18], "3.000000");  // SX
  EXPECT_EQ(rows[0][23], "10");
  std::memcpy(record.type, "sprite01", 8);  // the same type in other letters
  tree.SendFrom(host, view, kSceneDebugMsgGraphicsParams, 0, TaskParam(&record));
  std::memcpy(record.type, "BG\0\0\0\0\0\0", 8);
  record.d = 0;
  tree.SendFrom(host, view, kSceneDebugMsgGraphicsParams, 0, TaskParam(&record));
  rows = Rows(qn::kSceneDebugGraphics);
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows[1][0], "BG");
  EXPECT_EQ(rows[1][11], "OFF");

  tree.SendFrom(host, view, kSceneDebugMsgHistoryAdd, 0, TaskParam("first"));
  tree.SendFrom(host, view, kSceneDebugMsgHistoryAdd, 0, TaskParam("second"));
  pf::ControlSnapshot history = Control(qn::kSceneDebugHistory);
  EXPECT_EQ(history.items_utf8, (std::vector<std::string>{"first", "second"}));
  EXPECT_EQ(history.selection, 1);
  tree.SendFrom(host, view, kSceneDebugMsgHistoryClear);
  EXPECT_TRUE(Control(qn::kSceneDebugHistory).items_utf8.empty());
  tree.SendFrom(host, view, kSceneDebugMsgStackValue, 0, 96);
  EXPECT_EQ(Control(qn::kSceneDebugStack).text_utf8, "96");
}

TEST_F(SceneDebugTask, TheEditorMirrorsItsFieldsAndTheGameThreadStoresTheValue) {
  Open();
  ASSERT_TRUE(Until([&] { return Rows(qn::kSceneDebugVariables).size() == 6; }));
  // The editor runs on the dialog's thread: what it saw is handed over under
  // a lock of the test's own.
  std::mutex seen_lock;
  std::vector<std::string> seen;
  auto seen_copy = [&] {
    std::lock_guard<std::mutex> hold(seen_lock);
    return seen;
  };
  pf::SetDialogAnswerer([&](pf::HWND editor, int32_t id) {
    if (id != qn::kVariableEditorDialogId) return;
    auto note = [&] {
      std::string fields = pf::GetDlgItemText(editor, qn::kVariableEditorDecimal) + " " +
                           pf::GetDlgItemText(editor, qn::kVariableEditorHex);
      std::lock_guard<std::mutex> hold(seen_lock);
      seen.push_back(std::move(fields));
    };
    auto type = [&](int32_t field, const char* text) {
      pf::ApplyDialogInput(editor, pf::DialogInput{K::kType, field, text, 0});
      note();
    };
    note();
    type(qn::kVariableEditorHex, "10");
    type(qn::kVariableEditorHex, "0XfF");
    type(qn::kVariableEditorDecimal, "-2");
    type(qn::kVariableEditorDecimal, "42");
    pf::ApplyDialogInput(editor, pf::DialogInput{K::kClick, pf::IDOK, {}, 0});
  });
  Input(K::kDoubleClick, qn::kSceneDebugVariables, 3);
  ASSERT_TRUE(qvrtest::RunUntil([&] { return seen_copy().size() == 5; }));
  EXPECT_EQ(seen_copy(),
            (std::vector<std::string>{"300 0x0000012c", "16 10", "255 0XfF", "-2 0xfffffffe", "42 0x0000002a"}));
  // The dialog's thread hands the value over; the game thread stores it.
  EXPECT_EQ(variables->GetVariable(3), 300);
  ASSERT_TRUE(Until([&] { return variables->GetVariable(3) == 42; }));
  ASSERT_TRUE(Until([&] { return Rows(qn::kSceneDebugVariables)[3][1] == "42"; }));
}

TEST_F(SceneDebugTask, ADoubleClickOutsideTheRowsEditsNothing) {
  Open();
  ASSERT_TRUE(Until([&] { return Rows(qn::kSceneDebugVariables).size() == 6; }));
  int editors = 0;
  pf::SetDialogAnswerer([&](pf::HWND editor, int32_t) {
    ++editors;
    pf::ApplyDialogInput(editor, pf::DialogInput{K::kType, qn::kVariableEditorDecimal, "7", 0});
    pf::ApplyDialogInput(editor, pf::DialogInput{K::kClick, pf::IDOK, {}, 0});
  });
  const pf::RECT list = Control(qn::kSceneDebugVariables).rect;
  // Below the sixth row, on the header, and right of the list.
  const pf::POINT outside[] = {{5, pf::kListViewHeaderHeight + 6 * pf::kListViewRowHeight + 3},
                               {5, 3},
                               {list.width() + 5, pf::kListViewHeaderHeight + 3}};
  for (const pf::POINT& p : outside)
    pf::PostMessage(Dialog(), qn::kSceneDebugEditVariable, 0, pf::MAKELPARAM(p.x, p.y));
  // Then one inside the first row, so the test knows the others were handled.
  pf::PostMessage(Dialog(), qn::kSceneDebugEditVariable, 0,
                  pf::MAKELPARAM(5, pf::kListViewHeaderHeight + pf::kListViewRowHeight / 2));
  ASSERT_TRUE(Until([&] { return variables->GetVariable(0) == 7; }));
  EXPECT_EQ(editors, 1);
  for (int32_t i = 1; i < 6; ++i) EXPECT_EQ(variables->GetVariable(i), i * 100) << i;
}

TEST_F(SceneDebugTask, TheTextureMemoryIsReadAgainOnRefresh) {
  Open();
  EXPECT_EQ(Control(qn::kSceneDebugTexture).text_utf8, "起動 : 0MB  現在 : 0MB  (0MB used)");
  Input(K::kClick, qn::kSceneDebugRefresh);
  EXPECT_TRUE(Until([&] {
    return Control(qn::kSceneDebugTexture).text_utf8 == "空きテクスチャメモリ  起動 : 0MB  現在 : 0MB  (0MB used)";
  }));
}

TEST_F(SceneDebugTask, MessagesBeforeTheDialogExistsDoNothing) {
  qnGraphicsParamRecord record{};
  tree.SendFrom(host, view, kSceneDebugMsgShow, 0, 1);
  tree.SendFrom(host, view, kSceneDebugMsgGraphicsParams, 0, TaskParam(&record));
  tree.SendFrom(host, view, kSceneDebugMsgHistoryAdd, 0, TaskParam("line"));
  tree.SendFrom(host, view, kSceneDebugMsgHistoryClear);
  tree.SendFrom(host, view, kSceneDebugMsgStackValue, 0, 5);
  tree.Frame();
  EXPECT_EQ(Dialog(), 0u);
}

TEST_F(SceneDebugTask, TheDialogGoesWithItsTask) {
  Open();
  const pf::HWND dialog = Dialog();
  tree.SendFrom(0, view, kTaskMsgDelete);
  tree.Frame();
  EXPECT_EQ(tree.Find(view), nullptr);
  EXPECT_FALSE(pf::IsWindow(dialog));
}

}  // namespace
