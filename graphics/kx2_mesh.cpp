#include "graphics/kx2_mesh.h"

#include <cstring>

#include "core/file_manager.h"
#include "core/shared_buffer.h"

namespace {

uint32_t ReadU32(const uint8_t* p) {
  return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

float ReadF32(const uint8_t* p) {
  uint32_t bits = ReadU32(p);
  float value;
  std::memcpy(&value, &bits, sizeof value);
  return value;
}

// The largest file the loader reads: far above any real mesh, and within
// what a shared buffer takes.
constexpr uint64_t kMaxKx2FileBytes = kKx2HeaderBytes + uint64_t(qn2DModel::kMaxTriangles) * kKx2TriangleBytes;

}  // namespace

namespace qn {

int ParseKx2Mesh(const uint8_t* data, size_t size, qnKx2Mesh* mesh) {
  if (!mesh) return 0;
  *mesh = qnKx2Mesh{};
  if (!data || size < kKx2HeaderBytes || std::memcmp(data, "KX2\0", 4) != 0) return 0;
  const uint32_t count = ReadU32(data + 20);
  // The count is checked against the bytes present, never by multiplying it.
  if (count == 0 || count > qn2DModel::kMaxTriangles || count > (size - kKx2HeaderBytes) / kKx2TriangleBytes) return 0;
  mesh->min_x = ReadF32(data + 4);
  mesh->min_y = ReadF32(data + 8);
  mesh->max_x = ReadF32(data + 12);
  mesh->max_y = ReadF32(data + 16);
  mesh->triangle_count = count;
  mesh->vertices.resize(size_t(count) * 3);
  const uint8_t* p = data + kKx2HeaderBytes;
  for (qn2DVertex& v : mesh->vertices) {
    v = {ReadF32(p), ReadF32(p + 4), ReadF32(p + 8), ReadU32(p + 12)};
    p += 16;
  }
  return 1;
}

int LoadKx2Mesh(const char* file_name, qnKx2Mesh* mesh) {
  if (!mesh) return 0;
  *mesh = qnKx2Mesh{};
  if (!file_name) return 0;
  qnSharedBufferRef file;
  if (!ReadWholeFileInto(kOpenModeFolderFirst, file_name, kMaxKx2FileBytes, file)) return 0;
  const int ok = ParseKx2Mesh(file.data, file.size, mesh);
  file.Release();
  return ok;
}

}  // namespace qn
