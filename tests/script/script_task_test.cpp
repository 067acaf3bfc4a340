// The script task: events delivered at once or queued, the run controls,
// borrowing from the parent, the save record, the symbol and address
// queries, deletion, and messages that arrive from another thread.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "authoring/archive_writer.h"
#include "core/file_manager.h"
#include "script/natives_resource_path.h"
#include "script/script_task.h"
#include "script/script_task_start.h"
#include "task/task_numbers.h"
#include "tests/support/qns_assemble_checked.h"
#include "tests/support/script_task_fixture.h"
#include "tests/support/temp_dir.h"

#include <filesystem>

namespace {

using qvrtest::ScriptTaskTree;

// Waits for events forever: G0 = last wait result, G4 = waits answered,
// G8 = events received, record at G16.
constexpr const char* kWaitLoop = R"(
  top:
    push 16
    native 71 4
    popto G0
    addset G4 1
    addset G8 G0
    eos
    jmp @top
)";

// As kWaitLoop, but after an event it lets the frame pass before it waits
// again, so a second event of the same frame finds no wait.
constexpr const char* kWaitThenYield = R"(
  top:
    push 16
    native 71 4
    popto G0
    addset G4 1
    addset G8 G0
    eos
    native 65 0
    jmp @top
)";

// Each test gets its own task tree and script counter, so names, task ids and script memory from
// one test can't reach the next. Tests drive the tree by hand: nothing moves on between two calls
// of Frame except what a message sent in between sets off.
class ScriptTask : public ::testing::Test {
 protected:
  // Stores the source under a fresh name (s1, s2 and so on), makes a task for it under the given
  // parent and starts it. The script's first slice runs in the next Frame, so a test that needs
  // the script to be waiting must call Frame once before it sends anything.
  int32_t Started(const char* source, int32_t parent = 0) {
    tree.AddScript("s" + std::to_string(++scripts), source);
    const int32_t id = tree.NewScriptTask(parent);
    tree.Start(id, "s" + std::to_string(scripts));
    return id;
  }
  // Copies the event record from global offset 16, the address the test scripts push before native
  // 71. Its four words are G16 sender, G20 code, G24 p1 and G28 p2. It holds the last event
  // written, so read it before another one arrives.
  qnScriptEvent Record(int32_t id) {
    qnScriptEvent e{};
    tree.Script(id)->machine()->ReadRange(16, &e, sizeof e);
    return e;
  }
  ScriptTaskTree tree;
  // Raised before each use, so several scripts in one test get different names and don't replace
  // each other.
  int scripts = 0;
};

TEST_F(ScriptTask, APressDuringAWaitResumesTheScriptInsideTheCall) {
  const int32_t id = Started(kWaitLoop);
  tree.Frame();  // first slice: waiting
  ASSERT_TRUE(tree.Script(id)->machine()->IsWaitingForEvent());
  // The start value 55 is neither 0 nor 1, so the 0 expected below shows that the handler really
  // wrote a result.
  intptr_t out = 55;
  tree.SendFrom(1, id, kTaskMsgButtonPressed, 2, 3, 0, &out);
  EXPECT_EQ(out, 0);
  // No Frame has run since the send, so both words could only change inside SendFrom itself. G0 is
  // the result of the answered wait, and G8 has added that 1 once.
  EXPECT_EQ(tree.Word(id, 0), 1u);
  EXPECT_EQ(tree.Word(id, 8), 1u);
  const qnScriptEvent e = Record(id);
  EXPECT_EQ(e.sender, 1);
  EXPECT_EQ(e.code, qn::kScriptEventPress);
  EXPECT_EQ(e.p1, 2);
  EXPECT_EQ(e.p2, 3);
}

