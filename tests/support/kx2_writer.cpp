/*
 * Serialises triangles into a byte vector, little-endian whatever the host's byte order: magic,
 * four bounds, count, then 16 bytes a vertex. The bounds are taken as given and never checked
 * against the vertices.
 */
#include "tests/support/kx2_writer.h"

#include <cstring>

namespace qvrtest {

namespace {

void PutU32(std::vector<uint8_t>* out, uint32_t v) {
  for (int i = 0; i < 4; ++i) out->push_back(uint8_t(v >> (8 * i)));
}

void PutF32(std::vector<uint8_t>* out, float f) {
  uint32_t bits;
  std::memcpy(&bits, &f, 4);
  PutU32(out, bits);
}

}  // namespace

std::vector<uint8_t> WriteKx2(const std::vector<Kx2Triangle>& triangles, float min_x, float min_y, float max_x,
                              float max_y, std::optional<uint32_t> announced, const char* magic) {
  // Four bytes are read whatever the text's length, so `magic` must have that many.
  std::vector<uint8_t> out(magic, magic + 4);
  PutF32(&out, min_x);
  PutF32(&out, min_y);
  PutF32(&out, max_x);
  PutF32(&out, max_y);
  PutU32(&out, announced.value_or(uint32_t(triangles.size())));
  for (const Kx2Triangle& t : triangles) {
    for (const Kx2Vertex& v : t) {
      PutF32(&out, v.x);
      PutF32(&out, v.y);
      PutF32(&out, v.z);
      PutU32(&out, v.color);
    }
  }
  return out;
}

}  // namespace qvrtest
