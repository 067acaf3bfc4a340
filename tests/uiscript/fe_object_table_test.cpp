// The object table: the factory, lookups by name and element, subtree
// deletion, iteration, and object references.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/sjis_text.h"
#include "tests/uiscript/fe_source_fixture.h"
#include "uiscript/fe_object_reference.h"
#include "uiscript/fe_object_table.h"

namespace {

using qvrtest::Sjis;

// Creates objects under a table's root or under one another and reads the outcome back through
// Find, CountOf, NameOf and size. A new table already holds its root, so expected sizes are one
// more than the objects made. The count recorded for a name is kept apart from the live objects,
// which is why CountOf and Find can disagree after a redefinition or a deletion. The last two
// tests need no table: they work on bare objects and on reference text.
TEST(FeObjectTable, StartsWithItsRoot) {
  qnFEScriptObjTable table;
  ASSERT_NE(table.root(), nullptr);
  EXPECT_EQ(table.Find("_TOPOBJ_", 0), table.root());
  EXPECT_EQ(table.root()->type(), kFEObjBase);
  EXPECT_EQ(table.root()->parent(), nullptr);
  EXPECT_EQ(table.CountOf("_TOPOBJ_"), 1);
  EXPECT_EQ(table.size(), 1u);
  EXPECT_STREQ(table.save_folder(), "");
}

TEST(FeObjectTable, CreateFindCountAndName) {
  qnFEScriptObjTable table;
  ASSERT_EQ(table.Create("btn", kFEObjButton, 3, table.root()), 1);
  ASSERT_EQ(table.Create("bg", kFEObjImage, 1, table.root()), 1);
  EXPECT_EQ(table.CountOf("btn"), 3);
  EXPECT_EQ(table.CountOf("bg"), 1);
  EXPECT_EQ(table.CountOf("none"), 0);
  for (int32_t i = 0; i < 3; ++i) {
    qnFEScriptObjBase* object = table.Find("btn", i);
    ASSERT_NE(object, nullptr) << i;
    EXPECT_EQ(object->type(), kFEObjButton);
    EXPECT_EQ(object->parent(), table.root());
    EXPECT_EQ(object->enabled(), 1);
    EXPECT_EQ(object->changed(), 0);
    EXPECT_EQ(object->rebuild(), 0);
    std::string name;
    int32_t index = -1;
    EXPECT_EQ(table.NameOf(object, &name, &index), 1);
    EXPECT_EQ(name, "btn");
    EXPECT_EQ(index, i);
  }
  // Three elements have indexes 0 to 2, so 3 is the first one past the end. Names, unlike type
  // words, are matched with their case.
  EXPECT_EQ(table.Find("btn", 3), nullptr);
  EXPECT_EQ(table.Find("btn", -1), nullptr);
  EXPECT_EQ(table.Find("BTN", 0), nullptr);
  EXPECT_EQ(table.root()->children().size(), 4u);
  // An object built directly, with no parent, is never entered in the table, so it has no name
  // there. Null outputs are accepted for such a lookup.
  qnFEScriptObjBase stranger(nullptr);
  EXPECT_EQ(table.NameOf(&stranger, nullptr, nullptr), 0);
}

TEST(FeObjectTable, WhatCreateRefuses) {
  struct Case {
    const char* what;
    std::string name;
    int32_t type;
    int32_t count;
    int result;
  };
  const Case cases[] = {
      {"31-byte name", std::string(31, 'n'), kFEObjImage, 1, 1},
      {"32-byte name: it would be cut to another name", std::string(32, 'n'), kFEObjImage, 1, 0},
      {"type below the table", "t", -1, 1, 0},
      {"type at the end row", "t", kFEObjTypeEnd, 1, 0},
      {"count 0 records the name", "z", kFEObjImage, 0, 1},
      {"negative count", "neg", kFEObjImage, -1, 0},
      {"count over the limit", "big", kFEObjImage, qn::kFEMaxElementsPerName + 1, 0},
  };
  for (const Case& c : cases) {
    qnFEScriptObjTable table;
    EXPECT_EQ(table.Create(c.name.c_str(), c.type, c.count, table.root()), c.result) << c.what;
    if (c.result == 0) {
      // A refused call leaves no trace: neither a part of the elements nor a count for the name,
      // only the root.
      EXPECT_EQ(table.size(), 1u) << c.what;
      EXPECT_EQ(table.CountOf(c.name.c_str()), 0) << c.what;
    }
  }
  // The 32-byte name cannot be found by its 31-byte start either.
  qnFEScriptObjTable table;
  ASSERT_EQ(table.Create(std::string(31, 'n').c_str(), kFEObjImage, 1, table.root()), 1);
  EXPECT_EQ(table.Find(std::string(32, 'n').c_str(), 0), nullptr);
}

TEST(FeObjectTable, TheWholeTableIsBounded) {
  qnFEScriptObjTable table;
  const int32_t per_name = qn::kFEMaxElementsPerName;
  int created = 0;
  for (int i = 0; i < 8; ++i)
    created += table.Create(("a" + std::to_string(i)).c_str(), kFEObjBase, per_name, table.root());
  // The root takes one place, so when the limit is a whole multiple of per_name the last batch
  // would go one object over and is refused whole. With a limit of 8 batches, 7 would be made. The
  // loop's eight tries must be at least the number expected here, so a larger limit may need more
  // of them.
  EXPECT_EQ(created, static_cast<int>(qn::kFEMaxObjects / per_name) - 1);
  EXPECT_LE(table.size(), qn::kFEMaxObjects);
}

// A name defined twice keeps its objects and its first count; only the
// elements it lacked are made, so no second object of one key lives on
// unseen under the parent.
TEST(FeObjectTable, ARedefinitionAddsOnlyMissingElements) {
  qnFEScriptObjTable table;
  ASSERT_EQ(table.Create("btn", kFEObjButton, 2, table.root()), 1);
  qnFEScriptObjBase* first = table.Find("btn", 0);
  ASSERT_EQ(table.Create("btn", kFEObjImage, 4, table.root()), 1);
  EXPECT_EQ(table.Find("btn", 0), first);
  EXPECT_EQ(first->type(), kFEObjButton);
  ASSERT_NE(table.Find("btn", 3), nullptr);
  // Elements 2 and 3 take the type of the second call, so one name can hold objects of different
  // types.
  EXPECT_EQ(table.Find("btn", 3)->type(), kFEObjImage);
  // The count stays 2 although element 3 can be found, so it is no upper bound for lookups.
  EXPECT_EQ(table.CountOf("btn"), 2);
  EXPECT_EQ(table.root()->children().size(), 4u);
  EXPECT_EQ(table.size(), 5u);
}

TEST(FeObjectTable, DeleteTakesTheSubtreeAndKeepsCounts) {
  qnFEScriptObjTable table;
  ASSERT_EQ(table.Create("panel", kFEObjPanel, 1, table.root()), 1);
  qnFEScriptObjBase* panel = table.Find("panel", 0);
  ASSERT_EQ(table.Create("item", kFEObjImage, 3, panel), 1);
  ASSERT_EQ(table.Create("mark", kFEObjImage, 1, table.Find("item", 1)), 1);
  ASSERT_EQ(table.Create("other", kFEObjImage, 1, table.root()), 1);
  // The root, the panel, three items, the mark below item 1 and the other image make 7.
  EXPECT_EQ(table.size(), 7u);

  table.Delete(table.Find("item", 1));
  EXPECT_EQ(table.Find("item", 1), nullptr);
  EXPECT_EQ(table.Find("mark", 0), nullptr);
  EXPECT_NE(table.Find("item", 2), nullptr);
  // The count still says 3 with element 1 gone, so a loop up to CountOf has to expect null from
  // Find in the middle.
  EXPECT_EQ(table.CountOf("item"), 3);
  EXPECT_EQ(panel->children().size(), 2u);

  table.Delete(panel);
  EXPECT_EQ(table.Find("item", 0), nullptr);
  EXPECT_EQ(table.Find("panel", 0), nullptr);
  EXPECT_NE(table.Find("other", 0), nullptr);
  EXPECT_EQ(table.size(), 2u);

  // The root may be deleted like another object. After that root() is null, and nothing can be
  // created under it.
  table.Delete(table.root());
  EXPECT_EQ(table.size(), 0u);
  EXPECT_EQ(table.root(), nullptr);
  EXPECT_EQ(table.First(), nullptr);
}

TEST(FeObjectTable, DeletesAChainOfAnyDepth) {
  qnFEScriptObjTable table;
  qnFEScriptObjBase* parent = table.root();
  // Deep enough that a deletion using one stack frame per level could exhaust the stack.
  const int depth = 100000;
  for (int i = 0; i < depth; ++i) {
    const std::string name = "c" + std::to_string(i);
    ASSERT_EQ(table.Create(name.c_str(), kFEObjBase, 1, parent), 1);
    parent = table.Find(name.c_str(), 0);
  }
  table.Delete(table.Find("c0", 0));
  EXPECT_EQ(table.size(), 1u);
  EXPECT_TRUE(table.root()->children().empty());
}

TEST(FeObjectTable, IteratesInKeyOrderAndSurvivesDeletion) {
  qnFEScriptObjTable table;
  // The lead byte of "ア" (0x83) is negative as a signed char: it sorts first.
  const std::string kana = Sjis("ア");
  ASSERT_EQ(table.Create("b", kFEObjBase, 2, table.root()), 1);
  ASSERT_EQ(table.Create("a", kFEObjBase, 1, table.root()), 1);
  ASSERT_EQ(table.Create(kana.c_str(), kFEObjBase, 1, table.root()), 1);
  std::vector<std::string> order;
  // The place of the iteration is kept in the table, as Next takes no argument; First sets it to
  // the start.
  for (qnFEScriptObjBase* o = table.First(); o; o = table.Next()) {
    std::string name;
    int32_t index = 0;
    // The name is copied out before the deletion below, after which the object must not be
    // touched.
    table.NameOf(o, &name, &index);
    order.push_back(name + "[" + std::to_string(index) + "]");
    // Deleting the object just returned does not lose the place.
    if (name == "a") table.Delete(o);
  }
  // Keys sort by name, then by element. "_" is 0x5F and "a" is 0x61, so the root comes before "a".
  EXPECT_EQ(order, (std::vector<std::string>{kana + "[0]", "_TOPOBJ_[0]", "a[0]", "b[0]", "b[1]"}));
  EXPECT_EQ(table.Find("a", 0), nullptr);
  EXPECT_EQ(table.Next(), nullptr);
}

TEST(FeObjectTable, DestroyLeavesNothing) {
  qnFEScriptObjTable table;
  ASSERT_EQ(table.Create("x", kFEObjImage, 2, table.root()), 1);
  // An object without a parent is not reachable from the root, so removing the root's subtree
  // alone would leave it behind.
  ASSERT_EQ(table.Create("loose", kFEObjImage, 1, nullptr), 1);
  table.Destroy();
  EXPECT_EQ(table.size(), 0u);
  EXPECT_EQ(table.CountOf("x"), 0);
  EXPECT_EQ(table.Find("loose", 0), nullptr);
}

TEST(FeObjectBase, EnablingMarksAChangeOnlyWhenItDiffers) {
  qnFEScriptObjBase parent(nullptr);
  {
    qnFEScriptObjBase child(&parent);
    EXPECT_EQ(parent.children().count(&child), 1u);
    // A new object is already enabled, so this sets the value it has and marks no change.
    child.SetEnabled(1);
    EXPECT_EQ(child.changed(), 0);
    child.SetEnabled(0);
    EXPECT_EQ(child.enabled(), 0);
    EXPECT_EQ(child.changed(), 1);
    child.SetChanged(0);
    child.SetRebuild(1);
    EXPECT_EQ(child.rebuild(), 1);
    child.ClearRebuild();
    EXPECT_EQ(child.rebuild(), 0);
  }
  // The child left its parent's set when its scope ended, so the parent keeps no pointer to a dead
  // object.
  EXPECT_TRUE(parent.children().empty());
}

TEST(FeObjectReference, SplitsNameAndIndexText) {
  struct Case {
    std::string text;
    // 0 when a bracket is opened but not closed. The name is filled even then, while the index
    // text stays empty; "-1" stands for a reference without brackets.
    int result;
    std::string name;
    std::string index;
  };
  const Case cases[] = {
      {"btn", 1, "btn", "-1"},
      {"btn[2]", 1, "btn", "2"},
      {"btn[#1+1]x", 1, "btn", "#1+1"},
      {"a b[1]", 1, "a", "-1"},
      {"[3]", 1, "", "3"},
      {"a[b[1]]", 1, "a", "b[1"},
      // ー is 81 5B and ] of a double-byte character is no bracket either.
      {Sjis("メニュー[1]"), 1, Sjis("メニュー"), "1"},
      {Sjis("メニュー"), 1, Sjis("メニュー"), "-1"},
      {"btn[2", 0, "btn", ""},
  };
  for (const Case& c : cases) {
    std::string name;
    std::string index;
    EXPECT_EQ(qn::fe::SplitObjectReference(c.text.c_str(), &name, &index, nullptr), c.result) << c.text;
    EXPECT_EQ(name, c.name) << c.text;
    EXPECT_EQ(index, c.index) << c.text;
  }
  qvrtest::FeErrors errors;
  qnFEScriptSource source;
  source.SetErrorCallback(qvrtest::FeErrors::Capture, &errors);
  std::string name;
  std::string index;
  // With a source given, the same failure is also reported through its error callback, with the
  // whole reference in the message.
  EXPECT_EQ(qn::fe::SplitObjectReference("btn[2", &name, &index, &source), 0);
  ASSERT_EQ(errors.lines.size(), 1u);
  EXPECT_EQ(errors.lines[0], Sjis("オブジェクト名が不正です > btn[2"));
}

}  // namespace