TEST_F(ScriptTask, EventMessagesGiveTheirCodes) {
  struct Case {
    qvrtest::TestMessage type;
    intptr_t p1, p2;
    qnScriptEvent expected;  // sender filled below
  };
  // A drag passes two points by address, and the event carries each packed into one word: x in the
  // low 16 bits, y in the high 16. {-1, 7} gives 0xFFFF and 0x00070000, together 0x0007FFFF.
  // {0x12345, 2} loses the top bit of x and gives 0x00022345.
  int32_t point_a[2] = {-1, 7};
  int32_t point_b[2] = {0x12345, 2};
  const int32_t id = Started(kWaitLoop);
  tree.Frame();
  // The parameters are not passed on alike. The button messages and 57 keep both, 209 and 216
  // arrive with both zero, and 211, 215, the script event and the list jump keep p2 but clear p1.
  // The inputs are nonzero where a zero is expected, so a cleared word can be told from one merely
  // copied.
  const Case cases[] = {
      {kTaskMsgReceiverButton, 4, 5, {1, -65535, 4, 5}},
      {kTaskMsgReceiverDrag, TaskParam(point_a), TaskParam(point_b), {1, -65534, 0x0007FFFF, 0x00022345}},
      {kTaskMsgButtonReleased, 1, 0, {1, -65532, 1, 0}},
      {57, 9, 1, {1, -65531, 9, 1}},
      {209, 1, 2, {1, -65529, 0, 0}},
      {211, 1, 2, {1, -65527, 0, 2}},
      {215, 1, 6, {1, -65523, 0, 6}},
      {216, 1, 2, {1, -65522, 0, 0}},
      {kTaskMsgScriptEvent, 1, 8, {1, -65516, 0, 8}},
      {kTaskMsgMesListJump, 1, 9, {1, -65515, 0, 9}},
  };
  uint32_t received = 0;
  // The loop needs no Frame between cases, because kWaitLoop goes back into its wait before each
  // send returns. G8 must grow by exactly one per message, which catches an event that is queued,
  // lost or delivered twice.
  for (const Case& c : cases) {
    intptr_t out = 0;
    tree.SendFrom(1, id, c.type, c.p1, c.p2, 0, &out);
    const qnScriptEvent e = Record(id);
    EXPECT_EQ(tree.Word(id, 8), ++received) << c.type;
    EXPECT_EQ(e.sender, c.expected.sender) << c.type;
    EXPECT_EQ(e.code, c.expected.code) << c.type;
    EXPECT_EQ(e.p1, c.expected.p1) << c.type;
    EXPECT_EQ(e.p2, c.expected.p2) << c.type;
  }
}

TEST_F(ScriptTask, SettingsChangeIsQueuedAndReachesTheScriptBeforeTheNextSlice) {
  const int32_t id = Started(kWaitLoop);
  tree.Frame();
  tree.settings.changed = true;  // the frame loop broadcasts message 18
  tree.Frame();
  EXPECT_EQ(tree.Word(id, 8), 1u);
  EXPECT_EQ(Record(id).code, qn::kScriptEventSettings);
  // The change came from the frame loop's broadcast and not from a task, so the sender is the
  // manager's id.
  EXPECT_EQ(Record(id).sender, kTaskSenderManager);

  intptr_t out = 0;
  tree.SendFrom(1, id, kTaskMsgReturnToTitle, 0, 0, 0, &out);
  // Here the result is 1 and G8 stays at 1, unlike the press, which gave 0 and ran the script
  // within the send. The event shows up only after the next Frame.
  EXPECT_EQ(out, 1);
  EXPECT_EQ(tree.Word(id, 8), 1u);  // not yet
  tree.Frame();
  EXPECT_EQ(tree.Word(id, 8), 2u);
  EXPECT_EQ(Record(id).code, qn::kScriptEventReturnToTitle);
}

TEST_F(ScriptTask, TheSecondQueuedEventNeedsAWaitInTheSameSlice) {
  // Both scripts get the same two events, codes 100 and 200, before one Frame. The waiter takes
  // 100, loops into a new wait and takes 200 in the same slice. The dropper takes 100 and then
  // yields with native 65, so 200 finds no wait.
  const int32_t dropper = Started(kWaitThenYield);
  const int32_t waiter = Started(kWaitLoop);
  tree.Frame();
  for (int32_t id : {dropper, waiter}) {
    // Message 148 takes a whole event record through p2, so the test picks sender and code freely.
    qnScriptEvent a{1, 100, 0, 0}, b{1, 200, 0, 0};
    intptr_t out = 0;
    tree.SendFrom(1, id, 148, 0, TaskParam(&a), 0, &out);
    EXPECT_EQ(out, 1);
    tree.SendFrom(1, id, 148, 0, TaskParam(&b), 0, &out);
  }
  tree.Frame();
  EXPECT_EQ(tree.Word(dropper, 8), 1u);
  EXPECT_EQ(Record(dropper).code, 100);
  EXPECT_EQ(tree.Word(waiter, 8), 2u);
  EXPECT_EQ(Record(waiter).code, 200);
  // An empty queue shows that the second event was thrown away and not held back for a later wait.
  EXPECT_EQ(tree.Script(dropper)->queued_events(), 0u);
  tree.Frame();
  EXPECT_EQ(tree.Word(dropper, 8), 1u);  // the dropped event never comes
}

TEST_F(ScriptTask, EventsQueuedDuringDeliveryWaitForTheNextUpdate) {
  // Every event makes the script queue one more for itself: one arrives per
  // update, and no update runs on for ever.
  const int32_t id = Started(R"(
    top:
      push 16
      native 71 4
      jz @top
      addset G4 1
      eos
      native 68 0
      push 5
      push 0
      push 0
      native 70 16
      drop
      jmp @top
  )");
  // The script has to reach its wait first. The event sent below starts the chain, and from then
  // on each event is queued by the script itself.
  tree.Frame();
  qnScriptEvent first{1, 5, 0, 0};
  tree.SendFrom(1, id, 148, 0, TaskParam(&first));
  for (uint32_t frame = 1; frame <= 3; ++frame) {
    tree.Frame();
    EXPECT_EQ(tree.Word(id, 4), frame);
    // One event stays in the queue after each update: the one queued during this delivery. If the
    // update drained the queue until it was empty, G4 would not stop at the frame number, as each
    // event adds another.
    EXPECT_EQ(tree.Script(id)->queued_events(), 1u);
  }
}

