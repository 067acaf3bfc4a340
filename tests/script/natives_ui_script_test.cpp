// Natives 447-451 and 630-632: the messages they send a UI-script task (a
// recording fake here), with the texts and records those carry, the order
// in which 447 hands over the game variables and the file, and the texts
// too long for their fields that send nothing.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "script/expr_engine.h"
#include "script/natives_resource_path.h"
#include "task/fe_script_messages.h"
#include "task/task_numbers.h"
#include "tests/support/scene_task_fakes.h"

namespace ui_script_natives_test {

using qvrtest::SceneMessage;
using qvrtest::SceneTaskTree;

// UI scripts resolve as "fes/<name>.fes".
int32_t ResolveUiScripts(const char* name, const char* category, char* destination, size_t capacity) {
  const std::string path = std::string(category) + "/" + name + "." + category;
  if (path.size() + 1 > capacity) return 0;
  std::memcpy(destination, path.c_str(), path.size() + 1);
  return 1;
}

class UiScriptNatives : public ::testing::Test {
 protected:
  UiScriptNatives() {
    host = tree.NewHost(4096);
    // Any recording task stands for the UI-script task: the natives only send.
    task = tree.Create(0, kTaskTypeImageList, "FE Script");
    qn::SetScriptResourceResolver(ResolveUiScripts);
    tree.answers[kFEScriptMsgLoadFile] = [this](intptr_t, intptr_t p2, intptr_t*) { Note(0, p2); };
    tree.answers[kFEScriptMsgJumpToBlock] = [this](intptr_t, intptr_t p2, intptr_t*) { Note(0, p2); };
    tree.answers[kFEScriptMsgRunEvent] = [this](intptr_t p1, intptr_t p2, intptr_t*) {
      if (const auto* object = TaskParamPtr<const qnFEScriptObjectRef>(p1)) {
        object_name = std::string(object->name, strnlen(object->name, sizeof object->name));
        object_index = object->index;
      }
      Note(0, p2);
    };
    tree.answers[kFEScriptMsgDefineObjects] = [this](intptr_t p1, intptr_t, intptr_t*) {
      const auto* block = TaskParamPtr<const qnFEScriptDefineBlock>(p1);
      object_name = std::string(block->name, strnlen(block->name, sizeof block->name));
      object_index = block->count;
    };
    tree.answers[kFEScriptMsgParameterLine] = [this](intptr_t p1, intptr_t p2, intptr_t*) { Note(p1, p2); };
  }
  ~UiScriptNatives() override { qn::SetScriptResourceResolver(nullptr); }

  // The texts p1 and p2 carried, kept while the message is delivered.
  void Note(intptr_t p1, intptr_t p2) {
    texts.push_back(p1 ? TaskParamPtr<const char>(p1) : "");
    texts.push_back(p2 ? TaskParamPtr<const char>(p2) : "");
  }
  // The text at an address of the host's memory; its address.
  uint32_t Text(uint32_t address, const std::string& text) {
    std::memcpy(tree.Vm(host).ResolveRange(address, uint32_t(text.size() + 1)), text.c_str(), text.size() + 1);
    return address;
  }
  std::vector<qnTaskMessageType> Types() const {
    std::vector<qnTaskMessageType> out;
    for (const SceneMessage& m : tree.seen) out.push_back(m.type);
    return out;
  }

