// One channel of a texture stage's operation, shared by the 2D span stages
// and the 3D stage cascade so both blend alike.
#pragma once

#include <algorithm>
#include <cstdint>

#include "platform/gfx/d3d_types.h"
#include "platform/gfx/raster.h"

namespace pf::raster {

// The alphas the blend operations weigh by.
struct TexOpAlphas {
  uint32_t diffuse, texture, factor, current;
};

inline uint32_t ClampChannel(int32_t v) { return static_cast<uint32_t>(std::clamp(v, 0, 255)); }

// `otherwise` answers the operations this table does not know.
inline uint32_t TexOpChannel(uint32_t op, uint32_t a, uint32_t b, const TexOpAlphas& w, uint32_t otherwise) {
  switch (op) {
    case TexOp::SelectArg1: return a;
    case TexOp::SelectArg2: return b;
    case TexOp::Modulate: return Div255(a * b);
    case TexOp::Modulate2x: return std::min(255u, Div255(a * b) * 2);
    case TexOp::Modulate4x: return std::min(255u, Div255(a * b) * 4);
    case TexOp::Add: return std::min(255u, a + b);
    case TexOp::AddSigned: return ClampChannel(static_cast<int32_t>(a + b) - 128);
    case TexOp::AddSigned2x: return ClampChannel((static_cast<int32_t>(a + b) - 128) * 2);
    case TexOp::Subtract: return a > b ? a - b : 0;
    case TexOp::AddSmooth: return std::min(255u, a + b - Div255(a * b));
    case TexOp::BlendDiffuseAlpha: return Div255(a * w.diffuse + b * (255 - w.diffuse));
    case TexOp::BlendTextureAlpha: return Div255(a * w.texture + b * (255 - w.texture));
    case TexOp::BlendFactorAlpha: return Div255(a * w.factor + b * (255 - w.factor));
    case TexOp::BlendCurrentAlpha: return Div255(a * w.current + b * (255 - w.current));
    case TexOp::BlendTextureAlphaPm: return std::min(255u, a + Div255(b * (255 - w.texture)));
    default: return otherwise;
  }
}

// Whether a stage's operation reads its texture.
inline bool TexOpReadsTexture(uint32_t op, uint32_t arg1, uint32_t arg2) {
  if (op == TexOp::Disable) return false;
  const bool a1 = (arg1 & TexArg::SelectMask) == TexArg::Texture;
  const bool a2 = (arg2 & TexArg::SelectMask) == TexArg::Texture;
  if (op == TexOp::SelectArg1) return a1;
  if (op == TexOp::SelectArg2) return a2;
  return a1 || a2 || op == TexOp::BlendTextureAlpha || op == TexOp::BlendTextureAlphaPm;
}

}  // namespace pf::raster