TEST_F(ScriptTask, RunAndStopControlTheRunningFlagAndRunState) {
  const int32_t id = Started("top:\naddset G0 1\neos\nnative 65 0\njmp @top\n");
  tree.Frame();
  EXPECT_EQ(tree.Word(id, 0), 1u);
  tree.SendFrom(1, id, kTaskMsgStopScripts);
  // The script would raise G0 once per frame, so a value still at 1 after this Frame shows that no
  // slice ran after the stop.
  tree.Frame();
  EXPECT_EQ(tree.Word(id, 0), 1u);
  EXPECT_FALSE(tree.Script(id)->running());
  // Another task's id in p1: the run state becomes 1, whatever p2 says.
  tree.SendFrom(1, id, kTaskMsgRunScript, id + 50, 0);
  EXPECT_EQ(tree.Script(id)->machine()->run_state(), 1);
  tree.Frame();
  EXPECT_EQ(tree.Word(id, 0), 2u);
  // Its own id: p2 is the run state (0 holds the script).
  tree.SendFrom(1, id, kTaskMsgRunScript, id, 0);
  EXPECT_EQ(tree.Script(id)->machine()->run_state(), 0);
  tree.Frame();
  EXPECT_EQ(tree.Word(id, 0), 2u);
}

// A parent that lends its expression context and string variables.
class LendingParent : public qnTaskBase {
 public:
  using qnTaskBase::qnTaskBase;
  // Messages 151, 152 and the text request are the three that a child uses to borrow from its
  // parent; the answer goes through the pointer in p2. They return 0, even when p2 is null, and
  // all other messages return 1.
  intptr_t HandleMessage(int32_t, qnTaskMessageType type, intptr_t, intptr_t p2, intptr_t, intptr_t*) override {
    if (type == 151 && p2) *TaskParamPtr<void*>(p2) = &context;
    if (type == 152 && p2) *TaskParamPtr<void*>(p2) = &strings;
    if (type == kTaskMsgGetText && p2) std::strcpy(TaskParamPtr<char>(p2), "from parent");
    return type == 151 || type == 152 || type == kTaskMsgGetText ? 0 : 1;
  }
  // Only the addresses of these two members matter. The test compares them with the pointers the
  // child holds, so they must be two separate objects that live as long as the parent.
  int context = 0;
  int strings = 0;
};

// The destroy callback receives nothing but the object pointer, so its count has to live outside
// the test. The test sets it to 0 before it hands out an object.
int g_destroyed = 0;
// Deletes the object as an int, so it may only be paired with a pointer that came from new int.
void CountDestroy(void* p) {
  ++g_destroyed;
  delete static_cast<int*>(p);
}

TEST_F(ScriptTask, BorrowsTheParentsContextAtStartAndItsStringsAtTheFirstUpdate) {
  // Makes the factory build a LendingParent for this task type. It must be registered before
  // Create, and the dynamic_cast below confirms that the replacement was used.
  tree.factory.Register(kTaskTypeFEScript, [](const qnTaskCreateArgs& a) -> qnTaskBase* {
    return new LendingParent(a.frame_rate, a.id, a.name);
  });
  const int32_t parent_id = tree.Create(0, kTaskTypeFEScript, "FE Script");
  auto* parent = dynamic_cast<LendingParent*>(tree.Find(parent_id));
  ASSERT_NE(parent, nullptr);
  tree.AddScript("child", "top:\nnative 65 0\njmp @top\n");
  const int32_t id = tree.NewScriptTask(parent_id);
  qnTaskScript* task = tree.Script(id);
  g_destroyed = 0;
  int* own_table = new int(1);
  // Own passes the table to the task together with its destroy function, so the test must not
  // delete it. Doing this before Start makes it visible when the borrowed strings take its place.
  task->string_table().Own(own_table, CountDestroy);
  tree.Start(id, "child");
  EXPECT_EQ(task->expression_context().object, &parent->context);
  EXPECT_TRUE(task->expression_context().borrowed);
  EXPECT_STREQ(task->kept_text(), "from parent");
  EXPECT_EQ(task->string_table().object, own_table);  // strings wait for the first update
  EXPECT_FALSE(task->string_table().borrowed);
  tree.Frame();
  EXPECT_EQ(task->string_table().object, &parent->strings);
  EXPECT_TRUE(task->string_table().borrowed);
  EXPECT_EQ(g_destroyed, 1);  // its own table went when it borrowed
  tree.SendFrom(0, id, kTaskMsgDelete);
  tree.Frame();
  EXPECT_EQ(tree.Find(id), nullptr);
  EXPECT_EQ(g_destroyed, 1);  // borrowed objects stay with their owner
}

