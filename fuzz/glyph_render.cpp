// Character codes, sizes, effects and shadow offsets as message text and
// scripts can give them: the renderer must stay inside its images and never
// fault, whatever the font makes of the code.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "graphics/glyph_renderer.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static qnGlyphRenderer* renderer = new qnGlyphRenderer(64, 64);
  for (size_t i = 0; i + 6 <= size && i < 6 * 16; i += 6) {
    const uint8_t* p = data + i;
    uint16_t code = static_cast<uint16_t>(p[0] << 8 | p[1]);
    int32_t glyph_size = 1 + p[2] % 160;
    renderer->SetShadowOffset(static_cast<int8_t>(p[3]) / 8, static_cast<int8_t>(p[4]) / 8);
    qnGlyphEffects effects{(p[5] & 1) != 0, (p[5] & 2) != 0};
    qnGlyphRect r = renderer->RenderChar(glyph_size, code, effects, (p[5] & 4) != 0, (p[5] & 8) != 0);
    if (r.x != 0 || r.y != 0 || r.w < 0 || r.h < 0 || r.w > 64 || r.h > 64) std::abort();
  }
  return 0;
}
