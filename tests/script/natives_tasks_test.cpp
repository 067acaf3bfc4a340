// Natives 66-77 and the clocks between real script tasks: creating and
// deleting tasks, events sent at once or queued, waits, copies between
// machines, and the questions about the tree.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "script/script_task.h"
#include "task/task_numbers.h"
#include "tests/support/qns_assemble_checked.h"
#include "tests/support/script_task_fixture.h"

namespace {

using qvrtest::ScriptTaskTree;

// G0 = last wait result, G4 = events received, record at G16.
constexpr const char* kWaiter = R"(
  top:
    push 16
    native 71 4
    popto G0
    addset G4 G0
    eos
    jmp @top
)";

class TaskNatives : public ::testing::Test {
 protected:
  // A script task with `source` loaded, whose G0 is set to `g0` before its
  // first slice (ids that only exist at run time).
  int32_t Load(const std::string& source, int32_t g0 = 0, int32_t parent = 0) {
    const std::string name = "n" + std::to_string(++scripts);
    tree.AddScript(name, source);
    const int32_t id = tree.NewScriptTask(parent);
    tree.Start(id, name);
    if (qnScriptVm* vm = tree.Script(id)->machine()) vm->WriteRange(0, &g0, 4);
    return id;
  }
  int32_t Int(int32_t task, uint32_t address) { return static_cast<int32_t>(tree.Word(task, address)); }
  ScriptTaskTree tree;
  int scripts = 0;
};

// Sends an event to the task in G0 with native `number` and keeps the answer in G8.
std::string EventSender(int number) {
  return "push G0\npush 77\npush 5\npush 6\nnative " + std::to_string(number) + " 16\npopto G8\neos\nend\n";
}

TEST_F(TaskNatives, EventNowRunsTheWaitingScriptInsideTheCall) {
  const int32_t waiter = Load(kWaiter);
  tree.Frame();
  const int32_t sender = Load(EventSender(69), waiter);
  tree.Frame();                  // the sender's first update: the waiter runs inside native 69
  EXPECT_EQ(Int(sender, 8), 1);  // the waiter's run result: it yielded in its next wait
  EXPECT_EQ(Int(waiter, 4), 1);
  qnScriptEvent e{};
  tree.Script(waiter)->machine()->ReadRange(16, &e, sizeof e);
  EXPECT_EQ(e.sender, sender);
  EXPECT_EQ(e.code, 77);
  EXPECT_EQ(e.p1, 5);
  EXPECT_EQ(e.p2, 6);
}

TEST_F(TaskNatives, EventNowToAScriptThatDoesNotWaitAnswersZero) {
  const int32_t busy = Load("top:\nnative 65 0\njmp @top\n");
  tree.Frame();
  const int32_t sender = Load(EventSender(69), busy);
  tree.Frame();
  EXPECT_EQ(Int(sender, 8), 0);
  // No task at all: nothing answers, 0 as well.
  const int32_t lost = Load(EventSender(69), 999);
  tree.Frame();
  EXPECT_EQ(Int(lost, 8), 0);
}

// A task whose script file has another magic keeps a machine that runs
// nothing: an event sent to it at once finds no wait and answers 0, while a
// task that never got a machine answers 1.
TEST_F(TaskNatives, EventNowToATaskWithAnEmptyMachineAnswersZero) {
  std::vector<uint8_t> other = qvrtest::AssembleQns(kWaiter);
  other[0] = 'X';
  tree.AddScriptFile("other_magic", other);
  const int32_t empty = tree.NewScriptTask();
  tree.Start(empty, "other_magic");
  ASSERT_NE(tree.Script(empty)->machine(), nullptr);
  EXPECT_FALSE(tree.Script(empty)->machine()->HasImage());
  const int32_t never_loaded = tree.NewScriptTask();
  ASSERT_EQ(tree.Script(never_loaded)->machine(), nullptr);
  tree.Frame();
  const int32_t to_empty = Load(EventSender(69), empty);
  const int32_t to_never_loaded = Load(EventSender(69), never_loaded);
  for (int32_t sender : {to_empty, to_never_loaded}) {
    const int32_t unanswered = -1;
    tree.Script(sender)->machine()->WriteRange(8, &unanswered, 4);
  }
  tree.Frame();
  EXPECT_EQ(Int(to_empty, 8), 0);
  EXPECT_EQ(Int(to_never_loaded, 8), 1);
}

TEST_F(TaskNatives, QueuedEventArrivesAtTheTargetsNextUpdate) {
  const int32_t waiter = Load(kWaiter);
  tree.Frame();  // the waiter waits
  const int32_t sender = Load(EventSender(70), waiter);
  ASSERT_GT(sender, waiter);  // updated after the waiter
  tree.Frame();
  EXPECT_EQ(Int(sender, 8), 1);
  EXPECT_EQ(Int(waiter, 4), 0);  // queued
  tree.Frame();
  EXPECT_EQ(Int(waiter, 4), 1);
}

TEST_F(TaskNatives, CooperatingScriptsHandAnEventBackAndForth) {
  // The ping script waits for a reply after sending; the pong script answers
  // every event it receives with a queued one of code + 1.
  const int32_t pong = Load(R"(
    top:
      push 16
      native 71 4
      jz @top
      push G16
      push G20
      push 1
      add pop pop
      push 0
      push 0
      native 70 16
      drop
      addset G4 1
      eos
      jmp @top
  )");
  const int32_t ping = Load(R"(
    push G0
    push 10
    push 0
    push 0
    native 69 16
    drop
    push 16
    native 71 4
    popto G8
    set G12 G20
    eos
    end
  )",
                            pong);
  tree.Frame();  // pong waits
  tree.Frame();  // ping sends at once (pong queues 11 back), then ping waits
  tree.Frame();  // ping's update delivers the reply
  EXPECT_EQ(Int(pong, 4), 1);
  EXPECT_EQ(Int(ping, 8), 1);
  EXPECT_EQ(Int(ping, 12), 11);
}

