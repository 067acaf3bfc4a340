// A UI script with objects on which object command lines are run one by one,
// as the main run would run them, with the script's integer variables to
// read results from.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "tests/uiscript/fe_objects_fixture.h"

namespace qvrtest {

class FeObjectCommands : public FeObjectScript {
 protected:
  // Runs one line; its result.
  int32_t Run(const std::string& line) {
    int32_t jumped = 0;
    char block[64] = "START";
    int32_t index = 0;
    return context_.ExecuteLine(&jumped, block, &index, line.c_str());
  }
  int32_t Var(int32_t n) const { return expr_.GetVariable(n); }
  void SetVar(int32_t n, int32_t value) { expr_.SetVariable(n, value); }
};

}  // namespace qvrtest
