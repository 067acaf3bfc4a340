// Button objects: their #OBJECT set-up on top of the image's, key links,
// the attached object and the key-grid links.
#include <gtest/gtest.h>

#include <vector>

#include "tests/uiscript/fe_objects_fixture.h"
#include "uiscript/fe_button_object.h"
#include "uiscript/fe_subcommand.h"

namespace {

using qvrtest::FeObjectScript;

// Adds nothing to the fixture; it gives these tests a suite name of their own.
class FeButtonObject : public FeObjectScript {};

TEST_F(FeButtonObject, ObjectLinesSetTheButtonFields) {
  // The #OBJECT line names the columns, and the values of the next line are matched to them in
  // order: "40,20" goes to SIZE, "1,3,4" to KEYBLOCK. The second #OBJECT line replaces the
  // columns, so "btn 0" touches KEY_R alone.
  Load({"#DEFINE", "BUTTON btn", "BUTTON other",
        "#OBJECT FILE SIZE ENABLE DEFAULT KEY_U KEY_R TYPE KEYBLOCK SYSKEY PRI",
        "btn b.hg3 40,20 0 menu other other[0] 2 1,3,4 27 1", "#OBJECT KEY_R", "btn 0"});
  EXPECT_TRUE(errors_.lines.empty());
  const qnFEScriptObjButton* btn = qn::fe::AsButton(Find("btn"));
  ASSERT_NE(btn, nullptr);
  EXPECT_STREQ(btn->file_name(), "b.hg3");
  // PRI 1 is added to a base of 20.
  EXPECT_EQ(btn->stored_priority(), 21);
  EXPECT_EQ(btn->width(), 40);
  EXPECT_EQ(btn->key_x(), 24);
  EXPECT_EQ(btn->enabled(), 0);
  EXPECT_STREQ(btn->default_name(), "menu");
  EXPECT_EQ(btn->key_link(kFEKeyUp).set, 1);
  EXPECT_STREQ(btn->key_link(kFEKeyUp).name.c_str(), "other");
  // KEY_R "0" on the second line cleared the link the first one set.
  EXPECT_EQ(btn->key_link(kFEKeyRight).set, 0);
  EXPECT_STREQ(btn->key_link(kFEKeyRight).name.c_str(), "");
  EXPECT_EQ(btn->key_link(kFEKeyDown).set, 0);
  EXPECT_EQ(btn->button_type(), 2);
  EXPECT_EQ(btn->key_block(), 1);
  EXPECT_EQ(btn->key_column(), 3);
  EXPECT_EQ(btn->key_row(), 4);
  EXPECT_EQ(btn->system_key(), 27);

  const qnFEScriptObjButton* other = qn::fe::AsButton(Find("other"));
  ASSERT_NE(other, nullptr);
  // No line sets this button up, so it shows the defaults: no grid cell, no system key, enabled.
  EXPECT_EQ(other->key_block(), -1);
  EXPECT_EQ(other->system_key(), -1);
  EXPECT_EQ(other->enabled(), 1);
}

TEST(FeButtonLinks, KeyLinksAndTheAttachedObject) {
  qnFEScriptObjButton button(nullptr);
  button.SetKeyLink(kFEKeyLeft, "left", 3);
  EXPECT_EQ(button.key_link(kFEKeyLeft).set, 1);
  EXPECT_EQ(button.key_link(kFEKeyLeft).index, 3);
  // An empty name clears the link.
  button.SetKeyLink(kFEKeyLeft, "", 0);
  EXPECT_EQ(button.key_link(kFEKeyLeft).set, 0);
  // Directions 4 and -1 lie outside the table of links. Setting them is ignored, and reading 4
  // gives an unset link.
  button.SetKeyLink(4, "nowhere", 0);
  button.SetKeyLink(-1, "nowhere", 0);
  EXPECT_EQ(button.key_link(4).set, 0);

  const char* name = "untouched";
  int32_t index = -7;
  // With nothing attached the call returns 0 and leaves both outputs as they were.
  EXPECT_EQ(button.GetAttachedObject(&name, &index), 0);
  EXPECT_STREQ(name, "untouched");
  button.AttachObject("bar", 2);
  EXPECT_EQ(button.GetAttachedObject(&name, &index), 1);
  EXPECT_STREQ(name, "bar");
  EXPECT_EQ(index, 2);
  button.DetachObject();
  // Null outputs are accepted when nothing is attached.
  EXPECT_EQ(button.GetAttachedObject(nullptr, nullptr), 0);
}

TEST(FeButtonLinks, NextKeyBlockFollowsOnlyLinksInsideTheTable) {
  // The last four numbers of a row are the links up, down, left and right, each an index into this
  // table or -1 for none.
  const std::vector<qnFEKeyBlock> blocks = {
      {2, 2, -1, 1, 5, 1},  // up none, down 1, left 5 (no such grid), right 1
      {1, 1, 0, -1, -1, -1},
  };
  struct Case {
    int32_t block, direction, next;
  };
  // Left from block 0 leads to 5, beyond the two rows, so the answer is -1. An unknown direction,
  // or a starting block of 2 or -1, also gives -1.
  const Case cases[] = {{0, kFEKeyDown, 1}, {0, kFEKeyUp, -1}, {0, kFEKeyLeft, -1}, {0, kFEKeyRight, 1},
                        {1, kFEKeyUp, 0},   {1, 4, -1},        {2, kFEKeyUp, -1},   {-1, kFEKeyUp, -1}};
  for (const Case& c : cases)
    EXPECT_EQ(qnFEScriptObjButton::NextKeyBlock(blocks, c.block, c.direction), c.next) << c.block << " " << c.direction;
}

}  // namespace
