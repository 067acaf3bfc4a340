// Sizes and layout of flexible vertex formats.
#pragma once

#include <cstdint>

namespace pf {

// Bytes of one vertex of the format (the D3DX vertex-size rule); 0 for a
// position code that names no format.
uint32_t FvfVertexSize(uint32_t fvf);

// Byte offsets inside a vertex; -1 when the format lacks the element.
struct FvfLayout {
  int32_t position = -1;
  int32_t rhw = -1;
  int32_t diffuse = -1;
  int32_t specular = -1;
  int32_t tex[8] = {-1, -1, -1, -1, -1, -1, -1, -1};
  uint32_t tex_count = 0;
  uint32_t size = 0;
};
FvfLayout FvfLayoutOf(uint32_t fvf);

}  // namespace pf
