// The three debug tools made and opened by a script on the real task tree,
// in process: the script counts its frames while the tools' windows stand
// beside it, and a scene chosen in the scene list reaches it as its request
// event (the script then stores the event's code).
#include <gtest/gtest.h>

#include <string>

#include "platform/ui/dialog.h"
#include "platform/ui/window.h"
#include "task/task_numbers.h"
#include "tests/support/debug_tool_script_lines.h"
#include "tests/support/script_task_fixture.h"
#include "tests/tools/debug_tool_fixture.h"
#include "tools/debug_tools.h"
#include "tools/mes_list_task.h"
#include "tools/scene_debug_task.h"
#include "tools/scene_list_dialog.h"
#include "tools/scene_list_task.h"

namespace {

// G4 the scene list, G8 this task, G12 the message list, G16 the debug
// view, G20 the frames counted, G24 the request event's code, G128 the
// event record.
const std::string kToolsScript = std::string(R"(
.globals 512
.string 32 "SCENES"
.string 80 "MESSAGES"
.string 96 "DEBUG"
  native 68 0
  popto G8
  push 4
  native 209 4
)") + qvrtest::kOpenDebugViewLines +
                                 qvrtest::kOpenMessageListLines + qvrtest::kMakeSceneListLines + R"(
  push G4
  native 287 4
count:
  addset G20 1
  push 128
  native 71 4
  jz @count
  set G24 G132
  drop
  jmp @count
)";

TEST(DebugToolsScript, AScriptOpensEachToolAndItsFramesGoOn) {
  qvrtest::DebugToolGame game;
  game.Write("scenelist.csv", "Opening,scene01\n");
  qvrtest::ScriptTaskTree tree;
  qn::RegisterDebugToolTaskTypes(tree.factory);
  tree.AddScript("tools", kToolsScript);
  const int32_t script = tree.NewScriptTask();
  tree.Start(script, "tools");
  tree.Frame();
  const int32_t debug_view = static_cast<int32_t>(tree.Word(script, 16));
  const int32_t mes_list = static_cast<int32_t>(tree.Word(script, 12));
  const int32_t scene_list = static_cast<int32_t>(tree.Word(script, 4));
  auto* view = dynamic_cast<qnTaskSceneDebug*>(tree.Find(debug_view));
  auto* messages = dynamic_cast<qnTaskMesList*>(tree.Find(mes_list));
  auto* scenes = dynamic_cast<qnTaskSceneList*>(tree.Find(scene_list));
  ASSERT_NE(view, nullptr);
  ASSERT_NE(messages, nullptr);
  ASSERT_NE(scenes, nullptr);
  ASSERT_NE(view->dialog(), 0u);
  ASSERT_NE(messages->dialog(), 0u);
  ASSERT_NE(scenes->dialog(), 0u);
  EXPECT_TRUE(pf::IsWindowVisible(view->dialog()));
  EXPECT_TRUE(pf::IsWindowVisible(scenes->dialog()));

  const uint32_t before = tree.Word(script, 20);
  for (int i = 0; i < 10; ++i) tree.Frame();
  EXPECT_GE(tree.Word(script, 20), before + 10);  // the game goes on while the tools stand open

  // The player double-clicks "Opening": the script hears of scene01.
  qvrtest::RunUntil([&] {
    pf::DialogSnapshot s;
    pf::SnapshotDialog(scenes->dialog(), s);
    for (const auto& c : s.controls)
      if (c.id == qn::kSceneListEntries) return c.items_utf8.size() == 1;
    return false;
  });
  pf::PostDialogInput(scenes->dialog(), pf::DialogInput{pf::DialogInput::Kind::kClick, qn::kSceneListEntryType, {}, 0});
  pf::PostDialogInput(scenes->dialog(),
                      pf::DialogInput{pf::DialogInput::Kind::kDoubleClick, qn::kSceneListEntries, {}, 0});
  EXPECT_TRUE(
      qvrtest::RunUntil([&] { return static_cast<int32_t>(tree.Word(script, 24)) == -65520; }, [&] { tree.Frame(); }));
  EXPECT_STREQ(tree.Script(script)->kept_text(), "scene01");
}

}  // namespace