TEST_F(ScriptTask, SaveSizeAndRecordOfAnEndedScript) {
  const int32_t id = Started(".globals 64\n.stack 256\nset G0 0x11223344\neos\nend\n");
  // A size of 24 differs from the other sizes in the record, so the word at offset 56 can't match
  // by accident.
  std::vector<uint8_t> block(24, 0);
  tree.SendFrom(0, id, kTaskMsgScriptVariableBlock, 24, TaskParam(block.data()));
  tree.Frame();
  ASSERT_FALSE(tree.Script(id)->running());
  intptr_t size = 0;
  tree.SendFrom(0, id, kTaskMsgSaveSize, 0, 0, 0, &size);
  // The plain task record takes 60 bytes, and a machine adds seven words (offsets 60 to 84), which
  // makes 88. The data area follows whole: 64 bytes of globals and 256 of stack are 320, so the
  // total is 408.
  EXPECT_EQ(size, 88 + 320);

  // The buffer is larger than the record and filled with 0xEE, so the byte at offset 408 reveals a
  // write past the end.
  std::vector<uint8_t> out(512, 0xEE);
  intptr_t written = 0;
  tree.SendFrom(0, id, kTaskMsgSaveWrite, static_cast<intptr_t>(out.size()), TaskParam(out.data()), 0, &written);
  ASSERT_EQ(written, 88 + 320);
  // Copies the four bytes out instead of casting the pointer, because the buffer is only an array
  // of bytes.
  auto word = [&](size_t at) {
    int32_t v;
    std::memcpy(&v, out.data() + at, 4);
    return v;
  };
  EXPECT_EQ(std::string(reinterpret_cast<char*>(out.data()) + 16), "QNS Script");
  EXPECT_EQ(word(48), id);
  EXPECT_EQ(word(52), 0);
  EXPECT_EQ(word(56), 24);  // the variable block size
  const qnScriptVm* vm = tree.Script(id)->machine();
  EXPECT_EQ(word(60), static_cast<int32_t>(vm->pc()));
  EXPECT_EQ(word(64), 320);  // data size
  EXPECT_EQ(word(68), 0);    // reserved
  EXPECT_EQ(word(72), static_cast<int32_t>(vm->sp()));
  EXPECT_EQ(word(76), static_cast<int32_t>(vm->frame_base()));
  EXPECT_EQ(word(80), static_cast<int32_t>(vm->arg_base()));
  EXPECT_EQ(word(84), static_cast<int32_t>(vm->switch_value()));
  EXPECT_EQ(word(88), 0x11223344);
  EXPECT_EQ(std::memcmp(out.data() + 88, vm->data(), 320), 0);
  EXPECT_EQ(out[88 + 320], 0xEE);  // nothing past the record

  // Without a machine the plain record remains.
  const int32_t empty = tree.NewScriptTask();
  tree.SendFrom(0, empty, kTaskMsgSaveSize, 0, 0, 0, &size);
  EXPECT_EQ(size, 60);
}

