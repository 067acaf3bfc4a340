// Test-side QNLZ blocks and QNF files assembled token by token from the file
// layout, so that the decoder meets hand-made matches and broken areas.
#pragma once

#include <cstdint>
#include <vector>

namespace qvrtest {

struct QnlzToken {
  bool match = false;
  uint8_t literal = 0;
  uint16_t word = 0;  // a match: (length - 3) | (distance - 1) << length bits
};

inline QnlzToken Literal(uint8_t b) { return {false, b, 0}; }
inline QnlzToken MatchWord(uint16_t word) { return {true, 0, word}; }

// A block of the row holding the tokens; the header states `length` bytes.
std::vector<uint8_t> AssembleQnlz(uint32_t row, uint32_t length, const std::vector<QnlzToken>& tokens);
// A literal-only block of the bytes.
std::vector<uint8_t> LiteralQnlz(const std::vector<uint8_t>& bytes, uint32_t row = 0);

// A QNF file: the 12-byte header and the block.
std::vector<uint8_t> WriteQnf(uint16_t w, uint16_t h, uint16_t stride, uint16_t bpp, const std::vector<uint8_t>& block);

}  // namespace qvrtest
