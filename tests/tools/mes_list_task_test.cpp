// The message list's task in a task tree under a recording script task: the
// dialog opens on its own thread, shows the scene data it was given (none
// gives an empty list), filters by speaker and text, and a double-click
// reaches the parent as message 347 with the record's scene number. The
// list keeps the scene data alive after the script drops it.
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "authoring/scene_file_writer.h"
#include "core/application.h"
#include "core/game_loop.h"
#include "platform/ui/controls.h"
#include "platform/ui/dialog.h"
#include "platform/ui/window.h"
#include "script/scene_data.h"
#include "task/mes_list_messages.h"
#include "task/task_numbers.h"
#include "tests/support/task_fakes.h"
#include "tests/tools/debug_tool_fixture.h"
#include "tools/mes_list_dialog.h"
#include "tools/mes_list_records.h"
#include "tools/mes_list_task.h"

namespace {

using K = pf::DialogInput::Kind;
using qvrauthor::Line;

std::shared_ptr<qnSceneData> Story() {
  auto data = std::make_shared<qnSceneData>();
  const std::vector<uint8_t> bytes = qvrauthor::SceneFile({
      {Line(0x21, "Aoi"), Line(0x20, "Good morning.")},
      {Line(0x20, "The wind rose.")},
      {Line(0x21, "Ren"), Line(0x20, "Morning.")},
      {Line(0x21, "Aoi"), Line(0x20, "Shall we go?")},
  });
  data->SetFileImage(bytes.data(), bytes.size());
  return data;
}

class MesListTask : public ::testing::Test {
 protected:
  MesListTask() {
    qn::RegisterMesListTaskType(tree.factory);
    parent = tree.Create(0, kTaskTypeScript, "script");
    list = tree.Create(parent, kTaskTypeMesList, "messages");
  }
  ~MesListTask() override {
    if (tree.Find(list)) {
      tree.SendFrom(0, list, kTaskMsgDelete);
      Frame();
    }
  }
  void Frame() { tree.manager->RunFrame(++clock); }
  qnTaskMesList* Task() { return static_cast<qnTaskMesList*>(tree.Find(list)); }
  void Give(std::shared_ptr<const qnSceneData> scene) {
    qnMesListSceneSource source{std::move(scene)};
    tree.SendFrom(parent, list, kMesListMsgSceneData, 0, source.scene ? TaskParam(&source) : 0);
  }
  pf::ControlSnapshot Control(int32_t id) {
    pf::DialogSnapshot snapshot;
    pf::SnapshotDialog(Task()->dialog(), snapshot);
    for (const auto& c : snapshot.controls)
      if (c.id == id) return c;
    return {};
  }
  // The lines shown once the dialog thread has shown `count` of them.
  std::vector<std::string> Lines(size_t count) {
    std::vector<std::string> lines;
    qvrtest::RunUntil([&] {
      lines = Control(qn::kMesListLines).items_utf8;
      return lines.size() == count;
    });
    return lines;
  }
  void Input(K kind, int32_t control, int32_t value = 0, std::string text = {}) {
    pf::DialogInput input;
    input.kind = kind;
    input.control = control;
    input.value = value;
    input.text_utf8 = std::move(text);
    ASSERT_TRUE(pf::PostDialogInput(Task()->dialog(), input));
  }
  std::vector<intptr_t> Jumps() {
    std::vector<intptr_t> jumps;
    for (const qvrtest::TaskEvent& e : tree.journal)
      if (e.kind == 'm' && e.task == parent && e.type == kTaskMsgMesListJump) jumps.push_back(e.p2);
    return jumps;
  }