TEST_F(ScriptTask, SymbolValuesByTypeCode) {
  const int32_t id = Started(".globals 64\nset G0 0xFFFF80FE\neos\nset G8 0x3F800000\neos\nend\n");
  tree.Frame();
  qnScriptVm* vm = tree.Script(id)->machine();
  // Placed at offset 4 of the host block, which scripts address as 0x40000004. The value differs
  // from all script globals, so a lookup in the wrong memory shows.
  const uint32_t host_word = 0x01020304;
  std::vector<uint8_t> block(16, 0);
  std::memcpy(block.data() + 4, &host_word, 4);
  tree.SendFrom(0, id, kTaskMsgScriptVariableBlock, 16, TaskParam(block.data()));
  // Written 4 bytes above the argument base. The case with local set asks for address 4 and must
  // find this word, not the global at offset 4.
  const int32_t local_value = 0x5A5A;
  vm->WriteRange(vm->arg_base() + 4, &local_value, 4);
  struct Case {
    int32_t address;
    uint8_t type;
    uint8_t address_only;
    int32_t local;
    int32_t expected;
  };
  // The first rows read the same word, 0xFFFF80FE, at different widths. Type 39 takes the low byte
  // 0xFE as signed, -2, and 40 as unsigned, 254. Type 41 takes 0x80FE as signed, 33022 - 65536 =
  // -32514, and 42 as unsigned. With address_only set, a host address loses its 0x40000000 mark,
  // so 0x40000004 gives 4. Offset 0x10 is the first one past the 16-byte block and gives 0.
  const Case cases[] = {
      {0, 38, 0, 0, static_cast<int32_t>(0xFFFF80FE)},
      {0, 43, 0, 0, static_cast<int32_t>(0xFFFF80FE)},
      {0, 39, 0, 0, -2},
      {0, 40, 0, 0, 0xFE},
      {0, 41, 0, 0, -32514},
      {0, 42, 0, 0, 0x80FE},
      {8, 45, 0, 0, 0x3F800000},
      {8, 8, 0, 0, 8},
      {8, 9, 0, 0, 0},
      {8, 7, 0, 0, 77},  // unknown type codes leave the value
      {8, 38, 1, 0, 8},  // address only
      {0x40000004, 38, 0, 0, 0x01020304},
      {0x40000004, 38, 1, 0, 4},
      {4, 38, 0, 1, 0x5A5A},
      {0x00FFFFF0, 38, 0, 0, 0},  // resolves to nothing
      {0x40000010, 38, 0, 0, 0},  // past the host block
  };
  for (const Case& c : cases) {
    qnScriptSymbolRecord record{};
    record.address = c.address;
    record.type_code = c.type;
    record.address_only = c.address_only;
    record.local = c.local;
    // Preset so that a type code which leaves the value alone (77 stays) differs from an address
    // that resolves to nothing, which writes 0.
    record.value = 77;
    tree.SendFrom(0, id, 143, 0, TaskParam(&record));
    EXPECT_EQ(record.value, c.expected) << c.address << " type " << int(c.type);
  }
  qnScriptSymbolRecord record{};
  // The record starts zeroed, so the address of -1 must have been written by the handler.
  tree.SendFrom(0, id, 139, 3, TaskParam(&record));
  EXPECT_EQ(record.address, -1);
}

TEST_F(ScriptTask, AddressConversionBetweenFrameAndAbsolute) {
  const int32_t id = Started(".globals 64\nend\n");
  tree.Frame();
  const uint32_t arg_base = tree.Script(id)->machine()->arg_base();
  struct Case {
    intptr_t direction;
    uint32_t word, expected;
  };
  // Direction 0 adds the argument base to a frame offset and direction 1 takes it away again, so
  // the first two rows undo each other. The address outside the data area must come back as it
  // was, without the base added.
  const Case cases[] = {
      {0, 0x10, 0x10 + arg_base},
      {1, 0x10 + arg_base, 0x10},
      {0, 0x00FFFFF0, 0x00FFFFF0},  // past the data area: unchanged
  };
  for (const Case& c : cases) {
    // The message converts the word in place, so each case works on a copy of the constant table
    // entry.
    uint32_t word = c.word;
    tree.SendFrom(0, id, 144, c.direction, TaskParam(&word));
    EXPECT_EQ(word, c.expected);
  }
}

// Written by the release callbacks, which capture nothing and ignore their argument. The test
// clears it before it registers them.
std::vector<std::string> g_order;

TEST_F(ScriptTask, DeletionReleasesChildrenThenImagesThenOwnedObjects) {
  const int32_t id = Started(kWaitLoop);
  tree.Frame();
  qnTaskScript* task = tree.Script(id);
  const int32_t child = tree.Create(id, kTaskTypeBase, "child");
  ASSERT_GE(child, 0);
  g_order.clear();
  // Two images are held so that the expected list also shows that each one is released, once,
  // before the context.
  task->HoldImage(&g_order, [](void*) { g_order.push_back("image"); });
  task->HoldImage(&g_order, [](void*) { g_order.push_back("image"); });
  task->expression_context().Own(&g_order, [](void*) { g_order.push_back("context"); });
  intptr_t ignored = 0;
  // The request is heard at once, but the task goes only in the next Frame. The event record must
  // therefore be read in between, while the machine still exists.
  tree.SendFrom(0, id, kTaskMsgDelete, 0, 0, 0, &ignored);
  // The script heard the delete request as an event.
  EXPECT_EQ(Record(id).code, qn::kScriptEventDelete);
  EXPECT_EQ(Record(id).sender, -1);
  tree.Frame();
  EXPECT_EQ(tree.Find(id), nullptr);
  EXPECT_EQ(tree.Find(child), nullptr);
  EXPECT_EQ(g_order, (std::vector<std::string>{"image", "image", "context"}));
}

