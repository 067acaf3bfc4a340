// Motion chains: each motion script sees the state the one before it left,
// runs from its start at each frame with its local time, and is read once
// per process.
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "authoring/qns_assembler.h"
#include "script/script_holder.h"
#include "script/script_object_set.h"

namespace {

std::map<std::string, std::vector<uint8_t>>& Files() {
  static std::map<std::string, std::vector<uint8_t>> files;
  return files;
}
int g_reads = 0;

bool ReadFile(const char* name, std::vector<uint8_t>* out) {
  ++g_reads;
  const auto it = Files().find(name);
  if (it == Files().end()) return false;
  *out = it->second;
  return true;
}

std::vector<uint8_t> Motion(const char* source) {
  qvrauthor::QnsBuilder builder;
  std::string error;
  EXPECT_TRUE(builder.Assemble(source, &error)) << error;
  return builder.File();
}

class MotionSet : public ::testing::Test {
 protected:
  void SetUp() override {
    Files()["mot/add.mot"] = Motion("addset H24.f f:10.0");
    Files()["mot/double.mot"] = Motion("mulset H24.f f:2.0");
    // position y = the local time; position z = parameter 0; matrix[0] = the finish request.
    Files()["mot/time.mot"] = Motion("itof H140.s\npopto H28\neos\nset H32 H152\neos\nset H36 H148");
    Files()["mot/loop.mot"] = Motion("top:\njmp @top");
    Files()["mot/broken.mot"] = {1, 2, 3};
    g_reads = 0;
    qn::SetScriptFileReader(ReadFile);
  }
  void TearDown() override {
    set_.Destroy();
    qn::SetScriptFileReader(nullptr);
  }
  int32_t Add(const char* name, int32_t start = 0, uint32_t object_start = 0, std::vector<int32_t> params = {}) {
    return set_.Add(params.data(), nullptr, name, static_cast<int32_t>(params.size()), 0, 0, start, object_start);
  }

  qnScriptObjectSet set_;
};

float Bits(int32_t word) {
  float f;
  std::memcpy(&f, &word, sizeof f);
  return f;
}

TEST_F(MotionSet, AnEmptySetPassesTheBaseStateThrough) {
  qnMotionState base{};
  base.position[0] = 3.0f;
  set_.SetBaseState(base);
  EXPECT_EQ(set_.Advance(10, 0), 0);
  EXPECT_EQ(set_.working_state().position[0], 3.0f);
}

TEST_F(MotionSet, EachScriptSeesTheStateTheOneBeforeLeft) {
  qnMotionState base{};
  base.position[0] = 1.0f;
  set_.SetBaseState(base);
  ASSERT_NE(Add("mot/add.mot"), 0);
  ASSERT_NE(Add("mot/double.mot"), 0);
  EXPECT_EQ(set_.Advance(5, 0), 1);
  EXPECT_EQ(set_.working_state().position[0], 22.0f);
  // Every run starts again from the base state.
  EXPECT_EQ(set_.Advance(6, 0), 1);
  EXPECT_EQ(set_.working_state().position[0], 22.0f);
  EXPECT_EQ(set_.base_state().position[0], 1.0f);
}

TEST_F(MotionSet, LocalTimeStartTimesAndTheTimeFactor) {
  ASSERT_NE(Add("mot/time.mot"), 0);
  ASSERT_EQ(set_.Advance(50, 0), 1);
  EXPECT_EQ(set_.working_state().position[1], 0.0f);
  set_.Advance(80, 0);
  EXPECT_EQ(set_.working_state().position[1], 30.0f);
  set_.SetTimeFactor(2.0f);
  set_.Advance(80, 0);
  EXPECT_EQ(set_.working_state().position[1], 60.0f);
  set_.SetTimeFactor(0.25f);
  set_.Advance(56, 0);  // 6 x 0.25 + 0.5 = 2.0
  EXPECT_EQ(set_.working_state().position[1], 2.0f);

  // An object that starts at 100 does not run before, but the chain goes on.
  qnScriptObjectSet late;
  ASSERT_NE(late.Add(nullptr, nullptr, "mot/time.mot", 0, 0, 0, 1000, 100), 0);
  ASSERT_NE(late.Add(nullptr, nullptr, "mot/add.mot", 0, 0, 0, 1000, 0), 0);
  late.Advance(1030, 0);
  EXPECT_EQ(late.working_state().position[1], 0.0f);
  EXPECT_EQ(late.working_state().position[0], 10.0f);
  late.Advance(1130, 0);
  EXPECT_EQ(late.working_state().position[1], 30.0f);
}

TEST_F(MotionSet, AStartedOnlyRunLeavesFreshEntriesAlone) {
  ASSERT_NE(Add("mot/add.mot"), 0);
  EXPECT_EQ(set_.Advance(10, 1), 0);
  EXPECT_EQ(set_.working_state().position[0], 0.0f);
  EXPECT_EQ(set_.Advance(10, 0), 1);
  EXPECT_EQ(set_.working_state().position[0], 10.0f);
}

TEST_F(MotionSet, ParametersActiveFlagsAndFinishRequests) {
  ASSERT_NE(Add("mot/time.mot", 0, 0, {77}), 0);
  EXPECT_EQ(set_.IsAnyActive(), 1);
  set_.Advance(1, 0);
  EXPECT_EQ(set_.working_state().position[2], Bits(77));
  EXPECT_EQ(set_.working_state().matrix[0], Bits(0));
  set_.StopAll();
  set_.Advance(2, 0);
  EXPECT_EQ(set_.working_state().matrix[0], Bits(1));
  EXPECT_EQ(set_.Clear(), 1);
  EXPECT_EQ(set_.IsAnyActive(), 0);
  EXPECT_EQ(set_.size(), 0u);
}

TEST_F(MotionSet, FilesAreReadOnceUntilASetIsDestroyed) {
  ASSERT_NE(Add("mot/add.mot"), 0);
  ASSERT_NE(Add("MOT/ADD.MOT"), 0);
  EXPECT_EQ(g_reads, 1);
  EXPECT_EQ(qn::MotionScriptCacheSize(), 1u);
  EXPECT_EQ(Add("mot/missing.mot"), 0);
  EXPECT_EQ(Add(""), 0);
  EXPECT_EQ(set_.Add(nullptr, nullptr, nullptr, 0, 0, 0, 0, 0), 0);
  qnScriptObjectSet other;
  other.Destroy();
  EXPECT_EQ(qn::MotionScriptCacheSize(), 0u);
  ASSERT_NE(Add("mot/add.mot"), 0);
  EXPECT_EQ(g_reads, 3);
}

TEST_F(MotionSet, AScriptThatDoesNotLoadPassesTheStateThrough) {
  ASSERT_NE(Add("mot/broken.mot"), 0);
  ASSERT_NE(Add("mot/add.mot"), 0);
  EXPECT_EQ(set_.Advance(1, 0), 1);
  EXPECT_EQ(set_.working_state().position[0], 10.0f);
  EXPECT_EQ(set_.IsAnyActive(), 1);
}

TEST_F(MotionSet, AScriptThatNeverEndsStopsAtItsBudget) {
  ASSERT_NE(Add("mot/loop.mot"), 0);
  ASSERT_NE(Add("mot/add.mot"), 0);
  EXPECT_EQ(set_.Advance(1, 0), 1);
  EXPECT_EQ(set_.working_state().position[0], 10.0f);
}

}  // namespace
