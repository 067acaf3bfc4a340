// Natives of the input task and script loading: the message and packed
// values each one sends, the answers it pushes (0 without an input task),
// unresolvable addresses, and native 143 starting scripts.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "script/script_task.h"
#include "task/task_numbers.h"
#include "tests/support/script_task_fixture.h"

namespace {

using qvrtest::ScriptTaskTree;

// What the fake input task saw of one message, with the blocks it pointed at.
struct Seen {
  int32_t sender;
  qnTaskMessageType type;
  intptr_t p1, p2;
  std::vector<int32_t> words;  // 110: the receiver record; 113: the rectangle
  std::string text;            // 122: p2; 130: p1
};

std::vector<Seen>* g_seen = nullptr;

class FakeInputTask : public qnTaskBase {
 public:
  using qnTaskBase::qnTaskBase;
  intptr_t HandleMessage(int32_t sender, qnTaskMessageType type, intptr_t p1, intptr_t p2, intptr_t,
                         intptr_t* out) override {
    if (type < 109 || type > 134) return 1;
    Seen seen{sender, type, p1, p2, {}, {}};
    if (type == 110) seen.words.assign(TaskParamPtr<int32_t>(p2), TaskParamPtr<int32_t>(p2) + 8);
    if (type == 113 && p2) seen.words.assign(TaskParamPtr<int32_t>(p2), TaskParamPtr<int32_t>(p2) + 4);
    if (type == 122) seen.text = TaskParamPtr<const char>(p2);
    if (type == 130) seen.text = TaskParamPtr<const char>(p1);
    if (type == 109) {
      *TaskParamPtr<int32_t>(p1) = 11;
      *TaskParamPtr<int32_t>(p2) = 22;
    }
    if (type == 123) *out = 5;
    if (type == 124) std::strcpy(TaskParamPtr<char>(p2), "\x96\xBC\x91\x4F");  // a Shift-JIS name
    if (type == 127) *out = p1 * 10;
    if (type == 131) *TaskParamPtr<int32_t>(p2) = 1;
    g_seen->push_back(seen);
    return 0;
  }
};

class InputNatives : public ::testing::Test {
 protected:
  explicit InputNatives(bool with_input = true) {
    g_seen = &seen;
    // The tree again, with the fake as its input task (or none).
    tree.manager.reset();
    qnTaskConstructor make_input = [](const qnTaskCreateArgs& a) -> qnTaskBase* {
      return new FakeInputTask(a.frame_rate, a.id, a.name);
    };
    tree.factory.Register(kTaskTypeInput, with_input ? make_input : nullptr);
    tree.manager = std::make_unique<qnTaskManager>(60, nullptr, std::make_unique<qvrtest::FakeScreenPort>(),
                                                   &tree.factory, &tree.settings);
  }
  ~InputNatives() override { g_seen = nullptr; }