TEST_F(ScriptTask, TextRequestQueuesAHeapCopyOnlyForADelivery) {
  const int32_t waiter = Started(kWaitLoop);
  const int32_t busy = Started("top:\nnative 65 0\njmp @top\n");
  tree.Frame();
  intptr_t out = 0;
  // Longer than the 39 characters that are kept, so the cut is visible: 50 go in and 39 come out.
  const std::string long_text(50, 'x');
  tree.SendFrom(1, busy, kTaskMsgScriptRequest, 3, TaskParam(long_text.c_str()), 0, &out);
  EXPECT_EQ(out, 1);
  // The kept text is cut to 39 characters and broadcast to every script task.
  EXPECT_EQ(std::string(tree.Script(busy)->kept_text()), std::string(39, 'x'));
  EXPECT_EQ(std::string(tree.Script(waiter)->kept_text()), std::string(39, 'x'));
  tree.SendFrom(1, waiter, kTaskMsgScriptRequest, 7, TaskParam("hello"), 0, &out);
  // Both requests are handled in this Frame. The waiter's p2 then holds the heap address of its
  // text copy, while the busy script never calls native 71 and its request ends without a copy
  // being made.
  tree.Frame();
  // The script that did not wait got nothing in its heap.
  EXPECT_EQ(tree.Script(busy)->machine()->HeapBlockCount(), 0u);
  const qnScriptEvent e = Record(waiter);
  EXPECT_EQ(e.code, qn::kScriptEventRequest);
  EXPECT_EQ(e.p1, 7);
  qnScriptVm* vm = tree.Script(waiter)->machine();
  EXPECT_EQ(vm->ReadText(static_cast<uint32_t>(e.p2)), "hello");
  EXPECT_EQ(vm->Resolve(static_cast<uint32_t>(e.p2)).size, 7u);  // text and two NULs
  EXPECT_EQ(vm->HeapBlockCount(), 1u);                           // the copy stays for the script
}

TEST_F(ScriptTask, BlockEventCopiesTheBlockForOneDelivery) {
  // Pushes p2 from G28 and reads the word it points at into G40 during the delivery itself. That
  // is the only time the script can use the copy, since it is freed after the slice.
  const int32_t id = Started(R"(
    top:
      push 16
      native 71 4
      popto G0
      push G28
      set G40 *pop
      eos
      jmp @top
  )");
  tree.Frame();
  const uint32_t payload = 0xCAFEF00D;
  qnScriptEventBlock block{&payload, 4};
  intptr_t out = 0;
  tree.SendFrom(1, id, 218, 1234, TaskParam(&block), 0, &out);
  // The result is 1 here although the script has already run: no Frame lies between the send and
  // the checks below. The event takes its code from the message's p1, and its own p1 is the
  // block's length, 4.
  EXPECT_EQ(out, 1);
  const qnScriptEvent e = Record(id);
  EXPECT_EQ(e.code, 1234);
  EXPECT_EQ(e.p1, 4);
  // G40 was filled through the copied block, so it proves that the copy could be read during the
  // slice, even though the heap is empty again by now.
  EXPECT_EQ(tree.Word(id, 40), payload);
  EXPECT_EQ(tree.Script(id)->machine()->HeapBlockCount(), 0u);  // freed after the slice
}

TEST_F(ScriptTask, MessagesFromAnotherThreadRunNoScriptCodeUntilTheUpdate) {
  tree.AddScript("t", "set G0 7\neos\npush 16\nnative 71 4\npopto G4\neos\nend\n");
  const int32_t id = tree.NewScriptTask();
  std::thread link([&] {
    // The path string dies with the thread's function, before the Frame that loads the script. The
    // start can work only if the text was taken over during the send.
    const std::string path = "SCRIPT/t.qns";
    tree.manager->SendToTask(kTaskMsgStartScript, id, 1, TaskParam(path.c_str()));
  });
  link.join();
  EXPECT_EQ(tree.Script(id)->machine(), nullptr);  // not even loaded yet
  tree.Frame();
  ASSERT_NE(tree.Script(id)->machine(), nullptr);
  // One Frame both loads the script and runs its first slice, up to the wait.
  EXPECT_EQ(tree.Word(id, 0), 7u);
  ASSERT_TRUE(tree.Script(id)->machine()->IsWaitingForEvent());

  qnScriptEvent event{9, 42, 0, 0};
  intptr_t out = 0;
  // The thread is joined before any check, so the test never touches the tree while another thread
  // is sending.
  std::thread sender([&] { tree.root()->Send(9, id, qvrtest::WireMessage(147), 0, TaskParam(&event), 0, &out); });
  sender.join();
  EXPECT_EQ(tree.Word(id, 4), 0u);  // queued, not run
  // The script's own event queue is still empty: a message from another thread is held ahead of it
  // until the next update.
  EXPECT_EQ(tree.Script(id)->queued_events(), 0u);
  tree.Frame();
  EXPECT_EQ(tree.Word(id, 4), 1u);
  EXPECT_EQ(Record(id).code, 42);
}