  SceneTaskTree tree;
  int32_t host = -1;
  int32_t task = -1;
  std::vector<std::string> texts;
  std::string object_name;
  int32_t object_index = -1;
};

TEST_F(UiScriptNatives, StartImageListAndSaveObjectPassTheirValues) {
  tree.ExpectMessages(host, task,
                      {{448, {}, kFEScriptMsgStart},
                       {449, {12}, kFEScriptMsgImageList, 0, 12},
                       {451, {uint32_t(-5)}, kFEScriptMsgSaveObject, 0, -5}});
}

// The game variables go over before the file, so that the UI script's first
// lines read them; a task without variables hands over none.
TEST_F(UiScriptNatives, LoadHandsOverTheVariablesThenTheResolvedFile) {
  qnExprContext expr(8);
  tree.Script(host)->expression_context().Borrow(&expr);
  const qvrtest::SceneTaskTree::CallResult r = tree.Call(host, 447, {uint32_t(task), Text(100, "title")});
  EXPECT_EQ(r.run_code, qn::kScriptContinue);
  EXPECT_EQ(Types(), (std::vector<qnTaskMessageType>{kFEScriptMsgCreateContext, kFEScriptMsgLoadFile}));
  EXPECT_EQ(tree.seen[0].p2, TaskParam(&expr));
  EXPECT_EQ(tree.seen[0].sender, host);
  EXPECT_EQ(tree.seen[1].task, task);
  EXPECT_EQ(texts, (std::vector<std::string>{"", "fes/title.fes"}));

  tree.Script(host)->expression_context().Reset();
  tree.seen.clear();
  tree.Call(host, 447, {uint32_t(task), Text(100, "title")});
  ASSERT_EQ(Types(), (std::vector<qnTaskMessageType>{kFEScriptMsgCreateContext, kFEScriptMsgLoadFile}));
  EXPECT_EQ(tree.seen[0].p2, 0);

  // A name whose path does not fit loads nothing.
  tree.seen.clear();
  tree.Call(host, 447, {uint32_t(task), Text(100, std::string(255, 'n'))});
  EXPECT_EQ(Types(), (std::vector<qnTaskMessageType>{kFEScriptMsgCreateContext}));
}

TEST_F(UiScriptNatives, JumpSendsTheBlockNameThatFits) {
  tree.CallOne(host, 450, {uint32_t(task), Text(100, "menu")});
  EXPECT_EQ(texts, (std::vector<std::string>{"", "menu"}));
  tree.CallOne(host, 450, {uint32_t(task), Text(100, std::string(259, 'b'))});
  EXPECT_EQ(texts.back(), std::string(259, 'b'));
  tree.seen.clear();
  tree.Call(host, 450, {uint32_t(task), Text(100, std::string(260, 'b'))});
  EXPECT_TRUE(tree.seen.empty());
}

// An empty object name runs the system block of the event; a name runs the
// object's block for its element.
TEST_F(UiScriptNatives, RunEventNamesTheObjectOnlyWhenGiven) {
  const SceneMessage alone = tree.CallOne(host, 630, {uint32_t(task), Text(100, "PUSH"), Text(200, ""), 4});
  EXPECT_EQ(alone.type, kFEScriptMsgRunEvent);
  EXPECT_EQ(alone.p1, 0);
  EXPECT_EQ(texts.back(), "PUSH");
  EXPECT_TRUE(object_name.empty());

  const SceneMessage object = tree.CallOne(host, 630, {uint32_t(task), Text(100, "FOCUS"), Text(200, "btn"), 2});
  EXPECT_NE(object.p1, 0);
  EXPECT_EQ(texts.back(), "FOCUS");
  EXPECT_EQ(object_name, "btn");
  EXPECT_EQ(object_index, 2);

  // A name of 31 bytes fits; one of 32 would be cut, and is not sent.
  tree.CallOne(host, 630, {uint32_t(task), Text(100, "GO"), Text(200, std::string(31, 'o')), 0});
  EXPECT_EQ(object_name, std::string(31, 'o'));
  tree.seen.clear();
  tree.Call(host, 630, {uint32_t(task), Text(100, "GO"), Text(200, std::string(32, 'o')), 0});
  EXPECT_TRUE(tree.seen.empty());
}

TEST_F(UiScriptNatives, DefineSendsTheNameTheCountAndTheType) {
  const SceneMessage m = tree.CallOne(host, 631, {uint32_t(task), 6, Text(100, "slot"), 12});
  EXPECT_EQ(m.type, kFEScriptMsgDefineObjects);
  EXPECT_EQ(m.p2, 6);
  EXPECT_EQ(object_name, "slot");
  EXPECT_EQ(object_index, 12);
  tree.seen.clear();
  tree.Call(host, 631, {uint32_t(task), 6, Text(100, std::string(32, 's')), 1});
  EXPECT_TRUE(tree.seen.empty());
}

TEST_F(UiScriptNatives, ParameterLinesGoAsTheyAreWhenTheyFit) {
  tree.CallOne(host, 632, {uint32_t(task), Text(100, "#OBJECT POS"), Text(600, "btn 10,20")});
  EXPECT_EQ(texts, (std::vector<std::string>{"#OBJECT POS", "btn 10,20"}));
  tree.CallOne(host, 632, {uint32_t(task), Text(100, "#OBJECT POS"), Text(600, std::string(255, 'v'))});
  EXPECT_EQ(texts.back(), std::string(255, 'v'));
  tree.seen.clear();
  tree.Call(host, 632, {uint32_t(task), Text(100, "#OBJECT POS"), Text(600, std::string(256, 'v'))});
  tree.Call(host, 632, {uint32_t(task), Text(100, std::string(256, 'h')), Text(600, "btn 1,2")});
  EXPECT_TRUE(tree.seen.empty());
}

}  // namespace ui_script_natives_test
