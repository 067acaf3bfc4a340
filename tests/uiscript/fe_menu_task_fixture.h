// A UI-script task over one script of the test's own, "menu.fes", with a
// 20 x 10 picture "pic.hg3" beside it for the script's objects.
#pragma once

#include <string>
#include <vector>

#include "tests/uiscript/fe_realiser_fixture.h"
#include "tests/uiscript/fe_script_task_fixture.h"

namespace qvrtest {

class FeMenuTaskTest : public FeScriptTaskTest {
 protected:
  void SetUp() override {
    FeScriptTaskTest::SetUp();
    dir_.WriteFile("game/pic.hg3", FePicture(20, 10, 0xFF102030u));
  }
  // Writes the script, opens it and lets `frames` frames run.
  void OpenMenu(const std::vector<std::string>& lines, int frames) {
    WriteScript("menu.fes", lines);
    id_ = Open("menu.fes");
    for (int i = 0; i < frames; ++i) Frame();
  }
  qnFEScriptContext* Context() const { return Task(id_)->context(); }

  int32_t id_ = 0;
};

}  // namespace qvrtest
