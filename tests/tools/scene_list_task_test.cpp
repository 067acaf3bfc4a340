// The scene list on a real script task: its dialog opens on a thread of its
// own, lists the game's scene files through a filter and the entries of
// scenelist.csv, and a double-click reaches the parent script as message 281
// (with the string variable set first for a four-field entry). The filter
// and the list type are kept in the registry from one run to the next.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/engine_registry_keys.h"
#include "platform/os/registry.h"
#include "platform/ui/controls.h"
#include "platform/ui/dialog.h"
#include "platform/ui/fake_window_server.h"
#include "platform/ui/window.h"
#include "script/string_variables.h"
#include "task/task_numbers.h"
#include "tests/support/script_task_fixture.h"
#include "tests/tools/debug_tool_fixture.h"
#include "tools/scene_list_dialog.h"
#include "tools/scene_list_task.h"

namespace {

using K = pf::DialogInput::Kind;

class SceneListTask : public ::testing::Test {
 protected:
  SceneListTask() {
    qn::RegisterSceneListTaskType(tree.factory);
    for (const char* name : {"a01.vls", "a02.vls", "b01.vls", "A03.vls", "notes.txt"})
      game.Write("scene/" + std::string(name), "x");
    game.Write("scenelist.csv", "// the authors' list\nOpening,scene01\nHero's day,hero,scene02,5\n,skipped\n");
    tree.AddScript("host", ".globals 64\neos\nend\n");
    host = tree.NewScriptTask();
    tree.Start(host, "host");
  }

  int32_t OpenList() {
    const int32_t id = tree.Create(host, kTaskTypeSceneList, "scenes");
    EXPECT_GE(id, 0);
    tree.SendFrom(host, id, kTaskMsgSceneList);
    return id;
  }
  qnTaskSceneList* List(int32_t id) { return static_cast<qnTaskSceneList*>(tree.Find(id)); }
  // The items of a list box of the dialog, once its dialog thread has filled it.
  std::vector<std::string> Items(pf::HWND dialog, int32_t list, size_t at_least) {
    std::vector<std::string> items;
    qvrtest::RunUntil([&] {
      items.clear();
      pf::DialogSnapshot snapshot;
      pf::SnapshotDialog(dialog, snapshot);
      for (const auto& c : snapshot.controls)
        if (c.id == list) items = c.items_utf8;
      return items.size() >= at_least;
    });
    return items;
  }
  void Input(pf::HWND dialog, K kind, int32_t control, int32_t value = 0, std::string text = {}) {
    pf::DialogInput input;
    input.kind = kind;
    input.control = control;
    input.value = value;
    input.text_utf8 = std::move(text);
    ASSERT_TRUE(pf::PostDialogInput(dialog, input));
  }
  void Close(int32_t id) {
    tree.SendFrom(0, id, kTaskMsgDelete);
    tree.Frame();
    ASSERT_EQ(tree.Find(id), nullptr);
  }
  std::string Kept() { return tree.Script(host)->kept_text(); }

