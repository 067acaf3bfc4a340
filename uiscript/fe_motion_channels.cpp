/*
 * Turns a channel name into an id, and a text written for that channel into the float a motion
 * script receives. Ids fall into ranges that give the group and axis, and those pick the field of
 * the state to read. The text is evaluated as an integer with the present value behind "@", then
 * scaled, converted or made relative. Nothing is stored here; the expression context's "@" value
 * is borrowed and put back.
 */
#include "uiscript/fe_motion_channels.h"

#include <cmath>
#include <cstring>
#include <string>

#include "core/util_number.h"
#include "script/expr_engine.h"

// The range tests and the odd/even rule below depend on these ids, so a row cannot be renumbered
// or inserted alone.
const qnFEMotionChannelRow qnFEMotionChannelTable[] = {
    {0, "p"},   {1, "BX"},  {2, "bx"},  {3, "BY"},  {4, "by"},  {5, "BZ"},  {6, "bz"},
    {7, "PX"},  {8, "px"},  {9, "PY"},  {10, "py"}, {11, "PZ"}, {12, "pz"}, {13, "VX"},
    {14, "vx"}, {15, "VY"}, {16, "vy"}, {17, "VZ"}, {18, "vz"}, {19, "RX"}, {20, "rx"},
    {21, "RY"}, {22, "ry"}, {23, "RZ"}, {24, "rz"}, {25, "SX"}, {26, "sx"}, {27, "SY"},
    {28, "sy"}, {29, "SZ"}, {30, "sz"}, {31, "CR"}, {32, "cr"}, {33, "CG"}, {34, "cg"},
    {35, "CB"}, {36, "cb"}, {37, "CA"}, {38, "ca"}, {39, "CX"}, {40, "cx"}, {kFEMotionChannelEnd, ""},
};