TEST_F(ScriptTask, AScriptThatStartsAnotherInItsOwnTaskKeepsRunningSafely) {
  tree.AddScript("next", "set G4 222\neos\nend\n");
  // Passes its own task id, the name at offset 32 and a 0 to native 143. With 0 the new script
  // gets its first slice in the next frame; the restart test below passes 1 to have it run at
  // once.
  const int32_t id = Started(R"(
    .string 32 "next"
    native 68 0
    push 32
    push 0
    native 143 12
    set G0 111
    eos
    end
  )");
  tree.Frame();  // the old machine finishes its slice after the call
  EXPECT_TRUE(tree.Script(id)->running());
  // The old script still carried out its set G0 111, but in its own memory. Word reads the new
  // machine, whose G0 is untouched, and the second Frame then sets G4 to 222.
  EXPECT_EQ(tree.Word(id, 0), 0u);  // the new machine's memory
  tree.Frame();
  EXPECT_EQ(tree.Word(id, 4), 222u);
}

TEST_F(ScriptTask, AScriptThatRestartsItselfAtOnceDoesNotNestWithoutEnd) {
  // Counts in H0, which lies in the host block. Each restart brings a new machine with new
  // globals, so a count kept in G0 would be lost.
  tree.AddScript("again", R"(
    .string 32 "again"
    addset H0 1
    eos
    native 68 0
    push 32
    push 1
    native 143 12
    end
  )");
  std::vector<uint8_t> block(16, 0);
  const int32_t id = tree.NewScriptTask();
  tree.SendFrom(0, id, kTaskMsgScriptVariableBlock, 16, TaskParam(block.data()));
  // The last argument asks for the first slice inside this call, so the chain of restarts runs
  // before Start returns.
  tree.Start(id, "again", true);
  int32_t starts = 0;
  std::memcpy(&starts, block.data(), 4);
  EXPECT_GT(starts, 1);
  EXPECT_LE(starts, 20);  // bounded nesting, then the next start waits for an update
  EXPECT_TRUE(tree.Script(id)->running());
  tree.Frame();
  int32_t later = 0;
  std::memcpy(&later, block.data(), 4);
  // The chain went on in the update, so the limit only puts off the next start and does not end
  // the restarts.
  EXPECT_GT(later, starts);
}

// The settings' resource categories as the file manager sees them: "qns"
// scripts live in the archive "script.int".
class ScriptCategory : public qnFileManagerConfig {
 public:
  ScriptCategory() {
    std::strcpy(category_.int_, "script.int");
    std::strcpy(category_.ext, "qns");
    std::strcpy(category_.name, "qns");
  }
  std::string GetGameCode() const override { return "GAME"; }
  // Returns the index that GetResourceCategory expects: 0 for the single category, -1 for other
  // names.
  int FindResourceCategory(const char* name, const char*) const override { return std::string(name) == "qns" ? 0 : -1; }
  const qnResourceCategory* GetResourceCategory(int index) const override { return index == 0 ? &category_ : nullptr; }

 private:
  qnResourceCategory category_ = {};
};

// An author reads on standard error which script did not run and why: one
// line for a script that could not be loaded, and one, once, for a script
// that a fault stopped, naming the task, the script, the code offset and the
// fault. The task itself stays, without a running script.
TEST_F(ScriptTask, ScriptsThatCannotRunAreToldOnceOnStandardError) {
  // Builds a valid one-instruction script and then overwrites a single header word, so the loader
  // gets past the magic and fails on the sizes.
  qvrauthor::QnsBuilder sizes;
  sizes.Assemble("eos");
  sizes.OverrideHeaderWord(48, 0xFFFFFFFFu);  // the unpacked size
  tree.AddScriptFile("magic", std::vector<uint8_t>(64, 'X'));
  tree.AddScriptFile("sizes", sizes.File());
  // The three eos take one code byte each, which puts the bad opcode at offset 3, as the expected
  // line says.
  tree.AddScript("opcode", "eos\neos\neos\nop 255");
  // The function calls itself without end. Every call sits at code offset 0, so the overflow is
  // reported there.
  tree.AddScript("stack", "f:\ncall @f 0");
  // The first slice stops at the wait, so the bad opcode is reached only when the button press
  // below resumes the script.
  tree.AddScript("event", "push 16\nnative 71 4\npopto G0\nop 70");
  struct Case {
    const char* script;
    std::string line;
  };
  const Case cases[] = {
      {"absent",
       "qvr: script task \"TOLD\": script \"SCRIPT/absent.qns\" not loaded: "
       "script file not found or empty\n"},
      {"magic",
       "qvr: script task \"TOLD\": script \"SCRIPT/magic.qns\" not loaded: "
       "not a compiled script (wrong magic)\n"},
      {"sizes",
       "qvr: script task \"TOLD\": script \"SCRIPT/sizes.qns\" not loaded: "
       "script header sizes out of range\n"},
      {"opcode",
       "qvr: script task \"TOLD\": script \"opcode.qns\" stopped at code offset 3 (0x3): an opcode that does "
       "not exist\n"},
      {"stack", "qvr: script task \"TOLD\": script \"stack.qns\" stopped at code offset 0 (0x0): stack overflow\n"},
      // A fault in the slice that an event resumed.
      {"event", "qvr: script task \"TOLD\": script \"event.qns\" stopped at code offset "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.script);
    const int32_t id = tree.NewScriptTask(0, "TOLD");
    ::testing::internal::CaptureStderr();
    // The capture is already on here, because a script that can't be loaded may be reported as
    // early as the start.
    tree.Start(id, c.script);
    tree.Frame();
    intptr_t out = 0;
    tree.SendFrom(1, id, kTaskMsgButtonPressed, 0, 0, 0, &out);  // answers a wait at once
    const std::string told = ::testing::internal::GetCapturedStderr();
    // Compares only the beginning, since the line for "event" leaves out the offset and what
    // follows. The newline count then makes sure that nothing else was printed.
    EXPECT_EQ(told.substr(0, c.line.size()), c.line);
    EXPECT_EQ(std::count(told.begin(), told.end(), '\n'), 1) << told;
    // Told once: the frames that follow add nothing.
    ::testing::internal::CaptureStderr();
    tree.Frame();
    tree.Frame();
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
    ASSERT_NE(tree.Script(id), nullptr);
    EXPECT_FALSE(tree.Script(id)->running());
  }
}

