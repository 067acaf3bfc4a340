/*
 * Walks a vertex format's flag bits in the fixed order Direct3D stores the elements, keeping a
 * running byte offset that ends as the vertex size. Position, one diffuse colour and one two-float
 * texture set give 12 + 4 + 8 = 24 bytes.
 */
#include "platform/gfx/fvf.h"

#include "platform/gfx/d3d_types.h"

namespace pf {

FvfLayout FvfLayoutOf(uint32_t fvf) {
  FvfLayout l;
  uint32_t off = 0;
  switch (fvf & Fvf::PositionMask) {
    case 0: break;
    case Fvf::Xyz:
      l.position = 0;
      off = 12;
      break;
    case Fvf::XyzRhw:
      l.position = 0;
      l.rhw = 12;
      off = 16;
      break;
    // Weighted codes follow XyzRhw in steps of two: code 6 gives (6 - 4) / 2 = 1 weight, so 16
    // bytes.
    default: {
      // Positions with 1 to 5 blend weights.
      uint32_t weights = ((fvf & Fvf::PositionMask) - Fvf::XyzRhw) / 2;
      l.position = 0;
      off = 12 + 4 * weights;
      break;
    }
  }
  if (fvf & Fvf::Normal) off += 12;
  if (fvf & Fvf::PSize) off += 4;
  if (fvf & Fvf::Diffuse) {
    l.diffuse = static_cast<int32_t>(off);
    off += 4;
  }
  if (fvf & Fvf::Specular) {
    l.specular = static_cast<int32_t>(off);
    off += 4;
  }
  l.tex_count = (fvf & Fvf::TexCountMask) >> Fvf::TexCountShift;
  // The count field can hold more than the eight entries of tex.
  if (l.tex_count > 8) l.tex_count = 8;
  for (uint32_t i = 0; i < l.tex_count; ++i) {
    l.tex[i] = static_cast<int32_t>(off);
    // Two bits per set from bit 16: 0 two floats, 1 three, 2 four, 3 one.
    static constexpr uint32_t kFloats[4] = {2, 3, 4, 1};
    off += 4 * kFloats[(fvf >> (16 + 2 * i)) & 3];
  }
  l.size = off;
  return l;
}

uint32_t FvfVertexSize(uint32_t fvf) { return FvfLayoutOf(fvf).size; }

}  // namespace pf
