#include "platform/gfx/stage_cascade.h"

#include <algorithm>

namespace pf::raster {

namespace {

inline uint32_t Ch(uint32_t c, int shift) { return (c >> shift) & 0xFF; }
inline uint32_t Clamp255(int32_t v) { return static_cast<uint32_t>(std::clamp(v, 0, 255)); }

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
  if (arg & TexArg::AlphaReplicate) v = (v >> 24) * 0x01010101u;
  return v;
}

// One channel of an operation; the alphas are those its blend operations weigh by.
inline uint32_t OpChannel(uint32_t op, uint32_t a, uint32_t b, const Inputs& in) {
  switch (op) {
    case TexOp::SelectArg1: return a;
    case TexOp::SelectArg2: return b;
    case TexOp::Modulate: return Div255(a * b);
    case TexOp::Modulate2x: return std::min(255u, Div255(a * b) * 2);
    case TexOp::Modulate4x: return std::min(255u, Div255(a * b) * 4);
    case TexOp::Add: return std::min(255u, a + b);
    case TexOp::AddSigned: return Clamp255(static_cast<int32_t>(a + b) - 128);
    case TexOp::AddSigned2x: return Clamp255((static_cast<int32_t>(a + b) - 128) * 2);
    case TexOp::Subtract: return a > b ? a - b : 0;
    case TexOp::AddSmooth: return std::min(255u, a + b - Div255(a * b));
    case TexOp::BlendDiffuseAlpha: {
      uint32_t w = in.diffuse >> 24;
      return Div255(a * w + b * (255 - w));
    }
    case TexOp::BlendTextureAlpha: {
      uint32_t w = in.texture >> 24;
      return Div255(a * w + b * (255 - w));
    }
    case TexOp::BlendFactorAlpha: {
      uint32_t w = in.factor >> 24;
      return Div255(a * w + b * (255 - w));
    }
    case TexOp::BlendCurrentAlpha: {
      uint32_t w = in.current >> 24;
      return Div255(a * w + b * (255 - w));
    }
    case TexOp::BlendTextureAlphaPm: return std::min(255u, a + Div255(b * (255 - (in.texture >> 24))));
    default: return a;  // operations the device does not advertise select the first argument
  }
}

bool ReadsTexture(uint32_t op, uint32_t arg1, uint32_t arg2) {
  if (op == TexOp::Disable) return false;
  bool a1 = (arg1 & TexArg::SelectMask) == TexArg::Texture;
  bool a2 = (arg2 & TexArg::SelectMask) == TexArg::Texture;
  if (op == TexOp::SelectArg1) return a1;
  if (op == TexOp::SelectArg2) return a2;
  return a1 || a2 || op == TexOp::BlendTextureAlpha || op == TexOp::BlendTextureAlphaPm;
}

}  // namespace

void StageCascade(const Raster3dState& st, const uint32_t* diffuse, const uint32_t* specular,
                  const uint32_t* const* texels, uint32_t* out, int n) {
  bool skip[kMaxTextureStages] = {};
  for (int s = 0; s < st.stage_count; ++s) {
    const Raster3dStage& g = st.stages[s];
    skip[s] = !texels[s] &&
              (ReadsTexture(g.color_op, g.color_arg1, g.color_arg2) || ReadsTexture(g.alpha_op, g.alpha_arg1, g.alpha_arg2));
  }
  const uint32_t factor = st.output.texture_factor;
  for (int i = 0; i < n; ++i) {
    Inputs in{diffuse[i], diffuse[i], 0xFFFFFFFFu, factor, specular ? specular[i] : 0u, 0u};
    for (int s = 0; s < st.stage_count; ++s) {
      if (skip[s]) continue;
      const Raster3dStage& g = st.stages[s];
      in.texture = texels[s] ? texels[s][i] : 0xFFFFFFFFu;
      uint32_t c1 = Arg(g.color_arg1, in), c2 = Arg(g.color_arg2, in);
      uint32_t rgb = 0;
      for (int sh = 0; sh < 24; sh += 8) rgb |= OpChannel(g.color_op, Ch(c1, sh), Ch(c2, sh), in) << sh;
      uint32_t alpha;
      if (g.alpha_op == TexOp::Disable) {
        alpha = in.current >> 24;
      } else {
        alpha = OpChannel(g.alpha_op, Arg(g.alpha_arg1, in) >> 24, Arg(g.alpha_arg2, in) >> 24, in);
      }
      uint32_t result = rgb | alpha << 24;
      if ((g.result_arg & TexArg::SelectMask) == TexArg::Temp)
        in.temp = result;
      else
        in.current = result;
    }
    out[i] = in.current;
  }
}

}  // namespace pf::raster
