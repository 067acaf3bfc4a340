// Drawing a primitive group's indices in pieces the device accepts: each
// call draws at most the device's MaxPrimitiveCount triangles.
#pragma once

#include <cstdint>

namespace pf {
class IndexBuffer8;
class VertexBuffer8;
}  // namespace pf

class qnD3DDevice;

// Draws `index_count` indices from `first_index` with the current vertex
// shader and stride; the triangles drawn. It stops when fewer than 3 indices
// are left (a count that is no multiple of 3 leaves its last 1 or 2 undrawn)
// and draws nothing when the device takes no triangles at all, so a bad
// count can never keep it going round.
uint32_t DrawTriangleChunks(qnD3DDevice* device, pf::VertexBuffer8* vertices, pf::IndexBuffer8* indices,
                            uint32_t first_index, uint32_t index_count);