  // Runs the calls (after a prologue that puts the rectangle {1, 2, 3, 4}
  // at G32 and "abc" at G48) for one frame.
  int32_t Run(const std::string& calls) {
    const std::string name = "i" + std::to_string(++scripts);
    tree.AddScript(name, ".globals 128\n.string 48 \"abc\"\nset G32 1\nset G36 2\nset G40 3\nset G44 4\neos\n" + calls +
                             "\neos\nend\n");
    const int32_t id = tree.NewScriptTask();
    tree.Start(id, name);
    tree.Frame();
    return id;
  }
  std::vector<Seen> seen;
  ScriptTaskTree tree;
  int scripts = 0;
};

TEST_F(InputNatives, EachNativeSendsItsMessageWithItsValues) {
  struct Case {
    const char* calls;
    int32_t type;
    intptr_t p1, p2;  // p2 = -1: a pointer, checked apart
  };
  const Case cases[] = {
      {"push 6\npush 7\nnative 146 8", 112, 6, 7},
      {"push 6\npush 7\nnative 148 8", 115, 6, 7},
      {"push -1\npush 2\npush 4\nnative 150 12", 120, 4, 0x0002FFFF},
      {"push 3\npush 9\nnative 154 8", 125, 3, 9},
      {"native 286 0", 128, 0, 0},
      {"push 9\nnative 401 4", 132, 0, 9},
      {"push 2\npush 1\nnative 403 8", 133, 2, 1},
      {"native 404 0", 134, 0, 0},
      {"push 8\npush 0\nnative 147 8", 113, 8, 0},
  };
  for (const Case& c : cases) {
    seen.clear();
    const int32_t id = Run(c.calls);
    ASSERT_EQ(seen.size(), 1u) << c.calls;
    EXPECT_EQ(seen[0].sender, id) << c.calls;
    EXPECT_EQ(seen[0].type, c.type) << c.calls;
    EXPECT_EQ(seen[0].p1, c.p1) << c.calls;
    EXPECT_EQ(seen[0].p2, c.p2) << c.calls;
  }
}

TEST_F(InputNatives, ReceiverRecordsRectanglesAndTexts) {
  const int32_t id = Run(R"(
    push 5
    push 6
    push 32
    push 7
    native 144 16
    push 5
    push 6
    push 0
    push 8
    native 144 16
    native 145 0
    push 8
    push 32
    native 147 8
    push 48
    native 151 4
    push 48
    push 3
    push 4
    native 395 12
  )");
  ASSERT_EQ(seen.size(), 6u);
  EXPECT_EQ(seen[0].sender, 5);  // sent in the name of word 0
  EXPECT_EQ(seen[0].p1, 6);
  EXPECT_EQ(seen[0].words, (std::vector<int32_t>{id, 0, 7, 1, 2, 3, 4, 0}));
  EXPECT_EQ(seen[1].words, (std::vector<int32_t>{id, 0, 8, 0, 0, 0, 0, 0}));
  EXPECT_EQ(seen[2].type, 111);
  EXPECT_EQ(seen[2].p2, id);
  EXPECT_EQ(seen[3].words, (std::vector<int32_t>{1, 2, 3, 4}));
  EXPECT_EQ(seen[4].type, 122);
  EXPECT_EQ(seen[4].text, "abc");
  EXPECT_EQ(seen[5].type, 130);
  EXPECT_EQ(seen[5].text, "abc");
  EXPECT_EQ(seen[5].p2, 0x00040003);
}

TEST_F(InputNatives, AnswersReachTheScript) {
  const int32_t id = Run(R"(
    native 152 0
    popto G0
    push 6
    native 285 4
    popto G4
    native 396 0
    popto G8
    push 80
    push 84
    native 149 8
    push 64
    native 153 4
    push 0x7FFFFFF0
    push 84
    native 149 8
  )");
  EXPECT_EQ(tree.Word(id, 0), 5u);
  EXPECT_EQ(tree.Word(id, 4), 60u);
  EXPECT_EQ(tree.Word(id, 8), 1u);
  EXPECT_EQ(tree.Word(id, 80), 11u);
  EXPECT_EQ(tree.Word(id, 84), 22u);
  EXPECT_EQ(tree.Script(id)->machine()->ReadText(64), "\x96\xBC\x91\x4F");
  // The position request with an address outside script memory sent nothing.
  size_t asked = 0;
  for (const Seen& s : seen) asked += s.type == 109;
  EXPECT_EQ(asked, 1u);
}

class NoInputTask : public InputNatives {
 protected:
  NoInputTask() : InputNatives(false) {}
};

TEST_F(NoInputTask, AnswersAreZero) {
  const int32_t id = Run(R"(
    set G0 9
    set G4 9
    set G8 9
    eos
    native 152 0
    popto G0
    push 6
    native 285 4
    popto G4
    native 396 0
    popto G8
  )");
  EXPECT_EQ(tree.root()->input_task_id(), -1);
  EXPECT_EQ(tree.Word(id, 0), 0u);
  EXPECT_EQ(tree.Word(id, 4), 0u);
  EXPECT_EQ(tree.Word(id, 8), 0u);
}

// Creates a script task under itself (id in G4) and loads "kid" into it
// with the run-now flag given.
std::string Loader(int run_now) {
  return R"(
    .globals 128
    .string 64 "kid"
    .string 72 "QNS Script"
    push 12
    native 68 0
    push 72
    native 66 12
    popto G4
    push G4
    push 64
    push )" +
         std::to_string(run_now) + R"(
    native 143 12
    set G8 1
    eos
    end
  )";
}

TEST_F(InputNatives, LoadScriptWithRunNowRunsTheChildInsideTheCall) {
  tree.AddScript("kid", "set G0 1\neos\nnative 65 0\nset G0 2\neos\nend\n");
  tree.AddScript("caller", Loader(1));
  std::vector<uint8_t> block(32, 0);
  const int32_t caller = tree.NewScriptTask();
  tree.Start(caller, "caller");
  tree.SendFrom(0, caller, kTaskMsgScriptVariableBlock, 32, TaskParam(block.data()));
  tree.Frame();
  const int32_t kid = static_cast<int32_t>(tree.Word(caller, 4));
  ASSERT_NE(tree.Script(kid), nullptr);
  EXPECT_EQ(tree.Word(kid, 0), 1u);                                    // its first slice ran inside the call
  EXPECT_EQ(tree.Word(caller, 8), 0u);                                 // and the caller's slice ended there
  EXPECT_STREQ(tree.Script(kid)->holder()->name(), "kid.qns");         // folder and extension of "qns"
  EXPECT_EQ(tree.Script(kid)->machine()->host_block(), block.data());  // the caller's variable block
  tree.Frame();
  EXPECT_EQ(tree.Word(caller, 8), 1u);
  EXPECT_EQ(tree.Word(kid, 0), 2u);
}

TEST_F(InputNatives, LoadScriptWithoutRunNowLetsTheCallerGoOn) {
  tree.AddScript("kid", "set G0 1\neos\nend\n");
  tree.AddScript("caller", Loader(0));
  const int32_t caller = tree.NewScriptTask();
  tree.Start(caller, "caller");
  tree.Frame();
  const int32_t kid = static_cast<int32_t>(tree.Word(caller, 4));
  ASSERT_NE(tree.Script(kid), nullptr);
  EXPECT_EQ(tree.Word(caller, 8), 1u);
  EXPECT_EQ(tree.Word(kid, 0), 0u);  // loaded, not yet run
  tree.Frame();
  EXPECT_EQ(tree.Word(kid, 0), 1u);
}

}  // namespace
