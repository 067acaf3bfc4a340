// The gallery register commands on generated files: a save whose chunk
// holds the seen pictures and a gallery table in the game folder.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/save_container.h"
#include "script/seen_image_table.h"
#include "tests/support/seen_table_writer.h"
#include "tests/uiscript/fe_system_fixture.h"

namespace {

constexpr uint32_t kSeenTag = 77;

class FeSystemGallery : public qvrtest::FeSystemScript {
 protected:
  void SetUp() override {
    FeSystemScript::SetUp();
    // Group 7: "Scene1" with three pictures, "scene2" with one; group 8:
    // "Other" with one.
    dir_.WriteFile("game/gallery.tbl", qvrtest::SeenBlob({
                                           {7, {{"Scene1", {"ev10,a,1", "ev11", "ev12,b"}}, {"scene2", {"ev20"}}}},
                                           {8, {{"Other", {"ev30"}}}},
                                       }));
    WriteSeenSave(save_, "cg.dat", {"ev10,a,1", "ev12,b"});
  }

  // A save holding, under kSeenTag, the seen tree of the pictures.
  static void WriteSeenSave(const std::string& folder, const char* name, const std::vector<std::string>& seen) {
    qnSeenImageTable table;
    for (const std::string& spec : seen) {
      std::string key;
      std::vector<int32_t> codes;
      ASSERT_TRUE(qn::SplitImageVariantSpec(spec, &key, &codes));
      table.MarkSeen(key, codes);
    }
    const std::vector<uint8_t> form = table.SerializeSeen();
    qnSaveContainer save;
    ASSERT_EQ(save.AppendChunk(kSeenTag + 1, "x", 1), 1);  // another chunk first
    ASSERT_EQ(save.AppendChunk(kSeenTag, form.data(), static_cast<uint32_t>(form.size())), 1);
    ASSERT_EQ(save.WriteFile(folder.c_str(), name), 1);
  }

  // Runs the query lines, each storing into its own variable first set to
  // 99: the values stored, in order.
  std::vector<int32_t> Query(const std::vector<std::string>& lines, const std::vector<int32_t>& variables) {
    for (const int32_t v : variables) SetVar(v, 99);
    for (const std::string& line : lines) EXPECT_EQ(Run(line), 0) << line;
    std::vector<int32_t> out;
    for (const int32_t v : variables) out.push_back(Var(v));
    return out;
  }
};

TEST_F(FeSystemGallery, TheRegisterAnswersFromTheSaveAndTheTable) {
  ASSERT_EQ(Run("cgreg_init cg.dat 77 gallery.tbl"), 0);
  ASSERT_NE(context_.system().cg_register, nullptr);
  SetVar(20, 1);
  const std::vector<std::string> lines = {
      "cgreg 1 ev10,a,1",        // seen
      "cgreg 2 ev11",            // not seen
      "cgreg_t 3 Scene1 7",      // any of its pictures seen
      "cgreg_t 4 scene2 7",      // none seen
      "cgregnum Scene1 5 7",     // two of three
      "cgregmax Scene1 6 7",     // three pictures
      "cgregmax nothing 7 7",    // no such entry
      "cgregtbl Other 8",        // the third entry of the table
      "cgregtbl nothing 9 (5)",  // no such name
      "cgregnum 0 10",           // entry 0 by number: Scene1
      "cgregmax $20 11",         // entry 1 by number through a variable: scene2
      "cgregmax Scene1 12 8",    // not in group 8
      "cgreg_t 13 Scene1",       // group 0 when absent
  };
  EXPECT_EQ(Query(lines, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13}),
            (std::vector<int32_t>{1, 0, 1, 0, 2, 3, 0, 2, -1, 2, 1, 0, 0}));
}

TEST_F(FeSystemGallery, WithoutARegisterEveryQueryGivesZero) {
  const std::vector<std::string> queries = {"cgreg 1 ev10,a,1", "cgreg_t 2 Scene1 7", "cgregnum Scene1 3 7",
                                            "cgregmax Scene1 4 7", "cgregtbl Scene1 5"};
  EXPECT_EQ(Query(queries, {1, 2, 3, 4, 5}), (std::vector<int32_t>(5, 0)));
  // Fewer than three words delete the register a full line made.
  ASSERT_EQ(Run("cgreg_init cg.dat 77 gallery.tbl"), 0);
  ASSERT_EQ(Run("cgreg_init cg.dat 77"), 0);
  EXPECT_EQ(context_.system().cg_register, nullptr);
  EXPECT_EQ(Query(queries, {1, 2, 3, 4, 5}), (std::vector<int32_t>(5, 0)));
}

TEST_F(FeSystemGallery, AMissingSaveOrChunkLeavesNothingSeenAndAMissingTableLeavesNoEntries) {
  struct Case {
    const char* init;
    std::vector<int32_t> expected;  // cgreg, cgregnum, cgregmax, cgregtbl (0: no table)
  };
  const Case cases[] = {
      {"cgreg_init none.dat 77 gallery.tbl", {0, 0, 3, 2}},
      {"cgreg_init cg.dat 76 gallery.tbl", {0, 0, 3, 2}},
      {"cgreg_init cg.dat 77 none.tbl", {1, 0, 0, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.init);
    ASSERT_EQ(Run(c.init), 0);
    EXPECT_EQ(
        Query({"cgreg 1 ev10,a,1", "cgregnum Scene1 2 7", "cgregmax Scene1 3 7", "cgregtbl Other 4"}, {1, 2, 3, 4}),
        c.expected);
  }
}

TEST_F(FeSystemGallery, NamesFromTheScriptStayInsideTheSaveAndGameFolders) {
  // Real files one folder above each base: a name climbing out, or a rooted
  // one, must not reach them.
  WriteSeenSave(dir_.path(), "outside.dat", {"ev10,a,1"});
  dir_.WriteFile("outside.tbl", qvrtest::SeenBlob({{7, {{"first", {"ev1"}}, {"Scene1", {"ev10,a,1"}}}}}));
  const std::string rooted_save = dir_.Join("outside.dat");
  const std::string rooted_table = dir_.Join("outside.tbl");
  const std::string lines[] = {
      "cgreg_init ../../outside.dat 77 ../outside.tbl",
      "cgreg_init " + rooted_save + " 77 " + rooted_table,
  };
  for (const std::string& line : lines) {
    SCOPED_TRACE(line);
    ASSERT_EQ(Run(line), 0);
    EXPECT_EQ(Query({"cgreg 1 ev10,a,1", "cgregtbl Scene1 2"}, {1, 2}), (std::vector<int32_t>{0, 0}));
  }
}

}  // namespace
