/*
 * Packs four float colour components into one 32-bit word, truncating each: 0.5 becomes 127, NaN
 * becomes 0.
 */
#include "model3d/render_context.h"

namespace {

uint32_t FogByte(float v) {
  const float x = v * 255.0f;
  if (!(x > 0.0f)) return 0;
  return x >= 255.0f ? 255u : static_cast<uint32_t>(x);
}

}  // namespace

uint32_t PackFogColour(const float colour[4]) {
  return FogByte(colour[0]) | FogByte(colour[1]) << 8 | FogByte(colour[2]) << 16 | FogByte(colour[3]) << 24;
}