  qvrtest::DebugToolGame game;
  qvrtest::ScriptTaskTree tree;
  int32_t host = -1;
};

TEST_F(SceneListTask, OpensItsDialogAndListsTheSceneFilesOfTheFilter) {
  const int32_t id = OpenList();
  const pf::HWND dialog = List(id)->dialog();
  ASSERT_NE(dialog, 0u);
  EXPECT_EQ(pf::DialogTemplateId(dialog), qn::kSceneListDialogId);
  EXPECT_TRUE(pf::IsWindowVisible(dialog));
  EXPECT_EQ(Items(dialog, qn::kSceneListFiles, 4),
            (std::vector<std::string>{"A03.vls", "a01.vls", "a02.vls", "b01.vls"}));
  // The filter a* lists the names that start with a small a; Enter refills.
  Input(dialog, K::kType, qn::kSceneListFilter, 0, "a*");
  Input(dialog, K::kEnter, 0);
  EXPECT_TRUE(qvrtest::RunUntil([&] { return Items(dialog, qn::kSceneListFiles, 0).size() == 2; }));
  EXPECT_EQ(Items(dialog, qn::kSceneListFiles, 2), (std::vector<std::string>{"a01.vls", "a02.vls"}));
  // 280 hides and shows it; the task, deleted, takes its dialog and thread along.
  tree.SendFrom(host, id, kTaskMsgSceneListShow, 0, 0);
  EXPECT_FALSE(pf::IsWindowVisible(dialog));
  tree.SendFrom(host, id, kTaskMsgSceneListShow, 0, 1);
  EXPECT_TRUE(pf::IsWindowVisible(dialog));
  Close(id);
  EXPECT_FALSE(pf::IsWindow(dialog));
}

TEST_F(SceneListTask, AChosenFileReachesTheParentScript) {
  const int32_t id = OpenList();
  const pf::HWND dialog = List(id)->dialog();
  ASSERT_EQ(Items(dialog, qn::kSceneListFiles, 4).size(), 4u);
  Input(dialog, K::kDoubleClick, qn::kSceneListFiles, 3);
  EXPECT_TRUE(qvrtest::RunUntil([&] { return Kept() == "b01.vls"; }, [&] { tree.Frame(); }));
  Close(id);
}

TEST_F(SceneListTask, AnEntryWithTextBSetsItsStringVariableBeforeTheSceneStarts) {
  const int32_t id = OpenList();
  const pf::HWND dialog = List(id)->dialog();
  Input(dialog, K::kClick, qn::kSceneListEntryType);
  EXPECT_EQ(Items(dialog, qn::kSceneListEntries, 2), (std::vector<std::string>{"Opening", "Hero's day"}));
  Input(dialog, K::kDoubleClick, qn::kSceneListEntries, 1);
  // The dialog's thread only hands the choice over; the table the game
  // thread uses is changed by the game thread, in the update that sends it.
  ASSERT_TRUE(qvrtest::RunUntil([&] { return List(id)->choice_pending(); }));
  const auto* strings = static_cast<const qnStrVarTable*>(tree.Script(host)->string_table().object);
  ASSERT_NE(strings, nullptr);
  EXPECT_EQ(strings->Get(5, nullptr), nullptr);
  tree.Frame();
  EXPECT_EQ(Kept(), "scene02");
  EXPECT_FALSE(List(id)->choice_pending());
  std::string text;
  EXPECT_NE(strings->Get(5, &text), nullptr);
  EXPECT_EQ(text, "hero");
  // A two-field entry starts text A and sets nothing.
  Input(dialog, K::kDoubleClick, qn::kSceneListEntries, 0);
  EXPECT_TRUE(qvrtest::RunUntil([&] { return Kept() == "scene01"; }, [&] { tree.Frame(); }));
  EXPECT_EQ(strings->Count(), 1);
  Close(id);
}

TEST_F(SceneListTask, FilterAndListTypeAreKeptAcrossRuns) {
  const int32_t first = OpenList();
  pf::HWND dialog = List(first)->dialog();
  Input(dialog, K::kType, qn::kSceneListFilter, 0, "b*");
  Input(dialog, K::kClick, qn::kSceneListEntryType);
  ASSERT_TRUE(qvrtest::RunUntil([&] {
    return pf::GetDlgItemText(dialog, qn::kSceneListFilter) == "b*" &&
           pf::IsDlgButtonChecked(dialog, qn::kSceneListEntryType) == pf::BST_CHECKED;
  }));
  Close(first);
  std::string filter;
  uint32_t type = 0;
  EXPECT_EQ(pf::ReadRegistryString(qn::kDebugToolsRegistryKey, qn::kSceneListFilterValue, filter),
            pf::RegistryResult::kOk);
  EXPECT_EQ(filter, "b*");
  EXPECT_EQ(pf::ReadRegistryDword(qn::kDebugToolsRegistryKey, qn::kSceneListTypeValue, type), pf::RegistryResult::kOk);
  EXPECT_EQ(type, 1u);

  const int32_t second = OpenList();
  dialog = List(second)->dialog();
  EXPECT_EQ(pf::GetDlgItemText(dialog, qn::kSceneListFilter), "b*");
  EXPECT_EQ(pf::IsDlgButtonChecked(dialog, qn::kSceneListEntryType), pf::BST_CHECKED);
  EXPECT_TRUE(pf::IsWindowVisible(pf::GetDlgItem(dialog, qn::kSceneListEntries)));
  EXPECT_FALSE(pf::IsWindowVisible(pf::GetDlgItem(dialog, qn::kSceneListFiles)));
  EXPECT_EQ(Items(dialog, qn::kSceneListFiles, 1), (std::vector<std::string>{"b01.vls"}));
  Close(second);
}

TEST_F(SceneListTask, TheWindowServerShowsTheDialogUntilItsTaskGoes) {
  pf::FakeWindowServer server;
  server.SetScreen(1280, 720, 32);
  const int32_t id = OpenList();
  const pf::HWND dialog = List(id)->dialog();
  ASSERT_TRUE(server.HasWindow(dialog));
  EXPECT_TRUE(server.State(dialog).dialog);
  EXPECT_TRUE(server.State(dialog).visible);
  EXPECT_EQ(server.State(dialog).title_utf8, "シーンリスト");
  tree.SendFrom(host, id, kTaskMsgSceneListShow, 0, 0);
  EXPECT_FALSE(server.State(dialog).visible);
  Close(id);
  EXPECT_FALSE(server.HasWindow(dialog));
}

TEST_F(SceneListTask, MessagesBeforeTheDialogExistsDoNothing) {
  const int32_t id = tree.Create(host, kTaskTypeSceneList, "scenes");
  tree.SendFrom(host, id, kTaskMsgSceneListShow, 0, 1);
  EXPECT_EQ(List(id)->dialog(), 0u);
  tree.Frame();
  Close(id);  // and nothing is written to the registry without a dialog
  std::string filter;
  EXPECT_NE(pf::ReadRegistryString(qn::kDebugToolsRegistryKey, qn::kSceneListFilterValue, filter),
            pf::RegistryResult::kOk);
}

}  // namespace
