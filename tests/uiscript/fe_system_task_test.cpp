// System commands run by the UI-script task: saves go to the root's save
// folder as it was when the task was made, and the string commands write
// the parent script's string variables.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "core/save_container.h"
#include "script/string_variables.h"
#include "task/task_numbers.h"
#include "tests/support/save_folder_base.h"
#include "tests/uiscript/fe_script_task_fixture.h"

namespace {

class FeSystemTask : public qvrtest::FeScriptTaskTest {
 protected:
  void SetSaveFolder(const std::string& folder) {
    intptr_t out = 0;
    tree_->SendFrom(0, tree_->root()->id(), kTaskMsgSetSaveFolder, 0, TaskParam(folder.c_str()), 0, &out);
  }
};

TEST_F(FeSystemTask, SavesLiveInTheRootsSaveFolderAndStringsReachTheParentScript) {
  const qvrtest::SaveFolderBaseFor base(dir_.path());
  const std::string save = dir_.Join("save");
  std::filesystem::create_directories(save);
  qnSaveContainer old_save(7);
  ASSERT_EQ(old_save.AppendChunk(1, "x", 1), 1);
  ASSERT_EQ(old_save.WriteFile(save.c_str(), "save0003.dat"), 1);
  // A second copy in the game folder, where a task without the root's
  // folder would look.
  ASSERT_EQ(old_save.WriteFile(game_.c_str(), "save0004.dat"), 1);
  SetSaveFolder(save);
  qnStrVarTable strings;
  world_.strings = &strings;
  WriteScript("menu.fes", {"#START", "saveexist 3 1 7", "saveexist 4 2", "strvar 2 found%d%d $1 $2", "setstbl 9 kept",
                           "getstbl 0 9", "wait 1000"});
  const int32_t id = Open("menu.fes");
  // The folder the task was made with holds, whatever the root says later.
  SetSaveFolder(dir_.Join("elsewhere"));
  Frame();
  std::string text;
  ASSERT_NE(strings.Get(2, &text), nullptr);
  EXPECT_EQ(text, "found10");
  ASSERT_NE(strings.Get(9, &text), nullptr);
  EXPECT_EQ(text, "kept");
  EXPECT_EQ(Task(id)->context()->system().str_vars, &strings);
}

}  // namespace
