// Routing, broadcasts, the two passes, creation and deletion in the task tree.
#include <gtest/gtest.h>

#include <algorithm>

#include "task/task_numbers.h"
#include "task/task_top.h"
#include "tests/support/task_fakes.h"

namespace {

using qvrtest::RecordingTask;
using qvrtest::TaskTreeFixture;

int CountOf(const std::vector<int32_t>& ids, int32_t id) {
  return static_cast<int>(std::count(ids.begin(), ids.end(), id));
}

TEST(TaskTree, FreshTreeHasRootInputAndSoundAndGivesTheNextTaskId3) {
  TaskTreeFixture t;
  EXPECT_EQ(t.root()->id(), 0);
  EXPECT_STREQ(t.root()->name(), "BASE TASK");
  EXPECT_EQ(t.root()->task_type(), kTaskTypeTop);
  EXPECT_EQ(t.root()->input_task_id(), 1);
  EXPECT_EQ(t.root()->sound_task_id(), 2);
  EXPECT_STREQ(t.Find(1)->name(), "INPUT TASK");
  EXPECT_STREQ(t.Find(2)->name(), "SOUND TASK");

  intptr_t out = -7;
  t.SendFrom(0, 1, kTaskMsgQueryType, 0, 0, 0, &out);
  EXPECT_EQ(out, kTaskTypeInput);
  t.SendFrom(0, 2, kTaskMsgQueryType, 0, 0, 0, &out);
  EXPECT_EQ(out, kTaskTypeSound);
  EXPECT_EQ(t.Create(0, kTaskTypeBase), 3);
}

TEST(TaskTree, DeletedIdIsReusedOnlyAfterItsEntriesAreErased) {
  TaskTreeFixture t;
  ASSERT_EQ(t.Create(0, kTaskTypeScript), 3);
  ASSERT_EQ(t.Create(0, kTaskTypeScript), 4);
  t.SendFrom(0, 3, kTaskMsgDelete);
  // Task 4 creates during the pass in which 3 dies (3 is updated first): the
  // cleared entry of 3 still counts as used.
  t.Rec(4)->create_on_update = kTaskTypeBase;
  t.manager->RunFrame(10);
  EXPECT_EQ(t.Rec(4)->created_id, 5);
  EXPECT_EQ(t.Find(3), nullptr);
  // Erased at the end of that pass: the next task gets 3 again.
  EXPECT_EQ(t.Create(0, kTaskTypeBase), 3);
}

TEST(TaskTree, SiblingsRunInAscendingIdOrderWhateverTheirCreationOrder) {
  TaskTreeFixture t;
  for (int i = 0; i < 3; ++i) ASSERT_EQ(t.Create(0, kTaskTypeScript), 3 + i);
  t.SendFrom(0, 4, kTaskMsgDelete);
  t.manager->RunFrame(1);
  ASSERT_EQ(t.Create(0, kTaskTypeScript), 4);  // created last, id between 3 and 5
  t.journal.clear();
  t.manager->RunFrame(2);
  t.root()->Animate(2);
  EXPECT_EQ(t.Seen('u'), (std::vector<int32_t>{1, 2, 3, 4, 5}));
  EXPECT_EQ(t.Seen('a'), (std::vector<int32_t>{1, 2, 3, 4, 5}));
  // The frame time and argument reach every task.
  for (const auto& e : t.journal) {
    if (e.kind == 'u') {
      EXPECT_EQ(e.p1, 2);
    }
  }
}

TEST(TaskTree, MessagesRouteByIdAcrossBranchesAndUnknownIdsStopAtTheRoot) {
  TaskTreeFixture t;
  const int32_t a = t.Create(0, kTaskTypeScript);     // 3
  const int32_t a1 = t.Create(a, kTaskTypeScript);    // 4
  const int32_t a11 = t.Create(a1, kTaskTypeScript);  // 5
  const int32_t b = t.Create(0, kTaskTypeScript);     // 6
  const int32_t b1 = t.Create(b, kTaskTypeScript);    // 7
  ASSERT_EQ(t.Find(a11)->parent(), t.Find(a1));
  t.Rec(b1)->handled = {500};
  t.Rec(b1)->answers[500] = 1234;
  t.journal.clear();

  intptr_t out = 0;
  EXPECT_EQ(t.SendFrom(a11, b1, 500, 11, 22, 0, &out), 1);
  EXPECT_EQ(out, 1234);
  ASSERT_EQ(t.Seen('m'), std::vector<int32_t>{b1});
  EXPECT_EQ(t.journal[0].sender, a11);
  EXPECT_EQ(t.journal[0].p1, 11);
  EXPECT_EQ(t.journal[0].p2, 22);

  // A message to oneself climbs to the parent and comes back down.
  t.journal.clear();
  t.SendFrom(a11, a11, 501);
  EXPECT_EQ(t.Seen('m'), std::vector<int32_t>{a11});

  t.journal.clear();
  EXPECT_EQ(t.SendFrom(a11, 999, 500), 0);
  EXPECT_TRUE(t.Seen('m').empty());
  // The manager's sender reaches the same task from outside the tree.
  EXPECT_EQ(t.manager->SendToTask(qvrtest::WireMessage(500), b1, 0, 0), 1);
}

TEST(TaskTree, BroadcastReachesEveryTaskOnceWithPassOnCleared) {
  TaskTreeFixture t;
  const int32_t a = t.Create(0, kTaskTypeScript);
  const int32_t a1 = t.Create(a, kTaskTypeNetwork);
  const int32_t b = t.Create(0, kTaskTypeNetwork);
  t.journal.clear();

  qnTaskMessage inner{0, 0, qvrtest::WireMessage(600), 5, 6, 1};
  intptr_t out = 0;
  t.SendFrom(a1, 0, kTaskMsgBroadcast, 0, TaskParam(&inner), 0, &out);
  auto seen = t.Seen('m', 600);
  for (int32_t id : {1, 2, a, a1, b}) EXPECT_EQ(CountOf(seen, id), 1) << id;
  EXPECT_EQ(seen.size(), 5u);
  for (const auto& e : t.journal) {
    EXPECT_EQ(e.p3, 0);
    EXPECT_EQ(e.sender, a1);
  }

  // Type 11 picks the tasks of one type.
  t.journal.clear();
  t.manager->SendToScriptTasks(qvrtest::WireMessage(601), 7, 8);
  EXPECT_EQ(t.Seen('m', 601), std::vector<int32_t>{a});
  t.journal.clear();
  qnTaskMessage inner2{0, 0, qvrtest::WireMessage(602), 0, 0, 0};
  t.SendFrom(0, 0, kTaskMsgBroadcastType, kTaskTypeNetwork, TaskParam(&inner2));
  EXPECT_EQ(t.Seen('m', 602), (std::vector<int32_t>{a1, b}));
}

TEST(TaskTree, PassOnFlowsDownUntilATaskHandlesIt) {
  TaskTreeFixture t;
  const int32_t a = t.Create(0, kTaskTypeScript);    // 3
  const int32_t c1 = t.Create(a, kTaskTypeScript);   // 4, handles it
  const int32_t c2 = t.Create(a, kTaskTypeScript);   // 5, passes on
  const int32_t g1 = t.Create(c1, kTaskTypeScript);  // 6, below the handler
  const int32_t g2 = t.Create(c2, kTaskTypeScript);  // 7
  t.Rec(c1)->handled = {700};
  t.journal.clear();
  t.SendFrom(0, a, 700, 0, 0, 1);
  EXPECT_EQ(t.Seen('m', 700), (std::vector<int32_t>{a, c1, c2, g2}));
  // Without the flag the message stops at the target.
  t.journal.clear();
  t.SendFrom(0, a, 700, 0, 0, 0);
  EXPECT_EQ(t.Seen('m', 700), std::vector<int32_t>{a});
  (void)g1;
}

TEST(TaskTree, SelfDeletedTaskUpdatesItsChildrenOnceMoreThenGoesWithItsSubtree) {
  TaskTreeFixture t;
  const int32_t a = t.Create(0, kTaskTypeScript);
  const int32_t a1 = t.Create(a, kTaskTypeScript);
  const int32_t a11 = t.Create(a1, kTaskTypeScript);
  t.Rec(a)->delete_self_on = 800;
  t.SendFrom(0, a, 800);
  ASSERT_TRUE(t.Find(a)->marked_for_deletion());
  // A second delete request changes nothing, and a marked task receives nothing.
  t.SendFrom(0, a, kTaskMsgDelete);
  t.journal.clear();
  t.SendFrom(0, a, 801);
  EXPECT_TRUE(t.Seen('m').empty());

  t.manager->RunFrame(5);
  auto updated = t.Seen('u');
  EXPECT_EQ(CountOf(updated, a1), 1);
  EXPECT_EQ(CountOf(updated, a11), 1);
  // Each task's teardown ran once.
  auto gone = t.Seen('d');
  for (int32_t id : {a, a1, a11}) EXPECT_EQ(CountOf(gone, id), 1) << id;
  // Each class saw its delete request exactly once (the final one is not
  // delivered to a task already marked).
  auto deletes = t.Seen('m', kTaskMsgDelete);
  for (int32_t id : {a1, a11}) EXPECT_EQ(CountOf(deletes, id), 1) << id;
  for (int32_t id : {a, a1, a11}) {
    EXPECT_EQ(t.Find(id), nullptr);
    EXPECT_EQ(t.SendFrom(0, id, 801), 0);
  }
  intptr_t known = -1;
  t.SendFrom(0, 0, kTaskMsgIsKnownId, a11, 0, 0, &known);
  EXPECT_EQ(known, 0);
}

TEST(TaskTree, MessagesToADestroyedSubtreeFailInTheSameFrame) {
  TaskTreeFixture t;
  const int32_t a = t.Create(0, kTaskTypeScript);   // 3
  const int32_t a1 = t.Create(a, kTaskTypeScript);  // 4
  t.SendFrom(0, a, kTaskMsgDelete);
  // A sibling updated after a died sends to a's child: it must fail now.
  struct Probe : RecordingTask {
    using RecordingTask::RecordingTask;
    int32_t probe = -1;
    intptr_t result = -1;
    int Update(int32_t ft, uint32_t fa) override {
      intptr_t out = 0;
      result = Send(id(), probe, qvrtest::WireMessage(900), 0, 0, 0, &out);
      return UpdateChildren(ft, fa);
    }
  };
  auto* probe = new Probe(60, 9, "probe", nullptr);
  probe->probe = a1;
  qnTaskMessage add{0, 0, kTaskMsgAddChild, 9, TaskParam(probe), 0};
  intptr_t out = 0;
  t.root()->Dispatch(&add, &out);
  ASSERT_EQ(probe->parent(), t.root());
  t.manager->RunFrame(1);
  EXPECT_EQ(probe->result, 0);
}

TEST(TaskTree, TeardownIsIdempotent) {
  std::vector<qvrtest::TaskEvent> journal;
  auto* parent = new RecordingTask(60, 10, "parent", &journal);
  auto* child = new RecordingTask(60, 11, "child", &journal);
  qnTaskMessage add{10, 10, kTaskMsgAddChild, 11, TaskParam(child), 0};
  intptr_t out = 0;
  parent->Dispatch(&add, &out);
  ASSERT_EQ(child->parent(), parent);
  parent->DestroyTree();
  EXPECT_TRUE(parent->routes().empty());
  parent->DestroyTree();
  delete parent;  // the destructor's run does nothing more
  int child_gone = 0;
  for (const auto& e : journal) child_gone += (e.kind == 'd' && e.task == 11);
  EXPECT_EQ(child_gone, 1);
}

TEST(TaskTree, AddChildNeverTakesATaskThatHasAParentOrAnIdInUse) {
  TaskTreeFixture t;
  const int32_t a = t.Create(0, kTaskTypeScript);
  const int32_t b = t.Create(0, kTaskTypeScript);
  qnTaskBase* task_a = t.Find(a);
  intptr_t out = 77;
  // Re-parenting a live task under b is refused: out 0, nothing changes.
  t.SendFrom(0, b, kTaskMsgAddChild, a, TaskParam(task_a), 0, &out);
  EXPECT_EQ(out, 0);
  EXPECT_EQ(task_a->parent(), t.root());
  EXPECT_EQ(t.Find(b)->routes().count(a), 0u);
  t.manager->RunFrame(1);
  t.manager->RunFrame(2);
  EXPECT_EQ(t.Find(a), task_a);
}

}  // namespace