namespace qn::fe {
namespace {

constexpr float kDegreesToRadians = 3.1415927f / 180.0f;
constexpr int32_t kLastChannel = 40;

// The present value as "@" holds it: truncated, and held inside int32 (a
// value no integer holds would make the conversion undefined).
int32_t ToInt32(float value) {
  // NaN fails both range comparisons, so it has to be caught before the cast.
  if (std::isnan(value)) return 0;
  // As a float this limit rounds to 2147483648, so the test catches exactly the values from 2^31
  // up.
  if (value >= 2147483647.0f) return INT32_MAX;
  if (value <= -2147483648.0f) return INT32_MIN;
  return static_cast<int32_t>(value);
}

}  // namespace

int32_t FindMotionChannel(const char* name) {
  if (!name) return -1;
  for (const qnFEMotionChannelRow& row : qnFEMotionChannelTable) {
    // Stopping before the comparison makes an empty name give -1 instead of the end marker's id.
    if (row.id == kFEMotionChannelEnd) break;
    if (std::strcmp(name, row.name) == 0) return row.id;
  }
  return -1;
}

qnFEChannelGroup ChannelGroup(int32_t channel) {
  if (channel == 0) return qnFEChannelGroup::kParam;
  if (channel < 0 || channel > kLastChannel) return qnFEChannelGroup::kNone;
  if (channel <= 6) return qnFEChannelGroup::kBase;
  if (channel <= 12) return qnFEChannelGroup::kPosition;
  if (channel <= 18) return qnFEChannelGroup::kView;
  if (channel <= 24) return qnFEChannelGroup::kRotation;
  if (channel <= 30) return qnFEChannelGroup::kScale;
  // Colour has four pairs (31 to 38) where the other groups have three, which leaves 39 and 40
  // without a group.
  if (channel <= 38) return qnFEChannelGroup::kColour;
  return qnFEChannelGroup::kNone;
}

int32_t ChannelAxis(int32_t channel) {
  const qnFEChannelGroup group = ChannelGroup(channel);
  if (group == qnFEChannelGroup::kParam || group == qnFEChannelGroup::kNone) return 0;
  // Names come in pairs (upper, lower) from id 1; x, y, z (and for colours
  // red, green, blue, alpha) follow each other.
  if (group == qnFEChannelGroup::kColour) return (channel - 31) / 2;
  // Three pairs make a group, so the pair number modulo 3 is the axis: PY is 9, (9 - 1) / 2 = 4,
  // and 4 % 3 = 1, which is y.
  return ((channel - 1) / 2) % 3;
}

// Lower-case names have the even ids; the lower bound keeps out "p", whose id 0 is even too.
bool IsRelativeChannel(int32_t channel) { return channel >= 1 && channel <= kLastChannel && channel % 2 == 0; }

float ChannelCurrentValue(const qnFEChannelState& state, int32_t channel) {
  const int32_t axis = ChannelAxis(channel);
  switch (ChannelGroup(channel)) {
    case qnFEChannelGroup::kBase: return state.base[axis];
    case qnFEChannelGroup::kPosition: return state.position[axis];
    case qnFEChannelGroup::kView: return state.view[axis];
    case qnFEChannelGroup::kRotation: return state.rotation[axis];
    case qnFEChannelGroup::kScale: return state.scale[axis];
    case qnFEChannelGroup::kColour: {
      // Red, green, blue, alpha are bits 16, 8, 0 and 24 of ARGB.
      static constexpr int kShift[] = {16, 8, 0, 24};
      return static_cast<float>((state.colour >> kShift[axis]) & 0xFFu);
    }
    default: return 0.0f;
  }
}

float ChannelPercentBase(int32_t channel, float current) {
  return ChannelGroup(channel) == qnFEChannelGroup::kScale ? 1.0f : current;
}

float ChannelPassValue(int32_t channel, float value, float current) {
  // The conversion comes before the subtraction because the current rotation is already in
  // radians: 180 for "rx" at 1.0 gives about 2.14.
  if (ChannelGroup(channel) == qnFEChannelGroup::kRotation) value *= kDegreesToRadians;
  return IsRelativeChannel(channel) ? value - current : value;
}

float ComputeChannelValue(qnExprContext* expr, const qnFEChannelState& state, int32_t channel, const char* text) {
  const qnFEChannelGroup group = ChannelGroup(channel);
  // Leaving here also keeps "cx" (40), which counts as relative, from reaching the subtraction.
  if (group == qnFEChannelGroup::kNone || !text) return 0.0f;
  const float current = ChannelCurrentValue(state, channel);
  std::string body(text);
  const bool percent = !body.empty() && body.back() == '%';
  if (percent) body.pop_back();
  int32_t value = 0;
  if (expr) {
    // "@" in the text stands for the channel's present value.
    const int32_t saved = expr->current_value();
    expr->set_current_value(ToInt32(current));
    value = expr->Evaluate(body.c_str());
    // Restored at once, so an evaluation already under way with its own "@" is not disturbed.
    expr->set_current_value(saved);
  } else {
    value = TextToInt(body.c_str());
  }
  if (!percent) return ChannelPassValue(channel, static_cast<float>(value), current);
  // A percentage is of the present value as stored (radians for R
  // channels, so no conversion follows), or of 1.0 for S channels.
  const float share = static_cast<float>(value) / 100.0f * ChannelPercentBase(channel, current);
  return IsRelativeChannel(channel) ? share - current : share;
}

int32_t ColourKeyByte(const char* key, uint32_t colour) {
  if (!key) return -1;
  // Blue's shift is 0, so -1 marks a key that matched nothing. With colour 0x80FF4020, "cxr" gives
  // 255 and "cxb" gives 32.
  int shift = -1;
  if (std::strcmp(key, "CA") == 0 || std::strcmp(key, "cxa") == 0) shift = 24;
  if (std::strcmp(key, "cxr") == 0) shift = 16;
  if (std::strcmp(key, "cxg") == 0) shift = 8;
  if (std::strcmp(key, "cxb") == 0) shift = 0;
  return shift < 0 ? -1 : static_cast<int32_t>((colour >> shift) & 0xFFu);
}

}  // namespace qn::fe
