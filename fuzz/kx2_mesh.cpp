// Any bytes as a KX2 mesh file: refused cleanly, or a mesh whose vertices
// all came from inside the input.
#include <cstdint>
#include <cstdlib>

#include "graphics/kx2_mesh.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  qnKx2Mesh mesh;
  if (!qn::ParseKx2Mesh(data, size, &mesh)) {
    if (!mesh.vertices.empty() || mesh.triangle_count != 0) std::abort();
    return 0;
  }
  if (mesh.triangle_count == 0 || mesh.vertices.size() != size_t(mesh.triangle_count) * 3 ||
      kKx2HeaderBytes + size_t(mesh.triangle_count) * kKx2TriangleBytes > size)
    std::abort();
  return 0;
}
