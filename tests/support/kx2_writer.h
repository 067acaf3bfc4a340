// Test-side KX2 mesh files written from the file layout: a header with the
// bounding corners and a triangle count, then the triangles' vertices.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

namespace qvrtest {

struct Kx2Vertex {
  float x, y, z;
  uint32_t color;
};
using Kx2Triangle = std::array<Kx2Vertex, 3>;

// The file of the triangles. `announced` overrides the count in the header
// (for files that claim more triangles than they hold); `magic` the first
// four bytes (a three-letter text and its NUL).
std::vector<uint8_t> WriteKx2(const std::vector<Kx2Triangle>& triangles, float min_x, float min_y, float max_x,
                              float max_y, std::optional<uint32_t> announced = std::nullopt, const char* magic = "KX2");

}  // namespace qvrtest
