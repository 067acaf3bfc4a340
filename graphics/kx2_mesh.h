// KX2 mesh files: a triangle mesh with per-vertex colours and its bounding
// corners, little-endian:
//   0  "KX2\0"
//   4  smallest x, smallest y, largest x, largest y (floats)
//   20 triangle count n (uint32)
//   24 n triangles of three vertices: x, y, z (floats), colour (uint32 ARGB)
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "graphics/model_2d.h"

struct qnKx2Mesh {
  float min_x = 0, min_y = 0, max_x = 0, max_y = 0;
  uint32_t triangle_count = 0;
  std::vector<qn2DVertex> vertices;  // triangle_count x 3
};

inline constexpr size_t kKx2HeaderBytes = 24;
inline constexpr size_t kKx2TriangleBytes = 48;

namespace qn {

// Parses a whole file. 0 for a wrong magic, a file shorter than its header
// or than the triangles it announces, no triangles, or more than a mesh
// holds; the mesh is then left empty.
int ParseKx2Mesh(const uint8_t* data, size_t size, qnKx2Mesh* mesh);
// Reads the file through the file manager (folder first, then archives) and
// parses it. 0 when it cannot be read or is refused.
int LoadKx2Mesh(const char* file_name, qnKx2Mesh* mesh);

}  // namespace qn
