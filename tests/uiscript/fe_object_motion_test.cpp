// Motions of UI-script objects over their subtrees: what is active, what
// stops, the order a frame advances them in, and when a new motion takes the
// object's present values as its start.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "authoring/qns_assembler.h"
#include "script/script_holder.h"
#include "script/script_object_set.h"
#include "uiscript/fe_object_table.h"

namespace {

bool ReadStepMotion(const char* name, std::vector<uint8_t>* out) {
  if (std::string(name) != "mot/step.mot") return false;
  qvrauthor::QnsBuilder builder;
  // Adds 1 to position x at each run.
  if (!builder.Assemble("addset H24.f f:1.0")) return false;
  *out = builder.File();
  return true;
}

// An object that notes when it writes its motion state and when it runs.
class Probe : public qnFEScriptObjBase {
 public:
  Probe(qnFEScriptObjBase* parent, std::string name, std::vector<std::string>* log)
      : qnFEScriptObjBase(parent), name_(std::move(name)), log_(log) {}
  void WriteMotionState() override { ++writes; }
  int writes = 0;

 protected:
  int32_t AdvanceOwnMotion(uint32_t time) override {
    log_->push_back(name_);
    return qnFEScriptObjBase::AdvanceOwnMotion(time);
  }

 private:
  std::string name_;
  std::vector<std::string>* log_;
};

class FeObjectMotion : public ::testing::Test {
 protected:
  void SetUp() override { qn::SetScriptFileReader(ReadStepMotion); }
  void TearDown() override { qn::SetScriptFileReader(nullptr); }

  std::vector<std::string> log_;
};

TEST_F(FeObjectMotion, ActivityOfASubtree) {
  qnFEScriptObjBase root(nullptr);
  qnFEScriptObjBase child(&root);
  qnFEScriptObjBase grandchild(&child);
  EXPECT_EQ(root.IsMotionActive(), 0);
  EXPECT_EQ(grandchild.AddMotion("mot/step.mot", nullptr, 0, 0), 1);
  EXPECT_EQ(root.IsMotionActive(), 1);
  EXPECT_EQ(root.IsChildMotionActive(), 1);
  EXPECT_EQ(grandchild.IsMotionActive(), 1);
  EXPECT_EQ(grandchild.IsChildMotionActive(), 0);
  EXPECT_EQ(root.AddMotion("mot/missing.mot", nullptr, 0, 0), 0);

  // A stop asks every motion below to finish; a clear empties only the
  // object's own set.
  root.StopMotions();
  EXPECT_EQ(grandchild.IsMotionActive(), 1);
  root.ClearMotions();
  EXPECT_EQ(root.IsMotionActive(), 1);
  grandchild.ClearMotions();
  EXPECT_EQ(root.IsMotionActive(), 0);
}

TEST_F(FeObjectMotion, AFrameAdvancesChildrenBeforeTheirParent) {
  Probe root(nullptr, "root", &log_);
  Probe a(&root, "a", &log_);
  Probe a1(&a, "a1", &log_);
  Probe b(&root, "b", &log_);
  ASSERT_EQ(root.AddMotion("mot/step.mot", nullptr, 0, 0), 1);
  EXPECT_EQ(root.AdvanceMotion(10), 1);
  ASSERT_EQ(log_.size(), 4u);
  EXPECT_EQ(log_.back(), "root");
  const auto at = [this](const char* name) { return std::find(log_.begin(), log_.end(), name) - log_.begin(); };
  EXPECT_LT(at("a1"), at("a"));
  EXPECT_EQ(root.motions().working_state().position[0], 1.0f);
  // Objects without an active motion report nothing of their own.
  EXPECT_EQ(a.AdvanceMotion(10), 0);
}

TEST_F(FeObjectMotion, ANewMotionStartsFromThePresentValuesOnlyWhenNothingMoves) {
  Probe root(nullptr, "root", &log_);
  Probe child(&root, "child", &log_);
  EXPECT_EQ(root.StartMotion("mot/step.mot", nullptr, 0, 0), 1);
  EXPECT_EQ(root.writes, 1);
  EXPECT_EQ(root.StartMotion("mot/step.mot", nullptr, 0, 0), 1);
  EXPECT_EQ(root.writes, 1);
  root.ClearMotions();
  // A child still moving keeps the parent's base state as it is.
  ASSERT_EQ(child.AddMotion("mot/step.mot", nullptr, 0, 0), 1);
  EXPECT_EQ(root.StartMotion("mot/step.mot", nullptr, 0, 0), 1);
  EXPECT_EQ(root.writes, 1);
}

TEST_F(FeObjectMotion, DeepTreesAdvanceWithoutRecursion) {
  qnFEScriptObjTable table;
  qnFEScriptObjBase* parent = table.root();
  for (int i = 0; i < 50000; ++i) {
    const std::string name = "c" + std::to_string(i);
    ASSERT_EQ(table.Create(name.c_str(), kFEObjBase, 1, parent), 1);
    parent = table.Find(name.c_str(), 0);
  }
  ASSERT_EQ(parent->AddMotion("mot/step.mot", nullptr, 0, 0), 1);
  EXPECT_EQ(table.root()->IsMotionActive(), 1);
  EXPECT_EQ(table.root()->AdvanceMotion(1), 0);
  EXPECT_EQ(parent->motions().working_state().position[0], 1.0f);
  table.root()->StopMotions();
}

}  // namespace
