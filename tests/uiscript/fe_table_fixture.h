// A UI script whose table objects read table files of a game folder made
// here: a name grid, a marked CSV gallery, a character table, a data tree
// and a tone table, each named by its path in the game folder.
#pragma once

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "core/file_manager.h"
#include "script/expr_engine.h"
#include "script/natives_resource_path.h"
#include "tests/support/data_tree_writer.h"
#include "tests/support/table_file_resolver.h"
#include "tests/support/temp_dir.h"
#include "tests/support/working_folder.h"
#include "tests/uiscript/fe_source_fixture.h"
#include "uiscript/fe_script_context.h"
#include "uiscript/fe_table_objects.h"

namespace qvrtest {

inline std::string TableGrid(const std::vector<std::array<std::string, 4>>& rows) {
  std::string bytes(4 + 128 * rows.size(), '\0');
  const auto count = static_cast<int32_t>(rows.size());
  std::memcpy(bytes.data(), &count, 4);
  for (size_t r = 0; r < rows.size(); ++r)
    for (size_t c = 0; c < 4; ++c) std::memcpy(&bytes[4 + 128 * r + 32 * c], rows[r][c].data(), rows[r][c].size());
  return bytes;
}

// Character 0 "girl" with variant 0 (two sets A, one set B) and variant 1.
inline std::string TableCharacters() {
  std::string bytes(qnCharTable::kFileBytes, '\0');
  auto record = [&](int index, int32_t sets_a, int32_t sets_b) {
    char* at = &bytes[static_cast<size_t>(index) * qnCharTable::kRecordBytes];
    const int32_t in_use = 1;
    std::memcpy(at, &in_use, 4);
    std::memcpy(at + 4, "girl", 4);
    std::memcpy(at + 20, &sets_a, 4);
    std::memcpy(at + 280, &sets_b, 4);
    std::memcpy(at + 24, "ab", 2);
    std::memcpy(at + 24 + 16, "c", 1);
  };
  record(0, 2, 1);
  record(1, 1, 0);
  return bytes;
}

class FeTableScript : public ::testing::Test {
 protected:
  void SetUp() override {
    game_ = dir_.Join("game");
    game_folder_.Enter(game_);
    // Names of every category stand as they are: a test names its files by
    // their path in the game folder.
    qn::SetScriptResourceResolver(qvrtest::ResolveTableFilesForTests);
    context_.SetReadCallback(FeFiles::Read, &files_);
    context_.SetErrorCallback(FeErrors::Capture, &errors_);
    const std::string mark = qnMarkedCsvTable::kMark;
    dir_.WriteFile("game/fes/bg.tbl", TableGrid({{"ev01", "", "ev03", ""}, {"ev11", "ev12", "", ""}}));
    dir_.WriteFile("game/gallery.csv", mark + ",k0,zero\n" + mark + ",k1,one,uno\n" + mark + ",k2,two\n");
    dir_.WriteFile("game/fes/chara.tbl", TableCharacters());
    dir_.WriteFile("game/tree.dat", qvrtest::SerializeTree({{qvrtest::TreeInt(1), {}}, {qvrtest::TreeInt(2), {}}}));
    dir_.WriteFile("game/tones.txt", "#night(50,60,70)\none\n");
    dir_.WriteFile("outside.csv", mark + ",k,escaped\n");
  }
  void TearDown() override {
    context_.objects().Destroy();
    qn::SetScriptResourceResolver(nullptr);
    game_folder_.Leave();
  }
  void Load(const std::vector<std::string>& lines) {
    files_.Add("t.fes", lines);
    ASSERT_EQ(context_.ParseFile("t.fes"), 1);
  }
  qnFEScriptObjTableBase* Table(const char* name) { return qn::fe::AsTable(context_.objects().Find(name, 0)); }

  qvrtest::TempDir dir_;
  std::string game_;
  qnFileManager manager_;
  FeFiles files_;
  FeErrors errors_;
  qnExprContext expr_{64};
  qnFEScriptContext context_{&expr_};

 private:
  WorkingFolder game_folder_;
};

}  // namespace qvrtest
