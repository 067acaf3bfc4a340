// A long random mix of creations (under live, marked, missing and refusing
// parents), deletions, messages and frames: the routing maps must stay
// consistent with the tree, and AddressSanitizer sees no freed task touched.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <vector>

#include "task/task_factory.h"
#include "task/task_numbers.h"
#include "tests/support/task_fakes.h"

namespace {

using qvrtest::TaskTreeFixture;

// Every live task is reachable from the root by its id, every map entry of a
// task leads into its own subtree, and the lowest free id is not in use.
void CheckConsistent(const qnTaskBase* task, const qnTaskBase* root) {
  for (const auto& [id, via] : task->routes()) {
    if (!via) continue;
    ASSERT_EQ(via->parent(), task) << "entry " << id << " of task " << task->id();
    qnTaskBase* found = nullptr;
    ASSERT_TRUE(root->FindTask(id, &found)) << id;
    if (found) {
      ASSERT_EQ(found->id(), id);
    }
    if (via->id() == id) CheckConsistent(via, root);
  }
}

TEST(TaskTreeStress, RandomOperationsKeepRoutesConsistent) {
  TaskTreeFixture t;
  std::mt19937 rng(12345);
  std::vector<int32_t> ids;  // ids handed out so far (some gone)
  const int32_t types[] = {kTaskTypeScript, kTaskTypeNetwork, kTaskTypeBase, 17, 21, 25, 3, 12};
  int32_t clock = 0;
  size_t largest_tree = 0;
  for (int step = 0; step < 1500; ++step) {
    const int op = static_cast<int>(rng() % 20);
    std::vector<int32_t> live{0};
    for (int32_t id : ids)
      if (t.Find(id)) live.push_back(id);
    const int32_t some = live[rng() % live.size()];
    if (op < 12) {
      const int32_t id = t.Create(rng() % 8 ? some : 5000, types[rng() % 8]);
      if (id > 0) ids.push_back(id);
    } else if (op == 12) {
      t.SendFrom(0, some, kTaskMsgDelete);
    } else if (op == 13) {
      if (auto* rec = t.Rec(some)) rec->handled = {kTaskMsgAddChild};  // a parent that refuses children
    } else if (op < 16) {
      qnTaskMessage inner{0, 0, qvrtest::WireMessage(999), 0, 0, 0};
      t.SendFrom(some, 0, kTaskMsgBroadcast, 0, TaskParam(&inner));
      t.SendFrom(some, ids.empty() ? 0 : ids[rng() % ids.size()], 998, 0, 0, 1);
    } else {
      t.manager->RunFrame(++clock);
      t.root()->Animate(clock);
      CheckConsistent(t.root(), t.root());
      largest_tree = std::max(largest_tree, t.root()->routes().size());
      const int32_t free_id = FindLowestFreeTaskId(t.root());
      ASSERT_EQ(t.root()->routes().count(free_id), 0u);
    }
    t.journal.clear();
  }
  // The mix really built and tore down trees (not just refused everything).
  EXPECT_GT(ids.size(), 300u);
  EXPECT_GT(largest_tree, 50u);
  // Everything marked goes within two frames; the tree ends consistent.
  t.manager->RunFrame(++clock);
  t.manager->RunFrame(++clock);
  CheckConsistent(t.root(), t.root());
}

}  // namespace
