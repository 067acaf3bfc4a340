// QNLZ: the engine's LZ77 variant. Tokens are flagged one bit each (0 = a
// literal byte, 1 = a 16-bit match word); five parameter rows split the
// match word between window bits and length bits.
#pragma once

#include <cstdint>
#include <vector>

inline constexpr uint32_t kQnlzRowCount = 5;
inline constexpr uint64_t kQnlzHeaderSize = 28;

// Decodes a block into out (capacity bytes). Returns the uncompressed length,
// or -1 when the magic, the row, an area, a token or a distance is out of
// bounds. With out null only the header is checked and the length returned.
int64_t QnlzDecode(uint8_t* out, uint64_t capacity, const uint8_t* block, uint64_t block_size);

// Encodes length bytes with one parameter row (0..4). Returns the block size
// (28 + flag bytes + data bytes); with out null it only measures. 0 when the
// row is not one of the five, the input is too long or memory cannot be had.
uint64_t QnlzEncode(const uint8_t* in, uint64_t length, std::vector<uint8_t>* out, uint32_t row);
