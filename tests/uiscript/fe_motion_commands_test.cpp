// The motion commands: what each one sets at once, and the motion it adds
// (script, parameters and group) as the object's motion set recorded it;
// then a tiny motion script run through the set, and stop's finish step.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "script/script_object_set.h"
#include "tests/uiscript/fe_object_commands_fixture.h"
#include "uiscript/fe_control_objects.h"
#include "uiscript/fe_image_objects.h"
#include "uiscript/fe_object_types.h"
#include "uiscript/fe_plane_objects.h"
#include "uiscript/fe_sound_objects.h"

namespace {

// One motion of a set, as its saved form holds the arguments it was added
// with: the script's file-name part, the group and the parameters.
struct AddedMotion {
  std::string script;
  int32_t group = 0;
  std::vector<float> params;
};

// The motions of the set, first to last; the parameters after the last
// non-zero one are left out.
std::vector<AddedMotion> AddedMotions(const qnScriptObjectSet& set) {
  std::vector<uint8_t> form(static_cast<size_t>(set.Serialize(nullptr, 0)));
  set.Serialize(form.data(), 0);
  int32_t count = 0;
  std::memcpy(&count, &form[qn::kMotionSavedCount], 4);
  std::vector<AddedMotion> motions;
  size_t at = qn::kMotionSavedHeaderSize;
  for (int32_t i = 0; i < count; ++i) {
    AddedMotion motion;
    motion.script.assign(reinterpret_cast<const char*>(&form[at + qn::kMotionRecordName]));
    std::memcpy(&motion.group, &form[at + qn::kMotionRecordGroup], 4);
    std::vector<float> params(qn::kMotionParamCount);
    std::memcpy(params.data(), &form[at + qn::kMotionRecordParams], params.size() * 4);
    while (!params.empty() && params.back() == 0.0f) params.pop_back();
    motion.params = params;
    int32_t data_size = 0;
    std::memcpy(&data_size, &form[at + qn::kMotionRecordDataSize], 4);
    at += qn::kMotionRecordSize + static_cast<size_t>(data_size);
    motions.push_back(motion);
  }
  return motions;
}

constexpr float kMotionPi = 3.1415927f;

class FeMotionCommands : public qvrtest::FeObjectCommands {
 protected:
  void SetUp() override {
    FeObjectCommands::SetUp();
    // Every script the commands name exists; each one only ends.
    for (const char* script : {"pPos", "pColor", "motArc", "mcArc", "motPend", "mcPend"}) AddMotion(script, "end");
    Load({"#DEFINE", "IMAGE pic", "IMAGE pics[4]", "PLANE pln", "SCROLL scr", "SOUND snd", "SNDTABLE tbl", "VIEW view",
          "BGTABLE bgt"});
  }
  std::vector<AddedMotion> Added(const char* name, int32_t index = 0) {
    return AddedMotions(Find(name, index)->motions());
  }
  qnFEScriptObjCImage* CImage(const char* name) { return qn::fe::AsCImage(Find(name)); }
};

struct MotionCommandCase {
  const char* line;
  const char* object;
  std::vector<AddedMotion> added;  // empty: no motion
};

TEST_F(FeMotionCommands, EachCommandAddsItsScriptWithItsParametersAndGroup) {
  CImage("pic")->SetPosition(10.7f, 20.2f);
  auto* plane = qn::fe::AsCPlane(Find("pln"));
  plane->SetPosition({1.5f, 2.5f, 7.9f, 1.0f});
  plane->SetColour(0xff102030u);
  const MotionCommandCase cases[] = {
      // pos with x only keeps y, as a whole number.
      {"pic pos 5", "pic", {{"pPos", 0, {5, 20}}}},
      {"pln pos 1 2", "pln", {{"pPos", 0, {1, 2, 7}}}},
      {"scr pos 9", "scr", {}},
      {"snd pos 9", "snd", {}},
      {"view pos 9", "view", {}},
      // color: the four bytes of the colour, evaluated once.
      {"pic color 1074798640", "pic", {{"pColor", 0, {64, 16, 32, 48}}}},
      {"scr color 1074798640", "scr", {}},
      {"bgt color 1074798640", "bgt", {}},
      // blend: the alpha, and for a plane its colour's other bytes.
      {"pic blend", "pic", {{"pColor", 0, {255}}}},
      {"bgt blend 9", "bgt", {{"pColor", 0, {9}}}},
      {"pln blend 128", "pln", {{"pColor", 0, {128, 16, 32, 48}}}},
      {"snd blend 40", "snd", {{"pColor", 0, {40}}}},
      {"tbl blend 41", "tbl", {{"pColor", 0, {41}}}},
      {"scr blend 40", "scr", {}},
      // The built-in movements: degrees become radians, frames never go
      // below 0, continuing forms run in group 1.
      {"pic arc -5 90 180 3 4", "pic", {{"motArc", 0, {0, kMotionPi / 2, kMotionPi, 3, 4}}}},
      {"pic mcarc", "pic", {{"mcArc", 1, {30}}}},
      {"view arc 12", "view", {{"motArc", 0, {12}}}},
      {"pic pend 10 2 90", "pic", {{"motPend", 0, {10, 2, kMotionPi / 2}}}},
      {"pic pend", "pic", {{"motPend", 0, {30, 1}}}},
      {"pic mcpend -1 0 0 180", "pic", {{"mcPend", 1, {0, 0, 0, kMotionPi}}}},
  };
  for (const MotionCommandCase& c : cases) {
    Find(c.object)->ClearMotions();
    Run(c.line);
    const std::vector<AddedMotion> added = Added(c.object);
    ASSERT_EQ(added.size(), c.added.size()) << c.line;
    for (size_t i = 0; i < added.size(); ++i) {
      EXPECT_EQ(added[i].script, c.added[i].script + ".mot") << c.line;
      EXPECT_EQ(added[i].group, c.added[i].group) << c.line;
      ASSERT_EQ(added[i].params.size(), c.added[i].params.size()) << c.line;
      for (size_t k = 0; k < added[i].params.size(); ++k)
        EXPECT_FLOAT_EQ(added[i].params[k], c.added[i].params[k]) << c.line << " parameter " << k;
    }
  }
}

TEST_F(FeMotionCommands, ImmediateEffects) {
  CImage("pic")->SetPosition(10.7f, 20.2f);
  Run("pic pos 5");
  EXPECT_EQ(CImage("pic")->position_x(), 5.0f);
  EXPECT_EQ(CImage("pic")->position_y(), 20.0f);
  auto* plane = qn::fe::AsCPlane(Find("pln"));
  plane->SetPosition({1.5f, 2.5f, 7.9f, 0.0f});
  Run("pln pos 1");
  EXPECT_EQ(plane->position(), (qnFEVector4{1.0f, 2.0f, 7.0f, 1.0f}));
  Run("scr pos");
  EXPECT_EQ(qn::fe::AsScroll(Find("scr"))->value(), 0);
  EXPECT_EQ(qn::fe::AsScroll(Find("scr"))->value_changed(), 1);
  CImage("pic")->ClearRebuild();
  Run("pic color 1074798640");
  EXPECT_EQ(CImage("pic")->colour(), 0x40102030u);
  EXPECT_EQ(CImage("pic")->rebuild(), 1);
  plane->SetColour(0xff102030u);
  Run("pln blend 128");
  EXPECT_EQ(plane->colour(), 0x80102030u);
  Run("pic blend 77");
  EXPECT_EQ(CImage("pic")->blend(), 77);
  Run("snd blend 40");
  EXPECT_EQ(qn::fe::AsSound(Find("snd"))->level(), 40);
}

TEST_F(FeMotionCommands, PosSkipsAndArcStopsAtADeletedElement) {
  context_.RemoveObjects("pics", 1);
  Run("pics pos 3 4");
  Run("pics arc 5");
  const std::vector<size_t> motions{2, 0, 1, 1};  // pPos, then motArc on element 0 only
  for (int32_t e : {0, 2, 3}) EXPECT_EQ(Added("pics", e).size(), motions[static_cast<size_t>(e)]) << e;
  // blend is evaluated for each element, color once.
  SetVar(9, 0);
  Run("pics blend $9=$9+1");
  EXPECT_EQ(Var(9), 3);
  SetVar(9, 0);
  Run("pics color $9=$9+1");
  EXPECT_EQ(Var(9), 1);
}

// A motion script that takes pos's parameters: position x becomes its first
// parameter plus one, y its second. Run through the object's motions, then
// finished early by stop.
TEST_F(FeMotionCommands, ATinyMotionScriptCarriesThePosition) {
  AddMotion("pPos", "set H24 H152\nset H25 H153\naddset H24.f f:1.0");
  Run("pic pos 30 40");
  EXPECT_EQ(CImage("pic")->position_x(), 30.0f);
  Find("pic")->AdvanceMotion(1);
  EXPECT_EQ(CImage("pic")->position_x(), 31.0f);
  EXPECT_EQ(CImage("pic")->position_y(), 40.0f);

  Run("pics[0] pos 50 60");
  ASSERT_EQ(Added("pics").size(), 1u);
  Run("pics[0] stop");
  // The finish step ran the script once more and applied its state.
  EXPECT_EQ(qn::fe::AsCImage(Find("pics"))->position_x(), 51.0f);
  EXPECT_EQ(Added("pics").size(), 0u);
}

TEST_F(FeMotionCommands, StopEndsSoundsAndObjectsWithoutMotions) {
  auto* sound = qn::fe::AsSound(Find("snd"));
  sound->RequestPlay();
  Run("snd stop");
  EXPECT_FALSE(sound->playing());
  EXPECT_EQ(sound->stop_requested(), 1);
  auto* table = qn::fe::AsSound(Find("tbl"));
  table->RequestPlay();
  Run("tbl stop");
  EXPECT_FALSE(table->playing());
  // Nothing moves: stop leaves the object as it is.
  CImage("pic")->SetPosition(3.0f, 4.0f);
  Run("pic stop");
  EXPECT_EQ(CImage("pic")->position_x(), 3.0f);
  EXPECT_EQ(Find("pic")->IsMotionActive(), 0);
}

}  // namespace
