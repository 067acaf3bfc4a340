// Named motions started by script lines: the numbers each channel gives the
// motion, and the main run waiting on the motions it started.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "authoring/qns_assembler.h"
#include "script/expr_engine.h"
#include "script/natives_resource_path.h"
#include "script/script_holder.h"
#include "script/script_object_set.h"
#include "tests/uiscript/fe_source_fixture.h"
#include "uiscript/fe_script_context.h"

namespace {

using qvrtest::FeErrors;
using qvrtest::FeFiles;

bool ReadSubcommandMotion(const char* name, std::vector<uint8_t>* out) {
  if (std::string(name) != "mot/params.mot") return false;
  qvrauthor::QnsBuilder builder;
  // Position x = parameter 0 (its raw word).
  if (!builder.Assemble("set H24 H152")) return false;
  *out = builder.File();
  return true;
}

int32_t ResolveSubcommandMotions(const char* name, const char* category, char* destination, size_t capacity) {
  const std::string path = std::string(category) + "/" + name + "." + category;
  if (path.size() >= capacity) return 0;
  std::memcpy(destination, path.c_str(), path.size() + 1);
  return 1;
}

// An object whose channels start from given values.
class Moving : public qnFEScriptObjBase {
 public:
  explicit Moving(qnFEChannelState state) : qnFEScriptObjBase(nullptr), state_(state) {}
  qnFEChannelState ChannelState() const override { return state_; }

 private:
  qnFEChannelState state_;
};

class FeSubcommandRun : public ::testing::Test {
 protected:
  void SetUp() override {
    qn::SetScriptResourceResolver(ResolveSubcommandMotions);
    qn::SetScriptFileReader(ReadSubcommandMotion);
    context_.SetReadCallback(FeFiles::Read, &files_);
    context_.SetErrorCallback(FeErrors::Capture, &errors_);
  }
  void TearDown() override {
    context_.objects().Destroy();
    qn::SetScriptFileReader(nullptr);
    qn::SetScriptResourceResolver(nullptr);
  }
  void Load(const std::vector<std::string>& lines) {
    files_.Add("m.fes", lines);
    ASSERT_EQ(context_.ParseFile("m.fes"), 1);
    ASSERT_TRUE(errors_.lines.empty()) << errors_.lines[0];
  }
  float PositionX(const char* name, int32_t index) {
    return context_.objects().Find(name, index)->motions().working_state().position[0];
  }

  FeFiles files_;
  FeErrors errors_;
  qnExprContext expr_{64};
  qnFEScriptContext context_{&expr_};
};

struct ValuesCase {
  const char* line;
  std::vector<float> values;
};

TEST_F(FeSubcommandRun, EachChannelTurnsItsWordOrDefaultIntoTheMotionsNumber) {
  Load({"#SUBCOMMAND", "oneshot m params RX[90] SX[50%] PX[@+5] p px[12] : [0] [1] [2] [3] [4] cxr CA 7 cxb cxa"});
  const qnFESubcommand* record = context_.FindSubcommand("m");
  ASSERT_NE(record, nullptr);
  qnFEChannelState state;
  state.position[0] = 10.0f;
  state.scale[0] = 2.0f;
  state.colour = 0x80402010;
  Moving object(state);
  const float kDegree = 3.1415927410125732f / 180.0f;
  const ValuesCase cases[] = {
      // Defaults: degrees become radians, a percentage of S is of 1.0, "@"
      // is the present value, a slot without a default gives -1, a
      // lower-case channel passes the change from the present value.
      {"obj m", {90 * kDegree, 0.5f, 15.0f, -1.0f, 2.0f, 64.0f, 128.0f, 7.0f, 16.0f, 128.0f}},
      {"obj m 180 200% 3 4 (@*2)", {180 * kDegree, 2.0f, 3.0f, 4.0f, 10.0f, 64.0f, 128.0f, 7.0f, 16.0f, 128.0f}},
      // Words run out part way: the rest take their defaults.
      {"obj m -45 10", {-45 * kDegree, 10.0f, 15.0f, -1.0f, 2.0f, 64.0f, 128.0f, 7.0f, 16.0f, 128.0f}},
  };
  for (const ValuesCase& c : cases) {
    float values[qn::kFEMaxSubcommandSlots] = {};
    context_.ComputeSubcommandValues(*record, c.line, object, values);
    ASSERT_EQ(static_cast<size_t>(record->value_count), c.values.size());
    for (size_t j = 0; j < c.values.size(); ++j) EXPECT_FLOAT_EQ(values[j], c.values[j]) << c.line << " value " << j;
  }
}

TEST_F(FeSubcommandRun, AMotionLineMovesEveryElementAndTheRunWaitsForIt) {
  Load({"#DEFINE", "image pic[2]", "#SUBCOMMAND", "continue go params PX[0] : [0]",  //
        "#START", "pic go ($1+3)", "wait pic", "$2 = 1", "wait 1000",                //
        "#pic.PUSH_L", "@ go 9", "wait pic[1]", "#pic.PUSH_R", "pic[@] go 100"});
  context_.FrameEvent(1);
  EXPECT_EQ(PositionX("pic", 0), 3.0f);
  EXPECT_EQ(PositionX("pic", 1), 3.0f);
  EXPECT_EQ(context_.run().wait_state, -4);
  context_.FrameEvent(2);
  EXPECT_EQ(expr_.GetVariable(2), 0);  // still moving

  // "@" as word 0 and as an index is the element whose event runs.
  context_.RunObjectEvent("pic", 1, 2);
  context_.objects().root()->AdvanceMotion(3);
  EXPECT_EQ(PositionX("pic", 0), 3.0f);
  EXPECT_EQ(PositionX("pic", 1), 9.0f);
  context_.RunObjectEvent("pic", 0, 3);
  context_.objects().root()->AdvanceMotion(3);
  EXPECT_EQ(PositionX("pic", 0), 100.0f);
  EXPECT_EQ(PositionX("pic", 1), 9.0f);

  // The click ends the wait on the object.
  context_.FrameEvent(3);
  EXPECT_EQ(expr_.GetVariable(2), 1);
}

}  // namespace