  qvrtest::TaskTreeFixture tree;
  int32_t parent = -1, list = -1;
  int32_t clock = 0;
};

TEST_F(MesListTask, ShowsFiltersAndJumps) {
  tree.SendFrom(parent, list, kMesListMsgOpen);
  ASSERT_NE(Task()->dialog(), 0u);
  EXPECT_FALSE(pf::IsWindowVisible(Task()->dialog()));  // until 344 shows it
  Give(Story());
  tree.SendFrom(parent, list, kTaskMsgMesListShow, 0, 1);
  EXPECT_TRUE(pf::IsWindowVisible(Task()->dialog()));
  EXPECT_EQ(Lines(4),
            (std::vector<std::string>{"AoiGood morning.", "　The wind rose.", "RenMorning.", "AoiShall we go?"}));
  EXPECT_EQ(Control(qn::kMesListSpeakers).items_utf8,
            (std::vector<std::string>{"--全て表示--", "--モノローグ--", "Aoi", "Ren"}));
  EXPECT_EQ(Control(qn::kMesListSpeakers).selection, 0);
  // Only the lines without a speaker.
  Input(K::kSelect, qn::kMesListSpeakers, 1);
  EXPECT_EQ(Lines(1), (std::vector<std::string>{"　The wind rose."}));
  // One speaker, then a text within that speaker's lines.
  Input(K::kSelect, qn::kMesListSpeakers, 2);
  EXPECT_EQ(Lines(2), (std::vector<std::string>{"AoiGood morning.", "AoiShall we go?"}));
  Input(K::kType, qn::kMesListTextFilter, 0, "go?");
  EXPECT_EQ(Lines(1), (std::vector<std::string>{"AoiShall we go?"}));
  // A double-click on the filtered list jumps to that record's scene.
  Input(K::kDoubleClick, qn::kMesListLines, 0);
  EXPECT_TRUE(qvrtest::RunUntil([&] { return !Jumps().empty(); }, [&] { Frame(); }));
  EXPECT_EQ(Jumps(), (std::vector<intptr_t>{3}));
  Frame();
  EXPECT_EQ(Jumps().size(), 1u);  // one jump is sent once
}

TEST_F(MesListTask, NoSceneDataGivesAnEmptyList) {
  tree.SendFrom(parent, list, kMesListMsgOpen);
  Give(Story());
  tree.SendFrom(parent, list, kTaskMsgMesListShow, 0, 1);
  ASSERT_EQ(Lines(4).size(), 4u);
  Give(nullptr);
  tree.SendFrom(parent, list, kMesListMsgRebuild);
  EXPECT_TRUE(Lines(0).empty());
  EXPECT_EQ(Control(qn::kMesListSpeakers).items_utf8.size(), 2u);
}

TEST_F(MesListTask, TheListKeepsTheSceneDataItWasGiven) {
  tree.SendFrom(parent, list, kMesListMsgOpen);
  std::shared_ptr<qnSceneData> story = Story();
  const std::weak_ptr<qnSceneData> watch = story;
  Give(story);
  story.reset();  // the script deletes its reader
  EXPECT_FALSE(watch.expired());
  tree.SendFrom(parent, list, kTaskMsgMesListShow, 0, 1);
  EXPECT_EQ(Lines(4).size(), 4u);
  tree.SendFrom(0, list, kTaskMsgDelete);
  Frame();
  EXPECT_TRUE(watch.expired());
}

// The game thread holds the engine lock through its frames: the list is
// read only between them, and a list being closed while the game holds the
// lock gives up its wait instead of holding up the close.
TEST_F(MesListTask, TheSceneDataIsReadOnlyUnderTheEngineLock) {
  qnGameLoop loop(0, 60);
  TheApplication().game_loop = &loop;
  tree.SendFrom(parent, list, kMesListMsgOpen);
  Give(Story());
  loop.Lock();
  tree.SendFrom(parent, list, kTaskMsgMesListShow, 0, 1);
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  EXPECT_TRUE(Control(qn::kMesListLines).items_utf8.empty());
  loop.Unlock();
  EXPECT_EQ(Lines(4).size(), 4u);

  loop.Lock();
  tree.SendFrom(parent, list, kMesListMsgRebuild);
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  tree.SendFrom(0, list, kTaskMsgDelete);
  Frame();  // the close waits for the dialog's thread, which must not wait for the lock
  EXPECT_EQ(tree.Find(list), nullptr);
  loop.Unlock();
  TheApplication().game_loop = nullptr;
}

TEST_F(MesListTask, MessagesBeforeTheDialogExistsDoNothing) {
  Give(Story());
  tree.SendFrom(parent, list, kTaskMsgMesListShow, 0, 1);
  tree.SendFrom(parent, list, kMesListMsgRebuild);
  Frame();
  EXPECT_EQ(Task()->dialog(), 0u);
  EXPECT_TRUE(Jumps().empty());
}

}  // namespace
