/*
 * Feeds one index range to the device in successive calls.
 */
#include "model3d/draw_chunks.h"

#include <algorithm>

#include "graphics/d3d_device.h"

uint32_t DrawTriangleChunks(qnD3DDevice* device, pf::VertexBuffer8* vertices, pf::IndexBuffer8* indices,
                            uint32_t first_index, uint32_t index_count) {
  if (!device) return 0;
  const uint32_t most = device->GetCaps()->MaxPrimitiveCount;
  uint32_t drawn = 0, at = first_index, left = index_count;
  while (left >= 3 && most > 0) {
    // With a limit of 100 triangles and 750 indices left, the calls take 100, 100 and 50
    // triangles.
    const uint32_t n = std::min(most, left / 3);
    if (!device->DrawIndexedTriangles(vertices, indices, at, n)) break;
    drawn += n;
    at += n * 3;
    left -= n * 3;
  }
  return drawn;
}
