// The UI-script task's life on a task tree: made by its creator's messages
// (context, image list, file, start), steered by the messages a compiled
// script sends, and taken down with everything it made.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/system_config.h"
#include "task/fe_script_messages.h"
#include "task/sound_messages.h"
#include "tests/support/config_env.h"
#include "tests/uiscript/fe_realiser_fixture.h"
#include "tests/uiscript/fe_script_task_fixture.h"
#include "uiscript/fe_panel_objects.h"
#include "uiscript/fe_sound_objects.h"

namespace {

using qvrtest::FeScriptTaskTest;

class FeScriptTask : public FeScriptTaskTest {};

TEST_F(FeScriptTask, ItIsMadeSetUpLoadedAndStartedByItsCreatorsMessages) {
  dir_.WriteFile("game/pic.hg3", qvrtest::FePicture(4, 4, 0xFF102030u));
  WriteScript("menu.fes", {"#DEFINE", "IMAGE pic", "#OBJECT FILE PRI DISP", "pic pic.hg3 1 1", "#START", "$1 = $1 + 1",
                           "wait 1000"});
  const int32_t id = Open("menu.fes", parent_, false);
  qnTaskFEScript* task = Task(id);
  ASSERT_NE(task, nullptr);
  EXPECT_EQ(task->task_type(), kTaskTypeFEScript);
  EXPECT_STREQ(task->name(), "FE Script");
  EXPECT_STREQ(task->script_name(), "FE Script");
  EXPECT_EQ(task->sound_task(), sound());
  EXPECT_EQ(task->input_task(), input());
  EXPECT_EQ(task->expr(), &expr_);
  EXPECT_EQ(task->image_list(), list_);
  EXPECT_EQ(task->base_rect(), (qnFERect{0, 0, 320, 240}));
  // The file's objects await their engine sides, which come with the
  // first update after the start.
  EXPECT_NE(Record(id, "pic"), nullptr);
  EXPECT_EQ(Var(id, "_EXITCODE_"), -1);
  EXPECT_EQ(Var(id, "_SAVEOBJ_"), 0);

  // Before the start an update only makes the low button: a full-screen
  // receiver one level deeper than the script (the tree's depth 2).
  Frame();
  ASSERT_NE(task->low_button(), 0);
  const std::vector<qvrtest::FeTaskSeen> registered = Got(input(), kInputMsgRegisterReceiver);
  ASSERT_EQ(registered.size(), 1u);
  EXPECT_EQ(registered[0].p1, 2);
  EXPECT_EQ(expr_.GetVariable(1), 0);
  EXPECT_TRUE(Got(list_, kImageListMsgSetLayer).empty());

  Send(parent_, id, kFEScriptMsgStart);
  world_.pointer_x = 17;
  world_.pointer_y = 29;
  Frame();
  EXPECT_TRUE(task->started());
  EXPECT_EQ(expr_.GetVariable(1), 1);
  EXPECT_EQ(Var(id, "_MOUSE_X_"), 17);
  EXPECT_EQ(Var(id, "_MOUSE_Y_"), 29);
  EXPECT_EQ(Got(list_, kImageListMsgSetLayer).size(), 1u);
  Frame();
  EXPECT_EQ(expr_.GetVariable(1), 1);                             // waiting
  EXPECT_EQ(Got(input(), kInputMsgRegisterReceiver).size(), 1u);  // one low button
}

TEST_F(FeScriptTask, TheSteeringMessagesJumpRunDefineAndSetUp) {
  WriteScript("menu.fes", {"#DEFINE", "CIMAGE box", "#START", "$9 = $9 + 1", "#other", "$1 = 5", "wait 1000", "#go",
                           "$2 = $2 + 1", "#box.ping", "$3 = @ + 100", "#made.ping", "$4 = @ + 200"});
  const int32_t id = Open("menu.fes");
  Frame();
  qnFEScriptContext* context = Task(id)->context();

  Send(parent_, id, kFEScriptMsgJumpToBlock, 0, TaskParam("other"));
  Frame();
  EXPECT_EQ(expr_.GetVariable(1), 5);

  Send(parent_, id, kFEScriptMsgSaveObject, 0, 42);
  EXPECT_EQ(Var(id, "_SAVEOBJ_"), 42);

  // An event alone, and one of an object element.
  Send(parent_, id, kFEScriptMsgRunEvent, 0, TaskParam("go"));
  EXPECT_EQ(expr_.GetVariable(2), 1);
  qnFEScriptObjectRef box{"box", 0};
  Send(parent_, id, kFEScriptMsgRunEvent, TaskParam(&box), TaskParam("ping"));
  EXPECT_EQ(expr_.GetVariable(3), 100);

  // Objects made at run time, and a parameter line for them.
  qnFEScriptDefineBlock made{"made", 3};
  Send(parent_, id, kFEScriptMsgDefineObjects, TaskParam(&made), kFEObjCImage);
  EXPECT_EQ(context->objects().CountOf("made"), 3);
  Send(parent_, id, kFEScriptMsgParameterLine, TaskParam("#OBJECT SIZE"), TaskParam("made[2] 30,40"));
  const auto* third = qn::fe::AsCImage(context->objects().Find("made", 2));
  ASSERT_NE(third, nullptr);
  EXPECT_EQ(third->width(), 30);
  EXPECT_EQ(third->height(), 40);
  qnFEScriptObjectRef second{"made", 2};
  Send(parent_, id, kFEScriptMsgRunEvent, TaskParam(&second), TaskParam("ping"));
  EXPECT_EQ(expr_.GetVariable(4), 202);
}

// The kept text goes both ways; the parent's may be longer than the
// task's field (a compiled script keeps 39 characters), and is cut to fit.
TEST_F(FeScriptTask, TheKeptTextIsCopiedFromTheParentAndCutToItsField) {
  const std::string long_text(39, 'k');
  world_.parent_text = long_text + std::string(1, '\0');
  WriteScript("menu.fes", {"#START", "wait 1000"});
  const int32_t id = Open("menu.fes");
  EXPECT_EQ(std::string(Task(id)->kept_text()), long_text.substr(0, 31));

  char read[64];
  std::memset(read, 'x', sizeof read);
  Send(parent_, id, kTaskMsgGetText, 0, TaskParam(read));
  EXPECT_EQ(std::string(read), long_text.substr(0, 31));
  Send(parent_, id, kTaskMsgSetText, 0, TaskParam("title"));
  EXPECT_STREQ(Task(id)->kept_text(), "title");
  Send(parent_, id, kTaskMsgSetText, 0, TaskParam(std::string(80, 'z').c_str()));
  EXPECT_EQ(std::string(Task(id)->kept_text()), std::string(31, 'z'));
  Send(parent_, id, kTaskMsgGetText);  // no destination: nothing happens
}

TEST_F(FeScriptTask, ItAnswersItsExpressionContextAndStringTable) {
  qnStrVarTable strings;
  world_.strings = &strings;
  WriteScript("menu.fes", {"#START", "wait 1000"});
  const int32_t id = Open("menu.fes");
  Frame();
  EXPECT_EQ(Task(id)->string_table(), &strings);
  qnExprContext* expr = nullptr;
  Send(parent_, id, kScriptMsgExprContext, 0, TaskParam(&expr));
  EXPECT_EQ(expr, &expr_);
  const qnStrVarTable* table = nullptr;
  Send(parent_, id, kScriptMsgStringTable, 0, TaskParam(&table));
  EXPECT_EQ(table, &strings);
}

// Message 3 stops the sounds and ends the task; its destruction takes down
// the low button, every realised object's tasks and layers, and gives the
// image list back its composing.
TEST_F(FeScriptTask, DeletionRemovesEveryEngineSide) {
  dir_.WriteFile("game/pic.hg3", qvrtest::FePicture(8, 8, 0xFF405060u));
  dir_.WriteFile("game/knob.hg3", qvrtest::FePicture(8, 8, 0xFF708090u));
  WriteScript("menu.fes",
              {"#DEFINE", "IMAGE pic", "CPLANE plane", "SLIDER knob", "SOUND se", "#OBJECT FILE PRI DISP",
               "pic pic.hg3 1 1", "knob knob.hg3 5 1", "#OBJECT FILE CHANNEL", "se v_se 3", "#START", "wait 1000"});
  const int32_t id = Open("menu.fes");
  Frame();
  qnTaskFEScript* task = Task(id);
  const int32_t low = task->low_button();
  const qnFERealisedObject* plane = Record(id, "plane");
  const qnFERealisedObject* knob = Record(id, "knob");
  ASSERT_NE(plane, nullptr);
  ASSERT_NE(knob, nullptr);
  const int32_t plane_task = plane->plane_task;
  const int32_t control = knob->control_task;
  ASSERT_NE(tree_->Find(plane_task), nullptr);
  ASSERT_NE(tree_->Find(control), nullptr);
  ASSERT_NE(tree_->Find(low), nullptr);
  // The layers the task itself placed (the slider places its knob's).
  auto from_task = [&](qvrtest::TestMessage type) {
    size_t n = 0;
    for (const qvrtest::FeTaskSeen& s : Got(list_, type)) n += s.sender == id ? 1 : 0;
    return n;
  };
  const size_t layers = from_task(kImageListMsgSetLayer);
  ASSERT_GE(layers, 1u);

  Send(parent_, id, kTaskMsgDelete);
  EXPECT_EQ(Var(id, "_EXITCODE_"), -1);
  const std::vector<qvrtest::FeTaskSeen> stopped = Got(sound(), kSoundMsgUnloadWhenDone);
  ASSERT_EQ(stopped.size(), 1u);
  EXPECT_EQ(stopped[0].p1, 3);
  Frame();
  EXPECT_EQ(tree_->Find(id), nullptr);
  EXPECT_EQ(tree_->Find(low), nullptr);
  EXPECT_EQ(tree_->Find(plane_task), nullptr);
  EXPECT_EQ(tree_->Find(control), nullptr);
  EXPECT_EQ(from_task(kImageListMsgRemoveLayer), layers);
  const std::vector<qvrtest::FeTaskSeen> shown = Got(list_, kImageListMsgShow);
  ASSERT_FALSE(shown.empty());
  EXPECT_EQ(shown.back().p2, 1);
}

// A task that owns an expression context and lets it go before its
// children, as a compiled script's may be gone by the time they are.
class ExprOwnerTask : public qnTaskBase {
 public:
  using qnTaskBase::qnTaskBase;
  std::unique_ptr<qnExprContext> expr = std::make_unique<qnExprContext>(16);
};

qnTaskBase* MakeExprOwnerTask(const qnTaskCreateArgs& a) { return new ExprOwnerTask(a.frame_rate, a.id, a.name); }

// A parent that goes takes the task with it; the expression context it
// owned may be gone first, so the task does not touch it then (the
// sanitizer sees any late use).
TEST_F(FeScriptTask, ATaskWhoseParentGoesLeavesTheParentsContextAlone) {
  WriteScript("menu.fes", {"#DEFINE", "CIMAGE box", "#START", "wait 1000"});
  tree_->factory.Register(kTaskTypeBase, MakeExprOwnerTask);
  const int32_t owner = tree_->Create(0, kTaskTypeBase, "owner");
  auto* owner_task = dynamic_cast<ExprOwnerTask*>(tree_->Find(owner));
  ASSERT_NE(owner_task, nullptr);
  const int32_t id = tree_->Create(owner, kTaskTypeFEScript, "FE Script");
  Send(owner, id, kFEScriptMsgCreateContext, 0, TaskParam(owner_task->expr.get()));
  Send(owner, id, kFEScriptMsgLoadFile, 0, TaskParam("menu.fes"));
  Send(owner, id, kFEScriptMsgStart);
  Frame();
  ASSERT_NE(Task(id)->context()->objects().Find("box", 0), nullptr);
  Send(0, owner, kTaskMsgDelete);
  Frame();
  EXPECT_EQ(tree_->Find(id), nullptr);
  EXPECT_EQ(tree_->Find(owner), nullptr);
}

// A second context replaces the first with every object it showed.
TEST_F(FeScriptTask, ASecondContextReplacesTheFirst) {
  dir_.WriteFile("game/pic.hg3", qvrtest::FePicture(4, 4, 0xFF102030u));
  WriteScript("one.fes", {"#DEFINE", "IMAGE pic", "#OBJECT FILE PRI DISP", "pic pic.hg3 1 1", "#START", "wait 1000"});
  WriteScript("two.fes", {"#START", "$1 = 7", "wait 1000"});
  const int32_t id = Open("one.fes");
  Frame();
  ASSERT_NE(Record(id, "pic"), nullptr);
  Send(parent_, id, kFEScriptMsgCreateContext, 0, TaskParam(&expr_));
  Send(parent_, id, kFEScriptMsgLoadFile, 0, TaskParam("two.fes"));
  EXPECT_EQ(Got(list_, kImageListMsgRemoveLayer).size(), 1u);
  Frame();
  EXPECT_EQ(expr_.GetVariable(1), 7);
  EXPECT_EQ(Record(id, "pic"), nullptr);
}

// Save panels read their save files from the root's save folder.
TEST_F(FeScriptTask, SavePanelsTakeTheRootsSaveFolder) {
  const std::string folder = dir_.Join("saves");
  Send(parent_, 0, kTaskMsgSetSaveFolder, 0, TaskParam(folder.c_str()));
  WriteScript("menu.fes", {"#DEFINE", "SAVEPANEL slot[2]", "#START", "wait 1000"});
  const int32_t id = Open("menu.fes");
  const auto* slot = dynamic_cast<const qnFEScriptObjSavePanel*>(Task(id)->context()->objects().Find("slot", 1));
  ASSERT_NE(slot, nullptr);
  EXPECT_EQ(std::string(slot->save_folder()), folder);
}

// A creator without game variables hands over none: the script runs
// without them.
TEST_F(FeScriptTask, WithoutGameVariablesTheScriptStillRuns) {
  WriteScript("menu.fes", {"#DEFINE", "CIMAGE box", "#START", "exit 2", "wait 1000"});
  const int32_t id = tree_->Create(parent_, kTaskTypeFEScript, "FE Script");
  Send(parent_, id, kFEScriptMsgCreateContext, 0, 0);
  Send(parent_, id, kFEScriptMsgLoadFile, 0, TaskParam("menu.fes"));
  Send(parent_, id, kFEScriptMsgStart);
  Frame();
  EXPECT_EQ(Task(id)->expr(), nullptr);
  EXPECT_NE(Record(id, "box"), nullptr);
  EXPECT_EQ(Send(parent_, id, kTaskMsgQueryIndex), 2);
  Send(parent_, id, kTaskMsgDelete);
  Frame();
  EXPECT_EQ(tree_->Find(id), nullptr);
}

// A file that does not load leaves a task that runs and shows nothing.
TEST_F(FeScriptTask, AMissingFileLeavesAnEmptyScript) {
  const int32_t id = Open("missing.fes");
  Frame();
  Frame();
  ASSERT_NE(Task(id), nullptr);
  EXPECT_TRUE(Task(id)->realiser()->records().empty());
  EXPECT_TRUE(Got(list_, kImageListMsgSetLayer).empty());
}

// Message 18 (settings changed): each realised sound sends its level again
// and re-applies its play request at the next update: played again, or
// stopped when its voice entry no longer lets it play.
TEST_F(FeScriptTask, ChangedSettingsReapplyTheSoundsLevelsAndPlay) {
  CreateSystemConfig(qvrtest::ConfigEnvironmentIn(dir_, game_));
  qnSettings& settings = g_system_config->settings();
  std::strcpy(settings.sound.voices[0].head, "v_");
  settings.sound.voices[0].play = 1;
  WriteScript("menu.fes", {"#DEFINE", "SOUND se", "#OBJECT FILE CHANNEL", "se v_se 3", "#START", "wait 1000"});
  const int32_t id = Open("menu.fes");
  Frame();
  qn::fe::AsSound(Task(id)->context()->objects().Find("se", 0))->RequestPlay();
  Frame();
  const size_t volumes = Got(sound(), kSoundMsgSetVolume).size();
  ASSERT_GE(volumes, 1u);
  ASSERT_EQ(Got(sound(), kSoundMsgPlay).size(), 1u);
  const size_t first_stops = Got(sound(), kSoundMsgStop).size();
  Frame();
  EXPECT_EQ(Got(sound(), kSoundMsgSetVolume).size(), volumes);

  tree_->settings.changed = true;
  Frame();
  const std::vector<qvrtest::FeTaskSeen> volume = Got(sound(), kSoundMsgSetVolume);
  ASSERT_EQ(volume.size(), volumes + 1);
  EXPECT_EQ(volume.back().p1, 3);
  // Still playing: stopped and played again from its start.
  EXPECT_EQ(Got(sound(), kSoundMsgStop).size(), first_stops + 1);
  EXPECT_EQ(Got(sound(), kSoundMsgPlay).size(), 2u);

  settings.sound.voices[0].play = 0;
  const size_t stops = Got(sound(), kSoundMsgStop).size();
  tree_->settings.changed = true;
  Frame();
  EXPECT_EQ(Got(sound(), kSoundMsgPlay).size(), 2u);
  EXPECT_EQ(Got(sound(), kSoundMsgStop).size(), stops + 1);
  DestroySystemConfig();
}

}  // namespace