TEST(StartScript, RunsTheGamesStartScriptFromItsArchive) {
  // The start script makes a worker task, waits for an event, keeps its code
  // in the game's variable block and ends.
  const std::vector<uint8_t> file = qvrtest::AssembleQns(R"(
    .string 32 "worker"
    push 0
    native 68 0
    push 32
    native 66 12
    popto G4
    eos
    push 16
    native 71 4
    popto G0
    set H0 G20
    eos
    end
  )");
  qvrtest::TempDir dir;
  qvrauthor::ArchiveWriter archive;
  // Stored in capitals but asked for as "start" below, so the lookup must ignore case.
  archive.Add("START.QNS", std::string(file.begin(), file.end()));
  archive.WriteTo(dir.Join("script.int"));
  // The archive is mounted by a relative name, so the working directory has to be the temporary
  // one. It applies to the whole process and is put back at the end.
  const std::filesystem::path previous = std::filesystem::current_path();
  std::filesystem::current_path(dir.path());
  {
    // The inner block destroys the task tree and the file manager before the working directory
    // changes back. The config is declared before the file manager that points to it, so it
    // outlives it.
    ScriptCategory config;
    qnFileManager files;
    files.SetConfig(&config);
    ASSERT_EQ(files.Mount("script.int", "qns", nullptr, nullptr), 0);

    qvrtest::TaskTreeFixture tree;
    qn::RegisterScriptTaskTypes(tree.factory);
    qn::SetScriptResourceResolver(nullptr);  // the file manager's resolution
    qn::MarkScriptGameThread();
    std::vector<uint8_t> variables(64, 0);
    const int32_t id = qn::CreateStartScript(tree.manager.get(), "start", variables.data(), 64);
    ASSERT_GE(id, 0);
    auto* task = dynamic_cast<qnTaskScript*>(tree.Find(id));
    ASSERT_NE(task, nullptr);
    EXPECT_STREQ(task->name(), "START SCRIPT");
    ASSERT_NE(task->machine(), nullptr) << "the script was found through the qns category";
    EXPECT_STREQ(task->holder()->name(), "start.qns");
    EXPECT_EQ(tree.root()->variable_block(), variables.data());

    tree.manager->RunFrame(1);
    uint32_t worker = 0;
    // The script kept the id of the task it made in G4, the word at offset 4.
    task->machine()->ReadRange(4, &worker, 4);
    ASSERT_NE(tree.Find(static_cast<int32_t>(worker)), nullptr);
    EXPECT_EQ(tree.Find(static_cast<int32_t>(worker))->parent(), task);
    ASSERT_TRUE(task->machine()->IsWaitingForEvent());

    qnScriptEvent event{static_cast<int32_t>(worker), 4711, 0, 0};
    // No frame runs between this send and the check, so the waiting script must copy the code from
    // G20 to H0 within the send.
    tree.manager->SendToTask(qvrtest::WireMessage(147), id, 0, TaskParam(&event));
    int32_t kept = 0;
    std::memcpy(&kept, variables.data(), 4);
    EXPECT_EQ(kept, 4711);  // written through the host block
    tree.manager->RunFrame(2);
    EXPECT_FALSE(task->running());
  }
  // The reader is shared by the whole process, so it is cleared before other tests run.
  qn::SetScriptFileReader(nullptr);
  std::filesystem::current_path(previous);
}

}  // namespace
