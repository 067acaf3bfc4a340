// A UI script loaded from lines, with its objects, for the tests of the
// object classes: motion scripts assembled from text under "mot/<name>.mot",
// and resource names resolved as "<category>/<name>.<category>".
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "authoring/qns_assembler.h"
#include "script/expr_engine.h"
#include "script/natives_resource_path.h"
#include "script/script_holder.h"
#include "tests/uiscript/fe_source_fixture.h"
#include "uiscript/fe_script_context.h"

namespace qvrtest {

// Gives a test a script context whose files, motions and resource names come from memory. SetUp
// installs the hooks, a test adds motions and calls Load, and Find then reaches the objects. The
// hooks are plain functions without a test pointer, so the motions they serve live in a static map
// that SetUp must empty between tests.
class FeObjectScript : public ::testing::Test {
 protected:
  void SetUp() override {
    Motions().clear();
    qn::SetScriptResourceResolver(Resolve);
    qn::SetScriptFileReader(ReadMotion);
    context_.SetReadCallback(FeFiles::Read, &files_);
    context_.SetErrorCallback(FeErrors::Capture, &errors_);
    context_.SetScriptName("t.fes");
  }
  void TearDown() override {
    // Objects go while the reader and resolver are still installed; the members themselves outlive
    // TearDown.
    context_.objects().Destroy();
    qn::SetScriptFileReader(nullptr);
    qn::SetScriptResourceResolver(nullptr);
  }

  void Load(const std::vector<std::string>& lines) {
    files_.Add("t.fes", lines);
    // A failed assertion here leaves only Load, and the calling test runs on.
    ASSERT_EQ(context_.ParseFile("t.fes"), 1);
  }
  qnFEScriptObjBase* Find(const char* name, int32_t index = 0) { return context_.objects().Find(name, index); }
  // A motion script "mot/<name>.mot" from assembler text.
  static void AddMotion(const std::string& name, const char* source) {
    qvrauthor::QnsBuilder builder;
    std::string error;
    ASSERT_TRUE(builder.Assemble(source, &error)) << error;
    Motions()["mot/" + name + ".mot"] = builder.File();
  }

  static std::map<std::string, std::vector<uint8_t>>& Motions() {
    static std::map<std::string, std::vector<uint8_t>> motions;
    return motions;
  }
  static bool ReadMotion(const char* name, std::vector<uint8_t>* out) {
    const auto it = Motions().find(name);
    if (it == Motions().end()) return false;
    *out = it->second;
    return true;
  }
  static int32_t Resolve(const char* name, const char* category, char* destination, size_t capacity) {
    const std::string path = std::string(category) + "/" + name + "." + category;
    // "mot/slide.mot" has 13 characters and needs a capacity of 14 for its terminator; a shorter
    // buffer is left untouched.
    if (path.size() >= capacity) return 0;
    std::memcpy(destination, path.c_str(), path.size() + 1);
    return 1;
  }

  FeFiles files_;
  FeErrors errors_;
  qnExprContext expr_{64};
  // Declared last because it holds pointers to the members above, so it is destroyed before them.
  qnFEScriptContext context_{&expr_};
};

}  // namespace qvrtest
