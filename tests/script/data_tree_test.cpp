// The data tree read from its serialized form, and the part-code string made
// from a part tree.
#include "script/data_tree.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "tests/support/data_tree_writer.h"

namespace {

using qvrtest::TreeRecord;

void PutInt(std::string& out, size_t at, int32_t v) { std::memcpy(&out[at], &v, 4); }
std::string IntBytes(int32_t v) { return qvrtest::TreeInt(v); }
std::string Serialize(const std::vector<TreeRecord>& siblings) { return qvrtest::SerializeTree(siblings); }
std::string Option(int32_t value, const std::string& name, const std::string& pattern) {
  return qvrtest::TreeOption(value, name, pattern);
}

TEST(DataTree, ChildrenAreHeldInReverseOrder) {
  const std::string form =
      Serialize({{IntBytes(1), {}}, {IntBytes(2), {{IntBytes(7), {}}, {IntBytes(8), {}}}}, {IntBytes(3), {}}});
  qnDataTree tree;
  ASSERT_EQ(tree.LoadSerialized(form.data(), form.size()), 1);
  ASSERT_EQ(tree.root().children.size(), 3u);
  EXPECT_EQ(tree.root().children[0]->Value(), 3);
  EXPECT_EQ(tree.root().children[1]->Value(), 2);
  EXPECT_EQ(tree.root().children[2]->Value(), 1);
  EXPECT_EQ(tree.CountChildrenAtPath({}), 3);
  const int32_t two[] = {2};
  EXPECT_EQ(tree.CountChildrenAtPath(two), 2);
  const int32_t broken[] = {2, 9};
  EXPECT_EQ(tree.CountChildrenAtPath(broken), 0);
  tree.DeleteNode(tree.root().Child(2));
  EXPECT_EQ(tree.CountChildrenAtPath({}), 2);
  EXPECT_EQ(tree.CountChildrenAtPath(two), 0);
}

TEST(DataTree, DamagedFormsGiveASmallerTree) {
  qnDataTree tree;
  // A child offset that points back at the record itself, and a payload
  // size past the end.
  std::string back = Serialize({{IntBytes(1), {}}});
  PutInt(back, 4, -12);
  ASSERT_EQ(tree.LoadSerialized(back.data(), back.size()), 1);
  EXPECT_EQ(tree.NodeCount(), 1u);
  std::string oversized = Serialize({{IntBytes(1), {}}});
  PutInt(oversized, 8, 0x7FFFFFFF);
  std::vector<uint8_t> exact(oversized.begin(), oversized.end());
  tree.LoadSerialized(exact.data(), exact.size());
  EXPECT_EQ(tree.NodeCount(), 0u);
  // Records that all name the same next record as child and sibling would
  // make a tree that doubles with every level: the form's size bounds it.
  std::string shared;
  for (int i = 0; i < 60; ++i) {
    std::string record(12, '\0');
    PutInt(record, 0, 12);
    PutInt(record, 4, 12);
    shared += record;
  }
  tree.LoadSerialized(shared.data(), shared.size());
  EXPECT_LE(tree.NodeCount(), shared.size() / 12);
  // Deep nesting stops at the depth cap.
  std::string deep;
  for (int i = 0; i < 1000; ++i) {
    std::string record(12, '\0');
    PutInt(record, 4, 12);
    deep += record;
  }
  tree.LoadSerialized(deep.data(), deep.size());
  EXPECT_EQ(tree.NodeCount(), qnDataTree::kMaxDepth);
}

TEST(PartCodeString, OptionsAreLaidOverEachOther) {
  // Entry (1, 2) with slots 0 and 1; slot 0 has options 5 and 6, slot 1 option 5.
  const std::string form = Serialize({{IntBytes(1),
                                       {{IntBytes(2),
                                         {{IntBytes(0), {{Option(5, "@", "@@1"), {}}, {Option(6, "girl", "ab@"), {}}}},
                                          {IntBytes(1), {{Option(5, "other", "@x@@@z"), {}}, {IntBytes(9), {}}}}}}}}});
  qnDataTree tree;
  tree.LoadSerialized(form.data(), form.size());
  std::string spec;
  const struct {
    std::vector<int32_t> values;
    int result;
    std::string spec;
  } cases[] = {
      {{1, 2}, 1, ""},            // the entry alone: no name, no codes
      {{1, 2, 5}, 1, "@,0,0,1"},  // "@@1" over an empty buffer
      {{1, 2, 6, 5}, 1, "girl,a,x,0,0,0,z"},
      {{1, 2, 5, 5}, 1, "other,0,x,1,0,0,z"},  // the "@" name gives way
      {{1, 2, 7, 5}, 1, "other,0,x,0,0,0,z"},  // a missing option is skipped
      {{1, 2, 5, 9}, 1, "@,0,0,1"},            // an option too small to read is skipped
      {{1, 3}, 0, ""},
      {{1}, 0, ""},
  };
  for (const auto& c : cases) {
    spec = "untouched";
    EXPECT_EQ(qn::ComposePartCodeString(tree, c.values, &spec), c.result) << c.spec;
    if (c.result) {
      EXPECT_EQ(spec, c.spec);
    }
  }
}

}  // namespace
