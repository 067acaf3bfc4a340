// The fixed tables of UI-script objects: types, #OBJECT parameters and
// motion channels, with the lookups and value rules built on them.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>

#include "script/expr_engine.h"
#include "uiscript/fe_motion_channels.h"
#include "uiscript/fe_object_params.h"
#include "uiscript/fe_object_types.h"

namespace {

// Compares the static tables with literal rows and runs the lookups over words and ids that do and
// do not exist. Ids double as row indexes in the type and channel tables, so moving a row there
// breaks the code that indexes by id. Parameter ids are spaced instead, to leave room for
// suffixes. The channel tests go from names to ids, then to present values and passed values, and
// end with ComputeChannelValue, which turns an argument text into the number a motion receives.
TEST(FeObjectTypes, TableRowsAndLookupIgnoringCase) {
  const char* names[] = {"BASE",   "CIMAGE",  "IMAGE",    "CPLANE",   "PLANE",   "VIEW",      "BUTTON",
                         "DRAW",   "WIPE",    "SOUND",    "SNDTABLE", "PANEL",   "SAVEPANEL", "SCROLL",
                         "SLIDER", "BGTABLE", "BGTABLE2", "CHTABLE",  "CHTABLE2"};
  for (int32_t id = 0; id < kFEObjTypeEnd; ++id) {
    EXPECT_EQ(qnFEObjectTypeTable[id].id, id);
    EXPECT_STREQ(qnFEObjectTypeTable[id].name, names[id]);
  }
  EXPECT_EQ(qnFEObjectTypeTable[kFEObjTypeEnd].id, 19);
  EXPECT_STREQ(qnFEObjectTypeTable[kFEObjTypeEnd].name, "");

  struct Case {
    const char* word;
    int32_t type;
  };
  const Case cases[] = {{"image", kFEObjImage},
                        {"ChTable2", kFEObjChTable2},
                        {"button", kFEObjButton},
                        {"IMAGES", -1},
                        {"", -1},
                        {"IMAG", -1}};
  // The whole word has to match: neither a longer word nor a shorter one finds IMAGE. The empty
  // word gives -1 although the end row has an empty name, so the search must stop before that row.
  for (const Case& c : cases) EXPECT_EQ(qn::fe::FindObjectType(c.word), c.type) << c.word;
}

TEST(FeObjectTypes, Families) {
  // The numbers are rows of the type table, for example 6 for BUTTON and 11 for PANEL. Types such
  // as BASE, VIEW and SCROLL belong to none of the three families.
  const int32_t image[] = {1, 2, 6, 11, 12, 15, 16, 17, 18};
  const int32_t plane[] = {3, 4};
  const int32_t sound[] = {9, 10};
  // Runs one step past both ends, so -1 from a failed lookup and the end row are shown to be in no
  // family.
  for (int32_t type = -1; type <= kFEObjTypeEnd; ++type) {
    const bool in_image = std::find(std::begin(image), std::end(image), type) != std::end(image);
    const bool in_plane = std::find(std::begin(plane), std::end(plane), type) != std::end(plane);
    const bool in_sound = std::find(std::begin(sound), std::end(sound), type) != std::end(sound);
    EXPECT_EQ(qn::fe::IsImageFamily(type), in_image) << type;
    EXPECT_EQ(qn::fe::IsPlaneFamily(type), in_plane) << type;
    EXPECT_EQ(qn::fe::IsSoundFamily(type), in_sound) << type;
  }
}

// A suffix is an offset added to the parameter's id: a number counts as itself, and N, D, F and P
// count as 0, 1, 2 and 3. ID is 2, so ID.P and ID.3 are both 5 and ID.31 is 33, the last free id
// before POS at 34. ID.32 would land on POS and is refused. Text after the digits is ignored, and
// an unknown letter counts as 0. Parameter names are matched with their case.
TEST(FeObjectParams, LookupWithSuffixes) {
  struct Case {
    const char* text;
    int32_t id;
  };
  const Case cases[] = {
      {"FILE", 0},
      {"IDN", 1},
      {"ID", 2},
      {"ID.N", 2},
      {"ID.D", 3},
      {"ID.F", 4},
      {"ID.P", 5},
      {"ID.3", 5},
      {"ID.31", 33},
      {"ID.7x", 9},
      {"ID.x", 2},
      {"POS", 34},
      {"POS.x", 34},
      {"POS.N", 34},
      {"POS.0", 34},
      {"PL", 35},
      {"BLEND", 36},
      {"PARENT", 37},
      {"BASE", 38},
      {"SIZE", 39},
      {"VRAM", 40},
      {"PRI", 41},
      {"PRI_P", 42},
      {"DISP", 43},
      {"ENABLE", 44},
      {"DEFAULT", 45},
      {"COLOR", 46},
      {"STYPE", 47},
      {"CHANNEL", 48},
      {"KEY_U", 49},
      {"KEY_D", 50},
      {"KEY_L", 51},
      {"KEY_R", 52},
      {"POS2", 53},
      {"SIZE2", 54},
      {"TYPE", 55},
      {"KEYBLOCK", 56},
      {"TABLE", 57},
      {"GROUP", 58},
      {"SYSKEY", 59},
      {"pos", -1},
      {"IMAGE", -1},
      {"", -1},
      // A suffix that would reach another parameter names none: ID.40 is
      // not DISP, POS.5 is not SIZE, POS.D is not PL.
      {"ID.32", -1},
      {"ID.40", -1},
      {"POS.5", -1},
      {"POS.D", -1},
      {"SYSKEY.1", -1},
      {"ID.99999999999999999999", -1},
  };
  for (const Case& c : cases) EXPECT_EQ(qn::fe::LookupObjectParameter(c.text), c.id) << c.text;
  int rows = 0;
  while (qnFEParamTable[rows].id != kFEParamEnd) ++rows;
  // There are fewer rows than ids: 0, 1 and 2, then 34 to 59, make 3 + 26 = 29. Ids 3 to 33 are
  // reached only by a suffix on ID.
  EXPECT_EQ(rows, 29);
  EXPECT_STREQ(qnFEParamTable[rows].name, "");
}

TEST(FeMotionChannels, NamesGroupsAxesAndCase) {
  struct Case {
    const char* name;
    int32_t id;
    qnFEChannelGroup group;
    int32_t axis;
    bool relative;
  };
  using G = qnFEChannelGroup;
  const Case cases[] = {
      {"p", 0, G::kParam, 0, false},   {"BX", 1, G::kBase, 0, false},      {"bx", 2, G::kBase, 0, true},
      {"BZ", 5, G::kBase, 2, false},   {"PX", 7, G::kPosition, 0, false},  {"pz", 12, G::kPosition, 2, true},
      {"VY", 15, G::kView, 1, false},  {"RX", 19, G::kRotation, 0, false}, {"rz", 24, G::kRotation, 2, true},
      {"SX", 25, G::kScale, 0, false}, {"sz", 30, G::kScale, 2, true},     {"CR", 31, G::kColour, 0, false},
      {"cg", 34, G::kColour, 1, true}, {"CB", 35, G::kColour, 2, false},   {"CA", 37, G::kColour, 3, false},
      {"ca", 38, G::kColour, 3, true}, {"CX", 39, G::kNone, 0, false},     {"cx", 40, G::kNone, 0, true},
  };
  for (const Case& c : cases) {
    // Case is part of the name: capitals set a value, small letters give one relative to the
    // present value, and a mix of both is unknown. The two forms sit side by side, so "pz" is 7
    // for PX, plus 2 * 2 for the axis, plus 1 for relative, which is 12.
    EXPECT_EQ(qn::fe::FindMotionChannel(c.name), c.id) << c.name;
    EXPECT_EQ(qn::fe::ChannelGroup(c.id), c.group) << c.name;
    EXPECT_EQ(qn::fe::ChannelAxis(c.id), c.axis) << c.name;
    EXPECT_EQ(qn::fe::IsRelativeChannel(c.id), c.relative) << c.name;
  }
  for (const char* unknown : {"Bx", "bX", "P", "CA[1]", "", "cxa"}) {
    EXPECT_EQ(qn::fe::FindMotionChannel(unknown), -1) << unknown;
  }
  int rows = 0;
  while (qnFEMotionChannelTable[rows].id != kFEMotionChannelEnd) {
    EXPECT_EQ(qnFEMotionChannelTable[rows].id, rows);
    ++rows;
  }
  // One row for "p", five groups of three axes in two forms (30), four colour parts in two forms
  // (8), and CX with cx make 41.
  EXPECT_EQ(rows, 41);
}

TEST(FeMotionChannels, CurrentValuesAndWhatIsPassed) {
  qnFEChannelState state;
  state.base[0] = 10.0f;
  state.position[2] = -3.0f;
  state.view[1] = 7.0f;
  state.rotation[2] = 0.5f;
  state.scale[1] = 2.0f;
  state.colour = 0x80402010u;
  using qn::fe::ChannelCurrentValue;
  EXPECT_EQ(ChannelCurrentValue(state, 1), 10.0f);
  // Channel 12 is the relative "pz", yet it reads the plain present value; the difference is taken
  // only when the value is passed.
  EXPECT_EQ(ChannelCurrentValue(state, 12), -3.0f);
  EXPECT_EQ(ChannelCurrentValue(state, 16), 7.0f);
  EXPECT_EQ(ChannelCurrentValue(state, 23), 0.5f);
  EXPECT_EQ(ChannelCurrentValue(state, 27), 2.0f);
  EXPECT_EQ(ChannelCurrentValue(state, 29), 1.0f);
  // The colour is packed with alpha in the top byte, then red, green and blue, so axis 3 is the
  // highest byte, 0x80.
  EXPECT_EQ(ChannelCurrentValue(state, 31), 0x40);
  EXPECT_EQ(ChannelCurrentValue(state, 34), 0x20);
  EXPECT_EQ(ChannelCurrentValue(state, 35), 0x10);
  EXPECT_EQ(ChannelCurrentValue(state, 38), 0x80);
  EXPECT_EQ(ChannelCurrentValue(state, 0), 0.0f);
  EXPECT_EQ(ChannelCurrentValue(state, 39), 0.0f);
  // An object outside the families reads 0, and 1.0 for scale.
  const qnFEChannelState plain;
  EXPECT_EQ(ChannelCurrentValue(plain, 25), 1.0f);
  EXPECT_EQ(ChannelCurrentValue(plain, 7), 0.0f);

  // A percentage of a scale is taken of 1.0 whatever the present scale is; other channels use
  // their present value.
  EXPECT_EQ(qn::fe::ChannelPercentBase(25, 3.0f), 1.0f);
  EXPECT_EQ(qn::fe::ChannelPercentBase(1, 3.0f), 3.0f);
  EXPECT_EQ(qn::fe::ChannelPercentBase(19, 0.25f), 0.25f);

  EXPECT_EQ(qn::fe::ChannelPassValue(1, 15.0f, 10.0f), 15.0f);
  EXPECT_EQ(qn::fe::ChannelPassValue(2, 15.0f, 10.0f), 5.0f);
  EXPECT_FLOAT_EQ(qn::fe::ChannelPassValue(19, 90.0f, 1.0f), 3.1415927f / 2.0f);
  // Rotations are given in degrees and held in radians, so the conversion has to come before the
  // subtraction: 90 becomes about 1.571, less the present 1.0 gives 0.571.
  EXPECT_FLOAT_EQ(qn::fe::ChannelPassValue(20, 90.0f, 1.0f), 3.1415927f / 2.0f - 1.0f);
  EXPECT_EQ(qn::fe::ChannelPassValue(0, 42.0f, 0.0f), 42.0f);

  struct Key {
    const char* word;
    int32_t byte;
  };
  const Key keys[] = {{"CA", 0x80}, {"cxa", 0x80}, {"cxr", 0x40}, {"cxg", 0x20}, {"cxb", 0x10}, {"ca", -1}, {"5", -1}};
  // A word that is no colour key gives -1, which no byte of 0 to 255 can be mistaken for.
  for (const Key& k : keys) EXPECT_EQ(qn::fe::ColourKeyByte(k.word, 0x80402010u), k.byte) << k.word;
}

TEST(FeMotionChannels, ArgumentTextsBecomeTheValuesPassed) {
  qnExprContext expr(16);
  expr.SetVariable(1, 7);
  qnFEChannelState state;
  state.base[0] = 10.0f;
  state.position[1] = 40.0f;
  state.rotation[2] = 1.0f;
  state.scale[0] = 2.0f;
  state.colour = 0x80402010u;
  // A value no case produces, so the check in the loop shows that the caller's "@" is restored
  // after being replaced by the channel's present value.
  expr.set_current_value(-5);
  struct Case {
    const char* channel;
    const char* text;
    float passed;
  };
  const float kPi = 3.1415927f;
  const Case cases[] = {
      {"BX", "25", 25.0f},
      {"bx", "25", 15.0f},    // relative to the present 10
      {"BX", "@+10", 20.0f},  // "@" is the present value
      {"bx", "@+10", 10.0f},
      {"PY", "50%", 20.0f},  // half of the present 40
      {"py", "50%", -20.0f},
      {"SX", "50%", 0.5f},       // of 1.0, not of the present scale
      {"RZ", "90", kPi / 2.0f},  // degrees in, radians out
      {"rz", "90", kPi / 2.0f - 1.0f},
      {"RZ", "50%", 0.5f},  // half of the present 1.0 radian, not converted again
      {"CA", "@", 128.0f},  // the alpha byte
      {"cr", "@+1", 1.0f},
      {"p", "#1*3", 21.0f},
      {"CX", "99", 0.0f},  // accepted, produces nothing
      {"cx", "99", 0.0f},
  };
  for (const Case& c : cases) {
    const int32_t channel = qn::fe::FindMotionChannel(c.channel);
    ASSERT_GE(channel, 0) << c.channel;
    // For "bx" with "@+10" the text gives 10 + 10 = 20, and the relative channel passes 20 - 10 =
    // 10. For "py" with "50%" it is half of 40, less 40, which is -20.
    EXPECT_FLOAT_EQ(qn::fe::ComputeChannelValue(&expr, state, channel, c.text), c.passed) << c.channel << " " << c.text;
    // The expression context's own "@" is given back.
    EXPECT_EQ(expr.current_value(), -5) << c.channel << " " << c.text;
  }
  // A present value no integer holds is read as the nearest one.
  state.base[0] = 1e20f;
  // "@" is an integer in expressions, and converting a float outside its range is undefined in
  // C++, so the value has to be limited first. NaN reads as 0.
  EXPECT_FLOAT_EQ(qn::fe::ComputeChannelValue(&expr, state, 1, "@"), 2147483647.0f);
  state.base[0] = std::nanf("");
  EXPECT_FLOAT_EQ(qn::fe::ComputeChannelValue(&expr, state, 1, "@"), 0.0f);
  // A plain number needs no expression context, and a null text counts as 0.
  EXPECT_FLOAT_EQ(qn::fe::ComputeChannelValue(nullptr, state, 7, "12"), 12.0f);
  EXPECT_FLOAT_EQ(qn::fe::ComputeChannelValue(&expr, state, 7, nullptr), 0.0f);
}

}  // namespace
