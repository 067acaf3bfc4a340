/*
 * Reads a vertex declaration once and then uses it to unpack vertices. ParseVsDeclaration walks
 * the tokens with a running byte offset and records where each input register's data lies;
 * FetchVsInputs turns those bytes into four floats per register. The fetch does not check
 * registers or types again, so it relies on a declaration that parsed successfully.
 */
#include "platform/gfx/vs_declaration.h"

#include <cstring>

#include "platform/gfx/vs_tokens.h"

namespace pf {

namespace vs {

// Bytes of each declaration type.
constexpr uint32_t kDeclTypeBytes[] = {4, 8, 12, 16, 4, 4, 4, 8};

}  // namespace vs

// `out` is reset first and filled along the way, so after false it may hold part of a declaration.
bool ParseVsDeclaration(const uint32_t* tokens, size_t count, VsDeclaration* out) {
  using namespace vs;
  *out = VsDeclaration{};
  if (!tokens) return false;
  uint32_t offset = 0;
  uint32_t declared = 0;  // one bit per input register
  bool in_stream = false;
  for (size_t i = 0; i < count;) {
    uint32_t t = tokens[i++];
    if (t == kDeclEnd) {
      out->vertex_bytes = offset;
      return true;
    }
    switch (t >> kDeclTokenTypeShift) {
      case DeclToken::Nop:
        if (t != kDeclNop) return false;
        break;
      case DeclToken::Stream:
        // Stream 0 is the only stream; a second stream token would restart
        // the offsets of another buffer.
        if ((t & 0xF) != 0 || in_stream) return false;
        in_stream = true;
        break;
      case DeclToken::StreamData: {
        if (!in_stream) return false;
        if (t & 0x10000000u) {  // skip
          // Skips count in units of four bytes: a count of 3 moves the offset by 12.
          offset += (t >> 16 & 0xF) * 4;
          break;
        }
        uint32_t reg = t & 0x1F, type = t >> 16 & 0xF;
        // The type test also guards the index into kDeclTypeBytes.
        if (reg >= kInputCount || type > DeclType::Short4 || (declared & (1u << reg))) return false;
        declared |= 1u << reg;
        out->elements.push_back({reg, type, offset});
        offset += kDeclTypeBytes[type];
        break;
      }
      case DeclToken::Constant: {
        uint32_t n = t >> 25 & 0xF, first = t & 0x7F;
        // `i` never passes `count`, so the subtraction cannot wrap.
        if (n == 0 || first + n > kConstCount || count - i < static_cast<size_t>(n) * 4) return false;
        VsDeclaration::Constant c{first, std::vector<float>(static_cast<size_t>(n) * 4)};
        std::memcpy(c.values.data(), tokens + i, c.values.size() * 4);
        i += static_cast<size_t>(n) * 4;
        out->constants.push_back(std::move(c));
        break;
      }
      default: return false;  // tessellator and extension data: not on this device
    }
  }
  return false;
}

void FetchVsInputs(const VsDeclaration& decl, const uint8_t* vertex, float (*inputs)[4]) {
  using namespace vs;
  // Defaults go in first because short types overwrite only their leading components.
  for (uint32_t r = 0; r < kInputCount; ++r) {
    inputs[r][0] = inputs[r][1] = inputs[r][2] = 0.0f;
    inputs[r][3] = 1.0f;
  }
  for (const VsInputElement& e : decl.elements) {
    const uint8_t* p = vertex + e.offset;
    float* in = inputs[e.reg];
    switch (e.type) {
      case DeclType::Float1:
      case DeclType::Float2:
      case DeclType::Float3:
      // Relies on the float types being numbered from 0: Float2 is 1 and copies 8 bytes.
      case DeclType::Float4: std::memcpy(in, p, (e.type + 1) * 4); break;
      case DeclType::Color:  // bytes B, G, R, A read as (R, G, B, A)
        in[0] = p[2] / 255.0f;
        in[1] = p[1] / 255.0f;
        in[2] = p[0] / 255.0f;
        in[3] = p[3] / 255.0f;
        break;
      case DeclType::UByte4:
        for (int k = 0; k < 4; ++k) in[k] = p[k];
        break;
      default: {  // Short2, Short4
        int16_t s[4] = {0, 0, 0, 1};
        // Short2 replaces only the first two values, leaving z at 0 and w at 1.
        std::memcpy(s, p, e.type == DeclType::Short2 ? 4 : 8);
        for (int k = 0; k < 4; ++k) in[k] = s[k];
        break;
      }
    }
  }
}

}  // namespace pf
