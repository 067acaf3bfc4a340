// The channels a #SUBCOMMAND names for the parameters of its motion script:
// which value of the object each parameter starts from, and how a value
// written for the channel becomes the number the motion script is given.
#pragma once

#include <cstdint>

class qnExprContext;

struct qnFEMotionChannelRow {
  int32_t id;
  char name[8];
};

// Ids 0 to 40 (upper- and lower-case name of each pair), ended by {45, ""}.
inline constexpr int32_t kFEMotionChannelEnd = 45;
extern const qnFEMotionChannelRow qnFEMotionChannelTable[];

// What a channel reads.
enum class qnFEChannelGroup {
  kParam,     // p: nothing (current value 0)
  kBase,      // B x, y, z
  kPosition,  // P x, y, z
  kView,      // V x, y, z
  kRotation,  // R x, y, z (radians)
  kScale,     // S x, y, z
  kColour,    // C red, green, blue, alpha
  kNone,      // CX, cx: accepted, no value
};

// An object's values as the channels read them before a motion starts. Each
// family fills it from its own fields; objects outside the families read as
// this record's defaults.
struct qnFEChannelState {
  float base[3] = {0.0f, 0.0f, 0.0f};
  float position[3] = {0.0f, 0.0f, 0.0f};
  float view[3] = {0.0f, 0.0f, 0.0f};
  float rotation[3] = {0.0f, 0.0f, 0.0f};
  float scale[3] = {1.0f, 1.0f, 1.0f};
  uint32_t colour = 0;  // ARGB
};

namespace qn::fe {

// The id of a channel name (letter case counts); -1 when none.
int32_t FindMotionChannel(const char* name);

qnFEChannelGroup ChannelGroup(int32_t channel);
// 0, 1, 2 for x, y, z; for C channels 0 red, 1 green, 2 blue, 3 alpha.
int32_t ChannelAxis(int32_t channel);
// Lower-case names pass the value relative to the current one.
bool IsRelativeChannel(int32_t channel);

// The channel's current value in the state (a colour byte as 0-255).
float ChannelCurrentValue(const qnFEChannelState& state, int32_t channel);
// What "n%" of the channel is a percentage of: the current value, except
// for S channels, whose base is 1.0.
float ChannelPercentBase(int32_t channel, float current);
// The number the motion script is given for a value written for the
// channel: R channels turn degrees into radians; lower-case channels give
// the value minus the current one.
float ChannelPassValue(int32_t channel, float value, float current);

// The number the motion script is given for a text written for the channel
// (an argument of a #SUBCOMMAND call or its slot's bracket text): the text
// is an expression in which "@" stands for the channel's present value (as
// an integer); a text ending in "%" is that percentage of the present value
// (of 1.0 for S channels), then passed as ChannelPassValue passes a value,
// without a second conversion for R channels. CX and cx give 0. The
// expression context's own "@" value is kept; without an expression
// context the text is read as a plain integer.
float ComputeChannelValue(qnExprContext* expr, const qnFEChannelState& state, int32_t channel, const char* text);

// The byte of an ARGB colour that a colour key stands for: "CA" and "cxa"
// alpha, "cxr" red, "cxg" green, "cxb" blue; -1 for any other word.
int32_t ColourKeyByte(const char* key, uint32_t colour);

}  // namespace qn::fe
