// Vertex-shader declarations: which bytes of the vertex stream fill which
// input register, and constants loaded when the shader is made current.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace pf {

struct VsInputElement {
  uint32_t reg;     // v0-v15
  uint32_t type;    // vs::DeclType
  uint32_t offset;  // bytes from the start of the vertex
};

struct VsDeclaration {
  std::vector<VsInputElement> elements;
  uint32_t vertex_bytes = 0;  // bytes of one vertex the declaration reads
  struct Constant {
    uint32_t first;
    std::vector<float> values;  // 4 per register
  };
  std::vector<Constant> constants;
};

// Reads a declaration ending with the end token (at most `count` tokens).
// Only stream 0 exists on this device; false for another stream, a register
// or type outside the tables, a register declared twice, or a missing end.
bool ParseVsDeclaration(const uint32_t* tokens, size_t count, VsDeclaration* out);

// Fills the 16 input registers from one vertex of at least
// `decl.vertex_bytes` bytes. Registers not declared read (0, 0, 0, 1), and
// the components a type lacks read 0 (y, z) and 1 (w).
void FetchVsInputs(const VsDeclaration& decl, const uint8_t* vertex, float (*inputs)[4]);

}  // namespace pf
