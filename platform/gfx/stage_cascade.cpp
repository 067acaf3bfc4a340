/*
 * Computes the final colour of n pixels by passing each through the texture stages in order. A
 * stage picks its arguments from the pixel's inputs, combines colour and alpha separately, and
 * stores the result in current or temp for later stages to read.
 */
#include "platform/gfx/stage_cascade.h"

#include <algorithm>

#include "platform/gfx/texture_op_channel.h"

namespace pf::raster {

namespace {

inline uint32_t Ch(uint32_t c, int shift) { return (c >> shift) & 0xFF; }

struct Inputs {
  uint32_t diffuse, current, texture, factor, specular, temp;
};

inline uint32_t Arg(uint32_t arg, const Inputs& in) {
  uint32_t v;
  switch (arg & TexArg::SelectMask) {
    case TexArg::Diffuse: v = in.diffuse; break;
    case TexArg::Current: v = in.current; break;
    case TexArg::Texture: v = in.texture; break;
    case TexArg::TFactor: v = in.factor; break;
    case TexArg::Specular: v = in.specular; break;
    case TexArg::Temp: v = in.temp; break;
    default: v = 0; break;
  }
  if (arg & TexArg::Complement) v = ~v;
  // Runs after the complement, so with both flags 0x80112233 becomes 0x7FEEDDCC and then
  // 0x7F7F7F7F.
  if (arg & TexArg::AlphaReplicate) v = (v >> 24) * 0x01010101u;
  return v;
}

// One channel of an operation; operations the device does not advertise
// select the first argument.
inline uint32_t OpChannel(uint32_t op, uint32_t a, uint32_t b, const Inputs& in) {
  return TexOpChannel(op, a, b, TexOpAlphas{in.diffuse >> 24, in.texture >> 24, in.factor >> 24, in.current >> 24}, a);
}

}  // namespace

void StageCascade(const Raster3dState& st, const uint32_t* diffuse, const uint32_t* specular,
                  const uint32_t* const* texels, uint32_t* out, int n) {
  bool skip[kMaxTextureStages] = {};
  for (int s = 0; s < st.stage_count; ++s) {
    const Raster3dStage& g = st.stages[s];
    // A stage that reads a texture with none supplied is dropped whole, alpha included, leaving
    // current and temp as they were.
    skip[s] = !texels[s] && (TexOpReadsTexture(g.color_op, g.color_arg1, g.color_arg2) ||
                             TexOpReadsTexture(g.alpha_op, g.alpha_arg1, g.alpha_arg2));
  }
  const uint32_t factor = st.output.texture_factor;
  for (int i = 0; i < n; ++i) {
    // Current starts as diffuse, so with no active stage the output is the diffuse colour. Missing
    // specular reads as 0.
    Inputs in{diffuse[i], diffuse[i], 0xFFFFFFFFu, factor, specular ? specular[i] : 0u, 0u};
    for (int s = 0; s < st.stage_count; ++s) {
      if (skip[s]) continue;
      const Raster3dStage& g = st.stages[s];
      in.texture = texels[s] ? texels[s][i] : 0xFFFFFFFFu;
      uint32_t c1 = Arg(g.color_arg1, in), c2 = Arg(g.color_arg2, in);
      uint32_t rgb = 0;
      for (int sh = 0; sh < 24; sh += 8) rgb |= OpChannel(g.color_op, Ch(c1, sh), Ch(c2, sh), in) << sh;
      uint32_t alpha;
      // A disabled alpha operation carries current's alpha through, even when the result goes to
      // temp.
      if (g.alpha_op == TexOp::Disable) {
        alpha = in.current >> 24;
      } else {
        alpha = OpChannel(g.alpha_op, Arg(g.alpha_arg1, in) >> 24, Arg(g.alpha_arg2, in) >> 24, in);
      }
      uint32_t result = rgb | alpha << 24;
      // Stored only after both halves are computed, so colour and alpha see the same inputs.
      if ((g.result_arg & TexArg::SelectMask) == TexArg::Temp)
        in.temp = result;
      else
        in.current = result;
    }
    // Only current is output; a value left in temp is lost unless a later stage reads it.
    out[i] = in.current;
  }
}

}  // namespace pf::raster
