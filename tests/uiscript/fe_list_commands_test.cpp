// loadlist and loadlist2: an image takes a picture named in the script's
// gallery register, by entry number (also through a "$" expression) or by
// name in a group, and loadlist2 only among the pictures already seen.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "script/seen_image_table.h"
#include "tests/support/seen_table_writer.h"
#include "tests/uiscript/fe_object_commands_fixture.h"
#include "uiscript/fe_image_objects.h"

namespace {

class FeListCommands : public qvrtest::FeObjectCommands {
 protected:
  void SetUp() override {
    FeObjectCommands::SetUp();
    Load({"#DEFINE", "IMAGE pic", "IMAGE pics[2]", "CIMAGE rect"});
  }
  qnSeenImageTable* MakeRegister() {
    auto table = std::make_unique<qnSeenImageTable>();
    const std::string blob = qvrtest::SeenBlob({
        {1, {{"alpha", {"ev01", "ev02"}}, {"beta", {"ev03"}}}},
        {2, {{"gamma", {"ev04"}}}},
    });
    table->SetTable(blob.data(), blob.size());
    qnSeenImageTable* raw = table.get();
    context_.system().cg_register = std::move(table);
    return raw;
  }
  qnFEScriptObjImage* Pic() { return qn::fe::AsImage(Find("pic")); }
};

TEST_F(FeListCommands, NothingWithoutARegister) {
  Pic()->SetFileName("old");
  Run("pic loadlist 0 0 0 0");
  EXPECT_STREQ(Pic()->file_name(), "old");
}

struct GalleryListCase {
  const char* line;
  const char* file;  // the file afterwards
  int32_t cell;
};

TEST_F(FeListCommands, LoadlistByNumberExpressionOrName) {
  qnSeenImageTable* table = MakeRegister();
  table->MarkSeen("ev02", {});
  SetVar(5, 0);
  const GalleryListCase cases[] = {
      {"pic loadlist 0 1 0 0", "ev03", 0},
      // A "$" word is an expression giving the entry number.
      {"pic loadlist 0 $5 1 3", "ev02", 3},
      // A name is looked up in the group argument 4 gives, which is also the cell.
      {"pic loadlist 0 gamma 0 2", "ev04", 2},
      {"pic loadlist 0 gamma 0 1", "ev04", 2},  // not in group 1: unchanged
      {"pic loadlist 0 9 0 7", "ev04", 2},      // no entry 9
      {"pic loadlist 0 alpha 2 1", "ev04", 2},  // no value 2
      {"pic loadlist 0 alpha -1 1", "ev04", 2},
      // loadlist2: only seen values count.
      {"pic loadlist2 0 0 0 4", "ev02", 4},
      {"pic loadlist2 0 beta 0 1", "ev02", 4},
      {"pic loadlist2 0 alpha 0 1", "ev02", 1},
      {"pic loadlist2 0 alpha 1 1", "ev02", 1},
      // one picture type element only.
      {"pics loadlist 0 1 0 6", "ev02", 1},
      {"rect loadlist 0 1 0 6", "ev02", 1},
  };
  for (const GalleryListCase& c : cases) {
    Run(c.line);
    EXPECT_STREQ(Pic()->file_name(), c.file) << c.line;
    EXPECT_EQ(Pic()->cell(), c.cell) << c.line;
  }
  for (int32_t e = 0; e < 2; ++e) EXPECT_STREQ(qn::fe::AsImage(Find("pics", e))->file_name(), "") << e;
}

}  // namespace