TEST_F(TaskNatives, WaitWithARecordOutsideScriptMemoryAnswersZero) {
  const int32_t id = Load("push 0x7FFFFF00\nnative 71 4\npopto G4\nset G8 1\neos\nend\n");
  tree.Frame();
  EXPECT_FALSE(tree.Script(id)->machine()->IsWaitingForEvent());
  EXPECT_EQ(Int(id, 8), 0);  // the slice ended at the wait
  tree.Frame();
  EXPECT_EQ(Int(id, 4), 0);
  EXPECT_EQ(Int(id, 8), 1);
}

TEST_F(TaskNatives, CreateExpandsTheNameAndHandsOnTheKeptText) {
  const int32_t id = Load(R"(
    .string 8 "abc"
    .string 32 "T-%s[G8]"
    push 12
    native 68 0
    push 32
    native 66 12
    popto G4
    push 99
    push 0
    push 32
    native 66 12
    popto G12
    eos
    end
  )");
  tree.Script(id)->SetKeptText("kept");
  tree.Frame();
  const int32_t child = Int(id, 4);
  ASSERT_GT(child, 0);
  qnTaskScript* made = tree.Script(child);
  ASSERT_NE(made, nullptr);
  EXPECT_STREQ(made->name(), "T-abc");
  EXPECT_EQ(made->parent(), tree.Find(id));
  EXPECT_STREQ(made->kept_text(), "kept");
  EXPECT_EQ(Int(id, 12), 0);  // type 99 makes nothing
}

TEST_F(TaskNatives, NthChildCountsDirectChildrenInIdOrder) {
  const int32_t id = Load(R"(
    push 0
    native 75 4
    popto G4
    push 1
    native 75 4
    popto G8
    push 2
    native 75 4
    popto G12
    push -1
    native 75 4
    popto G16
    eos
    end
  )");
  const int32_t filler = tree.Create(0, kTaskTypeBase, "filler");
  const int32_t later_id = tree.Create(id, kTaskTypeBase, "first made");
  tree.Create(later_id, kTaskTypeBase, "grandchild");  // not a direct child
  tree.SendFrom(0, filler, kTaskMsgDelete);
  tree.manager->RunFrame(0);  // filler goes; the script's first slice runs too
  // Rerun the queries with a child made after the filler's id became free.
  const int32_t lower_id = tree.Create(id, kTaskTypeBase, "made second");
  ASSERT_LT(lower_id, later_id);
  tree.Start(id, "n1");
  tree.Frame();
  EXPECT_EQ(Int(id, 4), lower_id);
  EXPECT_EQ(Int(id, 8), later_id);
  EXPECT_EQ(Int(id, 12), -1);
  EXPECT_EQ(Int(id, 16), -1);
}

TEST_F(TaskNatives, CopiesBetweenMachinesAreCheckedWhole) {
  const int32_t other = Load(".globals 128\n.string 40 \"hello\"\ntop:\nnative 65 0\njmp @top\n");
  tree.Frame();
  const int32_t id = Load(R"(
    .globals 128
    push G0
    push 40
    push 6
    push 48
    native 72 16
    push G0
    push 56
    push 3
    push 48
    native 73 16
    push G0
    push 40
    push 100000
    push 64
    native 72 16
    push G0
    push 60
    push 350
    push 48
    native 73 16
    end
  )",
                          other);
  tree.Frame();
  qnScriptVm* mine = tree.Script(id)->machine();
  qnScriptVm* theirs = tree.Script(other)->machine();
  EXPECT_EQ(mine->ReadText(48), "hello");
  EXPECT_EQ(theirs->ReadText(56), "hel");
  EXPECT_EQ(mine->ReadText(64), "");    // the oversized copy copied nothing
  EXPECT_EQ(theirs->ReadText(60), "");  // nor one whose source runs past the data area
}

TEST_F(TaskNatives, TreeQuestionsAndDeletion) {
  const int32_t victim = tree.Create(0, kTaskTypeBase, "victim");
  const int32_t id = Load(R"(
    native 68 0
    popto G4
    native 76 0
    popto G8
    push G0
    native 74 4
    popto G12
    push 4321
    native 74 4
    popto G16
    push G0
    native 77 4
    popto G20
    push 4321
    native 77 4
    popto G24
    push G0
    native 67 4
    eos
    end
  )",
                          victim);
  tree.Frame();
  EXPECT_EQ(Int(id, 4), id);
  EXPECT_EQ(Int(id, 8), 0);  // under the root
  EXPECT_EQ(Int(id, 12), kTaskTypeBase);
  EXPECT_EQ(Int(id, 16), -1);
  EXPECT_EQ(Int(id, 20), 1);
  EXPECT_EQ(Int(id, 24), 0);
  tree.Frame();
  EXPECT_EQ(tree.Find(victim), nullptr);
}

TEST_F(TaskNatives, ClocksAndTheFrameYield) {
  const int32_t id = Load(R"(
    top:
      native 5 0
      popto G4
      native 7 0
      popto G8
      native 4 0
      popto G12
      addset G16 1
      eos
      native 65 0
      jmp @top
  )");
  tree.Frame();
  tree.Frame();
  EXPECT_EQ(Int(id, 16), 2);  // one pass round the loop per frame
  EXPECT_EQ(Int(id, 4), tree.clock);
  EXPECT_EQ(Int(id, 8), 60);
}

}  // namespace
