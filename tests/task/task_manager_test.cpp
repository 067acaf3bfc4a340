// The task manager, the root's messages and the factory.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "task/effect_tasks_idle.h"
#include "task/sound_messages.h"
#include "task/task_manager.h"
#include "task/task_numbers.h"
#include "tests/support/task_fakes.h"

namespace {

using qvrtest::FakeScreenPort;
using qvrtest::RecordingTask;
using qvrtest::TaskTreeFixture;

// A manager can exist without a tree. Callers then get -1 from the creating call and 0 from the
// sending ones, and must expect null from root() and screen().
TEST(TaskManager, WithoutPlaneManagerThereIsNoTreeAndEverySenderFails) {
  bool screen_gone = false;
  qnTaskFactory factory;
  qvrtest::FakeTaskSettings settings;
  qnTaskManager m(60, nullptr, std::make_unique<FakeScreenPort>(false, &screen_gone), &factory, &settings);
  EXPECT_EQ(m.root(), nullptr);
  EXPECT_EQ(m.screen(), nullptr);
  // The flag is set while m is still alive, so the port was destroyed during construction and not
  // by the manager's destructor.
  EXPECT_TRUE(screen_gone);
  EXPECT_EQ(m.CreateStartScriptTask(), -1);
  EXPECT_EQ(m.SendToTask(qvrtest::WireMessage(500), 1, 0, 0), 0);
  EXPECT_EQ(m.Broadcast(qvrtest::WireMessage(18), 0), 0);
  EXPECT_EQ(m.SendToScriptTasks(qvrtest::WireMessage(137), 0, 0), 0);
  EXPECT_EQ(m.SetScriptVariableBlock(4, &settings), 0);
  m.RunFrame(1);  // nothing to run
}

TEST(TaskManager, DestroysTheTreeThenTheScreenAndEveryTaskSeesItsDeleteRequestOnce) {
  TaskTreeFixture t;
  bool screen_gone = false;
  // The fixture's own manager is replaced so that the screen port reports to the local flag. The
  // new manager is fully built before the assignment destroys the old one.
  t.manager = std::make_unique<qnTaskManager>(60, nullptr, std::make_unique<FakeScreenPort>(true, &screen_gone),
                                              &t.factory, &t.settings);
  const int32_t a = t.Create(0, kTaskTypeScript);
  const int32_t a1 = t.Create(a, kTaskTypeScript);
  // Clearing here drops whatever building the trees and replacing the manager recorded, so the
  // counts below cover just the teardown.
  t.journal.clear();
  t.manager.reset();
  EXPECT_TRUE(screen_gone);
  // Ids 1 and 2 are the input and sound tasks, which the root makes itself. Task a1 sits under a,
  // so the check also covers a child that could be reached twice, through its parent and through
  // the root.
  for (int32_t id : {1, 2, a, a1}) {
    int deletes = 0, gone = 0;
    for (const auto& e : t.journal) {
      deletes += e.task == id && e.kind == 'm' && e.type == kTaskMsgDelete;
      gone += e.task == id && e.kind == 'd';
    }
    EXPECT_EQ(deletes, 1) << id;
    EXPECT_EQ(gone, 1) << id;
  }
}

TEST(TaskManager, SettingsChangeBecomesOneBroadcastOfMessage18) {
  TaskTreeFixture t;
  const int32_t a = t.Create(0, kTaskTypeScript);
  t.settings.changed = true;
  t.manager->RunFrame(1);
  // The second frame shows that the flag was used up in the first; otherwise the ids would appear
  // twice in the list below.
  t.manager->RunFrame(2);
  auto seen = t.Seen('m', kTaskMsgSettingsChanged);
  EXPECT_EQ(seen, (std::vector<int32_t>{1, 2, a}));
  EXPECT_FALSE(t.settings.changed);
  for (const auto& e : t.journal) {
    if (e.type == kTaskMsgSettingsChanged) {
      // The sender is the manager's own id and not the root's, so a task can tell where the
      // message came from.
      EXPECT_EQ(e.sender, kTaskSenderManager);
    }
  }
}

TEST(TaskManager, StartScriptTaskIsCreatedWhenItsClassIsRegisteredAndFailsClearlyOtherwise) {
  {
    TaskTreeFixture t;
    const int32_t id = t.manager->CreateStartScriptTask();
    // The input and sound tasks hold 1 and 2, so the first task created later gets 3.
    ASSERT_EQ(id, 3);
    EXPECT_STREQ(t.Find(id)->name(), "START SCRIPT");
    EXPECT_EQ(t.Find(id)->task_type(), kTaskTypeScript);
    EXPECT_EQ(t.Find(id)->parent(), t.root());
  }
  qnTaskFactory factory;
  // Just the task system's own types are registered here, unlike in the fixture, so creating a
  // script task has to fail with a status instead of giving a task.
  RegisterTaskSystemTypes(factory);
  qvrtest::FakeTaskSettings settings;
  qnTaskManager m(60, nullptr, std::make_unique<FakeScreenPort>(), &factory, &settings);
  // The input task is the task system's own; the sound and script tasks have
  // no class in this build.
  EXPECT_EQ(m.root()->input_task_id(), 1);
  EXPECT_EQ(m.root()->sound_task_id(), -1);
  EXPECT_EQ(m.CreateStartScriptTask(), -1);
  EXPECT_EQ(m.root()->last_create_status(), qnTaskCreateStatus::kClassNotAvailable);
  // The failure text names the missing class, so that the reader of a log knows which one to
  // register. Type 12 is the script type.
  EXPECT_NE(qnTaskFactory::DescribeFailure(12, m.root()->last_create_status()).find("qnTaskScript"), std::string::npos);
  // The input task holds the single route; the failed creations left none behind.
  EXPECT_EQ(m.root()->routes().size(), 1u);
}

TEST(TaskManager, VariableBlockGoesToTheRootAndToEveryScriptTask) {
  TaskTreeFixture t;
  const int32_t s1 = t.Create(0, kTaskTypeScript);
  const int32_t s2 = t.Create(s1, kTaskTypeScript);
  t.Create(0, kTaskTypeNetwork);
  uint8_t block[16] = {1, 2, 3};
  // The loop at the end looks at each journal entry, so the entries from creating the tasks must
  // go first.
  t.journal.clear();
  EXPECT_EQ(t.manager->SetScriptVariableBlock(sizeof block, block), 1);
  // The root keeps the caller's address and makes no copy, and the tasks are sent the same
  // pointer. The block must therefore stay alive as long as a task may use it.
  EXPECT_EQ(t.root()->variable_block(), block);
  EXPECT_EQ(t.root()->variable_block_size(), 16u);
  // The task nested under s1 is reached as well, while the network task is passed over.
  ASSERT_EQ(t.Seen('m', kTaskMsgScriptVariableBlock), (std::vector<int32_t>{s1, s2}));
  for (const auto& e : t.journal) {
    EXPECT_EQ(e.p1, 16);
    EXPECT_EQ(e.p2, TaskParam(block));
  }
}

TEST(TaskManager, RootAnswersItsOwnMessagesAndSwallowsTheRest) {
  TaskTreeFixture t;
  const int32_t a = t.Create(0, kTaskTypeScript);
  auto ask = [&](qvrtest::TestMessage type, intptr_t p1 = 0, intptr_t p2 = 0) {
    // The preset tells an answer of 0 apart from no answer: when the root writes nothing, -99
    // comes back.
    intptr_t out = -99;
    t.SendFrom(a, 0, type, p1, p2, 0, &out);
    return out;
  };
  EXPECT_EQ(ask(kTaskMsgIsKnownId, a), 1);
  EXPECT_EQ(ask(kTaskMsgIsKnownId, 77), 0);
  // Cut to 32 bits this value would become 0, the id that addresses the root, so the range must be
  // checked before narrowing.
  EXPECT_EQ(ask(kTaskMsgIsKnownId, intptr_t{1} << 40), 0);
  EXPECT_EQ(ask(kTaskMsgInputTaskId), 1);
  EXPECT_EQ(ask(kTaskMsgSoundTaskId), 2);
  // 12, 16 and 22 are swallowed: the slot keeps the sender's value.
  EXPECT_EQ(ask(kTaskMsgQueryType), -99);
  EXPECT_EQ(ask(kTaskMsgIgnored), -99);
  EXPECT_EQ(ask(kTaskMsgQueryIndex), -99);

  // Save folder: at most 259 characters kept.
  std::string long_folder(400, 'x');
  ask(kTaskMsgSetSaveFolder, 0, TaskParam(long_folder.c_str()));
  char buffer[qnTaskTop::kSaveFolderSize];
  // Filling the buffer with nonzero bytes makes a missing terminator show up, as the string would
  // then run on past 259 characters.
  std::memset(buffer, 0x55, sizeof buffer);
  ask(kTaskMsgGetSaveFolder, 0, TaskParam(buffer));
  EXPECT_EQ(std::string(buffer), std::string(259, 'x'));
  // A shorter folder after a long one must end at its own terminator, with no tail of the old
  // text.
  ask(kTaskMsgSetSaveFolder, 0, TaskParam("save"));
  EXPECT_STREQ(t.root()->save_folder(), "save");

  // 34 stops every sound through the sound task.
  t.journal.clear();
  ask(kTaskMsgStopAllSounds);
  ASSERT_EQ(t.Seen('m', kSoundMsgStopAll), std::vector<int32_t>{2});
  // The root sends the request on under its own id 0, not under that of the task that asked.
  EXPECT_EQ(t.journal.back().sender, 0);

  // 35 holds the clock; the manager copies it after the update pass.
  ask(kTaskMsgClockHold, 0, 1);
  EXPECT_EQ(t.manager->clock_hold(), 0);
  t.manager->RunFrame(3);
  EXPECT_EQ(t.manager->clock_hold(), 1);
}

TEST(TaskManager, DeleteRequestToTheRootIsSwallowed) {
  TaskTreeFixture t;
  t.manager->SendToTask(kTaskMsgDelete, 0, 0, 0);
  EXPECT_FALSE(t.root()->marked_for_deletion());
  t.manager->RunFrame(1);
  t.manager->RunFrame(2);
  // The tree still works two frames later: the new task gets 3, because 1 and 2 are still held.
  EXPECT_EQ(t.Create(0, kTaskTypeBase), 3);
}

TEST(TaskManager, CreateUnderAParentMarkedForDeletionIsRefusedAndLeavesNoRoute) {
  TaskTreeFixture t;
  const int32_t p = t.Create(0, kTaskTypeScript);
  const int32_t q = t.Create(p, kTaskTypeScript);
  t.SendFrom(0, q, kTaskMsgDelete);
  // The request only marks q, which stays in the tree until a later update pass. A child added now
  // would be lost with it, so the root refuses although q can still be found.
  EXPECT_EQ(t.Create(q, kTaskTypeBase), -1);
  EXPECT_EQ(t.root()->last_create_status(), qnTaskCreateStatus::kParentNotLive);
  EXPECT_EQ(t.Create(999, kTaskTypeBase), -1);  // no such parent
  EXPECT_EQ(t.root()->last_create_status(), qnTaskCreateStatus::kParentNotLive);
  // The next free id would have been q + 1, so this is where a route left by the refused creation
  // would show.
  EXPECT_EQ(t.root()->routes().count(q + 1), 0u);
  // The frames that free q find no dangling entry, and ids keep working.
  t.manager->RunFrame(1);
  t.manager->RunFrame(2);
  // Freed ids are given out again, so the new task takes the id q had. A stale route would lead
  // that id to freed memory.
  EXPECT_EQ(t.Create(p, kTaskTypeBase), q);
  EXPECT_EQ(t.Find(q)->parent(), t.Find(p));
}

TEST(TaskManager, CreateUnderAParentThatTakesMessage2ItselfIsUndone) {
  TaskTreeFixture t;
  const int32_t p = t.Create(0, kTaskTypeScript);
  const int32_t swallower = t.Create(p, kTaskTypeScript);
  // By handling the message itself, the task keeps it from the base code that links a child in.
  // The root has to notice that the new task has no place in the tree.
  t.Rec(swallower)->handled = {kTaskMsgAddChild};
  // Remembering the length instead of clearing the journal lets the loop below look at just the
  // entries made by the failed creation.
  const size_t journal_before = t.journal.size();
  EXPECT_EQ(t.Create(swallower, kTaskTypeScript), -1);
  EXPECT_EQ(t.root()->last_create_status(), qnTaskCreateStatus::kParentRefused);
  // With p at 3 and the swallower at 4, the refused task had been given 5.
  const int32_t orphan = swallower + 1;
  EXPECT_EQ(t.root()->routes().count(orphan), 0u);
  EXPECT_EQ(t.Find(p)->routes().count(orphan), 0u);
  // The unlinked task was destroyed at once (no leak, no later visit).
  bool destroyed = false;
  for (size_t i = journal_before; i < t.journal.size(); ++i)
    destroyed |= t.journal[i].kind == 'd' && t.journal[i].task == orphan;
  EXPECT_TRUE(destroyed);
  // Deleting the swallower and its parent later follows no freed pointer.
  t.SendFrom(0, p, kTaskMsgDelete);
  t.manager->RunFrame(1);
  t.manager->RunFrame(2);
  // The ids of both deleted tasks come back in ascending order, which shows that the tree let go
  // of both.
  EXPECT_EQ(t.Create(0, kTaskTypeBase), 3);
  EXPECT_EQ(t.Create(0, kTaskTypeBase), 4);
}

TEST(TaskManager, TaskThatOverridesDeliverStillReceivesAfterItsDeleteRequest) {
  // The network task's kind of override: the tree must call the class's Deliver.
  struct KeepsListening : RecordingTask {
    using RecordingTask::RecordingTask;
    // The class's own handler runs before the base code, and the base code sees just what that
    // handler leaves. No check for a pending deletion stands in front, so messages still arrive
    // after the request.
    intptr_t Deliver(qnTaskMessage* msg, intptr_t* out) override {
      if (HandleMessage(msg->sender, msg->type, msg->p1, msg->p2, msg->p3, out) != 0)
        return HandleBaseMessage(msg, out);
      return 0;
    }
  };
  TaskTreeFixture t;
  // Declared after the fixture, this journal is destroyed before it. The task writes to it through
  // a pointer, so the task must be gone by the end of the test, which the frame below sees to.
  std::vector<qvrtest::TaskEvent> journal;
  auto* task = new KeepsListening(60, 3, "net", &journal);
  // The task goes in by hand, with its id in p1 and its address in p2, because the factory has no
  // entry for this local class. From then on the tree owns it, and the test does not delete it.
  qnTaskMessage add{0, 0, kTaskMsgAddChild, 3, TaskParam(task), 0};
  intptr_t out = 0;
  t.root()->Dispatch(&add, &out);
  t.SendFrom(0, 3, kTaskMsgDelete);
  t.SendFrom(0, 3, 186);
  // The two entries are the delete request and message 186.
  ASSERT_EQ(journal.size(), 2u);
  EXPECT_EQ(journal[1].type, 186);
  t.manager->RunFrame(1);  // still destroyed at its update pass
  EXPECT_EQ(t.Find(3), nullptr);
}

// Which types the factory makes: a class exactly for the listed numbers, and
// only where a library registered it.
TEST(TaskFactory, MakesExactlyTheRegisteredClassesAndAnswersTheirType) {
  TaskTreeFixture t;
  // The range runs past both ends of the numbering and over its gaps. Each refusal has its own
  // status: the root type, a number without a class, and a class that is not registered are told
  // apart in that order.
  for (int32_t type = -2; type <= 50; ++type) {
    SCOPED_TRACE(type);
    const int32_t id = t.Create(0, type);
    const bool has_class = TaskTypeClassName(type) != nullptr;
    const bool registered = t.factory.IsRegistered(type);
    if (type == kTaskTypeTop) {
      EXPECT_EQ(id, -1);
      EXPECT_EQ(t.root()->last_create_status(), qnTaskCreateStatus::kRootOnly);
      continue;
    }
    if (!has_class) {
      EXPECT_EQ(id, -1);
      EXPECT_EQ(t.root()->last_create_status(), qnTaskCreateStatus::kNoSuchType);
      continue;
    }
    if (!registered) {
      EXPECT_EQ(id, -1);
      EXPECT_EQ(t.root()->last_create_status(), qnTaskCreateStatus::kClassNotAvailable);
      continue;
    }
    ASSERT_GT(id, 0);
    intptr_t out = -1;
    // The answer comes from the created object, so an entry registered under the wrong number
    // would be caught here.
    t.SendFrom(0, id, kTaskMsgQueryType, 0, 0, 0, &out);
    // The effect types that take every message still answer their type.
    EXPECT_EQ(out, type);
    EXPECT_EQ(t.Find(id)->frame_rate(), 60u);
  }
  // Numbers without a class, per the numbering.
  for (int32_t type : {3, 4, 5, 7, 9, 10, 46}) EXPECT_EQ(TaskTypeClassName(type), nullptr);
  EXPECT_STREQ(TaskTypeClassName(kTaskTypeEffUnderWater), "Task_Eff_UnderWater");
}

TEST(TaskFactory, EntriesReceiveWhatTheRootKnows) {
  // Static storage lets the lambdas write to it without a capture. It holds copied pointers, so
  // they are good only while what they point to lives.
  static qnTaskCreateArgs seen;
  TaskTreeFixture t;
  t.factory.Register(kTaskTypeFEScript, [](const qnTaskCreateArgs& a) -> qnTaskBase* {
    seen = a;
    return new qnTaskBase(a.frame_rate, a.id, a.name);
  });
  uint8_t block[8] = {};
  t.manager->SetScriptVariableBlock(sizeof block, block);
  // Sets the root's frame time before the creation, so that the check on the new task's frame time
  // has a value other than 0 to find.
  t.root()->Update(1234, 1);
  const int32_t id = t.Create(0, kTaskTypeFEScript, "FE Script");
  ASSERT_EQ(id, 3);
  EXPECT_EQ(seen.id, 3);
  EXPECT_STREQ(seen.name, "FE Script");
  EXPECT_EQ(seen.frame_rate, 60u);
  EXPECT_EQ(seen.variable_block, block);
  EXPECT_EQ(seen.variable_block_size, 8u);
  // No folder has been set in this test, so the entry receives the root's default, ".".
  EXPECT_STREQ(seen.save_folder, ".");
  EXPECT_EQ(seen.settings, &t.settings);
  EXPECT_EQ(seen.screen_port, t.manager->screen());
  EXPECT_EQ(t.Find(id)->frame_time(), 1234);  // the root's frame time at creation
  // Each type gets only what it takes: the scroll control nothing more, the
  // wallpaper task the screen's window.
  for (int32_t type : {kTaskTypeCtrlScroll, kTaskTypeChangeWP}) {
    SCOPED_TRACE(type);
    t.factory.Register(type, [](const qnTaskCreateArgs& a) -> qnTaskBase* {
      seen = a;
      return new qnTaskBase(a.frame_rate, a.id, a.name);
    });
    ASSERT_GT(t.Create(0, type), 0);
    EXPECT_EQ(seen.screen_port, nullptr);
    EXPECT_EQ(seen.save_folder, nullptr);
    EXPECT_EQ(seen.variable_block, nullptr);
    EXPECT_EQ(seen.settings, &t.settings);
    EXPECT_EQ(seen.screen_window, type == kTaskTypeChangeWP ? t.manager->screen()->GetWindow() : nullptr);
  }
  // An entry that fails to construct is reported as such.
  t.factory.Register(kTaskTypeFEScript, [](const qnTaskCreateArgs&) -> qnTaskBase* { return nullptr; });
  EXPECT_EQ(t.Create(0, kTaskTypeFEScript), -1);
  EXPECT_EQ(t.root()->last_create_status(), qnTaskCreateStatus::kConstructionFailed);
}

TEST(TaskBase, LongNamesAreCutTo31Characters) {
  // The name has 40 characters, of which the first 31 are kept. A rate of 30 gives 60 / 30 = 2
  // sixtieths per frame.
  qnTaskBase task(30, 5, "0123456789012345678901234567890123456789");
  EXPECT_EQ(std::string(task.name()), "0123456789012345678901234567890");
  EXPECT_EQ(task.sixtieths_per_frame(), 2u);
  // A rate of 0 must not be divided by and gives 0, and a null name is taken as an empty one.
  qnTaskBase zero_rate(0, 6, nullptr);
  EXPECT_EQ(zero_rate.sixtieths_per_frame(), 0u);
  EXPECT_STREQ(zero_rate.name(), "");
}

}  // namespace
