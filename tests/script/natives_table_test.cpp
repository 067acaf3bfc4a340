// The native table: one row per number with its family, argument words and
// result flag; empty entries; the no-op and zero natives; stubs that keep
// the stack balanced, yield, and log once.
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "script/script_native_table.h"
#include "tests/support/script_task_fixture.h"

namespace {

using qn::GetScriptNativeRow;
using qn::ScriptNativeFamily;
using F = ScriptNativeFamily;

TEST(NativeTable, EveryFamilyHasItsNumberOfNatives) {
  const std::map<F, int> expected = {
      {F::kParticleMaths, 8},
      {F::kInput, 21},
      {F::kTextPlanes, 23},
      {F::kTasks, 12},
      {F::kTextsMemoryFiles, 38},
      {F::kMessageWindow, 13},
      {F::kPlanesButtons, 46},
      {F::kSound, 25},
      {F::kUiScriptTask, 8},
      {F::kSceneReader, 17},
      {F::kImageList, 32},
      {F::kMotion, 28},
      {F::kSystem, 31},
      {F::kSettingsVoice, 11},
      {F::kSeenImages, 7},
      {F::kTables, 16},
      {F::kRenderEffects, 14},
      {F::k3DView, 25},
      {F::kXml, 4},
      {F::kDictionary, 6},
      {F::kMaths, 20},
      {F::kImageBuffers, 40},
      {F::kSceneHistory, 6},
      {F::kSaveData, 30},
      {F::kSceneDataNameLists, 22},
      {F::kRectsTaskVarsMatrices, 26},
      {F::kRegistryNetwork, 27},
      {F::kNameTablesDebug, 18},
      {F::kParticlesMovies, 14},
      {F::kMahjong, 44},
  };
  std::map<F, int> counted;
  for (uint32_t n = 0; n < qn::kScriptNativeCount; ++n) ++counted[GetScriptNativeRow(n).family];
  EXPECT_EQ(counted[F::kNone], 1);  // 589
  counted.erase(F::kNone);
  EXPECT_EQ(counted, expected);
  EXPECT_EQ(GetScriptNativeRow(589).family, F::kNone);
  EXPECT_EQ(GetScriptNativeRow(633).family, F::kNone);
  EXPECT_EQ(GetScriptNativeRow(0xFFFFFFFFu).family, F::kNone);
}

TEST(NativeTable, RowsCarryTheCallShape) {
  struct Case {
    uint32_t number;
    F family;
    int words;
    bool pushes;
  };
  const Case cases[] = {
      {4, F::kSystem, 0, true},
      {11, F::kSystem, 7, false},
      {51, F::kParticleMaths, 1, true},
      {318, F::kParticleMaths, 5, true},
      {65, F::kSystem, 0, false},
      {66, F::kTasks, 3, true},
      {71, F::kTasks, 1, false},
      {72, F::kTasks, 4, false},
      {143, F::kInput, 3, false},
      {144, F::kInput, 4, false},
      {152, F::kInput, 0, true},
      {89, F::kPlanesButtons, 1, true},
      {398, F::kPlanesButtons, 12, false},
      {123, F::kTextPlanes, 3, false},
      {599, F::kTextPlanes, 6, false},
      {391, F::kTextPlanes, 1, true},
      {115, F::kImageBuffers, 10, false},
      {239, F::kSaveData, 4, true},
      {243, F::kSaveData, 2, true},
      {300, F::kMotion, 9, false},
      {352, F::kMaths, 1, false},
      {355, F::kMaths, 1, true},
      {470, F::kMahjong, 0, true},
      {472, F::kMahjong, 9, false},
      {523, F::kRenderEffects, 10, false},
      {626, F::kImageList, 12, false},
      {632, F::kUiScriptTask, 3, false},
  };
  for (const Case& c : cases) {
    const qn::ScriptNativeRow row = GetScriptNativeRow(c.number);
    EXPECT_EQ(row.family, c.family) << c.number;
    EXPECT_EQ(row.argument_words, c.words) << c.number;
    EXPECT_EQ(row.pushes_result, c.pushes) << c.number;
  }
}

TEST(NativeTable, TheTableEndsWithItsEmptyEntry) {
  const qn::ScriptNatives natives = qn::ScriptTaskNatives();
  ASSERT_EQ(natives.count, qn::kScriptNativeCount + 1);
  EXPECT_EQ(natives.entries[qn::kScriptNativeCount], nullptr);
  EXPECT_EQ(natives.entries[589], nullptr);
  for (uint32_t n : {4u, 5u, 7u, 13u, 65u, 66u, 71u, 77u, 140u, 143u, 404u, 630u})
    EXPECT_FALSE(qn::IsScriptNativeStub(n)) << n;
  for (uint32_t n : {269u, 470u}) EXPECT_TRUE(qn::IsScriptNativeStub(n)) << n;
  // A number without a row cannot be given a native.
  qn::SetScriptTaskNative(589, natives.entries[4]);
  EXPECT_EQ(natives.entries[589], nullptr);
}

class NativeCalls : public ::testing::Test {
 protected:
  // Runs `source` in a script task for one frame and reports G0..G12.
  int32_t RunOneFrame(const std::string& source) {
    tree.AddScript("s", source);
    id = tree.NewScriptTask();
    tree.Start(id, "s");
    tree.Frame();
    return id;
  }
  qvrtest::ScriptTaskTree tree;
  int32_t id = -1;
};

TEST_F(NativeCalls, EmptyAndOutOfRangeNativesDropTheirArgumentsAndGoOn) {
  RunOneFrame(R"(
    push 1
    push 2
    native 589 8
    push 3
    native 700 4
    push 4
    native -1 4
    set G0 1
    eos
    end
  )");
  EXPECT_EQ(tree.Word(id, 0), 1u);  // the same slice reached the end
  EXPECT_EQ(tree.Script(id)->machine()->sp(), 64u);
}

TEST_F(NativeCalls, SharedNoOpsContinueAndZeroNativesPushZero) {
  RunOneFrame(R"(
    set G4 9
    set G8 9
    eos
    push 5
    native 0 4
    native 141 0
    native 464 0
    native 140 0
    popto G4
    native 142 0
    popto G8
    set G0 1
    eos
    end
  )");
  EXPECT_EQ(tree.Word(id, 0), 1u);
  EXPECT_EQ(tree.Word(id, 4), 0u);
  EXPECT_EQ(tree.Word(id, 8), 0u);
  EXPECT_EQ(tree.Script(id)->machine()->sp(), 64u);
}

TEST_F(NativeCalls, StubsYieldEveryCallAndKeepTheStackBalanced) {
  // A polling loop on a native with a result (473, a mahjong query) and a
  // call of one without (474, a mahjong request), both stubs in this
  // program (the engine's program registers them): each call costs one
  // frame, the polled value is 0, and the stack does not grow.
  const uint64_t before = qn::ScriptNativeStubCalls();
  ::testing::internal::CaptureStderr();
  RunOneFrame(R"(
    top:
      addset G0 1
      eos
      push 3
      push 0
      native 474 8
      push 3
      native 473 4
      popto G4
      jmp @top
  )");
  qnScriptVm* vm = tree.Script(id)->machine();
  EXPECT_EQ(tree.Word(id, 0), 1u);  // the first stub call ended the slice
  tree.Frame();
  tree.Frame();
  tree.Frame();
  const std::string log = ::testing::internal::GetCapturedStderr();
  // Frames: [.. 474] [473 pushes 0] [store, loop, 474] [473 pushes 0] [store, loop, 474]
  EXPECT_EQ(tree.Word(id, 0), 2u);
  EXPECT_EQ(vm->sp(), 68u);  // the pushed 0 waits for its store
  EXPECT_EQ(qn::ScriptNativeStubCalls() - before, 4u);
  tree.Frame();
  EXPECT_EQ(tree.Word(id, 0), 3u);
  EXPECT_EQ(tree.Word(id, 4), 0u);
  EXPECT_EQ(vm->sp(), 64u);  // the stack does not grow
  // Logged once per number, however often it is called.
  auto count = [&](const std::string& what) {
    size_t n = 0;
    for (size_t at = log.find(what); at != std::string::npos; at = log.find(what, at + 1)) ++n;
    return n;
  };
  EXPECT_EQ(count("native 474 "), 1u);
  EXPECT_EQ(count("native 473 "), 1u);
}

}  // namespace
