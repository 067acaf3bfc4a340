// The debug tools' and the message list's natives (279-283, 287, 288,
// 570-572) on a real script task with recording tool tasks: the message each
// sends, the graphics-parameter record copied out of script memory with the
// stack depth behind it, the history line's cut and the scene data handed to
// the message list with a reference of its own.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "script/scene_reader.h"
#include "script/script_native_table.h"
#include "task/mes_list_messages.h"
#include "task/scene_debug_messages.h"
#include "task/task_numbers.h"
#include "tests/support/scene_task_fakes.h"

namespace {

class DebugToolNatives : public ::testing::Test {
 protected:
  DebugToolNatives() {
    host = tree.NewHost(1024);
    debug_view = tree.Create(host, kTaskTypeSceneDebug, "debug");
    scene_list = tree.Create(host, kTaskTypeSceneList, "scenes");
    mes_list = tree.Create(host, kTaskTypeMesList, "messages");
  }
  uint32_t Put(uint32_t at, const std::string& text) {
    tree.Vm(host).WriteRange(at, text.c_str(), text.size() + 1);
    return at;
  }

  qvrtest::SceneTaskTree tree;
  int32_t host = -1, debug_view = -1, scene_list = -1, mes_list = -1;
};

TEST_F(DebugToolNatives, EveryNumberIsBuilt) {
  for (uint32_t n : {279u, 280u, 281u, 282u, 283u, 287u, 288u, 570u, 571u, 572u})
    EXPECT_FALSE(qn::IsScriptNativeStub(n)) << n;
}

TEST_F(DebugToolNatives, EachOneMessageNativeSendsItsMessage) {
  tree.ExpectMessages(host, debug_view, {{279, {}, 273}, {280, {1}, 274, 0, 1}, {280, {0}, 274}, {283, {}, 277}});
  tree.ExpectMessages(host, scene_list, {{287, {}, 279}, {288, {1}, 280, 0, 1}});
  tree.ExpectMessages(host, mes_list, {{570, {}, 343}, {572, {}, 345}});
}

TEST_F(DebugToolNatives, AToolThatIsNotThereGetsNothing) {
  tree.seen.clear();
  for (uint32_t n : {279u, 283u, 287u, 570u, 572u}) tree.Call(host, n, {9999});
  EXPECT_TRUE(tree.seen.empty());
}

TEST_F(DebugToolNatives, GraphicsParametersGoAsACopyThenTheStackDepth) {
  tree.Rule(kTaskTypeSceneDebug, 275, {0, 352});
  qnGraphicsParamRecord record{};
  std::memcpy(record.type, "SPRITE01", 8);  // fills its field: no NUL
  std::strcpy(record.file, "bg\\sky.hg3");
  record.colour = 0x80FF0000u;
  record.rx = 1.5f;
  record.tb = -3;
  tree.Vm(host).WriteRange(512, &record, sizeof(record));
  tree.seen.clear();
  EXPECT_EQ(tree.Call(host, 281, {uint32_t(debug_view), 512}).run_code, qn::kScriptContinue);
  ASSERT_EQ(tree.seen.size(), 2u);
  EXPECT_EQ(tree.seen[0].type, 275);
  ASSERT_EQ(tree.seen[0].p2_bytes.size(), 352u);
  EXPECT_EQ(std::memcmp(tree.seen[0].p2_bytes.data(), &record, 352), 0);
  EXPECT_NE(tree.seen[0].p2, intptr_t(reinterpret_cast<uintptr_t>(tree.Vm(host).ResolveAddress(512))))
      << "the task gets a copy, never script memory";
  EXPECT_EQ(tree.seen[1].type, 278);
  const qnScriptVm& vm = tree.Vm(host);
  EXPECT_EQ(tree.seen[1].p2, intptr_t(vm.sp()) - intptr_t(vm.global_size()));
  EXPECT_EQ(vm.global_size(), 1024u);
}

TEST_F(DebugToolNatives, AGraphicsRecordOutsideScriptMemorySendsNothing) {
  tree.seen.clear();
  // 352 bytes from here run past the data area; the host block is absent.
  for (uint32_t address : {tree.Vm(host).data_size() - 100, 0x80000000u, 0x7FFFFFF0u})
    EXPECT_EQ(tree.Call(host, 281, {uint32_t(debug_view), address}).run_code, qn::kScriptContinue);
  EXPECT_TRUE(tree.seen.empty());
}

TEST_F(DebugToolNatives, AHistoryLineIsExpandedAndCutTo127Bytes) {
  tree.Rule(kTaskTypeSceneDebug, 276, {0, 0, 0, true});
  const struct {
    std::string text;
    std::string sent;
  } cases[] = {
      {"scene 3", "scene 3"},
      {"100%%", "100%"},
      {std::string(127, 'a'), std::string(127, 'a')},
      {std::string(200, 'b'), std::string(127, 'b')},
  };
  for (const auto& c : cases) {
    const auto m = tree.CallOne(host, 282, {uint32_t(debug_view), Put(100, c.text)});
    EXPECT_EQ(m.type, 276);
    EXPECT_EQ(m.text, c.sent) << c.text.size();
  }
}

TEST_F(DebugToolNatives, TheMessageListKeepsTheReadersSceneDataPastItsHandle) {
  const auto made = tree.Call(host, 323, {});
  ASSERT_NE(made.result, 0u);
  const std::shared_ptr<qnSceneReader> reader = qn::FindSceneReader(made.result);
  ASSERT_NE(reader, nullptr);
  std::shared_ptr<const qnSceneData> kept;
  bool null_sent = false;
  tree.answers[346] = [&](intptr_t, intptr_t p2, intptr_t*) {
    const auto* source = TaskParamPtr<const qnMesListSceneSource>(p2);
    null_sent = source == nullptr;
    if (source) kept = source->scene;
  };
  tree.CallOne(host, 571, {uint32_t(mes_list), made.result});
  ASSERT_NE(kept, nullptr);
  EXPECT_EQ(kept.get(), &reader->scene);
  const std::weak_ptr<const qnSceneData> watch = kept;
  // The script deletes its reader: what the list holds stays alive.
  tree.Call(host, 324, {made.result});
  EXPECT_EQ(qn::FindSceneReader(made.result), nullptr);
  EXPECT_FALSE(watch.expired());
  kept.reset();
  // Handle 0, or one that names no reader, sends no scene data.
  for (uint32_t handle : {0u, made.result, 4242u}) {
    tree.CallOne(host, 571, {uint32_t(mes_list), handle});
    EXPECT_TRUE(null_sent) << handle;
  }
}

}  // namespace
